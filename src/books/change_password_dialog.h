#pragma once
// TfrmChangePass: changes the open book's password; the program then ends so
// that the user logs in again.

#include "books/book_service.h"

#include <QDialog>

struct AppContext;
class QLineEdit;

class TfrmChangePass : public QDialog {
    Q_OBJECT
public:
    TfrmChangePass(AppContext& ctx, LoginTokenStore& tokens, QWidget* parent = nullptr);

public slots:
    void ButSaveClick();

private:
    AppContext& ctx_;
    BookService books_;
    QLineEdit* old_ = nullptr;
    QLineEdit* new_ = nullptr;
    QLineEdit* confirm_ = nullptr;
};
