#pragma once
// Books as a whole: opening one (with remembered book and log-in), renaming,
// deleting, changing the password, and the bare creation of a book.  Each
// change is one transaction; refusals carry the message to show and the field
// that gets the focus.

#include "books/login_tokens.h"
#include "data/data_services.h"

#include <optional>


// The six name lists a new book can start with, in the order they are filled.
enum class BookList { Income, Expense, Investment, Family, Account, Contact };
inline constexpr int kBookListCount = 6;

// Where a new book's list comes from.
struct BookListChoice {
    enum Source { BuiltIn, CopyFromBook, Empty };
    Source source = Empty;
    QString fromBook;   // for CopyFromBook
};

struct NewBookRequest {
    QString name;
    QString password;
    QString confirmation;
    QString description;
    BookListChoice lists[kBookListCount];   // indexed by BookList
};

class BookService {
public:
    BookService(TfrmDM& dm, LoginTokenStore& tokens);

    // All books in the order they were created.
    QStringList bookNames() const;
    // All books as the administration list shows them: name, creation date, remark, newest first.
    struct BookRow { QString name, date, remark; };
    QList<BookRow> bookRows() const;
    // The same list as a statement for a grid (a hidden ID, then 账簿名称, 创建日期, 备注).
    static ListQuery listQuery();

    // What the log-in dialog restores: the remembered book (empty when none)
    // and whether this machine holds a valid remembered log-in for it.
    struct Remembered { QString book; bool password = false; };
    Remembered remembered() const;

    struct OpenRequest {
        QString book;
        QString password;              // what was typed
        bool useRememberedLogin = false; // the field still shows the remembered placeholder
        bool rememberBook = false;
        bool rememberPassword = false;
    };
    // Checks, then opens the book: the program state takes the book's sort
    // orders, defaults and flags.  A refusal changes nothing, also not the book
    // that was open.
    std::optional<Refusal> open(const OpenRequest& request);

    // Number of books and the name a new book is offered: "我家账簿" + count
    // ("我家账簿" alone for the first).
    int bookCount() const;
    QString proposedName() const;

    // Checks, then writes the book, its lists and its preference row in one
    // transaction.  The password is stored hashed; the creation date is the
    // program's start day.
    std::optional<Refusal> createBook(const NewBookRequest& request);
    // A book with empty lists (demo data, tests).
    void createBook(const QString& name, const QString& password, const QString& remark, const QString& date);

    // The built-in lists a new book may start with.
    static const QStringList& builtInIncomeCategories();
    static const QStringList& builtInExpenseCategories();
    static const QStringList& builtInInvestmentCategories();

    std::optional<Refusal> rename(const QString& oldName, const QString& newName);
    // Refuses the open book; the caller asks the question before.
    std::optional<Refusal> remove(const QString& book);
    // Changes the open book's password and ends every remembered log-in of it.
    std::optional<Refusal> changePassword(const QString& oldPassword, const QString& newPassword,
                                              const QString& confirmation);

private:
    // Whether the remembered book and log-in belong to this computer (the
    // token store) rather than to the book's shared preference tables.
    bool remembersPerComputer() const;
    void loadPreferences(const QString& book);
    void writeBook(const NewBookRequest& request, const QString& date);
    void fillList(BookList list, const BookListChoice& choice, const QString& book, const QString& date);
    // The copied accounts of a new book take the balances of the source book's.
    void openCopiedBalances(const QString& book, const QString& fromBook, const QString& date);

    TfrmDM& dm_;
    Database& db_;
    LoginTokenStore& tokens_;
};
