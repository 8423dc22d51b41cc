// The spreadsheet import on a real data file: real .xlsx workbooks (and the
// .xls fixture) read by the program's reader, checked, then booked.

#include "import/import_service.h"
#include "data/file_modes.h"
#include "import/import_sheets.h"
#include "import/spreadsheet_reader.h"
#include "support/qstring_print.h"
#include "support/test_database.h"
#include "support/xls_helper.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlRecord>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

// Each test gets its own TestDatabase with the member 爸爸 and the accounts 现金 and 银行卡. The members
// are initialised in declaration order, so t has to stay above db, dm and service, which are all
// built from it. The service writes its snapshots under t.folder(), which is where snapshots()
// looks for them.
class Import : public ::testing::Test {
protected:
    TestDatabase t;
    Database& db = t.db();
    TfrmDM& dm = t.dm();
    ImportService service{dm, t.folder()};

    void SetUp() override
    {
        useBuiltXlsHelper();
        // The member is created before the accounts because NewAccount names 爸爸 as each account's
        // owner. All three rows are committed together.
        Transaction tx(db);
        dm.NewFamily(u("爸爸"));
        for (const char* a : {"现金", "银行卡"})
            dm.NewAccount(u(a), u("爸爸"));
        tx.commit();
    }

    // files_ is incremented before it is used, so the files of one test are sheet1.xlsx,
    // sheet2.xlsx and so on, and none overwrites another. A failed write throws, which ends the
    // test as an error rather than as an import result.
    QString sheetFile(const std::vector<SheetSpec>& sheets)
    {
        const QString path = QDir(t.folder()).filePath(QStringLiteral("sheet%1.xlsx").arg(++files_));
        if (!writeWorkbook(path, sheets))
            throw std::runtime_error("workbook not written");
        return path;
    }
    // The rows go into a single sheet named Sheet1, the sheet that readSheet1 reads.
    QString sheetFile(const std::vector<QStringList>& rows) { return sheetFile(std::vector<SheetSpec>{{u("Sheet1"), rows}}); }

    // What 导入 does: the whole sheet checked, then written.
    struct Outcome {
        ImportService::Checked checked;
        ImportService::Written written;
        // A refusal from the check wins. The write's refusal can only exist when the check passed.
        // The result is empty when both succeed, or when a write is cancelled without a refusal.
        QString message() const
        {
            return checked.refusal ? checked.refusal->message : written.refusal ? written.refusal->message : QString();
        }
    };
    // An unreadable file throws, because every caller expects to get a table. The write runs only
    // after the whole table has been checked, so a refused check leaves written default-built and
    // the book untouched.
    Outcome importFile(const char* dialog, const QString& path)
    {
        const SheetReadResult read = SpreadsheetReader::readSheet1(path);
        if (!read.ok())
            throw std::runtime_error(read.error.toStdString());
        Outcome o;
        o.checked = service.check(*importKindInfo(dialog), read.table);
        if (o.checked.ok())
            o.written = service.write(o.checked.records);
        return o;
    }

    // Each result row becomes its cells joined by '|', so query results compare as plain strings.
    // finish() releases the statement before the fixture runs another one.
    QStringList rows(const QString& sql)
    {
        QStringList out;
        QSqlQuery& q = db.run(sql);
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i)
                cells << q.value(i).toString();
            out << cells.join(u'|');
        }
        q.finish();
        return out;
    }
    // The journal as "account in/out balance-after event kind table".
    QStringList journal()
    {
        return rows(QStringLiteral("SELECT AName, theIn, theOut, AMoney, theE, theType, theT FROM UList ORDER BY ID"));
    }
    // This lists the file names in Backup. It is empty while no snapshot has been taken, which is
    // how the tests assert that none was made.
    QStringList snapshots() { return QDir(t.folder() + QStringLiteral("/Backup")).entryList(QDir::Files); }

    int files_ = 0;
};

