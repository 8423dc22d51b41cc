/*
 * Checks the master-data services for name lists, accounts, pick lists and preferences against a
 * database that holds two sample books. Each test calls a service, then reads the tables back with
 * SQL. The fixture fills both books the same way, so a rename or delete that leaked into the
 * second book would change a dump of that book. Refused input must leave the whole database
 * unchanged. Tests check this by comparing full dumps taken before and after the refused calls.
 */
#include "support/qstring_print.h"
#include "support/test_database.h"

#include "datagen/sample_book.h"
#include "bookkeeping/entry_service.h"
#include "masterdata/account_service.h"
#include "masterdata/name_list_service.h"
#include "masterdata/preferences_service.h"

#include <gtest/gtest.h>

namespace {

// kHome is the book every test works in. kOther is its twin, which must come out of every change
// untouched.
const QString kHome = QStringLiteral("我的家庭账簿");
const QString kOther = QStringLiteral("老家账簿");

// Dereferences the parse result without checking it, so only text that parses may be passed. "500"
// later shows up as 50000, so amounts are stored in hundredths.
Money yuan(const char* text) { return *Money::parse(QString::fromUtf8(text)); }

// Two books generated alike, so every name is used in both, plus rows in the
// tables the generator leaves empty.
class MasterData : public ::testing::Test {
protected:
    // Built with an empty book name; the books the tests use are made in SetUp. db and dm bind to
    // members of t, which works only because t is declared before them.
    TestDatabase t{QString()};
    Database& db = t.db();
    TfrmDM& dm = t.dm();

    // Builds both books completely before opening the home book. The services then act on
    // whichever book is open.
    void SetUp() override
    {
        for (const QString& book : {kHome, kOther}) {
            SampleBookOptions o;
            o.book = book;
            o.records = 400;
            o.years = 2;
            // Each book gets 400 generated records over two years. The loop below then adds a row
            // naming the cash account and a family member to six tables the generator leaves
            // empty, so the rename tests find rows to change there.
            fillSampleBook(db, o);
            for (const char* table : {"BList", "DList", "TList", "BorrowR", "DebtR", "TTableR"})
                writeOnce(db, QStringLiteral("INSERT INTO %1(AName,FName,BName) VALUES('现金','爸爸',?)").arg(QLatin1String(table)), {book});
            // UWarn is one of the tables a family rename must reach, so each book gets one warning
            // row naming the member.
            writeOnce(db, QStringLiteral("INSERT INTO UWarn(theType,FName,WMoney,BName) VALUES('支出','爸爸',100,?)"), {book});
            // Points every default in SMRX at a name that exists, so every kind of rename has an
            // SMRX column it must update.
            writeOnce(db, QStringLiteral("UPDATE SMRX SET FName='爸爸', AName='现金', IName='工资', OName='食品', TName='股票',"
                                  " PName='张伟' WHERE BName=?"), {book});
            // A plan of each kind naming a category or contact that exists under another kind too.
            for (const char* type : {"收入", "支出", "投资", "债务", "债权"})
                writeOnce(db, QStringLiteral("INSERT INTO UPlan(BName,PType,PDate,PName,PMoney,AName,FName,PState) VALUES(?,?,'2030-01-01',?,100,'现金','爸爸','否')"),
                       {book, QString::fromUtf8(type), QString::fromUtf8(type) == QStringLiteral("收入") ? QStringLiteral("工资")
                                                       : QString::fromUtf8(type) == QStringLiteral("支出") ? QStringLiteral("食品")
                                                       : QString::fromUtf8(type) == QStringLiteral("投资") ? QStringLiteral("股票")
                                                                                                          : QStringLiteral("张伟")});
        }
        // Opened last, after both books are filled, so services called by the tests default to the
        // home book.
        t.openBook(kHome);
        // Pins today's text, because opening an account copies it into the journal row's date,
        // which a later test compares.
        t.state().TodayText = QStringLiteral("2026-12-12");
    }

