/*
 * Normalises names for storage and comparison. It trims blanks, builds a key that lower-cases
 * ASCII letters only, and checks the byte length against kMaxBytes with its message.
 */
#include "data/name_text.h"

#include "data/gbk.h"

namespace NameText {

QString clean(const QString& typed)
{
    // QString::trimmed also takes the full-width blank of Chinese input methods.
    return typed.trimmed();
}

QString caseKey(const QString& name)
{
    QString out = name;
    for (QChar& c : out)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    return out;
}

bool same(const QString& a, const QString& b)
{
    // The size test runs first and skips building keys; caseKey never changes the length, so the
    // result is the same.
    return a.size() == b.size() && caseKey(a) == caseKey(b);
}

bool tooLong(const QString& name)
{
    return tooManyBytes(name, kMaxBytes);
}

QString tooLongMessage(const QString& field)
{
    return ::tooLongMessage(field, kMaxBytes);
}

} // namespace NameText