// Every kind: titles in another order with a column the import ignores; the
// record, the names made, the balance and the journal.
TEST_F(Import, EveryKindBooksItsRecordsBalancesAndJournal)
{
    // Amounts are expected in hundredths. For example, 1200.5 is stored as 120050 and 1000.25 as
    // 100025. Each case also states the journal rows, the two balances (现金|银行卡) and a name that
    // the import created.
    const struct {
        const char* dialog;
        QStringList titles;      // in the sheet's order
        QStringList row;
        const char* recordSql;
        QStringList record;
        QStringList journal;
        QStringList balances;    // 现金|银行卡
        const char* madeSql;     // a name the import made, with its state
        QStringList made;
    } cases[] = {
        {"TfrmD_In", {u("备注"), u("家庭成员"), u("账户名称"), u("金额"), u("无关"), u("收入类别"), u("日期")},
         {u("年终"), u("爸爸"), u("现金"), u("#1200.5"), u("x"), u("奖金"), u("2024-03-05")},
         "SELECT IDate, IName, IMoney, AName, FName, Remark FROM InTable", {u("2024-03-05|奖金|120050|现金|爸爸|年终")},
         {u("现金|120050|0|120050|导入|奖金|InTable")}, {u("120050|0")},
         "SELECT IName, theState, theCount FROM InD", {u("奖金|启用|0")}},
        {"TfrmD_Out", {u("日期"), u("支出类别"), u("金额"), u("账户名称"), u("家庭成员"), u("备注")},
         {u("@45356.75"), u("餐饮"), u(""), u("支付宝"), u("妈妈"), u("")},
         "SELECT ODate, OName, OMoney, AName, FName, Remark FROM OutTable", {u("2024-03-05|餐饮|0|支付宝|妈妈|")},
         {u("支付宝|0|0|0|导入|餐饮|OutTable")}, {u("0|0")},
         "SELECT AName || FName, theState, theCount FROM SAccount WHERE AName='支付宝'", {u("支付宝妈妈|启用|0")}},
        {"TfrmD_A", {u("转账金额"), u("日期"), u("到账账户"), u("原账户"), u("家庭成员"), u("备注")},
         {u("#100"), u("2024/3/5"), u("银行卡"), u("现金"), u("爸爸"), u("存钱")},
         "SELECT CDate, OldN, NewN, CMoney, FName, Remark FROM ChangeT", {u("2024-03-05|现金|银行卡|10000|爸爸|存钱")},
         // The receiving account's row first, then the source's.
         {u("银行卡|10000|0|10000|导入|转账|ChangeT"), u("现金|0|10000|-10000|导入|转账|ChangeT")}, {u("-10000|10000")},
         "SELECT count(DISTINCT theID), count(*) FROM UList", {u("1|2")}},
        {"TfrmD_B", {u("日期"), u("债权人"), u("债务金额"), u("账户名称"), u("家庭成员"), u("备注")},
         {u("2024-03-05"), u("老李"), u("500"), u("现金"), u("爸爸"), u("")},
         "SELECT BDate, BPro, BMoney, RMoney, AName FROM Borrow", {u("2024-03-05|老李|50000|0|现金")},
         {u("现金|50000|0|50000|导入|债务|Borrow")}, {u("50000|0")},
         "SELECT PName, theState FROM PD", {u("老李|启用")}},
        {"TfrmD_D", {u("日期"), u("债务人"), u("债权金额"), u("账户名称"), u("家庭成员"), u("备注")},
         {u("2024-03-05"), u("老王"), u("#300"), u("银行卡"), u("爸爸"), u("")},
         "SELECT DDate, DPro, DMoney, RMoney, AName FROM Debt", {u("2024-03-05|老王|30000|0|银行卡")},
         {u("银行卡|0|30000|-30000|导入|债权|Debt")}, {u("0|-30000")},
         "SELECT PName, theState FROM PD", {u("老王|启用")}},
        {"TfrmD_T", {u("日期"), u("投资类别"), u("投资金额"), u("账户名称"), u("家庭成员"), u("备注")},
         {u("2024-03-05 09:30"), u("基金"), u("1000.25"), u("现金"), u("爸爸"), u("定投")},
         "SELECT TDate, TName, TMoney, RMoney, AName, Remark FROM TTable", {u("2024-03-05|基金|100025|0|现金|定投")},
         {u("现金|0|100025|-100025|导入|基金|TTable")}, {u("-100025|0")},
         "SELECT TName, theState FROM TD", {u("基金|启用")}},
    };
    // Every case uses a fresh book built the same way as SetUp. Otherwise the balances and the
    // names created by one case would carry over into the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dialog);
        TestDatabase fresh;
        Transaction tx(fresh.db());
        fresh.dm().NewFamily(u("爸爸"));
        for (const char* a : {"现金", "银行卡"})
            fresh.dm().NewAccount(u(a), u("爸爸"));
        tx.commit();
        ImportService s(fresh.dm(), fresh.folder());
        const QString path = QDir(fresh.folder()).filePath(QStringLiteral("in.xlsx"));
        ASSERT_TRUE(writeWorkbook(path, {c.titles, c.row}));
        const SheetReadResult read = SpreadsheetReader::readSheet1(path);
        ASSERT_TRUE(read.ok());
        const auto checked = s.check(*importKindInfo(c.dialog), read.table);
        ASSERT_TRUE(checked.ok()) << (checked.refusal ? checked.refusal->message.toStdString() : "cancelled");
        const auto written = s.write(checked.records);
        ASSERT_TRUE(written.ok()) << written.refusal->message.toStdString();
        EXPECT_EQ(written.count, 1);

        // This repeats rows() against fresh.db(), because rows() always reads the fixture's own
        // database.
        auto query = [&](const char* sql) {
            QStringList out;
            QSqlQuery& q = fresh.db().run(u(sql));
            while (q.next()) {
                QStringList cells;
                for (int i = 0; i < q.record().count(); ++i)
                    cells << q.value(i).toString();
                out << cells.join(u'|');
            }
            q.finish();
            return out;
        };
        EXPECT_EQ(query(c.recordSql), c.record);
        EXPECT_EQ(query("SELECT AName, theIn, theOut, AMoney, theE, theType, theT FROM UList ORDER BY ID"), c.journal);
        // Both balances are concatenated into one "现金|银行卡" row. For the transfer case, 100 moves
        // from 现金 to 银行卡, giving -10000|10000.
        EXPECT_EQ(query("SELECT (SELECT AMoney FROM SAccount WHERE AName='现金') || '|' || (SELECT AMoney FROM SAccount WHERE AName='银行卡')"),
                  c.balances);
        EXPECT_EQ(query(c.madeSql), c.made);
        // Imported bookings raise no use count.
        EXPECT_EQ(query("SELECT sum(theCount) FROM SAccount"), QStringList{u("0")});
    }
}