    // Counts the rows of one book whose column holds a value. Table and column cannot be bound
    // parameters, so they are spliced into the SQL; only literal names from the tests are passed.
    int count(const QString& table, const QString& column, const QString& value, const QString& book)
    {
        return db.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE %2=? AND BName=?").arg(table, column), {value, book}).toInt();
    }

    // Looks only in the home book. A missing row gives a null scalar, which converts to 0.
    qint64 idOf(const char* table, const char* column, const QString& name)
    {
        return db.scalar(QStringLiteral("SELECT ID FROM %1 WHERE %2=? AND BName=?").arg(QLatin1String(table), QLatin1String(column)),
                         {name, kHome}).toLongLong();
    }

    // tablesWithColumn picks up every table that carries BName, so new tables are covered without
    // editing the test. ORDER BY ID keeps the text stable, which lets it be compared as a string.
    QString dumpOf(const QString& book)
    {
        // Every row of one book, to show that a change left it alone.
        QString out;
        QStringList tables = tablesWithColumn(db, QStringLiteral("BName"));
        for (const QString& table : tables) {
            QSqlQuery rows(db.connection());
            rows.prepare(QStringLiteral("SELECT * FROM %1 WHERE BName=? ORDER BY ID").arg(table));
            rows.addBindValue(book);
            rows.exec();
            // Joins the first twelve column values of each row with '|'.
            while (rows.next())
                for (int i = 0; i < 12; ++i)
                    out += rows.value(i).toString() + u'|';
            // Ends each table with a newline, so a row that moved from one table to another still
            // changes the dump.
            out += u'\n';
        }
        return out;
    }
};

// Duplicates are judged within one list and one book only.
TEST_F(MasterData, NewNamesAreCheckedPerBookAndPerList)
{
    NameListService income(dm, NameKind::Income), expense(dm, NameKind::Expense), family(dm, NameKind::Family);
    // An empty name is reported before any duplicate check.
    EXPECT_EQ(income.add({.name = QString()})->message, QStringLiteral("收入类别不能为空！请重新录入！"));
    EXPECT_EQ(income.add({.name = QStringLiteral("工资")})->message, QStringLiteral("收入类别添加重复！"));
    EXPECT_EQ(family.add({.name = QStringLiteral("爸爸")})->message, QStringLiteral("姓名添加重复！"));
    // The name already exists as an income category, but the expense list accepts it.
    EXPECT_FALSE(expense.add({.name = QStringLiteral("工资"), .remark = QStringLiteral("备注"), .monthLimit = yuan("500")}).has_value());
    // Worked example: a limit of 500 is stored as theMC 50000 and the code is GZ. The state starts
    // as 启用, the use count starts at 0, and the remark follows.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT thePY||theState||theCount||'/'||theMC||Remark FROM OutD WHERE OName='工资'")).toString(),
              QStringLiteral("GZ启用0/50000备注"));
    EXPECT_FALSE(family.add({.name = QStringLiteral("外婆"), .relation = QStringLiteral("母亲的母亲")}).has_value());
    // No birthday was given, so BirDate stays empty after the slash.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT thePY||theGX||'/'||BirDate FROM SFamily WHERE FName='外婆'")).toString(),
              QStringLiteral("WP母亲的母亲/"));
    // The service was built while the home book was open. It still accepts a name the home book
    // has, so it reads the book that is open at call time.
    t.openBook(QStringLiteral("第三本"));
    EXPECT_FALSE(income.add({.name = QStringLiteral("工资")}).has_value());
}

