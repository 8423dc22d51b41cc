/*
 * Puts Qt's message boxes and file dialogs behind the service interface. Messages and questions
 * are modal QMessageBox instances with relabelled buttons and a caption that falls back to the
 * program's title. The file pickers first turn the "description|*.ext" filter form into Qt's form
 * with qtFileFilter. The save dialog opens in the proposed file's folder with its name already
 * selected.
 */
#include "ui/message_service.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QMessageBox>
#include <QPushButton>

namespace {

QMessageBox::Icon boxIcon(MessageService::Icon icon)
{
    switch (icon) {
    case MessageService::Icon::Information: return QMessageBox::Information;
    case MessageService::Icon::Warning: return QMessageBox::Warning;
    case MessageService::Icon::Critical: return QMessageBox::Critical;
    case MessageService::Icon::Question: return QMessageBox::Question;
    // Icon::None falls out of the switch and gets QMessageBox::NoIcon.
    case MessageService::Icon::None: break;
    }
    return QMessageBox::NoIcon;
}

QString captionOr(const QString& caption)
{
    // An empty caption is replaced by kProgramTitle, so no box ever has a blank title.
    return caption.isEmpty() ? kProgramTitle : caption;
}

} // namespace

void QtMessageService::message(QWidget* parent, const QString& caption, const QString& text, Icon icon)
{
    QMessageBox box(boxIcon(icon), captionOr(caption), text, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("MessageBox"));
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    box.exec();
}

bool QtMessageService::question(QWidget* parent, const QString& caption, const QString& text, bool defaultYes)
{
    QMessageBox box(QMessageBox::Question, captionOr(caption), text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setObjectName(QStringLiteral("QuestionBox"));
    box.button(QMessageBox::Yes)->setText(QStringLiteral("是(&Y)"));
    box.button(QMessageBox::No)->setText(QStringLiteral("否(&N)"));
    // Only the default button (Enter) depends on defaultYes.
    box.setDefaultButton(defaultYes ? QMessageBox::Yes : QMessageBox::No);
    // Escape or closing the box answers No, so these return false.
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

QString QtMessageService::openFile(QWidget* parent, const QString& title, const QString& filter, const QString& folder)
{
    return QFileDialog::getOpenFileName(parent, title, folder, qtFileFilter(filter));
}

QString QtMessageService::pickFolder(QWidget* parent, const QString& title, const QString& folder)
{
    return QFileDialog::getExistingDirectory(parent, title, folder, QFileDialog::ShowDirsOnly);
}

QString QtMessageService::saveFile(QWidget* parent, const QString& title, const QString& filter, const QString& proposed)
{
    QFileDialog dialog(parent, title, QFileInfo(proposed).absolutePath(), qtFileFilter(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // A name typed without its ending gets the filter's, before the dialog
    // asks about replacing a file of that name.
    const qsizetype dot = filter.indexOf(QStringLiteral("*."));
    // For the filter "Data|*.hlx", the suffix starts two characters after "*." and is cut at the
    // first character that is not a letter or digit, giving "hlx". A filter with no "*." sets no
    // default suffix.
    if (dot >= 0)
        dialog.setDefaultSuffix(filter.mid(dot + 2).section(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")), 0, 0));
    dialog.selectFile(QFileInfo(proposed).fileName());
    // A cancelled dialog, or one with no selection, gives an empty string.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

QString qtFileFilter(const QString& filter)
{
    // Text without '|' is taken to be in Qt's form already and is passed through unchanged.
    if (!filter.contains(u'|'))
        return filter;
    const QStringList parts = filter.split(u'|');
    QStringList out;
    // Parts are read in (description, pattern) pairs. "A|*.a;*.b|B|*.c" becomes "A (*.a *.b);;B
    // (*.c)", and an unpaired last part is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        out << QStringLiteral("%1 (%2)").arg(parts[i], QString(parts[i + 1]).replace(u';', u' '));
    return out.join(QStringLiteral(";;"));
}
