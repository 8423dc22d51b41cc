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
// A date typed or read as text, "yyyy-mm-dd".
inline constexpr int kDateBytes = 10;
// A book's password.
inline constexpr int kPasswordBytes = 20;
// The remark of a plan.
inline constexpr int kPlanRemarkBytes = 36;
// The title of a note and the hint of an alert.
inline constexpr int kNoteTitleBytes = 50;
inline constexpr int kAlertHintBytes = 50;
// A family member's relation and an account type typed as a query condition.
inline constexpr int kRelationBytes = 20;
inline constexpr int kAccountTypeBytes = 10;
// The type and remark of a journal row corrected by hand.
inline constexpr int kJournalTextBytes = 20;
// The pinyin code of a name: as long as the name may be.
inline constexpr int kPinyinCodeBytes = kNameBytes;
// A use count typed by hand: up to six digits.
inline constexpr int kUseCountDigits = 6;

inline bool tooManyBytes(const QString& text, int maxBytes) { return Gbk::byteLength(text) > maxBytes; }

// "<field> 长度不能大于<n>！"
inline QString tooLongMessage(const QString& field, int maxBytes)
{
    return field + QStringLiteral(" 长度不能大于%1！").arg(maxBytes);
}