// Every service takes names without surrounding blanks and refuses what a name field cannot hold.
TEST_F(MasterData, NamesAreTrimmedAndLimitedByEveryService)
{
    // Mixes ASCII spaces with U+3000, the ideographic space. Every service treats both as
    // removable blanks.
    const QString blanks = QStringLiteral(" \u3000 ");
    // Eleven characters, under 20 if counted as characters, yet every service refuses it. So the
    // limit counts more than one unit per CJK character.
    const QString tooLong = QStringLiteral("一二三四五六七八九十a");   // 21 bytes
    // Full dump of every book. It is compared after all the refusals below to show that none of
    // them wrote anything.
    const QString before = t.dump();
    // The last column pads an existing name with blanks, using ASCII or ideographic spaces on
    // either side. Once trimmed it must hit the duplicate check, not be stored as a new name.
    const struct { NameKind kind; const char* empty; const char* length; const char* duplicate; } lists[] = {
        {NameKind::Income, "收入类别不能为空！请重新录入！", "收入类别 长度不能大于20！", " 工资 "},
        {NameKind::Expense, "支出类别不能为空！请重新录入！", "支出类别 长度不能大于20！", "食品\u3000"},
        {NameKind::Investment, "投资类别不能为空！请重新录入！", "投资类别 长度不能大于20！", " 股票"},
        {NameKind::Contact, "往来人员不能为空！请重新录入！", "往来人员 长度不能大于20！", " 张伟 "},
        {NameKind::Family, "姓名不能为空！请重新录入！", "姓名 长度不能大于20！", " 爸爸 "},
    };
    for (const auto& l : lists) {
        NameListService names(dm, l.kind);
        const QString title = names.info().caption;
        // value_or(Refusal{}) turns a wrongly accepted name into an empty message, so the
        // comparison fails instead of dereferencing an empty optional. The list's caption is added
        // to any failure output.
        EXPECT_EQ(names.add({.name = blanks}).value_or(Refusal{}).message, QString::fromUtf8(l.empty)) << title.toStdString();
        EXPECT_EQ(names.add({.name = tooLong}).value_or(Refusal{}).message, QString::fromUtf8(l.length)) << title.toStdString();
        EXPECT_EQ(names.add({.name = QString::fromUtf8(l.duplicate)}).value_or(Refusal{}).message, names.info().duplicateMessage)
            << title.toStdString();
    }
    AccountService accounts(dm);
    // AccountRow fields go in the order id, account type, family member, account name, balance
    // text and remark, as the refusal table in the accounts test shows field by field.
    EXPECT_EQ(accounts.add({0, "现金", "爸爸", blanks, "1", ""}).value_or(Refusal{}).message,
              QStringLiteral("账户名称不能为空！请重新录入！"));
    EXPECT_EQ(accounts.add({0, "现金", "爸爸", tooLong, "1", ""}).value_or(Refusal{}).message,
              QStringLiteral("账户名称 长度不能大于20！"));
    EXPECT_EQ(accounts.add({0, "现金", "爸爸", QStringLiteral(" 现金 "), "1", ""}).value_or(Refusal{}).message,
              QStringLiteral("账户名称添加重复！"));
    // For EntryFields, the refusal messages below show the second field as the category, the
    // fourth as the account and the sixth as the family member.
    EntryService income(dm, EntryKind::Income);
    const struct { EntryFields f; const char* message; } bookings[] = {
        {{"2026-12-12", " ", "1", "现金", "", "爸爸", ""}, "请选择 收入类别！"},
        {{"2026-12-12", "工资", "1", "现金", "", blanks, ""}, "请选择 家庭成员！"},
        {{"2026-12-12", tooLong, "1", "现金", "", "爸爸", ""}, "收入类别 长度不能大于20！"},
        {{"2026-12-12", "工资", "1", tooLong, "", "爸爸", ""}, "账户名称 长度不能大于20！"},
        {{"2026-12-12", "工资", "1", "现金", "", tooLong, ""}, "家庭成员 长度不能大于20！"},
    };
    // A category or member that trims to nothing is reported as not chosen. An overlong category,
    // account or member names its own field in the refusal.
    for (const auto& b : bookings)
        EXPECT_EQ(income.add(b.f).value_or(Refusal{}).message, QString::fromUtf8(b.message));
    // Remarks keep to 50 bytes in every list.
    const QString longRemark(51, u'x');
    // 51 ASCII characters make 51 bytes, one past the 50 every list allows for a remark.
    EXPECT_EQ(NameListService(dm, NameKind::Contact).add({.name = QStringLiteral("新人"), .remark = longRemark}).value_or(Refusal{}).message,
              QStringLiteral("备注 长度不能大于50！"));
    EXPECT_EQ(accounts.add({0, "现金", "爸爸", QStringLiteral("新卡"), "1", longRemark}).value_or(Refusal{}).message,
              QStringLiteral("备注 长度不能大于50！"));
    // None of the refusals above touched any book.
    EXPECT_EQ(t.dump(), before);

    // Stored without the blanks: a booking on " 新卡 " and " 老王 " finds or makes 新卡 and 老王.
    ASSERT_FALSE(income.add({"2026-12-12", " 稿费 ", "1", " 新卡 ", "", " 老王 ", ""}).has_value());
    // The newest income row holds the trimmed names, so the booking found or created 稿费, 新卡 and 老王
    // without their blanks.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT IName||'|'||AName||'|'||FName FROM InTable ORDER BY ID DESC LIMIT 1")).toString(),
              QStringLiteral("稿费|新卡|老王"));
    // Each name the booking created exists exactly once in its own master list.
    for (const auto& [table, column, name] : {std::tuple{"InD", "IName", "稿费"}, {"SAccount", "AName", "新卡"}, {"SFamily", "FName", "老王"}})
        EXPECT_EQ(count(QLatin1String(table), QLatin1String(column), QString::fromUtf8(name), kHome), 1) << table;
    // The contact list trims in the same way; the next check finds 李四 stored without blanks.
    ASSERT_FALSE(NameListService(dm, NameKind::Contact).add({.name = QStringLiteral("  李四 ")}).has_value());
    EXPECT_EQ(count(QStringLiteral("PD"), QStringLiteral("PName"), QStringLiteral("李四"), kHome), 1);
}

