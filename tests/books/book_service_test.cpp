/*
 * Tests the book-level services: password hashing and remembered log-in tokens, opening a book and
 * the program state it fills, renaming, deleting and creating books with built-in or copied lists,
 * and backing up and restoring the data file. Most tests use the Books fixture, where one
 * BookService works on the test database with a token store kept in an ini file in the test
 * folder; a second store or service stands for another computer. Refusals come back as an optional
 * Refusal whose message is compared, and many tests compare a database dump before and after to
 * show that a refusal or failure wrote nothing. Tests that read or replace the data file skip when
 * a test server is set, and the server test skips otherwise.
 */
#include "support/qstring_print.h"
#include "support/test_database.h"

#include "books/backup_service.h"
#include "books/book_service.h"
#include "books/password.h"
#include "datagen/sample_book.h"

#include <QFile>
#include <QDir>
#include <gtest/gtest.h>

namespace {

// The two book names used throughout this file.
const QString kHome = QStringLiteral("家庭账簿");
const QString kOther = QStringLiteral("老家账簿");

// Rows of a book in every table that carries a book name.
void fillEveryTable(Database& db, const QString& book)
{
    // Generates 300 records over two years with budgets, then writes one row by hand into each
    // further table named below, so the rename and delete tests find rows of this book in every
    // table with a BName column.
    SampleBookOptions o;
    o.book = book;
    o.records = 300;
    o.years = 2;
    o.budgets = true;
    fillSampleBook(db, o);
    // Only BName varies between books; date, amount 100, account 现金 and member 爸爸 are fixed.
    for (const char* table : {"BList", "DList", "TList"})
        writeOnce(db, QStringLiteral("INSERT INTO %1(theDate,theMoney,AName,FName,BName) VALUES('2025-01-01',100,'现金','爸爸',?)")
                   .arg(QLatin1String(table)),
               {book});
    writeOnce(db, QStringLiteral("INSERT INTO UWarn(theType,FName,WMoney,Remark,BName,theState) VALUES('支出','爸爸',100,'',?,'启用')"), {book});
    writeOnce(db, QStringLiteral("INSERT INTO BillImport(BName,Batch,Source,TradeNo,theT,theID,AName,FName) "
                                 "VALUES(?,1,'支付宝','T1','OutTable',1,'现金','爸爸')"), {book});
    writeOnce(db, QStringLiteral("INSERT INTO BudgetNotice(BName,theT,theType,FName,theMonth,Level) VALUES(?,'OutD','餐饮','','2025-01',80)"),
              {book});
    writeOnce(db, QStringLiteral("INSERT INTO PhoneLogin(BName,DID) VALUES(?,1)"), {book});
    writeOnce(db, QStringLiteral("INSERT INTO PhoneEntry(BName,DID,theT,theID) VALUES(?,1,'OutTable',1)"), {book});
}

// Counts one book's rows in a table; the table name is pasted into the SQL text, so it must be a
// real table.
int rowsOf(Database& db, const QString& table, const QString& book)
{
    return db.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE BName=?").arg(table), {book}).toInt();
}

class Books : public ::testing::Test {
protected:
    TestDatabase t{QString()};
    // Log-in tokens live in logins.ini in the test folder, apart from the database file.
    SettingsTokenStore tokens{t.folder() + QStringLiteral("/logins.ini")};
    BookService books{t.dm(), tokens};
    ProgramState& state = t.state();

