#include "ui/byte_limit.h"

#include "data/gbk.h"

#include <QLineEdit>

#include <memory>
#include <utility>

namespace {

const char* const kLimitProperty = "gbkByteLimit";

} // namespace

void limitBytes(QLineEdit* edit, int maxBytes)
{
    const bool wired = edit->property(kLimitProperty).isValid();
    edit->setProperty(kLimitProperty, maxBytes);
    if (wired)
        return;
    // The text before the latest change, and whether that change was the user's
    // (textEdited comes just before the textChanged of the same edit).
    auto before = std::make_shared<QString>(edit->text());
    auto byUser = std::make_shared<bool>(false);
    QObject::connect(edit, &QLineEdit::textEdited, edit, [byUser] { *byUser = true; });
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit, before, byUser](const QString& text) {
        const bool typed = std::exchange(*byUser, false);
        const QString old = std::exchange(*before, text);
        const int limit = edit->property(kLimitProperty).toInt();
        const int bytes = Gbk::byteLength(text);
        if (!typed || limit <= 0 || bytes <= limit)
            return;
        const int oldBytes = Gbk::byteLength(old);
        QString kept;
        if (oldBytes <= limit)
            kept = Gbk::truncateToBytes(text, limit);
        else if (bytes <= oldBytes)
            return;   // a longer text the program set is being shortened
        else
            kept = old;   // and it does not grow
        const int cursor = edit->cursorPosition();
        edit->setText(kept);
        edit->setCursorPosition(std::min(cursor, int(kept.size())));
    });
}

int byteLimit(const QLineEdit* edit)
{
    return edit->property(kLimitProperty).toInt();
}