// For each kind, a rename must reach every listed column in the open book and leave the other book
// unchanged.
TEST_F(MasterData, RenamesReachEveryTableOfTheBookAndNothingElse)
{
    // Each case gives the master table and name column, an existing name, and every (table,
    // column) pair whose rows must follow a rename.
    const struct { NameKind kind; const char* table; const char* column; const char* oldName;
                   std::vector<std::pair<const char*, const char*>> reached; } cases[] = {
        {NameKind::Income, "InD", "IName", "工资", {{"InTable", "IName"}, {"UPlan", "PName"}, {"UList", "theType"}, {"SMRX", "IName"}}},
        {NameKind::Expense, "OutD", "OName", "食品", {{"OutTable", "OName"}, {"UPlan", "PName"}, {"UList", "theType"}, {"SMRX", "OName"}}},
        {NameKind::Investment, "TD", "TName", "股票", {{"TTable", "TName"}, {"UPlan", "PName"}, {"UList", "theType"}, {"SMRX", "TName"}}},
        {NameKind::Contact, "PD", "PName", "张伟", {{"Borrow", "BPro"}, {"Debt", "DPro"}, {"UPlan", "PName"}, {"SMRX", "PName"}}},
        {NameKind::Family, "SFamily", "FName", "爸爸",
         {{"BList", "FName"}, {"Borrow", "FName"}, {"BorrowR", "FName"}, {"Debt", "FName"}, {"DebtR", "FName"},
          {"DList", "FName"}, {"InTable", "FName"}, {"OutTable", "FName"}, {"SMRX", "FName"}, {"TList", "FName"},
          {"TTable", "FName"}, {"TTableR", "FName"}, {"UList", "FName"}, {"UPlan", "FName"}, {"ChangeT", "FName"},
          {"SAccount", "FName"}, {"UWarn", "FName"}}},
    };
    // Snapshot of the other book, compared after all five renames.
    const QString otherBook = dumpOf(kOther);
    for (const auto& c : cases) {
        NameListService service(dm, c.kind);
        // The new name is the old one plus one character, for example 工资 becoming 工资新.
        const QString oldName = QString::fromUtf8(c.oldName), newName = oldName + QStringLiteral("新");
        std::map<std::string, int> before;
        for (const auto& [table, column] : c.reached) {
            before[std::string(table) + column] = count(QLatin1String(table), QLatin1String(column), oldName, kHome);
            // Guards against a pass that proves nothing: every column must hold the old name
            // before the rename.
            ASSERT_GT(before[std::string(table) + column], 0) << table << "." << column << " has no row to rename";
        }
        // The row to save keeps the old name's ID and carries the new name.
        NameRow row{.id = idOf(c.table, c.column, oldName), .name = newName};
        // Onto a name the list has: refused, nothing changes.
        const QString taken = db.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE BName=? AND ID<>? ORDER BY ID LIMIT 1")
                                            .arg(QLatin1String(c.column), QLatin1String(c.table)), {kHome, row.id}).toString();
        const QString beforeRefusal = t.dump();
        NameRow onto = row;
        onto.name = taken;
        // Renaming onto another name in the same list and book gives the list's duplicate message.
        // The following dump comparison shows that nothing was written.
        EXPECT_EQ(service.update(oldName, onto).value_or(Refusal{}).message, service.info().duplicateMessage);
        EXPECT_EQ(t.dump(), beforeRefusal);

        // The real rename. Afterwards no listed column may hold the old name, and each must hold
        // the new name as often as it held the old one.
        ASSERT_FALSE(service.update(oldName, row).has_value()) << c.oldName;
        for (const auto& [table, column] : c.reached) {
            EXPECT_EQ(count(QLatin1String(table), QLatin1String(column), oldName, kHome), 0) << table << "." << column;
            EXPECT_EQ(count(QLatin1String(table), QLatin1String(column), newName, kHome), before[std::string(table) + column])
                << table << "." << column;
        }
        // The code is regenerated at one letter per character. For example, the three-character
        // 工资新 must get a three-letter code.
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT thePY FROM %1 WHERE ID=?").arg(QLatin1String(c.table)), {row.id}).toString().size(),
                  newName.size());
    }
    // All five renames together left every row of the other book as it was.
    EXPECT_EQ(dumpOf(kOther), otherBook);
    // Only the plans of the renamed kind follow: 网银 is an income and an expense category.
    NameListService income(dm, NameKind::Income), expense(dm, NameKind::Expense);
    // 网银 is added to both the income list and the expense list, and one plan of each type names
    // it.
    ASSERT_FALSE(income.add({.name = QStringLiteral("网银")}).has_value());
    ASSERT_FALSE(expense.add({.name = QStringLiteral("网银")}).has_value());
    for (const char* type : {"收入", "支出"})
        writeOnce(db, QStringLiteral("INSERT INTO UPlan(BName,PType,PName) VALUES(?,?,'网银')"), {kHome, QString::fromUtf8(type)});
    // Only the income category is renamed.
    ASSERT_FALSE(income.update(QStringLiteral("网银"), {.id = idOf("InD", "IName", QStringLiteral("网银")), .name = QStringLiteral("网上银行")})
                     .has_value());
    // Only the plan whose PType is income follows the rename, so the plan update is filtered by
    // kind as well as by name.
    EXPECT_EQ(joinedRows(db, QStringLiteral("SELECT PType||PName FROM UPlan WHERE PName LIKE '网%' AND BName=? ORDER BY ID"), {kHome}),
              QStringLiteral("收入网上银行,支出网银"));
}