    // An open request as typed by the user: the third field is false, so the typed password is
    // used, unlike the calls that pass true with an empty password to use the remembered log-in.
    BookService::OpenRequest typed(const QString& book, const QString& password, bool rememberBook = false,
                                   bool rememberPassword = false)
    {
        return {book, password, false, rememberBook, rememberPassword};
    }
};

TEST(Password, HashesIgnoreLetterCaseAndNeverHoldTheText)
{
    // A mixed-case password with Chinese characters and a digit.
    const QString stored = Password::hash(QStringLiteral("Secret密码1"));
    // The stored form is an Argon2id hash string that holds no part of the typed text.
    EXPECT_TRUE(stored.startsWith(QStringLiteral("$argon2id$")));
    EXPECT_FALSE(stored.contains(QStringLiteral("ecret")));
    // Two hashes of one text differ, so a stored hash can only be tested with Password::matches,
    // never compared as a string.
    EXPECT_NE(stored, Password::hash(QStringLiteral("Secret密码1")));   // salted
    // Letter case does not matter; a changed or dropped character, or empty input, fails.
    const struct { const char* typed; bool opens; } cases[] = {
        {"Secret密码1", true}, {"SECRET密码1", true}, {"secret密码1", true},
        {"Secret密码2", false}, {"", false}, {"Secret密码", false}};
    for (const auto& c : cases)
        EXPECT_EQ(Password::matches(stored, QString::fromUtf8(c.typed)), c.opens) << c.typed;
    // An empty stored hash matches only an empty typed password.
    EXPECT_TRUE(Password::matches(QString(), QString()));
    EXPECT_FALSE(Password::matches(QString(), QStringLiteral("x")));
    // A token's hash matches only that token, a fresh token does not match it, and a password hash
    // is not accepted as a token hash.
    const QString token = Password::newToken();
    EXPECT_TRUE(Password::tokenMatches(Password::tokenHash(token), token));
    EXPECT_FALSE(Password::tokenMatches(Password::tokenHash(token), Password::newToken()));
    EXPECT_FALSE(Password::tokenMatches(stored, token));
}

TEST_F(Books, OpeningChecksThePasswordAndFillsTheProgramState)
{
    books.createBook(kHome, QStringLiteral("AbC"), QString(), QStringLiteral("2024-01-01"));
    books.createBook(kOther, QString(), QString(), QStringLiteral("2024-01-02"));
    // Sort orders and preferences are set directly; opening must carry thePX and theJZPX into
    // ListSortOrder and EntrySortOrder as text, and the SMRX values into the state's defaults and
    // flags.
    writeOnce(t.db(), QStringLiteral("UPDATE SBook SET thePX=2, theJZPX=4 WHERE BName=?"), {kHome});
    writeOnce(t.db(), QStringLiteral("UPDATE SMRX SET FName='爸爸', AName='现金', D_O=-1, TX_M=0, TX_T=-1 WHERE BName=?"), {kHome});
    EXPECT_EQ(books.bookNames(), QStringList({kHome, kOther}));
    ASSERT_EQ(books.bookRows().size(), 2);
    // bookRows lists the newest creation date first, so 老家账簿 of 2024-01-02 leads.
    EXPECT_EQ(books.bookRows().first().name, kOther);   // newest first
    EXPECT_EQ(books.bookRows().first().date, QStringLiteral("2024-01-02"));

    // Refused: no book chosen, a 21-character password over the limit of 20, a wrong or empty
    // password, any password for the passwordless 老家账簿, and an unknown book, which gets the same
    // message as a wrong password.
    const struct { const char* book; const char* password; const char* message; } refused[] = {
        {"", "abc", "请选择 账簿！如果没有账簿，请退出后新建账簿。"},
        {"家庭账簿", "123456789012345678901", "密码 长度不能大于20！"},
        {"家庭账簿", "abd", "密码错误，请重新录入！"},
        {"家庭账簿", "", "密码错误，请重新录入！"},
        {"老家账簿", "x", "密码错误，请重新录入！"},
        {"没有的账簿", "", "密码错误，请重新录入！"},
    };
    // 老家账簿 is opened first so each refusal can be seen to leave it the open book.
    ASSERT_FALSE(books.open(typed(kOther, QString())).has_value());
    // The refused opens below pass both remember ticks and must still write nothing.
    const QString before = t.dump();
    for (const auto& r : refused) {
        const auto refusal = books.open(typed(QString::fromUtf8(r.book), QString::fromUtf8(r.password), true, true));
        ASSERT_TRUE(refusal.has_value()) << r.book << r.password;
        EXPECT_EQ(refusal->message, QString::fromUtf8(r.message));
        // A refusal changes nothing: the open book stays open.
        EXPECT_EQ(state.CurrentBookName, kOther);
    }
    EXPECT_EQ(t.dump(), before);

    // aBc opens the book stored with AbC because letter case is ignored.
    ASSERT_FALSE(books.open(typed(QStringLiteral("家庭账簿"), QStringLiteral("aBc"))).has_value());
    EXPECT_EQ(state.CurrentBookName, kHome);
    EXPECT_EQ(state.ListSortOrder, QStringLiteral("2"));
    EXPECT_EQ(state.EntrySortOrder, QStringLiteral("4"));
    EXPECT_EQ(state.DefaultFamilyMember, QStringLiteral("爸爸"));
    EXPECT_EQ(state.DefaultAccount, QStringLiteral("现金"));
    EXPECT_TRUE(state.OnlyThisMonthExpense);
    EXPECT_FALSE(state.OnlyThisMonthIncome);
    EXPECT_FALSE(state.PlayPlanSound);
    EXPECT_TRUE(state.ShowDuePlans);
}

TEST_F(Books, RememberedBookAndLogInKeepNoPasswordInTheFile)
{
    // Skipped on a test server because the test reads the local data file's bytes.
    if (!testServer().isEmpty())
        GTEST_SKIP() << "reads the bytes of the data file";
    const QString password = QStringLiteral("MyPass2024");
    books.createBook(kHome, password, QString(), QStringLiteral("2024-01-01"));
    books.createBook(kOther, QString(), QString(), QStringLiteral("2024-01-02"));
    // Nothing is remembered before any book has been opened.
    EXPECT_EQ(books.remembered().book, QString());

    // Opening with both ticks remembers the book and a log-in.
    ASSERT_FALSE(books.open(typed(kHome, password, true, true)).has_value());
    auto r = books.remembered();
    EXPECT_EQ(r.book, kHome);
    EXPECT_TRUE(r.password);
    // SMRX keeps only the flag BPassKG=1 for the password tick; the byte checks below show neither
    // password nor token is in the file.
    EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT BPassKG FROM SMRX WHERE BName=?"), {kHome}).toInt(), 1);
    // The token opens the book: only the user may read where it is kept.
    const QFile::Permissions mode = QFile::permissions(t.folder() + QStringLiteral("/logins.ini"));
    EXPECT_TRUE(mode.testFlag(QFile::ReadOwner));
    EXPECT_FALSE(mode & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther)) << int(mode);

