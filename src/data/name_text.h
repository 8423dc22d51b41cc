#pragma once
// Names as every service stores them: leading and trailing blanks removed
// before any check (so " 老王 " and "老王" are one name and a name of blanks
// is empty), and at most 20 code-page-936 bytes, as the input fields allow.

#include "data/text_limits.h"

#include <QString>

namespace NameText {

inline constexpr int kMaxBytes = kNameBytes;

QString clean(const QString& typed);
// The key under which two names are one name: ASCII letters in lower case,
// every other character as it is (full-width, accented and Greek letters
// keep their case), as the data file compares names.
QString caseKey(const QString& name);
bool same(const QString& a, const QString& b);
bool tooLong(const QString& name);
// "<field> 长度不能大于20！"
QString tooLongMessage(const QString& field);

} // namespace NameText