// Covers state switching, code and use-count edits, and deleting a category that records still
// use.
TEST_F(MasterData, StatesPinyinCodesAndUseCounts)
{
    NameListService expense(dm, NameKind::Expense);
    const qint64 id = idOf("OutD", "OName", QStringLiteral("食品"));
    // A disabled category drops out of the expense pick list. Enabling it puts it back.
    expense.setState(id, kStateOff);
    EXPECT_FALSE(dm.pickList(PickList::Expense).contains(QStringLiteral("食品")));
    expense.setState(id, kStateOn);
    EXPECT_TRUE(dm.pickList(PickList::Expense).contains(QStringLiteral("食品")));

    // setPinyinCode returns a refusal only on bad input; an empty code is refused.
    EXPECT_EQ(setPinyinCode(dm, NameList::Expense, id, QString())->message, QStringLiteral("拼音码 不能为空！"));
    EXPECT_FALSE(setPinyinCode(dm, NameList::Expense, id, QStringLiteral("CF")).has_value());
    // The code was stored as CF, yet lowercase cf finds the category, so the lookup ignores case.
    EXPECT_EQ(dm.mySelectCom(NameList::Expense, QStringLiteral("cf")).value_or(QString()), QStringLiteral("食品"));
    // An empty use count is refused before anything is written.
    EXPECT_EQ(setUseCount(dm, NameList::Account, idOf("SAccount", "AName", QStringLiteral("现金")), QString())->message,
              QStringLiteral("记账次数 不能为空！"));
    // Every sample account starts at a count of 5. Setting 支付宝 to 0 then makes it the only lowest
    // count.
    for (const QString& a : sampleAccounts())
        writeOnce(db, QStringLiteral("UPDATE SAccount SET theCount=5 WHERE AName=?"), {a});
    EXPECT_FALSE(setUseCount(dm, NameList::Account, idOf("SAccount", "AName", QStringLiteral("支付宝")), QStringLiteral("0")).has_value());
    // With sort order 1, the account with the lowest count comes first. pickList reads the order
    // from state when it is called.
    t.state().ListSortOrder = QStringLiteral("1");
    EXPECT_EQ(dm.pickList(PickList::Account).first(), QStringLiteral("支付宝"));

    // Deleting a used category leaves its records alone.
    const int used = count(QStringLiteral("OutTable"), QStringLiteral("OName"), QStringLiteral("食品"), kHome);
    // Removing the category deletes only its master row in the open book. The expense records keep
    // the name, and the other book keeps its own 食品 row.
    expense.remove(id);
    EXPECT_EQ(count(QStringLiteral("OutD"), QStringLiteral("OName"), QStringLiteral("食品"), kHome), 0);
    EXPECT_EQ(count(QStringLiteral("OutTable"), QStringLiteral("OName"), QStringLiteral("食品"), kHome), used);
    EXPECT_EQ(count(QStringLiteral("OutD"), QStringLiteral("OName"), QStringLiteral("食品"), kOther), 1);
}