    // The remembered log-in opens without the password; a forged one does not.
    state.closeBook();
    // Third field true and no password: the remembered token opens the book.
    ASSERT_FALSE(books.open({kHome, QString(), true, true, true}).has_value());
    EXPECT_EQ(state.CurrentBookName, kHome);
    // A service with a different, empty token store stands for another computer: nothing
    // remembered there, and the same request is refused.
    SettingsTokenStore otherMachine(t.folder() + QStringLiteral("/other.ini"));
    BookService elsewhere(t.dm(), otherMachine);
    EXPECT_FALSE(elsewhere.remembered().password);
    EXPECT_TRUE(elsewhere.open({kHome, QString(), true, true, true}).has_value());

    // Nothing secret is in the file's bytes.
    QFile file(t.path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_FALSE(bytes.contains(password.toUtf8()));
    // Checked both as typed and in lower case, since matching ignores case.
    EXPECT_FALSE(bytes.contains(password.toLower().toUtf8()));
    EXPECT_FALSE(bytes.contains(tokens.token(t.path(), kHome).toUtf8()));

    // Opening without the ticks forgets both.
    ASSERT_FALSE(books.open(typed(kHome, password)).has_value());
    r = books.remembered();
    EXPECT_EQ(r.book, QString());
    // BPass||'/'||BPassKG reads "/0": empty text, then flag 0.
    EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT BPass||'/'||BPassKG FROM SMRX WHERE BName=?"), {kHome}).toString(),
              QStringLiteral("/0"));
    EXPECT_TRUE(tokens.token(t.path(), kHome).isEmpty());

    // A book without a preference row gets one: no defaults, every flag off.
    writeOnce(t.db(), QStringLiteral("DELETE FROM SMRX WHERE BName=?"), {kOther});
    // A stale default account, so the test can see opening reset it.
    state.DefaultAccount = QStringLiteral("旧的");
    ASSERT_FALSE(books.open(typed(kOther, QString())).has_value());
    EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT count(*) FROM SMRX WHERE BName=? AND TX_M=0 AND TX_T=0 AND BPassKG=0"), {kOther}).toInt(), 1);
    EXPECT_EQ(state.DefaultAccount, QString());
    EXPECT_FALSE(state.PlayPlanSound);
}

// On a server book every computer keeps its own 记住账簿 and 记住密码: one
// computer's log-in neither ends nor replaces another's, nothing of it goes
// into the shared tables, and it is found whatever folder the program
// started in.  A password change still ends them all.
TEST_F(Books, RememberedLogInsOfAServerBookBelongToEachComputer)
{
    // Runs only against a test server, the one case where several computers share one book.
    if (testServer().isEmpty())
        GTEST_SKIP() << "a data file belongs to one computer";
    const QString password = QStringLiteral("MyPass2024");
    books.createBook(kHome, password, QString(), QStringLiteral("2024-01-01"));
    books.createBook(kOther, QString(), QString(), QStringLiteral("2024-01-02"));
    // A second token store and service stand for a second computer.
    SettingsTokenStore laptop(t.folder() + QStringLiteral("/laptop.ini"));
    BookService onLaptop(t.dm(), laptop);

    ASSERT_FALSE(books.open(typed(kHome, password, true, true)).has_value());
    ASSERT_FALSE(onLaptop.open(typed(kHome, password, true, true)).has_value());
    // The laptop then opens 老家账簿 without ticks, which forgets its own remembered book but leaves
    // the first computer's.
    ASSERT_FALSE(onLaptop.open(typed(kOther, QString())).has_value());
    EXPECT_EQ(books.remembered().book, kHome);
    EXPECT_TRUE(books.remembered().password);
    EXPECT_EQ(onLaptop.remembered().book, QString());
    // Neither SMRB nor the SMRX password columns hold anything; each computer's remembered state
    // is in its own token store.
    EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT count(*) FROM SMRB")).toInt(), 0);
    EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT count(*) FROM SMRX WHERE BPassKG<>0 OR BPass<>''")).toInt(), 0);

    // Started from another folder: the same server book, the same log-in.
    const QString started = QDir::currentPath();
    // The working folder is restored before the expectations, so a failed one cannot leave the
    // rest of the run in another folder.
    ASSERT_TRUE(QDir::setCurrent(t.folder()));
    const BookService::Remembered r = books.remembered();
    QDir::setCurrent(started);
    EXPECT_EQ(r.book, kHome);
    EXPECT_TRUE(r.password);
    state.closeBook();
    ASSERT_FALSE(books.open({kHome, QString(), true, true, true}).has_value());
    EXPECT_EQ(state.CurrentBookName, kHome);

    // A forged log-in opens nothing; a password change ends every computer's.
    SettingsTokenStore stranger(t.folder() + QStringLiteral("/stranger.ini"));
    // A stranger's empty store opens nothing.
    EXPECT_TRUE(BookService(t.dm(), stranger).open({kHome, QString(), true, true, true}).has_value());
    // The laptop remembers its log-in again, so the password change below has two computers'
    // log-ins to end.
    ASSERT_FALSE(onLaptop.open(typed(kHome, password, true, true)).has_value());
    // After the change neither computer keeps the password tick, and the laptop's remembered
    // request is refused.
    ASSERT_FALSE(books.changePassword(password, QStringLiteral("New1"), QStringLiteral("New1")).has_value());
    EXPECT_FALSE(books.remembered().password);
    EXPECT_FALSE(onLaptop.remembered().password);
    EXPECT_TRUE(onLaptop.open({kHome, QString(), true, true, true}).has_value());
}