// Texts keep their first 10 (date), 20 (names) and 60 (remark) code-page-936
// bytes, a Chinese character counting two and never cut in half; the
// investment import keeps the same limits.
TEST_F(Import, TextsAreCutByBytesWithoutSplittingACharacter)
{
    // The remark keeps at most 60 bytes. ascii80 keeps its first 60 characters. chinese40 is 80
    // bytes and keeps 30 characters, which is 60 bytes. odd is 'a' plus 40 characters, 81 bytes.
    // After 'a' and 29 characters (59 bytes), the 30th character would need bytes 60 and 61, so it
    // is dropped. That leaves odd.left(30).
    const QString ascii80 = QString(80, u'r'), chinese40 = QString(40, QChar(0x5907)), odd = u("a") + QString(40, QChar(0x5907));
    // The name keeps at most 20 bytes, so these 15 characters (30 bytes) are cut to 10.
    const QString longName = QString(15, QChar(0x7C7B));   // 30 bytes
    for (const char* dialog : {"TfrmD_Out", "TfrmD_T"}) {
        SCOPED_TRACE(dialog);
        const ImportKindInfo& kind = *importKindInfo(dialog);
        QStringList titles;
        // The titles follow the kind's own column order. The rows below put the category second
        // and the amount third, which matches both kinds in this loop.
        for (const ImportColumn& c : kind.columns)
            titles << c.title;
        const QString path = sheetFile({titles,
                                        {u("2024-03-05"), longName, u("1"), u("现金"), u("爸爸"), ascii80},
                                        {u("2024-03-05"), u("  食品  "), u("2"), u("现金"), u("爸爸"), chinese40},
                                        {u("2024-03-05"), u("食品"), u("3"), u("现金"), u("爸爸"), odd}});
        const auto o = importFile(dialog, path);
        ASSERT_TRUE(o.written.ok()) << o.message().toStdString();
        const EntryKindInfo& info = entryKindInfo(kind.kind);
        // The category column and the table come from entryKindInfo, so one query reads back both
        // the expense table and the investment table.
        const QStringList stored = rows(QStringLiteral("SELECT %1 || '|' || Remark FROM %2 ORDER BY ID")
                                            .arg(info.column(EntryRole::Category), QLatin1String(info.table)));
        EXPECT_EQ(stored, QStringList({QString(10, QChar(0x7C7B)) + u("|") + ascii80.left(60), u("食品|") + chinese40.left(30),
                                       u("食品|") + odd.left(30)}));
    }
}

