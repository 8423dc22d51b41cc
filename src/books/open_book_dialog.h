#pragma once
// TfrmOpenBook: the log-in dialog.  Restores the remembered book and log-in,
// checks the password through the book service and, once a book is open,
// hands over to the main window (caption, menus, dashboard).

#include "books/book_service.h"

#include <QDialog>

struct AppContext;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

// The tokens of remembered log-ins of the user running the program.
LoginTokenStore& userLoginTokens();

// A password field: at most 20 bytes, every character shown as "@", bold.
void makePasswordField(QLineEdit* edit);

class TfrmOpenBook : public QDialog {
    Q_OBJECT
public:
    TfrmOpenBook(AppContext& ctx, LoginTokenStore& tokens, QWidget* parent = nullptr);

    // The book to show first (a book just created), before any remembered one.
    void preselect(const QString& book) { preselected_ = book; }

    // The password field still stands for the remembered log-in.
    bool showsRememberedLogin() const { return remembered_; }

public slots:
    void ButOpenClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void restoreRemembered();
    void passwordEdited(const QString& text);
    void forgetRememberedLogin();
    void focusRefused(InputField field);

    AppContext& ctx_;
    BookService books_;
    QComboBox* book_ = nullptr;
    QLineEdit* password_ = nullptr;
    QCheckBox* rememberBook_ = nullptr;
    QCheckBox* rememberPassword_ = nullptr;
    QPushButton* open_ = nullptr;
    QPushButton* exit_ = nullptr;
    bool remembered_ = false;
    bool restored_ = false;
    QString preselected_;
};