TEST_F(Books, RenameAndDeleteReachEveryTableOfOneBookOnly)
{
    books.createBook(kHome, QString(), QString(), QStringLiteral("2024-01-01"));
    // SBook and SMRX are emptied so that every book row of either book comes from fillEveryTable.
    writeOnce(t.db(), QStringLiteral("DELETE FROM SBook"));
    writeOnce(t.db(), QStringLiteral("DELETE FROM SMRX"));
    fillEveryTable(t.db(), kHome);
    fillEveryTable(t.db(), kOther);
    // Opening 老家账簿 with both ticks gives SMRB a row for it only, which is why the loop skips SMRB
    // when counting 家庭账簿's rows.
    ASSERT_FALSE(books.open(typed(kOther, QString(), true, true)).has_value());
    // kOther is now remembered (SMRB); every table holds rows of both books except SMRB.
    for (const QString& table : tablesWithColumn(t.db(), QStringLiteral("BName"))) {
        if (table != QStringLiteral("SMRB")) {
            ASSERT_GT(rowsOf(t.db(), table, kHome), 0) << table.toStdString();
        }
    }

    // Refused: empty, unchanged, already used by another book, and 11 such characters; 10 of them
    // are accepted in the new-book test, so the limit of 20 counts each of these characters as
    // two.
    const struct { const char* newName; const char* message; } refused[] = {
        {"", "账簿名称 不能为空！"}, {"家庭账簿", "账簿名称 不能和以前一样！"}, {"老家账簿", "账簿名称 已经存在！"},
        {"一二三四五六七八九十一", "账簿名称 长度不能大于20！"}};
    for (const auto& r : refused)
        EXPECT_EQ(books.rename(kHome, QString::fromUtf8(r.newName)).value_or(Refusal{}).message, QString::fromUtf8(r.message));

    // Row counts per table for both books, taken before the rename.
    QMap<QString, int> otherBefore, homeBefore;
    for (const QString& table : tablesWithColumn(t.db(), QStringLiteral("BName"))) {
        otherBefore[table] = rowsOf(t.db(), table, kOther);
        homeBefore[table] = rowsOf(t.db(), table, kHome);
    }
    const QString newName = QStringLiteral("新家");
    // Every row of 家庭账簿 must move to 新家 in every table, leaving 老家账簿's counts unchanged.
    ASSERT_FALSE(books.rename(kHome, newName).has_value());
    for (const QString& table : tablesWithColumn(t.db(), QStringLiteral("BName"))) {
        EXPECT_EQ(rowsOf(t.db(), table, kHome), 0) << table.toStdString();
        EXPECT_EQ(rowsOf(t.db(), table, newName), homeBefore[table]) << table.toStdString();
        EXPECT_EQ(rowsOf(t.db(), table, kOther), otherBefore[table]) << table.toStdString();
    }

    // The remembered book follows its rename, with its log-in.
    ASSERT_FALSE(books.rename(kOther, QStringLiteral("老家")).has_value());
    EXPECT_EQ(state.CurrentBookName, QStringLiteral("老家"));
    EXPECT_EQ(books.remembered().book, QStringLiteral("老家"));
    EXPECT_TRUE(books.remembered().password);

    // Deleting: never the open book; another book goes from every table.
    EXPECT_EQ(books.remove(QStringLiteral("老家")).value_or(Refusal{}).message, QStringLiteral("不能删除当前打开账簿！"));
    // Deleting 新家 clears it from every table, while 老家 keeps the counts taken before both renames.
    ASSERT_FALSE(books.remove(newName).has_value());
    for (const QString& table : tablesWithColumn(t.db(), QStringLiteral("BName"))) {
        EXPECT_EQ(rowsOf(t.db(), table, newName), 0) << table.toStdString();
        EXPECT_EQ(rowsOf(t.db(), table, QStringLiteral("老家")), otherBefore[table]) << table.toStdString();
    }
}

