/*
 * Helpers that give form fields their label links, accessible names, tab order and typing habits.
 * captionWords reduces a caption to the words used as the accessible name. makeDateField attaches
 * a DateTyping filter that retries refused digits.
 */
#include "ui/form_fields.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QWidget>

QString captionWords(const QString& caption)
{
    // Strips an accelerator in brackets such as "(&R)", half-width or full-width, before any other
    // ampersand goes.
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
    // 32767 is QLineEdit's default maximum, so this lifts any shorter limit set earlier.
    edit->setMaxLength(32767);
    edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
}

namespace {

class DateTyping : public QObject {
public:
    explicit DateTyping(QDateTimeEdit* edit) : QObject(edit), edit_(edit) { edit->installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // retyping_ lets the key events this filter sends itself reach the edit instead of being
        // caught again.
        if (watched != edit_ || event->type() != QEvent::KeyPress || retyping_)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // Only a single digit handled, with no modifier except the keypad one; any other key
        // reaches the edit untouched.
        if (key->text().size() != 1 || !key->text().at(0).isDigit() || key->modifiers() & ~Qt::KeypadModifier)
            return false;
        auto* line = edit_->findChild<QLineEdit*>();
        if (!line || line->hasSelectedText())
            return false;
        // As the field would take it; a digit it refused is typed again over the year.
        const QString before = line->text();
        const int cursor = line->cursorPosition();
        retyping_ = true;
        QCoreApplication::sendEvent(edit_, event);
        // Unchanged text and cursor mean the edit refused the digit; selecting the first section
        // and sending a copy of the key starts the date over there.
        if (line->text() == before && line->cursorPosition() == cursor) {
            edit_->setSelectedSection(edit_->sectionAt(0));
            QKeyEvent again(QEvent::KeyPress, key->key(), key->modifiers(), key->text());
            QCoreApplication::sendEvent(edit_, &again);
        }
        retyping_ = false;
        // The original event was already delivered by hand above, so it is consumed here.
        return true;
    }

private:
    QDateTimeEdit* edit_;
    bool retyping_ = false;
};

} // namespace

void makeDateField(QDateTimeEdit* edit)
{
    // The filter's QObject parent is the edit, so it lives and dies with the field.
    new DateTyping(edit);
}