// A bad cell anywhere refuses the whole sheet before anything is written; the
// message names the row as the spreadsheet numbers it and the column.
TEST_F(Import, ABadCellRefusesTheWholeSheet)
{
    const QStringList titles{u("日期"), u("支出类别"), u("金额"), u("账户名称"), u("家庭成员"), u("备注")};
    const QStringList good{u("2024-03-05"), u("餐饮"), u("10"), u("现金"), u("爸爸"), u("")};
    // This copies the good row with one cell replaced, so each case differs from a valid row in
    // exactly one place.
    auto with = [&](int column, const QString& text) {
        QStringList r = good;
        r[column] = text;
        return r;
    };
    // The titles are row 1, so the first data row is 第2行. In the "titles below an empty row" case,
    // the third listed row is expected as 第4行, so the number follows the sheet's own rows rather
    // than the order of the records.
    const struct {
        const char* what;
        const char* dialog;
        std::vector<SheetSpec> sheet;
        QStringList expected;   // parts of the message
    } cases[] = {
        {"second row without member", "TfrmD_Out", {{u("Sheet1"), {titles, good, with(4, u(""))}}}, {u("第3行"), u("家庭成员")}},
        {"member of blanks", "TfrmD_Out", {{u("Sheet1"), {titles, good, good, with(4, u("   "))}}}, {u("第4行"), u("家庭成员")}},
        {"no category", "TfrmD_Out", {{u("Sheet1"), {titles, with(1, u(""))}}}, {u("第2行"), u("支出类别")}},
        {"bad date", "TfrmD_Out", {{u("Sheet1"), {titles, good, with(0, u("2024-02-30"))}}}, {u("第3行"), u("日期"), u("2024-02-30")}},
        {"text date", "TfrmD_Out", {{u("Sheet1"), {titles, with(0, u("明天"))}}}, {u("第2行"), u("日期")}},
        {"bad amount", "TfrmD_Out", {{u("Sheet1"), {titles, good, good, with(2, u("12元"))}}}, {u("第4行"), u("金额"), u("12元")}},
        {"three decimals", "TfrmD_Out", {{u("Sheet1"), {titles, with(2, u("#1.234"))}}}, {u("第2行"), u("金额")}},
        {"missing title", "TfrmD_Out", {{u("Sheet1"), {titles.mid(0, 4) + QStringList{u("成员"), u("备注")}, good}}},
         {u("第1行"), u("家庭成员")}},
        {"titles below an empty row", "TfrmD_Out", {{u("Sheet1"), {titles, good, with(3, u(""))}, 1}}, {u("第4行"), u("账户名称")}},
        {"transfer to its own account", "TfrmD_A",
         {{u("Sheet1"), {{u("日期"), u("原账户"), u("到账账户"), u("转账金额"), u("家庭成员"), u("备注")},
                         {u("2024-03-05"), u("现金"), u("现金"), u("5"), u("爸爸"), u("")}}}},
         {u("第2行"), u("到账账户 不能与 原账户 一样")}},
    };
    // The dump is taken once, and every case runs against the same book. The final comparison
    // therefore shows that no refused sheet wrote anything, and that none left a snapshot.
    const QString before = t.dump();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto o = importFile(c.dialog, sheetFile(c.sheet));
        ASSERT_TRUE(o.checked.refusal.has_value());
        EXPECT_TRUE(o.checked.records.empty());
        for (const QString& part : c.expected)
            EXPECT_TRUE(o.message().contains(part)) << o.message().toStdString();
        EXPECT_TRUE(o.message().contains(u("没有导入任何数据"))) << o.message().toStdString();
    }
    EXPECT_EQ(t.dump(), before);
    EXPECT_TRUE(snapshots().isEmpty());
}