TEST_F(Books, ChangingThePasswordEndsRememberedLogIns)
{
    books.createBook(kHome, QStringLiteral("old"), QString(), QStringLiteral("2024-01-01"));
    ASSERT_FALSE(books.open(typed(kHome, QStringLiteral("old"), true, true)).has_value());
    // "OLD" matches the old password despite case, so the second refusal is the confirmation: new
    // against neW, compared with case.
    const struct { const char* oldPw; const char* newPw; const char* confirm; const char* message; } refused[] = {
        {"wrong", "new", "new", "原密码错误！"},
        {"OLD", "new", "neW", "新密码与确认密码不一致！"},
    };
    for (const auto& r : refused)
        EXPECT_EQ(books.changePassword(QString::fromUtf8(r.oldPw), QString::fromUtf8(r.newPw), QString::fromUtf8(r.confirm))
                      .value_or(Refusal{}).message,
                  QString::fromUtf8(r.message));
    // Neither refusal touched the remembered log-in.
    EXPECT_TRUE(books.remembered().password);
    // A phone let in with the old password; another book's phone stays in.
    writeOnce(t.db(), QStringLiteral("INSERT INTO PhoneLogin(BName,DID) VALUES(?,1),(?,1)"), {kHome, kOther});
    ASSERT_FALSE(books.changePassword(QStringLiteral("OLD"), QStringLiteral("New1"), QStringLiteral("New1")).has_value());
    EXPECT_FALSE(books.remembered().password);
    EXPECT_EQ(joinedRows(t.db(), QStringLiteral("SELECT BName FROM PhoneLogin")), kOther);
    // After the change the remembered request and the old password are refused, and new1 opens
    // because case is ignored.
    EXPECT_TRUE(books.open({kHome, QString(), true, true, true}).has_value());
    EXPECT_TRUE(books.open(typed(kHome, QStringLiteral("old"))).has_value());
    EXPECT_FALSE(books.open(typed(kHome, QStringLiteral("new1"))).has_value());
}