// Account creation, balance adjustment and deletion each leave rows in the UList journal, which
// the test reads back.
TEST_F(MasterData, AccountsOpenAdjustAndCloseThroughTheJournal)
{
    AccountService accounts(dm);
    // The rows are refused in the order the checks run: account type, member, name, empty balance,
    // balance format, then duplicate name.
    const struct { AccountRow row; const char* message; } refused[] = {
        {{0, "", "爸爸", "新卡", "1", ""}, "请选择 账户分类！"},
        {{0, "银行卡", "", "新卡", "1", ""}, "请选择 家庭成员！"},
        {{0, "银行卡", "爸爸", "", "1", ""}, "账户名称不能为空！请重新录入！"},
        {{0, "银行卡", "爸爸", "新卡", "", ""}, "账户余额不能为空！请重新录入！"},
        {{0, "银行卡", "爸爸", "新卡", "1-2", ""}, "账户余额格式错误！请重新录入！"},
        {{0, "银行卡", "爸爸", "现金", "1", ""}, "账户名称添加重复！"},
    };
    const QString before = t.dump();
    for (const auto& r : refused)
        EXPECT_EQ(accounts.add(r.row).value_or(Refusal{}).message, QString::fromUtf8(r.message));
    // None of the refused rows wrote anything.
    EXPECT_EQ(t.dump(), before);

    // A credit card opened with a negative balance of 500 and a remark.
    ASSERT_FALSE(accounts.add({0, "信用卡", "妈妈", "新信用卡", "-500", "透支"}).has_value());
    const qint64 id = idOf("SAccount", "AName", QStringLiteral("新信用卡"));
    // Worked example: -500 is stored as -50000. 新信用卡 has four characters and gets the four-letter
    // code XXYK, and the use count starts at 0.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT AMoney||theType||FName||thePY||theState||theCount FROM SAccount WHERE ID=?"), {id}).toString(),
              QStringLiteral("-50000信用卡妈妈XXYK启用0"));
    // Opening writes one journal row. It records the negative opening amount as theIn, 0 as theOut
    // and the balance as AMoney. theT, theID and theE name the SAccount table, the new row's ID
    // and the 新增 action.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT theDate||theType||Remark||theIn||'/'||theOut||'/'||AMoney||theT||theID||theE FROM UList ORDER BY ID DESC LIMIT 1")).toString(),
              QStringLiteral("2026-12-12开户透支-50000/0/-50000SAccount%1新增").arg(id));

    // Adjustments compare amounts, not texts.
    ASSERT_FALSE(accounts.adjust(id, QStringLiteral("100")).has_value());
    // 100, 100.00 and 100.0 are the same amount as the current balance, so all three are refused,
    // not just the identical text.
    for (const char* same : {"100", "100.00", "100.0"})
        EXPECT_EQ(accounts.adjust(id, QString::fromLatin1(same)).value_or(Refusal{}).message,
                  QStringLiteral("实际余额 不能等于 账户余额！请重新录入！"));
    EXPECT_EQ(accounts.adjust(id, QString())->message, QStringLiteral("实际余额 不能为空！请重新录入！"));
    EXPECT_EQ(accounts.adjust(id, QStringLiteral("8-0"))->message, QStringLiteral("实际余额格式错误！请重新录入！"));
    // Adjusts the balance down to 80.
    ASSERT_FALSE(accounts.adjust(id, QStringLiteral("80")).has_value());
    // Worked example: going from -500 to 100 records a theIn of 60000 and a balance of 10000.
    // Going from 100 to 80 records a theOut of 2000 and a balance of 8000. Increases go to theIn,
    // decreases to theOut.
    EXPECT_EQ(joinedRows(db, QStringLiteral("SELECT theType||Remark||theIn||'/'||theOut||'/'||AMoney FROM UList WHERE AName='新信用卡' ORDER BY ID"), {}, QStringLiteral(" ")),
              QStringLiteral("开户透支-50000/0/-50000 调账调整账户余额60000/0/10000 调账调整账户余额0/2000/8000"));

    // Deleting needs a zero balance: 0.01 is not zero.
    ASSERT_FALSE(accounts.adjust(id, QStringLiteral("0.01")).has_value());
    // A balance of 0.01 is one hundredth, not zero. The up-front check and the delete itself give
    // the same refusal.
    EXPECT_EQ(accounts.removalRefused(id).value_or(Refusal{}).message,
              QStringLiteral("账户余额不为零，不能删除；若要删除，请将该账户余额转账到其它账户后删除！"));
    EXPECT_EQ(accounts.remove(id).value_or(Refusal{}).message,
              QStringLiteral("账户余额不为零，不能删除；若要删除，请将该账户余额转账到其它账户后删除！"));
    // Only after the balance is adjusted to exactly 0 do both the check and the delete succeed.
    ASSERT_FALSE(accounts.adjust(id, QStringLiteral("0")).has_value());
    EXPECT_FALSE(accounts.removalRefused(id).has_value());
    ASSERT_FALSE(accounts.remove(id).has_value());
    // The account row is gone, but the journal keeps all five of its rows: the opening and four
    // adjustments.
    EXPECT_EQ(count(QStringLiteral("SAccount"), QStringLiteral("AName"), QStringLiteral("新信用卡"), kHome), 0);
    EXPECT_EQ(count(QStringLiteral("UList"), QStringLiteral("AName"), QStringLiteral("新信用卡"), kHome), 5);
}

