#pragma once
// TfrmB_Manage: the list of books, newest first, where a book is deleted with
// all its data or renamed (TfrmB_M, from the list's pop-up menu).

#include "books/book_change_dialog.h"
#include "ui/record_window.h"

class QLineEdit;
class QPushButton;

class TfrmB_Manage : public RecordWindow {
    Q_OBJECT
public:
    TfrmB_Manage(AppContext& ctx, LoginTokenStore& tokens, QWidget* parent = nullptr);

    // The book of the current row, empty when the list is empty.
    QString currentBook() const;

public slots:
    // 修改 &M: the rename dialog for the current book.
    void N1Click();

protected:
    ListQuery listQuery() const override { return BookService::listQuery(); }
    void showRow(int) override {}
    void beginNew() override {}
    bool saveNew() override { return false; }
    bool canDelete() override;
    void deleteCurrent() override;

private:
    LoginTokenStore& tokens_;
    BookService books_;
};

// TfrmB_M: renames a book in every table; the program then ends.
class TfrmB_M : public BookChangeDialog {
    Q_OBJECT
public:
    TfrmB_M(AppContext& ctx, LoginTokenStore& tokens, const QString& book, QWidget* parent = nullptr);

public slots:
    void ButSaveClick();

private:
    QString book_;
    QLineEdit* name_ = nullptr;
};