TEST_F(Books, NewBooksStartWithBuiltInCopiedOrEmptyLists)
{
    state.TodayText = QStringLiteral("2024-05-01");
    // With no book yet, the offered name is 我家账簿.
    EXPECT_EQ(books.proposedName(), QStringLiteral("我家账簿"));
    NewBookRequest first;
    first.name = books.proposedName();
    // The first three lists are set to built-in; the counts below show they fill InD, OutD and TD.
    for (int i = 0; i < 3; ++i)
        first.lists[i].source = BookListChoice::BuiltIn;
    ASSERT_FALSE(books.createBook(first).has_value());
    // Counts a book's entries that are enabled, unused and have a non-empty thePY.
    auto count = [&](const char* table, const QString& book) {
        return t.db().scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE BName=? AND theState='启用' AND theCount=0 AND thePY<>''")
                                 .arg(QLatin1String(table)), {book}).toInt();
    };
    EXPECT_EQ(count("InD", first.name), 14);
    EXPECT_EQ(count("OutD", first.name), 50);
    EXPECT_EQ(count("TD", first.name), 9);
    EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT thePY FROM OutD WHERE OName='按揭还款'")).toString(), QStringLiteral("AJHK"));
    // These two names are in both the income and the expense list.
    for (const char* both : {"赡养费", "网银"})
        EXPECT_TRUE(t.db().exists(QStringLiteral("SELECT 1 FROM InD i JOIN OutD o ON i.IName=o.OName WHERE i.IName=?"),
                                  {QString::fromUtf8(both)}));
    // BDate 2024-05-01 from TodayText, then thePX 5 and theJZPX 3, joined read "2024-05-0153".
    EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT BDate||thePX||theJZPX FROM SBook")).toString(), QStringLiteral("2024-05-0153"));
    // TX_M -1, TX_T 0 and BPassKG 0 joined read "-100".
    EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT TX_M||''||TX_T||''||BPassKG FROM SMRX WHERE BName=?"), {first.name}).toString(),
              QStringLiteral("-100"));
    // Empty password and confirmation: the book opens with an empty password.
    EXPECT_FALSE(books.open(typed(first.name, QString())).has_value());

    // A second book is offered "我家账簿1"; with such a book present the offer is refused as a duplicate.
    writeOnce(t.db(), QStringLiteral("UPDATE SAccount SET AMoney=0"));
    // Every balance is zeroed, then this book's 现金 account is opened with a 1234.50 adjustment, so
    // there is exactly one balance to copy.
    t.openBook(first.name);
    {
        Transaction tx(t.db());
        t.dm().NewAccount(QStringLiteral("现金"), QStringLiteral("爸爸"));
        t.dm().moveBalance(QStringLiteral("现金"), *Money::parse(QStringLiteral("1234.50")), +1,
                           {.date = QStringLiteral("2024-05-01"), .type = QStringLiteral("调账")});
        tx.commit();
    }
    NewBookRequest second;
    second.name = books.proposedName();
    // 我家账簿 now exists, so the next offer is 我家账簿1.
    EXPECT_EQ(second.name, QStringLiteral("我家账簿1"));
    second.lists[int(BookList::Account)] = {BookListChoice::CopyFromBook, first.name};
    // Copy-from-book with no source book is refused; index points at the expense list and nothing
    // is written.
    second.lists[int(BookList::Expense)] = {BookListChoice::CopyFromBook, QString()};
    const QString before = t.dump();
    const auto refusal = books.createBook(second);
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(refusal->message, QStringLiteral("请选择 账簿名称！"));
    EXPECT_EQ(refusal->index, int(BookList::Expense));
    EXPECT_EQ(t.dump(), before);
    second.lists[int(BookList::Expense)] = {BookListChoice::CopyFromBook, first.name};
    ASSERT_FALSE(books.createBook(second).has_value());
    // 1234.50 is stored as 123450 cents, followed by type 现金 and member 爸爸.
    EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT AMoney||theType||FName FROM SAccount WHERE BName=?"), {second.name}).toString(),
              QStringLiteral("123450现金爸爸"));
    EXPECT_EQ(count("OutD", second.name), 50);
    // The income list was left at its default choice and stays empty.
    EXPECT_EQ(count("InD", second.name), 0);
    // Each copied balance has its "开户" journal row, so the journal explains every balance.
    EXPECT_EQ(joinedRows(t.db(), QStringLiteral("SELECT theDate||' '||theType||' '||theIn||'/'||theOut||' '||AMoney||' '||theT||' '||theE"
                                                   " FROM UList WHERE BName=? ORDER BY ID"), {second.name}),
              QStringLiteral("2024-05-01 开户 123450/0 123450 SAccount 新增"));
    // Every account's balance equals the sum of theIn minus theOut over its journal rows.
    EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT count(*) FROM SAccount a WHERE BName=? AND AMoney<>"
                                           " (SELECT COALESCE(sum(theIn-theOut),0) FROM UList u WHERE u.BName=a.BName AND u.AName=a.AName)"),
                            {second.name}).toInt(), 0);

    NewBookRequest dup;
    dup.name = QStringLiteral("我家账簿1");
    // With 我家账簿's SBook row gone, the offer falls back to 我家账簿1, a book that already exists, and
    // creating it is refused as a duplicate.
    writeOnce(t.db(), QStringLiteral("DELETE FROM SBook WHERE BName='我家账簿'"));
    EXPECT_EQ(books.proposedName(), QStringLiteral("我家账簿1"));
    EXPECT_EQ(books.createBook(dup).value_or(Refusal{}).message, QStringLiteral("账簿名称 重复，请重新录入！"));
    // Duplicate name plus a mismatched confirmation reports the mismatch, so the password check
    // comes before the name check.
    dup.confirmation = QStringLiteral("x");
    EXPECT_EQ(books.createBook(dup).value_or(Refusal{}).message, QStringLiteral("新密码与确认密码不一致！"));
    // A default request has an empty name.
    dup = NewBookRequest{};
    EXPECT_EQ(books.createBook(dup).value_or(Refusal{}).message, QStringLiteral("账簿名称 不能为空！"));

    // Names are taken without their surrounding blanks, before every check.
    const struct { const char* name; const char* message; } trimmed[] = {
        {" \u3000 ", "账簿名称 不能为空！"}, {" 我家账簿1 ", "账簿名称 重复，请重新录入！"},
        {" 一二三四五六七八九十一 ", "账簿名称 长度不能大于20！"}};
    for (const auto& c : trimmed) {
        dup.name = QString::fromUtf8(c.name);
        EXPECT_EQ(books.createBook(dup).value_or(Refusal{}).message, QString::fromUtf8(c.message)) << c.name;
    }
    // Ten such characters inside blanks are accepted and stored trimmed.
    dup.name = QStringLiteral("  一二三四五六七八九十  ");
    ASSERT_FALSE(books.createBook(dup).has_value());
    EXPECT_TRUE(t.db().exists(QStringLiteral("SELECT 1 FROM SBook WHERE BName='一二三四五六七八九十'")));
    // A rename to the same name with blanks counts as unchanged.
    EXPECT_EQ(books.rename(QStringLiteral("一二三四五六七八九十"), QStringLiteral(" 一二三四五六七八九十 ")).value_or(Refusal{}).message,
              QStringLiteral("账簿名称 不能和以前一样！"));
}