// A row's cells are checked in a fixed order: its required cells, then the
// date, then the amount; the message names the first that fails.
TEST_F(Import, ARowIsCheckedRequiredCellsThenDateThenAmount)
{
    const QStringList titles{u("日期"), u("原账户"), u("到账账户"), u("转账金额"), u("家庭成员"), u("备注")};
    const struct {
        QStringList row;
        const char* named;
    } cases[] = {
        {{u("明天"), u("现金"), u("银行卡"), u("12元"), u(""), u("")}, "“家庭成员”不能为空"},
        {{u("明天"), u(""), u("银行卡"), u("12元"), u("爸爸"), u("")}, "“原账户”不能为空"},
        {{u("明天"), u("现金"), u("银行卡"), u("12元"), u("爸爸"), u("")}, "“日期”列的"},
        {{u("2024-03-05"), u("现金"), u("银行卡"), u("12元"), u("爸爸"), u("")}, "“转账金额”列的"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        const auto o = importFile("TfrmD_A", sheetFile({titles, c.row}));
        ASSERT_TRUE(o.checked.refusal.has_value());
        // The message starts with the row and then the first failing cell, with nothing in
        // between.
        EXPECT_TRUE(o.message().startsWith(u("第2行 ") + u(c.named))) << o.message().toStdString();
    }
}

// The .xls fixture and its .xlsx twin, written by another spreadsheet
// program, import the same records: titles in another order, a text date, a
// number stored as text, a negative amount, an account and a member made.
TEST_F(Import, FilesOfAnotherSpreadsheetProgramImportAlike)
{
    QStringList first;
    for (const char* name : {"others.xls", "others.xlsx"}) {
        SCOPED_TRACE(name);
        TestDatabase fresh;
        Transaction tx(fresh.db());
        fresh.dm().NewFamily(u("爸爸"));
        fresh.dm().NewAccount(u("现金"), u("爸爸"));
        tx.commit();
        ImportService s(fresh.dm(), fresh.folder());
        // readSheet1 is given both the .xls path and the .xlsx path, and each fixture must yield
        // the same three expense records.
        const SheetReadResult read = SpreadsheetReader::readSheet1(QStringLiteral(ACCOUNT_SOURCE_DIR "/tests/import/fixtures/") + u(name));
        ASSERT_TRUE(read.ok()) << read.error.toStdString();
        const auto checked = s.check(*importKindInfo("TfrmD_Out"), read.table);
        ASSERT_TRUE(checked.ok());
        ASSERT_TRUE(s.write(checked.records).ok());
        QStringList got;
        QSqlQuery& q = fresh.db().run(u("SELECT ODate, OName, OMoney, AName, FName, Remark FROM OutTable ORDER BY ID"));
        while (q.next())
            got << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                               q.value(4).toString(), q.value(5).toString()}.join(u'|');
        q.finish();
        // The expected balance of 现金 comes from the two 现金 expenses, in hundredths. 30 +
        // (-123456789) = -123456759. Booked as an outflow, that gives +123456759, which is
        // 1234567.59.
        EXPECT_EQ(got, QStringList({u("2024-03-05|餐饮|30|现金|爸爸|午饭"), u("2024-12-31|交通|1250|工商银行|妈妈|"),
                                    u("2024-03-05|其他|-123456789|现金|爸爸|押金")}));
        EXPECT_EQ(fresh.dm().RetAMoney(u("现金")).toPlain(), u("1234567.59"));
        // The unknown account 工商银行 is created with the member 妈妈 as its owner, and the member 妈妈
        // is created as well.
        EXPECT_EQ(fresh.db().scalar(u("SELECT FName FROM SAccount WHERE AName='工商银行'")).toString(), u("妈妈"));
        EXPECT_TRUE(fresh.db().exists(u("SELECT 1 FROM SFamily WHERE FName='妈妈'")));
    }
}

