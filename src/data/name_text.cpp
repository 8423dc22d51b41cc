#include "data/name_text.h"

#include "data/gbk.h"

namespace NameText {

QString clean(const QString& typed)
{
    // QString::trimmed also takes the full-width blank of Chinese input methods.
    return typed.trimmed();
}

bool tooLong(const QString& name)
{
    return Gbk::byteLength(name) > kMaxBytes;
}

QString tooLongMessage(const QString& field)
{
    return field + QStringLiteral(" 长度不能大于%1！").arg(kMaxBytes);
}

} // namespace NameText
