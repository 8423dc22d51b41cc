#pragma once
// The byte limits of typed text, stated once: the input fields cut at them
// and the services refuse what is longer.  Bytes are code-page-936 bytes.

#include "data/gbk.h"

#include <QString>

// Names: books, family members, accounts, categories, contacts.
inline constexpr int kNameBytes = 20;
// The remark of a booking, a settlement, a change of amount or an account.
inline constexpr int kRemarkBytes = 50;
// What an import keeps of a remark read from a file.
inline constexpr int kImportedRemarkBytes = 60;

inline bool tooManyBytes(const QString& text, int maxBytes) { return Gbk::byteLength(text) > maxBytes; }

// "<field> 长度不能大于<n>！"
inline QString tooLongMessage(const QString& field, int maxBytes)
{
    return field + QStringLiteral(" 长度不能大于%1！").arg(maxBytes);
}