// A new book's accounts copied from another book take the source's balances
// as a newly opened account does: one "开户" journal row each that explains
// the balance, written with it.
TEST_F(Books, CopiedAccountsOpenWithTheSourceBalancesAndOneJournalRowEach)
{
    state.TodayText = QStringLiteral("2024-05-01");
    t.addBook(kHome);
    // Balances in cents: positive, zero, negative, and 9,000,000,000,000,000,000 either way, close
    // to the qint64 range.
    const struct { const char* name; const char* member; const char* remark; qint64 cents; } accounts[] = {
        {"现金", "爸爸", "钱包", 123450},
        {"空账户", "妈妈", "", 0},
        {"信用卡", "妈妈", "透支", -5000075},
        {"房产", "爸爸", "接近上限", 9'000'000'000'000'000'000},
        {"股票账户", "", "亏损", -9'000'000'000'000'000'000},
    };
    for (const auto& a : accounts)
        writeOnce(t.db(), QStringLiteral("INSERT INTO SAccount(AName,BName,thePY,theState,theCount,Remark,AMoney,theType,FName)"
                                         " VALUES(?,?,'',?,7,?,?,'银行卡',?)"),
                  {QString::fromUtf8(a.name), kHome, QStringLiteral("启用"), QString::fromUtf8(a.remark), a.cents,
                   QString::fromUtf8(a.member)});
    // The source's own journal and bookings stay behind.
    writeOnce(t.db(), QStringLiteral("INSERT INTO UList(theDate,theType,theIn,AName,AMoney,FName,BName,theT,theID,theE)"
                                     " VALUES('2024-01-01','工资',100,'现金',100,'爸爸',?,'InTable',1,'新增')"),
              {kHome});

    NewBookRequest copy;
    copy.name = kOther;
    copy.lists[int(BookList::Account)] = {BookListChoice::CopyFromBook, kHome};
    // Only the account list is copied, from 家庭账簿.
    ASSERT_FALSE(books.createBook(copy).has_value());

    // Journal rows equal accounts in number: the source's own journal row is not copied.
    EXPECT_EQ(rowsOf(t.db(), QStringLiteral("SAccount"), kOther), int(std::size(accounts)));
    EXPECT_EQ(rowsOf(t.db(), QStringLiteral("UList"), kOther), int(std::size(accounts)));
    for (const auto& a : accounts) {
        const QString name = QString::fromUtf8(a.name);
        SCOPED_TRACE(a.name);
        const QVariant id = t.db().scalar(QStringLiteral("SELECT ID FROM SAccount WHERE BName=? AND AName=?"), {kOther, name});
        ASSERT_TRUE(id.isValid());
        EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT AMoney FROM SAccount WHERE ID=?"), {id}).toLongLong(), a.cents);
        // Expected row: TodayText, 开户, the account's remark, theIn equal to the balance (negative
        // for a negative one), theOut 0, AMoney equal to the balance, the member, SAccount, the
        // new account's ID and 新增.
        EXPECT_EQ(joinedRows(t.db(), QStringLiteral("SELECT theDate||'|'||theType||'|'||Remark||'|'||theIn||'|'||theOut||'|'||AMoney"
                                                    "||'|'||FName||'|'||theT||'|'||theID||'|'||theE FROM UList WHERE BName=? AND AName=?"),
                             {kOther, name}),
                  QStringLiteral("2024-05-01|开户|%1|%2|0|%2|%3|SAccount|%4|新增")
                      .arg(QString::fromUtf8(a.remark)).arg(a.cents).arg(QString::fromUtf8(a.member)).arg(id.toLongLong()));
    }
    // The journal's running balance and its sum agree with every account.
    EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT count(*) FROM SAccount a WHERE BName=? AND AMoney <>"
                                           " (SELECT COALESCE(sum(theIn-theOut),0) FROM UList u WHERE u.BName=a.BName AND u.AName=a.AName)"),
                            {kOther}).toInt(), 0);
    // The last journal row's AMoney, the running balance, also equals each account's balance.
    EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT count(*) FROM SAccount a WHERE BName=? AND AMoney <>"
                                           " (SELECT u.AMoney FROM UList u WHERE u.BName=a.BName AND u.AName=a.AName"
                                           "  ORDER BY u.ID DESC LIMIT 1)"),
                            {kOther}).toInt(), 0);
}

// A new book is written whole or not at all: a failure at any of its
// statements leaves the file as it was.
TEST_F(Books, ABookThatFailsPartWayLeavesNothingBehind)
{
    state.TodayText = QStringLiteral("2024-05-01");
    t.addBook(kHome);
    // One source account of 2500 cents with member 爸爸, and that member in the family list.
    writeOnce(t.db(), QStringLiteral("INSERT INTO SAccount(AName,BName,AMoney,FName) VALUES('现金',?,2500,'爸爸')"), {kHome});
    writeOnce(t.db(), QStringLiteral("INSERT INTO SFamily(FName,BName) VALUES('爸爸',?)"), {kHome});
    NewBookRequest copy;
    copy.name = kOther;
    copy.lists[int(BookList::Income)].source = BookListChoice::BuiltIn;
    copy.lists[int(BookList::Family)] = {BookListChoice::CopyFromBook, kHome};
    copy.lists[int(BookList::Account)] = {BookListChoice::CopyFromBook, kHome};
    const QString before = t.dump();
    // For each table the next insert into it throws DbError; the dump must be unchanged
    // afterwards, so everything written before the failing insert is undone.
    for (const char* table : {"SBook", "InD", "SFamily", "SAccount", "UList", "SMRX"}) {
        SCOPED_TRACE(table);
        t.failNextInsertInto(QString::fromLatin1(table));
        EXPECT_THROW(books.createBook(copy), DbError);
        t.clearFailures();
        EXPECT_EQ(t.dump(), before);
    }
    // With failures cleared the book is created, with one journal row for the single copied
    // account.
    ASSERT_FALSE(books.createBook(copy).has_value());
    EXPECT_EQ(rowsOf(t.db(), QStringLiteral("UList"), kOther), 1);
}