// Before writing, the import keeps a snapshot of the book in Backup/; it is
// the book as it was, and the message names it.
TEST_F(Import, ASnapshotOfTheBookComesFirst)
{
    // The file modes are checked only for a data file, so a run against a test server skips this
    // test.
    if (!testServer().isEmpty())
        GTEST_SKIP() << "the modes of a data file and its snapshots";
    // As private as the data file, in a folder no wider than the data file's.
    ASSERT_TRUE(FileModes::setMode(t.path(), 0640));
    ASSERT_TRUE(FileModes::setMode(QFileInfo(t.path()).absolutePath(), 0750));
    const QString before = t.dump();
    const QStringList titles{u("日期"), u("收入类别"), u("金额"), u("账户名称"), u("家庭成员"), u("备注")};
    // The {} row between the two records is empty, and it must not count as a record.
    const auto o = importFile("TfrmD_In", sheetFile({titles, {u("2024-03-05"), u("工资"), u("8000"), u("现金"), u("爸爸"), u("")},
                                                     {}, {u("2024-03-06"), u("工资"), u("20"), u("银行卡"), u("爸爸"), u("")}}));
    ASSERT_TRUE(o.written.ok()) << o.message().toStdString();
    EXPECT_EQ(o.written.count, 2);   // the empty line between is no record
    EXPECT_NE(t.dump(), before);
    // There is exactly one snapshot, and it is the file the write reports.
    ASSERT_EQ(snapshots(), QStringList{QFileInfo(o.written.snapshot).fileName()});
    // Named like the copy a restore keeps: what comes next, then the moment.
    EXPECT_TRUE(QRegularExpression(u("^导入前-\\d{4}-\\d\\d-\\d\\d-\\d{6}\\.hlx$")).match(snapshots().front()).hasMatch())
        << snapshots().front().toStdString();
    EXPECT_EQ(FileModes::modeOf(o.written.snapshot), 0640u);
    EXPECT_EQ(FileModes::modeOf(t.folder() + QStringLiteral("/Backup")) & ~0750u, 0u);
    {
        // The snapshot is opened inside a block, so its connection closes before the message
        // checks. Its dump equals the book before the import, which shows it was taken before any
        // row was written.
        Database snapshot(o.written.snapshot);
        EXPECT_EQ(dumpDatabase(snapshot), before);
    }
    const QString message = importSuccessMessage(o.written);
    EXPECT_TRUE(message.startsWith(u("数据导入 保存成功！")));
    EXPECT_TRUE(message.contains(u("共导入 2 条数据")));
    EXPECT_TRUE(message.contains(snapshots().front()));
}