// Renaming the cash account must reach every record of the home book that names it.
TEST_F(MasterData, AnAccountRenameReachesEveryRecordOfTheBook)
{
    AccountService accounts(dm);
    const QString oldName = QStringLiteral("现金"), newName = QStringLiteral("零钱");
    // ChangeT holds transfers, so the account name has to be followed in both OldN and NewN.
    const std::pair<const char*, const char*> reached[] = {
        {"Borrow", "AName"}, {"BorrowR", "AName"}, {"Debt", "AName"}, {"DebtR", "AName"}, {"InTable", "AName"},
        {"OutTable", "AName"}, {"SMRX", "AName"}, {"TTable", "AName"}, {"UList", "AName"}, {"UPlan", "AName"},
        {"ChangeT", "OldN"}, {"ChangeT", "NewN"}, {"BList", "AName"}, {"DList", "AName"}, {"TList", "AName"}};
    std::map<std::string, int> before;
    for (const auto& [table, column] : reached) {
        before[std::string(table) + column] = count(QLatin1String(table), QLatin1String(column), oldName, kHome);
        // Every listed column must hold the old name, or the later zero count would prove nothing.
        ASSERT_GT(before[std::string(table) + column], 0) << table << "." << column;
    }
    const QString otherBook = dumpOf(kOther);
    const qint64 id = idOf("SAccount", "AName", oldName);
    // Renaming onto another existing account is refused as a duplicate.
    EXPECT_EQ(accounts.update(oldName, {id, "现金", "爸爸", "支付宝", "", ""}).value_or(Refusal{}).message,
              QStringLiteral("账户名称添加重复！"));
    // One update renames the account and also changes its member and remark. An empty balance
    // field is accepted here.
    ASSERT_FALSE(accounts.update(oldName, {id, "现金", "妈妈", newName, "", "钱包"}).has_value());
    for (const auto& [table, column] : reached) {
        EXPECT_EQ(count(QLatin1String(table), QLatin1String(column), oldName, kHome), 0) << table << "." << column;
        EXPECT_EQ(count(QLatin1String(table), QLatin1String(column), newName, kHome), before[std::string(table) + column]);
    }
    // The member, the regenerated code LQ for the new name, and the remark were all saved
    // together.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT FName||thePY||Remark FROM SAccount WHERE ID=?"), {id}).toString(), QStringLiteral("妈妈LQ钱包"));
    EXPECT_EQ(dumpOf(kOther), otherBook);
    // The balance still equals the journal.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT AMoney FROM SAccount WHERE ID=?"), {id}).toLongLong(),
              db.scalar(QStringLiteral("SELECT sum(theIn)-sum(theOut) FROM UList WHERE AName=? AND BName=?"), {newName, kHome}).toLongLong());
}