class Backups : public ::testing::Test {
protected:
    TestDatabase t;
    // The test folder is the service's base; automatic backups go to its Backup subfolder.
    BackupService backups{t.dm(), t.folder()};
};

TEST_F(Backups, AutomaticSettingAndBackupOnExit)
{
    if (!testServer().isEmpty())
        GTEST_SKIP() << "compares the backup file with the data file";
    t.state().TodayText = QStringLiteral("2024-03-15");
    // Reads the setting from the database; it starts off.
    backups.loadAutomaticBackup();
    EXPECT_FALSE(backups.automaticBackup());
    // With automatic backup off, backupOnExit reports success and writes no file.
    EXPECT_TRUE(backups.backupOnExit());
    EXPECT_FALSE(QFile::exists(backups.automaticBackupPath()));
    // Turning it on writes 是 to theB of SBase row 1.
    backups.setAutomaticBackup(true);
    EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT theB FROM SBase WHERE ID=1")).toString(), QStringLiteral("是"));
    // Now the exit backup writes Backup/<TodayText>.hlx, and its dump equals the data file's.
    ASSERT_TRUE(backups.backupOnExit());
    EXPECT_TRUE(backups.automaticBackupPath().endsWith(QStringLiteral("/Backup/2024-03-15.hlx")));
    Database copy(backups.automaticBackupPath());
    EXPECT_EQ(dumpDatabase(copy), t.dump());
    // A target in a missing folder fails.
    EXPECT_FALSE(backups.backup(t.folder() + QStringLiteral("/nosuchfolder/2024-03-15.hlx")));
    // Never over the data file itself, however it is spelled.
    const QString before = t.dump();
    // The data file is refused both by its own path and when reached through Data/../Data, and
    // nothing changes.
    for (const QString& self : {t.path(), t.folder() + QStringLiteral("/Data/../Data/db.hlx")})
        EXPECT_FALSE(backups.backup(self)) << self.toStdString();
    EXPECT_EQ(t.dump(), before);
    // An empty result from checkFile means the data file is still sound.
    EXPECT_TRUE(Database::checkFile(t.path()).isEmpty());
}

TEST_F(Backups, RestoreReplacesOnlyWithASoundDataFileOfThisProgram)
{
    if (!testServer().isEmpty())
        GTEST_SKIP() << "restore replaces the data file";
    const QString early = t.folder() + QStringLiteral("/early.hlx");
    // A backup taken before the later book exists, used as the restore source at the end.
    ASSERT_TRUE(backups.backup(early));
    fillEveryTable(t.db(), QStringLiteral("后来的账簿"));
    const QString before = t.dump();

    // A text file, a foreign SQLite file, another schema version, the file itself: refused, nothing changes.
    const QString text = t.folder() + QStringLiteral("/text.hlx");
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a database");
    f.close();
    // A real SQLite file made by Database::create but with UList dropped.
    const QString foreign = t.folder() + QStringLiteral("/foreign.hlx");
    {
        Database::create(foreign);
        Database db(foreign);
        db.execScript(QStringLiteral("DROP TABLE UList"));
    }
    // A file with user_version 2, a schema version that restore refuses.
    const QString future = t.folder() + QStringLiteral("/future.hlx");
    {
        Database::create(future);
        Database db(future);
        db.execScript(QStringLiteral("PRAGMA user_version=2"));
    }
    // Each of these, and a missing file, is refused with the database unchanged and the book still
    // open.
    for (const QString& bad : {text, foreign, future, t.path(), t.folder() + QStringLiteral("/missing.hlx")}) {
        EXPECT_FALSE(backups.restore(bad)) << bad.toStdString();
        EXPECT_EQ(t.dump(), before);
        EXPECT_TRUE(t.state().bookOpen());
    }

    // The early backup: the later book is gone, the replaced file is kept, no book is open.
    ASSERT_TRUE(backups.restore(early));
    EXPECT_FALSE(t.state().bookOpen());
    EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT count(*) FROM SBook WHERE BName='后来的账簿'")).toInt(), 0);
    EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT count(*) FROM SBook")).toInt(), 1);
    // lastSafetyCopy holds the replaced file, whose dump equals the one taken before.
    Database kept(backups.lastSafetyCopy());
    EXPECT_EQ(dumpDatabase(kept), before);
    EXPECT_TRUE(Database::checkFile(t.path()).isEmpty());
}

} // namespace
