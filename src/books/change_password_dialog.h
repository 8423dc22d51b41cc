#pragma once
// TfrmChangePass: changes the open book's password; the program then ends so
// that the user logs in again.

#include "books/book_change_dialog.h"

class TfrmChangePass : public BookChangeDialog {
    Q_OBJECT
public:
    TfrmChangePass(AppContext& ctx, LoginTokenStore& tokens, QWidget* parent = nullptr);

public slots:
    void ButSaveClick();

private:
    QLineEdit* old_ = nullptr;
    QLineEdit* new_ = nullptr;
    QLineEdit* confirm_ = nullptr;
};