// Sort orders are saved for the next log-in, while book defaults take effect in state at once.
TEST_F(MasterData, PreferencesApplyAtOnceOrAtTheNextLogIn)
{
    PreferencesService prefs(dm);
    // The new sort orders read back from the service right away.
    prefs.setSortOrders(2, 4);
    EXPECT_EQ(prefs.sortOrders(), std::make_pair(2, 4));
    EXPECT_EQ(t.state().ListSortOrder, QStringLiteral("5"));   // unchanged until the next log-in
    // The default account comes from the SMRX row that SetUp pointed at the cash account.
    BookDefaults d = *prefs.defaults();
    EXPECT_EQ(d.DefaultAccount, QStringLiteral("现金"));
    d.DefaultIncomeCategory.clear();
    d.OnlyThisMonthExpense = true;
    d.PlayPlanSound = false;
    // setDefaults copies the changed fields into state at once, as the next three checks show.
    prefs.setDefaults(d);
    EXPECT_EQ(t.state().DefaultIncomeCategory, QString());
    EXPECT_TRUE(t.state().OnlyThisMonthExpense);
    EXPECT_FALSE(t.state().PlayPlanSound);
    // In SMRX the income default is now empty, a true flag is stored as -1 and a false one as 0.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT IName||'/'||D_O||'/'||TX_M FROM SMRX WHERE BName=?"), {kHome}).toString(),
              QStringLiteral("/-1/0"));
}

} // namespace
