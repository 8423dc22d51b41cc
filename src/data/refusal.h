#pragma once
// Why a service would not do what was asked: the message the user sees and
// the input that gets the focus.  Every service refuses with this one type;
// nothing has been written when it is returned.

#include <QString>

// The inputs a refusal can point at; each window maps them to its widgets.
enum class InputField {
    None,
    Date, Category, Amount, Account, Target, Member, Remark,   // bookings
    Type, Name, Balance, Value,                                // name lists and accounts
    Book, Password, OldPassword, NewPassword, Confirm, List,   // books
    Title, Text,                                               // notes
};

struct Refusal {
    QString message;
    InputField field = InputField::None;
    int index = -1;   // which of several like inputs (the lists of a new book)
};

// Refusal of an action on a record that another program deleted meanwhile.
inline const QString kRecordGone = QStringLiteral("该记录已被其他用户删除。");