// Whatever stops the write halfway — an engine error, the caller's own rows
// failing, a cancel — leaves the book exactly as it was, and no snapshot.
TEST_F(Import, AWriteStoppedHalfwayLeavesTheBookUnchanged)
{
    // The first case needs an SQLite TEMP TRIGGER, so a run against a test server skips this test.
    if (!testServer().isEmpty())
        GTEST_SKIP() << "stops the write with an SQLite trigger";
    // Odd values of i give expenses and even values give incomes. Records 1, 3 and 5 therefore go
    // to OutTable.
    std::vector<ImportRecord> records;
    for (int i = 1; i <= 5; ++i)
        records.push_back({i % 2 ? EntryKind::Expense : EntryKind::Income,
                           {u("2024-03-05"), u("杂项"), QString::number(i), u("现金"), u(""), u("爸爸"), u("")}});
    const QString before = t.dump();
    const struct {
        const char* what;
        std::function<void()> arrange;
        ImportService::Progress progress;
        ImportService::RecordWritten written;
        bool cancelled;
    } cases[] = {
        {"engine error at the third record",
         [&] {
             // The trigger aborts any insert into OutTable once that table holds a row. Record 1
             // goes in, and record 3, the second expense, fails.
             db.execScript(u("CREATE TEMP TRIGGER third BEFORE INSERT ON OutTable WHEN (SELECT count(*) FROM OutTable) >= 1"
                             " BEGIN SELECT RAISE(ABORT, 'forced failure'); END;"));
         },
         {}, {}, false},
        {"the caller's own row fails", [&] { db.execScript(u("DROP TRIGGER IF EXISTS temp.third")); }, {},
         [](qsizetype index, qint64) {
             if (index == 3)
                 throw DbError(u("forced failure"));
         },
         false},
        {"cancelled while writing", [] {}, [](qint64 done, qint64 total) { return done < total; }, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        const auto w = service.write(records, c.progress, c.written);
        EXPECT_FALSE(w.ok());
        EXPECT_EQ(w.cancelled, c.cancelled);
        if (!c.cancelled) {
            ASSERT_TRUE(w.refusal.has_value());
            EXPECT_TRUE(w.refusal->message.contains(u("forced failure"))) << w.refusal->message.toStdString();
            EXPECT_TRUE(w.refusal->message.contains(u("没有导入任何数据")));
        }
        // Each case must leave no change, no snapshot and no open transaction, so the next case
        // starts from the same book.
        EXPECT_EQ(t.dump(), before);
        EXPECT_TRUE(snapshots().isEmpty());
        EXPECT_FALSE(db.inTransaction());
    }
}

// Records of mixed kinds written together; the caller learns each record's
// new key inside the transaction and may write its own rows there.
TEST_F(Import, MixedRecordsReportTheirKeysInsideTheTransaction)
{
    // The expected balances follow from these records. 现金 gets income 100 minus 30 = 70, and 银行卡
    // gets -5.
    const std::vector<ImportRecord> records{
        {EntryKind::Income, {u("2024-03-05"), u("工资"), u("100"), u("现金"), u(""), u("爸爸"), u("")}},
        {EntryKind::Expense, {u("2024-03-06"), u("餐饮"), u("30"), u("现金"), u(""), u("爸爸"), u("")}},
        {EntryKind::Expense, {u("2024-03-07"), u("交通"), u("5"), u("银行卡"), u(""), u("爸爸"), u("")}},
    };
    QStringList seen;
    // The callback receives the record's index in records and the new row's key. The category is
    // read back by that key while the transaction is still open, so the row is already visible.
    const auto w = service.write(records, {}, [&](qsizetype index, qint64 id) {
        EXPECT_TRUE(db.inTransaction());
        const EntryKindInfo& info = entryKindInfo(records[size_t(index)].kind);
        seen << QStringLiteral("%1 %2").arg(index).arg(
                    db.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE ID=?").arg(info.column(EntryRole::Category), QLatin1String(info.table)), {id})
                        .toString());
        // A row of the caller's own in the same transaction.
        db.run(u("INSERT INTO UThing(BName, TDate, Title) VALUES(?, '2024-03-05', ?)"), {dm.book(), QString::number(id)});
    });
    ASSERT_TRUE(w.ok()) << w.refusal->message.toStdString();
    EXPECT_EQ(seen, QStringList({u("0 工资"), u("1 餐饮"), u("2 交通")}));
    EXPECT_EQ(db.scalar(u("SELECT count(*) FROM UThing")).toInt(), 3);
    EXPECT_EQ(dm.RetAMoney(u("现金")).toPlain(), u("70"));
    EXPECT_EQ(dm.RetAMoney(u("银行卡")).toPlain(), u("-5"));
    EXPECT_EQ(db.scalar(u("SELECT count(*) FROM UList WHERE theE='导入'")).toInt(), 3);
}

} // namespace
