#include "ui/byte_limit.h"

#include "data/gbk.h"

#include <QLineEdit>
#include <QPointer>

namespace {

const char* const kLimitProperty = "gbkByteLimit";

} // namespace

void limitBytes(QLineEdit* edit, int maxBytes)
{
    const bool wired = edit->property(kLimitProperty).isValid();
    edit->setProperty(kLimitProperty, maxBytes);
    // The character limit keeps runaway pastes short; the byte limit decides.
    edit->setMaxLength(maxBytes);
    if (wired)
        return;
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit](const QString& text) {
        const int limit = edit->property(kLimitProperty).toInt();
        if (limit <= 0 || Gbk::byteLength(text) <= limit)
            return;
        const int cursor = edit->cursorPosition();
        const QString cut = Gbk::truncateToBytes(text, limit);
        edit->setText(cut);
        edit->setCursorPosition(std::min(cursor, int(cut.size())));
    });
}

int byteLimit(const QLineEdit* edit)
{
    return edit->property(kLimitProperty).toInt();
}
