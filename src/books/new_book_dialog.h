#pragma once
// The two dialogs that create a book, both captioned "新建账簿": the first-book
// wizard (TfrmNewBook: the book with the built-in categories ticked, then the
// family-member and account steps, then the log-in) and the further-book
// dialog (TfrmNewBook1: each of the six lists copied from a book, built in or
// empty, then the log-in).  One design; the further form adds the list groups.

#include "books/book_service.h"
#include "books/login_tokens.h"
#include "ui/app_context.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

class NewBookDialog : public QDialog {
    Q_OBJECT
public:
    enum Mode { FirstBook, FurtherBook };
    NewBookDialog(AppContext& ctx, Mode mode, QWidget* parent = nullptr);

    // The choices of the further form's groups: button ids.
    enum Choice { CopyChoice = 0, BuiltInChoice = 1, EmptyChoice = 2 };
    QComboBox* bookList(int list) const { return books_[list]; }
    QButtonGroup* choices(int list) const { return choices_[list]; }

public slots:
    // "下一步" / "保存".
    void ButOkClick();

private:
    // The count line and the name offered for the next book.
    void myBookNum();
    NewBookRequest request() const;
    void focusRefused(const Refusal& refusal);

    AppContext& ctx_;
    Mode mode_;
    SettingsTokenStore tokens_;   // creating a book remembers no log-in
    BookService books_service_;
    QLineEdit* name_ = nullptr;
    QLineEdit* password_ = nullptr;
    QLineEdit* confirmation_ = nullptr;
    QLineEdit* description_ = nullptr;
    QLabel* count_ = nullptr;
    QCheckBox* builtIn_[3] = {};                 // first form: income, expense, investment
    QComboBox* books_[kBookListCount] = {};      // further form
    QButtonGroup* choices_[kBookListCount] = {};
};
