#include "ui/form_fields.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QWidget>

QString captionWords(const QString& caption)
{
    static const QRegularExpression accelerator(QStringLiteral("[（(]&.[）)]"));
    QString words = caption;
    words.remove(accelerator);
    words.remove(u'&');
    words.remove(QRegularExpression(QStringLiteral("\\s")));
    while (words.endsWith(u'：') || words.endsWith(u':'))
        words.chop(1);
    return words;
}

void nameField(QWidget* field, const QString& caption)
{
    const QString name = captionWords(caption);
    field->setAccessibleName(name);
    // An editable box is typed into through its own line edit.
    if (auto* box = qobject_cast<QComboBox*>(field); box && box->lineEdit())
        box->lineEdit()->setAccessibleName(name);
}

void linkLabel(QLabel* label, QWidget* field)
{
    label->setBuddy(field);
    nameField(field, label->text());
}

void chainTabOrder(const QList<QWidget*>& fields)
{
    for (qsizetype i = 1; i < fields.size(); ++i)
        QWidget::setTabOrder(fields[i - 1], fields[i]);
}

void makeAmountField(QLineEdit* edit)
{
    edit->setValidator(nullptr);
    edit->setMaxLength(32767);
    edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
}
