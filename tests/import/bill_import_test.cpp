// Bill import on a real data file: bills in the common layouts written by the
// tests (a GBK CSV with lines above its titles, a UTF-8 CSV with a byte-order
// mark, a bank CSV with income and expense columns, an .xlsx), read, mapped,
// booked, imported again, taken back.

#include "program/single_instance.h"
#include "data/data_file_check.h"
#include "data/gbk.h"
#include "import/bill_import_service.h"
#include "import/bill_settings.h"
#include "import/import_sheets.h"
#include "support/other_program.h"
#include "support/qstring_print.h"
#include "support/test_database.h"
#include "support/xls_helper.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QSqlRecord>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

// An Alipay-like bill in GBK: free text above the titles, a 收/支 column, a
// neutral row, a closed trade, a line repeated and text below the rows.
const char* const kAlipay =
    "支付宝交易记录明细查询\n"
    "账号:[demo@example.com]\n"
    "起始日期:[2024-01-01 00:00:00]    终止日期:[2024-01-31 23:59:59]\n"
    "---------------------------------交易记录明细列表------------------------------------\n"
    "交易时间,交易分类,交易对方,对方账号,商品说明,收/支,金额,收/付款方式,交易状态,交易订单号,商家订单号,备注,\n"
    "2024-01-05 12:30:10,餐饮美食,兰州拉面馆,,牛肉面,支出,18.00,余额宝,交易成功,2024010522001,,,\n"
    "2024-01-06 09:00:00,转账收款,张三,,转账,收入,200.00,余额,交易成功,2024010622002,,,\n"
    "2024-01-07 10:00:00,投资理财,余额宝,,余额宝-收益发放,不计收支,0.35,,交易成功,2024010722003,,,\n"
    "2024-01-08 20:00:00,日用百货,超市,,购物,支出,56.50,花呗,交易关闭,2024010822004,,,\n"
    "2024-01-09 08:00:00,交通出行,地铁,,乘车,支出,4.00,余额,交易成功,2024010922005,,,\n"
    "2024-01-09 08:00:00,交通出行,地铁,,乘车,支出,4.00,余额,交易成功,2024010922005,,,\n"
    "------------------------------------------------------------------------------------\n"
    "共6笔记录\n";

// A WeChat-like bill in UTF-8 with a byte-order mark: "¥1,234.50" amounts,
// a quoted counterpart holding a comma, a refund, "/" for nothing.
const char* const kWechat =
    "\xEF\xBB\xBF微信支付账单明细\n"
    "微信昵称：[示例]\n"
    "起始时间：[2024-02-01 00:00:00] 终止时间：[2024-02-29 23:59:59]\n"
    ",,,,,,,,,,\n"
    "----------------------微信支付账单明细列表--------------------,,,,,,,,,,\n"
    "交易时间,交易类型,交易对方,商品,收/支,金额(元),支付方式,当前状态,交易单号,商户单号,备注\r\n"
    "2024-02-03 18:20:00,商户消费,\"某某电器城, 总店\",电视机,支出,\"¥1,234.50\",零钱,支付成功,4200001\t,10001\t,/\r\n"
    "2024-02-04 10:00:00,商户消费,某某电器城,电视机-退款,收入,\"¥1,234.50\",零钱,已全额退款,4200002,10002,/\r\n"
    "2024-02-05 11:11:11,微信红包,李四,/,收入,¥88.88,/,已存入零钱,1000050001,/,/\r\n"
    "2024-02-06 12:00:00,商户消费,咖啡店,拿铁,支出,¥30.00,零钱,支付成功,4200003,10003,/\r\n";

// A bank statement: separate income and expense columns, no trade numbers,
// compact dates, two identical lines, a zero line.
const char* const kBank =
    "某某银行账户交易明细\n"
    "账号：6222 **** 1234\n"
    "交易日期,摘要,对方户名,收入金额,支出金额,账户余额\n"
    "20240301,工资,某某公司,\"8,000.00\",,\"18,000.00\"\n"
    "20240302,消费,超市,,120.00,\"17,880.00\"\n"
    "20240302,消费,超市,,120.00,\"17,760.00\"\n"
    "20240303,利息,,0.00,,17760.00\n";

struct Expected {
    int line;
    BillRowState state;
    const char* kind;       // "收入", "支出" or ""
    qint64 cents;
    const char* date;
    const char* category;   // "" when not booked
    const char* remark;
};

class Bills : public ::testing::Test {
protected:
    TestDatabase t;
    Database& db = t.db();
    TfrmDM& dm = t.dm();
    BillImportService service{dm, t.folder()};
    BillOptions options{u("支付宝"), u("爸爸"), u("其他收入"), u("日常支出"), {}};

    void SetUp() override
    {
        useBuiltXlsHelper();
        Transaction tx(db);
        dm.NewFamily(u("爸爸"));
        dm.NewAccount(u("支付宝"), u("爸爸"));
        tx.commit();
    }

    QString file(const QString& name, const QByteArray& bytes)
    {
        const QString path = QDir(t.folder()).filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }
    QString gbkFile(const QString& name, const char* text) { return file(name, Gbk::encode(u(text))); }

    BillSheet sheetOf(const QString& path)
    {
        const BillLines lines = BillFile::read(path);
        EXPECT_TRUE(lines.ok()) << lines.error.toStdString();
        const int title = BillFile::findTitleLine(lines.lines);
        BillSheet sheet = readBill(lines.lines, title, presetMapping(lines.lines.value(title)),
                                   billSource(lines.lines, title, path));
        service.classify(sheet, options);
        return sheet;
    }

    qint64 count(const QString& sql, const QVariantList& params = {}) { return db.scalar(sql, params).toLongLong(); }
    qint64 balance(const QString& account) { return dm.RetAMoney(account).cents(); }
    // Every account's balance equals its journal.
    void expectBalancesMatchJournal()
    {
        QSqlQuery& q = db.run(u("SELECT a.AName, a.AMoney, (SELECT COALESCE(SUM(theIn - theOut), 0) FROM UList l "
                                "WHERE l.BName=a.BName AND l.AName=a.AName) FROM SAccount a"));
        while (q.next())
            EXPECT_EQ(q.value(1).toLongLong(), q.value(2).toLongLong()) << q.value(0).toString().toStdString();
        q.finish();
    }
    QString records()
    {
        QString out;
        for (const char* sql : {"SELECT IDate, IName, IMoney, AName, FName, Remark FROM InTable ORDER BY ID",
                                "SELECT ODate, OName, OMoney, AName, FName, Remark FROM OutTable ORDER BY ID",
                                "SELECT AName, AMoney FROM SAccount ORDER BY ID"}) {
            QSqlQuery& q = db.run(u(sql));
            while (q.next()) {
                for (int i = 0; i < q.record().count(); ++i)
                    out += q.value(i).toString() + u'|';
                out += u'\n';
            }
            q.finish();
        }
        return out;
    }
};

TEST_F(Bills, CommonLayoutsAreFoundAndReadRowByRow)
{
    BillSheet xlsxSheet;
    const QString xlsx = QDir(t.folder()).filePath(u("信用卡账单.xlsx"));
    // The bill's only sheet has its own name; two empty rows above the text.
    ASSERT_TRUE(writeWorkbook(xlsx, {SheetSpec{u("账单"),
                                               {{u("某某银行信用卡账单")},
                                                {},
                                                {u("记账日期"), u("交易说明"), u("交易金额"), u("交易单号")},
                                                {u("2024-03-10 10:00"), u("网上购物"), u("#-25.5"), u("C001")},
                                                {u("@45362"), u("还款"), u("#1000"), u("C002")},
                                                {u("2024-03-12"), u("年费"), u("-0"), u("C003")}},
                                               2}}));
    const struct {
        QString path;
        int titleLine;
        std::optional<BillEncoding> encoding;
        QString source;
        std::vector<std::pair<BillRole, QString>> mapped;   // role -> title
        std::vector<Expected> rows;
    } cases[] = {
        {gbkFile(u("bill1.csv"), kAlipay), 4, BillEncoding::Gb18030, u("支付宝"),
         {{BillRole::Date, u("交易时间")}, {BillRole::Category, u("交易分类")}, {BillRole::Counterpart, u("交易对方")},
          {BillRole::Description, u("商品说明")}, {BillRole::Direction, u("收/支")}, {BillRole::Amount, u("金额")},
          {BillRole::Method, u("收/付款方式")}, {BillRole::Status, u("交易状态")}, {BillRole::TradeNo, u("交易订单号")}},
         {{6, BillRowState::Import, "支出", 1800, "2024-01-05", "餐饮美食", "兰州拉面馆 牛肉面"},
          {7, BillRowState::Import, "收入", 20000, "2024-01-06", "转账收款", "张三 转账"},
          {8, BillRowState::Neutral, "", 35, "2024-01-07", "", ""},
          {9, BillRowState::Skipped, "支出", 5650, "2024-01-08", "日用百货", "超市 购物"},
          {10, BillRowState::Import, "支出", 400, "2024-01-09", "交通出行", "地铁 乘车"},
          {11, BillRowState::Duplicate, "支出", 400, "2024-01-09", "交通出行", "地铁 乘车"},
          {12, BillRowState::Footer, "", 0, "", "", ""},
          {13, BillRowState::Footer, "", 0, "", "", ""}}},
        {file(u("bill2.csv"), kWechat), 5, BillEncoding::Utf8, u("微信"),
         {{BillRole::Counterpart, u("交易对方")}, {BillRole::Description, u("商品")}, {BillRole::Amount, u("金额(元)")},
          {BillRole::Method, u("支付方式")}, {BillRole::Status, u("当前状态")}, {BillRole::TradeNo, u("交易单号")}},
         {{7, BillRowState::Import, "支出", 123450, "2024-02-03", "日常支出", "某某电器城, 总店 电视机"},
          {8, BillRowState::Skipped, "收入", 123450, "2024-02-04", "其他收入", "某某电器城 电视机-退款"},
          {9, BillRowState::Import, "收入", 8888, "2024-02-05", "其他收入", "李四"},
          {10, BillRowState::Import, "支出", 3000, "2024-02-06", "日常支出", "咖啡店 拿铁"}}},
        {file(u("bank.csv"), kBank), 2, BillEncoding::Utf8, QString(),
         {{BillRole::Date, u("交易日期")}, {BillRole::Description, u("摘要")}, {BillRole::Counterpart, u("对方户名")},
          {BillRole::Income, u("收入金额")}, {BillRole::Expense, u("支出金额")}},
         {{4, BillRowState::Import, "收入", 800000, "2024-03-01", "其他收入", "某某公司 工资"},
          {5, BillRowState::Import, "支出", 12000, "2024-03-02", "日常支出", "超市 消费"},
          // Not the line above: the balance differs.
          {6, BillRowState::Import, "支出", 12000, "2024-03-02", "日常支出", "超市 消费"},
          {7, BillRowState::Neutral, "", 0, "2024-03-03", "", ""}}},
        {xlsx, 4, std::nullopt, QString(),
         {{BillRole::Date, u("记账日期")}, {BillRole::Description, u("交易说明")}, {BillRole::Amount, u("交易金额")},
          {BillRole::TradeNo, u("交易单号")}},
         {{6, BillRowState::Import, "支出", 2550, "2024-03-10", "日常支出", "网上购物"},
          {7, BillRowState::Import, "收入", 100000, "2024-03-11", "其他收入", "还款"},
          {8, BillRowState::Neutral, "", 0, "2024-03-12", "", ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const BillLines lines = BillFile::read(c.path);
        ASSERT_TRUE(lines.ok()) << lines.error.toStdString();
        EXPECT_EQ(lines.isText, c.encoding.has_value());
        if (c.encoding) {
            EXPECT_EQ(lines.encoding, *c.encoding);
        }
        ASSERT_EQ(BillFile::findTitleLine(lines.lines), c.titleLine);
        const QStringList titles = lines.lines[c.titleLine];
        const BillMapping m = presetMapping(titles);
        for (const auto& [role, title] : c.mapped)
            EXPECT_EQ(titles.value(m.column(role)), title) << billRoleInfo(role).caption.toStdString();
        const BillSheet sheet = sheetOf(c.path);
        if (!c.source.isEmpty()) {
            EXPECT_EQ(sheet.source, c.source);
        }
        ASSERT_EQ(sheet.rows.size(), qsizetype(c.rows.size()));
        for (size_t i = 0; i < c.rows.size(); ++i) {
            const Expected& e = c.rows[i];
            const BillRow& r = sheet.rows[qsizetype(i)];
            SCOPED_TRACE(e.line);
            EXPECT_EQ(r.line, e.line);
            EXPECT_EQ(r.state, e.state) << r.reason.toStdString();
            EXPECT_EQ(r.kind ? entryKindWord(*r.kind) : QString(), u(e.kind));
            EXPECT_EQ(r.amount.cents(), e.cents);
            EXPECT_EQ(r.date, u(e.date));
            if (r.state != BillRowState::Neutral && r.state != BillRowState::NotARecord) {
                EXPECT_EQ(r.category, u(e.category));
                EXPECT_EQ(r.remark, u(e.remark));
            }
            EXPECT_EQ(r.include, r.state == BillRowState::Import);
            EXPECT_EQ(r.reason.isEmpty(), r.state == BillRowState::Import);
        }
    }
    // The trade number loses the tab that keeps it text in a spreadsheet.
    EXPECT_EQ(sheetOf(file(u("again.csv"), kWechat)).rows[0].tradeNo, u("4200001"));
}

TEST_F(Bills, RulesGiveCategoriesInOrderAfterTheBillsOwn)
{
    const struct {
        std::vector<BillRule> rules;
        const char* expense;   // category of the 咖啡店 拿铁 expense
        const char* income;    // of the 李四 income
    } cases[] = {
        {{}, "日常支出", "其他收入"},
        {{{u("拿铁"), u("饮品"), QString()}}, "饮品", "其他收入"},                         // description
        {{{u("咖啡"), u("饮品"), entryKindWord(EntryKind::Expense)}, {u("李四"), u("人情往来"), entryKindWord(EntryKind::Income)}}, "饮品", "人情往来"},   // counterpart
        {{{u("咖啡"), u("早餐"), entryKindWord(EntryKind::Income)}}, "日常支出", "其他收入"},                  // another kind's rule
        {{{u("店"), u("第一条"), QString()}, {u("咖啡"), u("第二条"), QString()}}, "第一条", "其他收入"},   // first match wins
    };
    const QString path = file(u("bill.csv"), kWechat);
    for (const auto& c : cases) {
        options.rules = c.rules;
        const BillSheet sheet = sheetOf(path);
        EXPECT_EQ(sheet.rows[3].category, u(c.expense));
        EXPECT_EQ(sheet.rows[2].category, u(c.income));
    }
    // A book without default categories: the catch-all ones.
    options.rules = {};
    options.defaultIncomeCategory.clear();
    options.defaultExpenseCategory.clear();
    EXPECT_EQ(sheetOf(path).rows[3].category, kBillOtherExpense);
    EXPECT_EQ(sheetOf(path).rows[2].category, kBillOtherIncome);
    // A category column of the bill comes first.
    options.rules = {{u("拉面"), u("规则类别"), QString()}};
    EXPECT_EQ(sheetOf(gbkFile(u("alipay.csv"), kAlipay)).rows[0].category, u("餐饮美食"));

    // The rules are kept in the user's settings, in order.
    BillSettings settings(QDir(t.folder()).filePath(u("settings.ini")));
    const std::vector<BillRule> rules{{u("咖啡"), u("饮品"), entryKindWord(EntryKind::Expense)}, {u("工资"), u("工资"), QString()}};
    settings.setRules(rules);
    EXPECT_EQ(BillSettings(QDir(t.folder()).filePath(u("settings.ini"))).rules(), rules);
    const QStringList titles{u("日期"), u("金额"), u("说明")};
    BillMapping m;
    m.set(BillRole::Date, 0);
    m.set(BillRole::Amount, 1);
    m.set(BillRole::Description, 2);
    settings.setMapping(titles, m);
    EXPECT_EQ(settings.mapping(titles), m);
    EXPECT_FALSE(settings.mapping({u("日期"), u("金额")}).has_value());
}

TEST_F(Bills, ImportBooksEveryRowOnceAndTheSameBillAgainAddsNothing)
{
    const QString path = gbkFile(u("alipay.csv"), kAlipay);
    const BillImportService::Result first = service.import(sheetOf(path));
    ASSERT_TRUE(first.ok()) << first.written.refusal->message.toStdString();
    EXPECT_EQ(first.written.count, 3);
    EXPECT_TRUE(QFileInfo::exists(first.written.snapshot));
    EXPECT_EQ(count(u("SELECT COUNT(*) FROM OutTable")), 2);
    EXPECT_EQ(count(u("SELECT COUNT(*) FROM InTable")), 1);
    EXPECT_EQ(balance(u("支付宝")), 20000 - 1800 - 400);
    EXPECT_EQ(count(u("SELECT COUNT(*) FROM UList WHERE theE='导入'")), 3);
    EXPECT_EQ(count(u("SELECT COUNT(*) FROM BillImport WHERE Batch=? AND theID<>0"), {first.batch}), 3);
    expectBalancesMatchJournal();
    // Imported bookings raise no use counts.
    EXPECT_EQ(count(u("SELECT theCount FROM SAccount WHERE AName='支付宝'")), 0);

    // Again: every row that was booked is marked, nothing is written.
    const QString before = t.dump();
    BillSheet again = sheetOf(path);
    EXPECT_EQ(again.importCount(), 0);
    for (int i : {0, 1, 4})
        EXPECT_EQ(again.rows[i].state, BillRowState::Duplicate) << i;
    const BillImportService::Result second = service.import(again);
    EXPECT_FALSE(second.ok());
    EXPECT_EQ(t.dump(), before);

    // A later bill overlapping the first: only the new trade is booked.  Without
    // a trade number the date, amount, direction, account and counterpart tell.
    QString later = u(kAlipay);
    later.replace(u("2024010922005,,,\n---"), u("2024010922005,,,\n2024-01-20 19:00:00,餐饮美食,面包店,,面包,支出,9.90,余额,交易成功,2024012022009,,,\n---"));
    const BillImportService::Result third = service.import(sheetOf(gbkFile(u("later.csv"), later.toUtf8().constData())));
    ASSERT_TRUE(third.ok());
    EXPECT_EQ(third.written.count, 1);

    const QString bank = file(u("bank.csv"), kBank);
    ASSERT_TRUE(service.import(sheetOf(bank)).ok());
    EXPECT_EQ(sheetOf(bank).importCount(), 0);
    options.account = u("银行卡");   // another account: not the same trade
    EXPECT_EQ(sheetOf(bank).importCount(), 3);
    expectBalancesMatchJournal();
}

TEST_F(Bills, ARowThatCannotBeReadStopsTheImportNamingRowAndColumn)
{
    const struct {
        const char* from;
        const char* to;
        const char* words;
    } cases[] = {
        {"地铁,,乘车,支出,4.00", "地铁,,乘车,支出,4.0.0", "金额"},
        {"兰州拉面馆,,牛肉面,支出,18.00", "兰州拉面馆,,牛肉面,支出,¥18.001", "金额"},
        {"兰州拉面馆,,牛肉面,支出,18.00", "兰州拉面馆,,牛肉面,支出,1234567890123.00", "金额"},
        {"2024-01-06 09:00:00", "2024-02-30 09:00:00", "交易时间"},
    };
    const QString before = t.dump();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        QString text = u(kAlipay);
        text.replace(u(c.from), u(c.to));
        BillSheet sheet = sheetOf(gbkFile(u("bad.csv"), text.toUtf8().constData()));
        const auto bad = std::find_if(sheet.rows.begin(), sheet.rows.end(), [](const BillRow& r) { return r.state == BillRowState::Error; });
        ASSERT_NE(bad, sheet.rows.end());
        const BillImportService::Result r = service.import(sheet);
        ASSERT_TRUE(r.written.refusal);
        EXPECT_TRUE(r.written.refusal->message.startsWith(QStringLiteral("第%1行").arg(bad->line))) << r.written.refusal->message.toStdString();
        EXPECT_TRUE(r.written.refusal->message.contains(u(c.words)));
        EXPECT_EQ(t.dump(), before);
        EXPECT_TRUE(QDir(QDir(t.folder()).filePath(u("Backup"))).isEmpty());
        // Unticked, the row (and its repeat) is left out and the rest can go in.
        for (BillRow& row : sheet.rows)
            if (row.state == BillRowState::Error)
                row.includeOverride = false;
        service.classify(sheet, options);
        EXPECT_TRUE(service.check(sheet) == std::nullopt);
    }
}

TEST_F(Bills, UndoTakesBackExactlyTheLastImport)
{
    ASSERT_TRUE(service.import(sheetOf(file(u("bank.csv"), kBank))).ok());
    const QString afterFirst = records();
    const qint64 journalRows = count(u("SELECT COUNT(*) FROM UList"));
    const BillImportService::Result r = service.import(sheetOf(gbkFile(u("alipay.csv"), kAlipay)));
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(service.lastImport()->batch, r.batch);
    EXPECT_EQ(service.lastImport()->count, 3);

    // A category renamed since is no change of the records.
    {
        Transaction tx(db);
        dm.renameName(NameList::Expense, u("交通出行"), u("出行"));
        tx.commit();
    }
    int removed = 0;
    ASSERT_EQ(service.undoLast(&removed), std::nullopt);
    EXPECT_EQ(removed, 3);
    EXPECT_EQ(records(), afterFirst);
    EXPECT_EQ(count(u("SELECT COUNT(*) FROM UList")), journalRows + 6);   // three "导入" and three "删除"
    EXPECT_EQ(count(u("SELECT COUNT(*) FROM UList WHERE theE='删除'")), 3);
    // The categories the import created went with it, also the renamed one.
    EXPECT_FALSE(service.hasCategory(EntryKind::Expense, u("出行")));
    EXPECT_FALSE(service.hasCategory(EntryKind::Expense, u("餐饮美食")));
    expectBalancesMatchJournal();
    // The bill can come in again; the one before is now the last.
    EXPECT_EQ(sheetOf(gbkFile(u("alipay.csv"), kAlipay)).importCount(), 3);
    EXPECT_EQ(service.lastImport()->count, 3);
    ASSERT_EQ(service.undoLast(), std::nullopt);
    EXPECT_EQ(service.undoLast()->message, kBillNothingToUndo);
}

TEST_F(Bills, UndoIsRefusedWhenARecordChangedSince)
{
    const struct {
        const char* name;
        std::function<void(EntryService&, qint64)> change;
    } cases[] = {
        {"amount edited", [](EntryService& s, qint64 id) {
             EntryRecord r = *s.record(id);
             ASSERT_EQ(s.edit(id, {r.date, r.category, u("19.00"), r.account, {}, r.member, r.remark}), std::nullopt);
         }},
        {"remark edited", [](EntryService& s, qint64 id) {
             EntryRecord r = *s.record(id);
             ASSERT_EQ(s.edit(id, {r.date, r.category, r.amount.toPlain(), r.account, {}, r.member, u("改过")}), std::nullopt);
         }},
        {"deleted", [](EntryService& s, qint64 id) { ASSERT_EQ(s.remove(id), std::nullopt); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const BillImportService::Result r = service.import(sheetOf(gbkFile(u("alipay.csv"), kAlipay)));
        ASSERT_TRUE(r.ok());
        EntryService expenses(dm, EntryKind::Expense);
        const qint64 id = count(u("SELECT theID FROM BillImport WHERE Batch=? AND theT='OutTable' ORDER BY ID"), {r.batch});
        c.change(expenses, id);
        const QString before = t.dump();
        const std::optional<Refusal> refusal = service.undoLast();
        ASSERT_TRUE(refusal);
        EXPECT_TRUE(refusal->message.contains(u("已被修改或删除"))) << refusal->message.toStdString();
        EXPECT_EQ(t.dump(), before);
        // Clean up for the next case: the import's remaining records and memory.
        Transaction tx(db);
        QSqlQuery& q = db.run(u("SELECT theT, theID FROM BillImport WHERE Batch=?"), {r.batch});
        QList<std::pair<QString, qint64>> left;
        while (q.next())
            left.append({q.value(0).toString(), q.value(1).toLongLong()});
        q.finish();
        for (const auto& [table, rid] : left) {
            EntryService s(dm, table == u("InTable") ? EntryKind::Income : EntryKind::Expense);
            if (s.record(rid)) {
                ASSERT_EQ(s.remove(rid), std::nullopt);
            }
        }
        db.run(u("DELETE FROM BillImport"));
        tx.commit();
    }
    expectBalancesMatchJournal();
}

TEST_F(Bills, AnOlderDataFileGetsTheTableWhenOpened)
{
    if (!testServer().isEmpty())
        GTEST_SKIP() << "older data files are files";
    auto olderFile = [&](const QString& name) {
        const QString path = QDir(t.folder()).filePath(name);
        Database::create(path);
        Database old(path);
        old.execScript(u("DROP TABLE BillImport"));
        return path;
    };
    auto schemaOf = [](Database& database) {
        QStringList sql;
        QSqlQuery& q = database.run(u("SELECT sql FROM sqlite_master WHERE tbl_name='BillImport' ORDER BY name"));
        while (q.next())
            sql << q.value(0).toString();
        q.finish();
        return sql;
    };
    const QStringList want = schemaOf(db);
    EXPECT_EQ(want.size(), 4);   // the table and its three indexes

    // Opened by the program.
    const QString opened = olderFile(u("opened.hlx"));
    EXPECT_EQ(checkDataFile(opened), QStringList());   // still a complete data file
    {
        Database old(opened);
        EXPECT_TRUE(schemaOf(old).isEmpty());
        old.addMissingTables();
        old.addMissingIndexes();
        EXPECT_EQ(schemaOf(old), want);
    }
    EXPECT_EQ(checkDataFile(opened), QStringList());
    // A restore's copy is made ready by its check.
    const QString restored = olderFile(u("restored.hlx"));
    EXPECT_EQ(checkDataFile(restored, {}, true), QStringList());
    Database copy(restored);
    EXPECT_EQ(schemaOf(copy), want);
}

TEST_F(Bills, CommandLineImportsOnceAndTellsWhy)
{
    const QString bill = gbkFile(u("alipay.csv"), kAlipay);
    auto run = [&](QStringList extra) {
        QProcess p;
        p.start(u(ACCOUNT_PROGRAM_DIR "/account-tool"),
                QStringList{u("import-bill"), t.path(), bill, u("--book"), u("家庭账簿"), u("--account"), u("支付宝"),
                            u("--member"), u("爸爸")} + extra);
        EXPECT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    const QString before = t.dump();
    const QString dry = run({u("--dry-run")});
    EXPECT_TRUE(dry.contains(u("将导入 3 条"))) << dry.toStdString();
    EXPECT_EQ(t.dump(), before);

    const QString out = run({});
    EXPECT_TRUE(out.contains(u("导入 3 条，跳过 5 条"))) << out.toStdString();
    for (const char* why : {"第8行 跳过 不计收支", "第9行 跳过 支出 2024-01-08", "（交易关闭）", "第11行 重复", "（与第10行重复）",
                            "第13行 跳过 表尾：共6笔记录"})
        EXPECT_TRUE(out.contains(u(why))) << why << "\n" << out.toStdString();
    EXPECT_EQ(count(u("SELECT COUNT(*) FROM OutTable")), 2);
    EXPECT_EQ(count(u("SELECT COUNT(*) FROM InTable")), 1);

    const QString again = run({});
    EXPECT_TRUE(again.contains(u("导入 0 条"))) << again.toStdString();
    EXPECT_TRUE(again.contains(u("（已导入过）")));
    EXPECT_EQ(count(u("SELECT COUNT(*) FROM OutTable")), 2);
}

// What each line of a bill became, as "state kind cents" with the note or
// reason: one string per line, for tables of expected lines.
QString fate(const BillRow& r)
{
    static const char* const states[] = {"导入", "跳过", "重复", "不计", "非记录", "错误", "表尾"};
    QString out = u(states[int(r.state)]);
    if (r.kind)
        out += u' ' + entryKindWord(*r.kind) + u' ' + QString::number(r.amount.cents());
    return out;
}

TEST_F(Bills, RefundsSkipOnlyWhatWasTakenBackInFull)
{
    // A wallet bill: the refund comes as a row of its own.
    const char* const wallet =
        "交易时间,交易类型,交易对方,商品,收/支,金额(元),支付方式,当前状态,交易单号,商户单号,备注\n"
        "2024-02-10 12:00:00,商户消费,水果店,水果,支出,¥45.00,零钱,已退款(￥10.00),4200010,,/\n"
        "2024-02-11 09:00:00,退款,水果店,水果-退款,收入,¥10.00,零钱,已全额退款,4200011,,/\n"
        "2024-02-12 12:00:00,商户消费,书店,书,支出,¥30.00,零钱,已全额退款,4200012,,/\n"
        "2024-02-13 09:00:00,退款,书店,书-退款,收入,¥30.00,零钱,已全额退款,4200013,,/\n"
        "2024-02-14 12:00:00,商户消费,花店,花,支出,¥20.00,零钱,已退款(￥20.00),4200014,,/\n"
        "2024-02-15 12:00:00,商户消费,药店,药,支出,¥8.00,零钱,部分退款,4200015,,/\n";
    // A payment-app layout with the refunded amount in a column of its own.
    const char* const refundColumn =
        "交易号,商家订单号,交易创建时间,付款时间,类型,交易对方,商品名称,金额（元）,收/支,交易状态,服务费（元）,成功退款（元）,备注,资金状态\n"
        "A1,,2024-03-01 10:00:00,2024-03-01 10:00:05,即时到账交易,超市,日用品,45.00,支出,交易成功,0.00,10.00,,已支出\n"
        "A2,,2024-03-02 10:00:00,,即时到账交易,超市,退货,40.00,支出,交易关闭,0.00,40.00,,\n"
        "A3,,2024-03-03 10:00:00,2024-03-03 10:00:05,即时到账交易,面馆,面,12.00,支出,交易成功,0.00,0.00,,已支出\n"
        "A4,,2024-03-04 10:00:00,2024-03-04 10:00:05,即时到账交易,商场,鞋,300.00,支出,交易成功,0.00,300.00,,已支出\n";
    const struct {
        QString path;
        QStringList fates;
    } cases[] = {
        {file(u("wallet.csv"), wallet),
         {u("导入 支出 4500"), u("导入 收入 1000"), u("跳过 支出 3000"), u("跳过 收入 3000"), u("跳过 支出 2000"), u("导入 支出 800")}},
        {file(u("refunds.csv"), refundColumn), {u("导入 支出 3500"), u("跳过 支出 4000"), u("导入 支出 1200"), u("跳过 支出 30000")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const BillSheet sheet = sheetOf(c.path);
        QStringList fates;
        for (const BillRow& r : sheet.rows)
            fates << fate(r);
        EXPECT_EQ(fates, c.fates);
    }
    // The preview says which amount is net of its refund.
    const BillSheet net = sheetOf(file(u("refunds2.csv"), refundColumn));
    EXPECT_EQ(net.rows[0].note, u("已扣除退款 10.00，原金额 45.00"));
    EXPECT_TRUE(net.rows[2].note.isEmpty());
    EXPECT_TRUE(sheetOf(file(u("wallet2.csv"), wallet)).rows[0].note.startsWith(u("部分退款 10.00")));

    // Booked: the purchase at its amount and the refund as an income.
    const BillImportService::Result r = service.import(sheetOf(file(u("wallet3.csv"), wallet)));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(balance(u("支付宝")), -4500 + 1000 - 800);
}

TEST_F(Bills, TheTimeOfDayTellsEqualPaymentsApartAndOnlyEqualLinesRepeat)
{
    // A bank with the time of day in a column of its own.
    const char* const bank =
        "交易日期,交易时间,摘要,对方户名,收入金额,支出金额,账户余额\n"
        "20240305,08:01:10,消费,便利店,,9.90,100.00\n"
        "20240305,153045,消费,便利店,,9.90,90.10\n"
        "20240305,153045,消费,便利店,,9.90,90.10\n";
    const QString path = file(u("bank-time.csv"), bank);
    const BillSheet sheet = sheetOf(path);
    ASSERT_EQ(sheet.rows.size(), 3);
    EXPECT_EQ(sheet.rows[0].time, u("2024-03-05 08:01:10"));
    EXPECT_EQ(sheet.rows[1].time, u("2024-03-05 15:30:45"));
    EXPECT_EQ(sheet.rows[0].state, BillRowState::Import);
    EXPECT_EQ(sheet.rows[1].state, BillRowState::Import);
    EXPECT_EQ(sheet.rows[2].state, BillRowState::Duplicate);
    EXPECT_EQ(sheet.rows[2].reason, u("与第3行重复"));
    const BillImportService::Result r = service.import(sheet);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.written.count, 2);
    QStringList times;
    QSqlQuery& q = db.run(u("SELECT TTime FROM BillImport WHERE Batch=? AND theID<>0 ORDER BY ID"), {r.batch});
    while (q.next())
        times << q.value(0).toString();
    q.finish();
    EXPECT_EQ(times, (QStringList{u("2024-03-05 08:01:10"), u("2024-03-05 15:30:45")}));
    EXPECT_EQ(sheetOf(path).importCount(), 0);

    // Without a time, equal payments of one day are matched one for one: a
    // later bill with a third one brings that one only.
    const char* const days =
        "交易日期,摘要,对方户名,收入金额,支出金额,账户余额\n"
        "20240306,消费,便利店,,9.90,80.20\n"
        "20240306,消费,便利店,,9.90,70.30\n";
    ASSERT_TRUE(service.import(sheetOf(file(u("days.csv"), days))).ok());
    QString more = u(days) + u("20240306,消费,便利店,,9.90,60.40\n");
    const BillSheet later = sheetOf(file(u("days2.csv"), more.toUtf8()));
    EXPECT_EQ(later.importCount(), 1);
    EXPECT_TRUE(later.rows[2].include);

    // Trade numbers tell apart payments equal in time, amount and party: each
    // number is booked once, a known number never again, a new one always.
    const QString head = u("交易时间,交易分类,交易对方,对方账号,商品说明,收/支,金额,收/付款方式,交易状态,交易订单号,商家订单号,备注,\n");
    const QString pay = u("2024-03-07 12:00:00,餐饮美食,食堂,,午饭,支出,15.00,余额,交易成功,%1,,,\n");
    const BillSheet two = sheetOf(file(u("wallet.csv"), (head + pay.arg(u("T1")) + pay.arg(u("T2"))).toUtf8()));
    EXPECT_EQ(two.importCount(), 2);
    ASSERT_TRUE(service.import(two).ok());
    const BillSheet next = sheetOf(file(u("wallet2.csv"), (head + pay.arg(u("T2")) + pay.arg(u("T3"))).toUtf8()));
    ASSERT_EQ(next.rows.size(), 2);
    EXPECT_EQ(next.rows[0].state, BillRowState::Duplicate);
    EXPECT_EQ(next.rows[1].state, BillRowState::Import);
}

TEST_F(Bills, SummaryLinesUnderTheRowsEndTheTable)
{
    const char* const bank =
        "某某银行 账户明细\n"
        "记账日期,摘要,对方户名,交易金额,账户余额\n"
        "2024-03-01,工资,某某公司,\"8,000.00\",\"8,000.00\"\n"
        "2024-03-02,消费,超市,-9.90,\"7,990.10\"\n"
        "\n"
        "# 收入合计: 1笔, 8,000.00元\n"
        "# 支出合计: 1笔, 9.90元\n"
        "合计,,,\"7,990.10\",\n"
        "----------------------------\n"
        "导出时间：2024年3月5日\n";
    const QString path = file(u("bank-footer.csv"), bank);
    const BillSheet sheet = sheetOf(path);
    QList<int> footer;
    for (const BillRow& r : sheet.rows)
        if (r.state == BillRowState::Footer)
            footer << r.line;
    EXPECT_EQ(footer, (QList<int>{6, 7, 8, 9, 10}));
    EXPECT_EQ(sheet.importCount(), 2);
    EXPECT_EQ(service.check(sheet), std::nullopt);
    EXPECT_TRUE(sheet.rows[3].reason.contains(u("# 收入合计"))) << sheet.rows[3].reason.toStdString();
    // A last row whose text says 合计 is a row when it has a date and an amount.
    QString named = u(bank);
    named.replace(u("2024-03-02,消费,超市"), u("2024-03-02,合计消费,超市"));
    EXPECT_EQ(sheetOf(file(u("bank-named.csv"), named.toUtf8())).importCount(), 2);
    // A bad line among the rows is still an error.
    QString bad = u(bank);
    bad.replace(u("2024-03-02,消费"), u("2024-02-30,消费"));
    const BillSheet badSheet = sheetOf(file(u("bank-bad.csv"), bad.toUtf8()));
    EXPECT_EQ(badSheet.rows[1].state, BillRowState::Error);
}

TEST_F(Bills, TheRemarkIsPartyGoodsAndTheBillsOwnRemark)
{
    const QString party = QString(25, QChar(0x6C49));   // 25 characters, 50 bytes
    const QString bill = u("交易时间,交易对方,商品,收/支,金额(元),当前状态,交易单号,备注\n"
                           "2024-02-05 11:11:11,李四,/,收入,¥88.88,已存入零钱,1001,生日红包\n"
                           "2024-02-06 12:00:00,咖啡店,\"拿铁\n大杯\",支出,¥30.00,支付成功,1002,\"/\"\n") +
                         u("2024-02-07 12:00:00,") + party + u(",abc,支出,¥1.00,支付成功,1003,一二三四五\n");
    const BillSheet sheet = sheetOf(file(u("remarks.csv"), bill.toUtf8()));
    ASSERT_EQ(sheet.rows.size(), 3);
    EXPECT_EQ(sheet.rows[0].remark, u("李四 生日红包"));
    EXPECT_EQ(sheet.rows[1].remark, u("咖啡店 拿铁 大杯"));
    // 50 + 1 + 3 + 1 bytes leave 5 of 60: two characters, not two and a half.
    EXPECT_EQ(sheet.rows[2].remark, party + u(" abc 一二"));
    EXPECT_EQ(Gbk::byteLength(sheet.rows[2].remark), 59);
    ASSERT_TRUE(service.import(sheet).ok());
    EXPECT_EQ(db.scalar(u("SELECT Remark FROM InTable")).toString(), u("李四 生日红包"));
}

TEST_F(Bills, Utf16TextIsReadAndBadTextIsRefusedByLineAndColumn)
{
    const QString text = u("银行流水\r\n交易日期\t摘要\t对方户名\t交易金额\r\n2024-03-01\t工资\t某某公司\t8000.00\r\n"
                           "2024-03-02\t消费\t超市\t-12.50\r\n");
    auto utf16 = [&](bool bigEndian, bool mark) {
        QByteArray bytes;
        if (mark)
            bytes += bigEndian ? QByteArray("\xFE\xFF", 2) : QByteArray("\xFF\xFE", 2);
        for (QChar c : text) {
            const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
            bytes += bigEndian ? QByteArray{&hi, 1} + QByteArray{&lo, 1} : QByteArray{&lo, 1} + QByteArray{&hi, 1};
        }
        return bytes;
    };
    const struct {
        const char* name;
        QByteArray bytes;
        BillEncoding encoding;
    } texts[] = {
        {"le.txt", utf16(false, true), BillEncoding::Utf16Le},
        {"be.txt", utf16(true, true), BillEncoding::Utf16Be},
        {"le-nomark.txt", utf16(false, false), BillEncoding::Utf16Le},
    };
    for (const auto& c : texts) {
        SCOPED_TRACE(c.name);
        const QString path = file(u(c.name), c.bytes);
        EXPECT_EQ(BillFile::read(path).encoding, c.encoding);
        QStringList fates;
        for (const BillRow& r : sheetOf(path).rows)
            fates << fate(r);
        EXPECT_EQ(fates, (QStringList{u("导入 收入 800000"), u("导入 支出 1250")}));
    }
    // Bytes of no encoding: the file says so by name.
    QByteArray noise;
    for (int i = 0; i < 4000; ++i)
        noise += char((i * 131 + 7) % 256);
    const BillLines unreadable = BillFile::read(file(u("乱码.csv"), noise));
    EXPECT_FALSE(unreadable.ok());
    EXPECT_TRUE(unreadable.error.contains(u("乱码.csv"))) << unreadable.error.toStdString();

    // Invalid GBK bytes or a zero byte in a cell: that line is refused, with
    // its column, and nothing is written.
    const QByteArray header = Gbk::encode(u("交易时间,交易分类,交易对方,商品说明,收/支,金额,交易状态,交易订单号\n"));
    const QByteArray good = Gbk::encode(u("2024-01-05 12:30:10,餐饮美食,面馆,牛肉面,支出,18.00,交易成功,T1\n"));
    const struct {
        const char* name;
        QByteArray line;
        const char* column;
    } bad[] = {
        {"gbk.csv", Gbk::encode(u("2024-01-06 09:00:00,")) + QByteArray("\x81\x20\xFF", 3) + Gbk::encode(u(",超市,购物,支出,5.00,交易成功,T2\n")),
         "交易分类"},
        {"nul.csv", Gbk::encode(u("2024-01-06 09:00:00,日用,超")) + QByteArray(1, '\0') + Gbk::encode(u("市,购物,支出,5.00,交易成功,T2\n")),
         "交易对方"},
    };
    const QString before = t.dump();
    for (const auto& c : bad) {
        SCOPED_TRACE(c.name);
        const BillSheet sheet = sheetOf(file(u(c.name), header + good + c.line));
        ASSERT_EQ(sheet.rows.size(), 2);
        EXPECT_EQ(sheet.rows[0].state, BillRowState::Import);
        EXPECT_EQ(sheet.rows[1].state, BillRowState::Error);
        const BillImportService::Result r = service.import(sheet);
        ASSERT_TRUE(r.written.refusal);
        EXPECT_TRUE(r.written.refusal->message.startsWith(u("第3行"))) << r.written.refusal->message.toStdString();
        EXPECT_TRUE(r.written.refusal->message.contains(u(c.column))) << r.written.refusal->message.toStdString();
        EXPECT_EQ(t.dump(), before);
    }
}

TEST_F(Bills, LayoutsAreNamedByKindOrFileAndRememberTheirAccount)
{
    const struct {
        QString path;
        const char* name;
    } cases[] = {
        {gbkFile(u("alipay.csv"), kAlipay), "支付宝"},
        {file(u("wx.csv"), kWechat), "微信支付"},
        {file(u("流水.csv"), kBank), "银行卡"},
        {file(u("我的账单.csv"), "日期,金额,说明\n2024-01-01,-3.00,早餐\n"), "我的账单.csv"},
    };
    for (const auto& c : cases) {
        const BillLines lines = BillFile::read(c.path);
        const int title = BillFile::findTitleLine(lines.lines);
        EXPECT_EQ(billSourceName(lines.lines, title, c.path), u(c.name));
    }
    BillSettings settings(QDir(t.folder()).filePath(u("settings.ini")));
    const QStringList titles{u("日期"), u("金额"), u("说明")};
    EXPECT_FALSE(settings.target(titles).has_value());
    settings.setTarget(titles, {u("现金"), u("妈妈")});
    const auto target = BillSettings(QDir(t.folder()).filePath(u("settings.ini"))).target(titles);
    ASSERT_TRUE(target.has_value());
    EXPECT_EQ(target->account, u("现金"));
    EXPECT_EQ(target->member, u("妈妈"));
    EXPECT_FALSE(settings.target({u("日期"), u("金额")}).has_value());
    // A mapping kept before the time, remark and refund columns still applies.
    QSettings(QDir(t.folder()).filePath(u("settings.ini")), QSettings::IniFormat)
        .setValue(u("BillImport/Mapping_") + billLayoutKey(titles), QStringList{u("0"), u("1"), u("-1"), u("-1"), u("-1"),
                                                                                  u("-1"), u("2"), u("-1"), u("-1"), u("-1"), u("-1")});
    const auto old = settings.mapping(titles);
    ASSERT_TRUE(old.has_value());
    EXPECT_EQ(old->column(BillRole::Description), 2);
    EXPECT_EQ(old->column(BillRole::Remark), -1);
}

TEST_F(Bills, NewCategoriesAreMappedOrCreatedAndGoWithTheirUndo)
{
    const char* const bill =
        "交易时间,交易分类,交易对方,商品说明,收/支,金额,交易状态,交易订单号\n"
        "2024-01-05 12:30:10,宠物,宠物店,猫粮,支出,80.00,交易成功,P1\n"
        "2024-01-06 12:30:10,礼物,花店,花,支出,50.00,交易成功,P2\n"
        "2024-01-07 12:30:10,宠物,宠物店,猫砂,支出,30.00,交易成功,P3\n";
    {
        Transaction tx(db);
        dm.mySaveNew(NameList::Expense, u("日常支出"));
        tx.commit();
    }
    const QString path = file(u("cats.csv"), bill);
    auto exists = [&](const char* name) { return service.hasCategory(EntryKind::Expense, u(name)); };

    // Mapped onto the book's own category by a rule: nothing new.
    options.rules = {{u("宠物"), u("日常支出"), entryKindWord(EntryKind::Expense), kBillRuleCategory}};
    BillSheet mapped = sheetOf(path);
    EXPECT_EQ(mapped.rows[0].category, u("日常支出"));
    EXPECT_FALSE(mapped.rows[0].newCategory);
    EXPECT_EQ(mapped.rows[1].category, u("礼物"));
    EXPECT_TRUE(mapped.rows[1].newCategory);
    ASSERT_EQ(mapped.newCategories().size(), 1);
    EXPECT_EQ(mapped.newCategories()[0].second, u("礼物"));
    // A mapping rule applies to the bill's category only, not to descriptions.
    options.rules = {{u("猫粮"), u("日常支出"), entryKindWord(EntryKind::Expense), kBillRuleCategory}};
    EXPECT_EQ(sheetOf(path).rows[0].category, u("宠物"));

    // Kept: the import creates them; its undo takes back those nothing else uses.
    options.rules = {};
    BillSheet kept = sheetOf(path);
    EXPECT_EQ(kept.newCategories().size(), 2);
    ASSERT_TRUE(service.import(kept).ok());
    EXPECT_TRUE(exists("宠物"));
    EXPECT_TRUE(exists("礼物"));
    {
        EntryService expenses(dm, EntryKind::Expense);
        Transaction tx(db);
        ASSERT_EQ(expenses.add({u("2024-01-08"), u("礼物"), u("20.00"), u("支付宝"), {}, u("爸爸"), {}}), std::nullopt);
        tx.commit();
    }
    ASSERT_EQ(service.undoLast(), std::nullopt);
    EXPECT_FALSE(exists("宠物"));
    EXPECT_TRUE(exists("礼物"));
    EXPECT_TRUE(exists("日常支出"));
    EXPECT_EQ(count(u("SELECT COUNT(*) FROM BillImport")), 0);
    expectBalancesMatchJournal();
}

// Another program changes the import's account while the import starts: on
// a file the import waits for it, on a server it collides and runs again.
// Both changes are kept, and the category the import made is remembered once
// (its undo takes it back) however many times the write began.
TEST_F(Bills, AnImportMeetingAnotherProgramsChangeKeepsBoth)
{
    const QString path = file(u("pets.csv"), "交易时间,交易分类,交易对方,商品说明,收/支,金额,交易状态,交易订单号\n"
                                              "2024-01-05 12:30:10,宠物,宠物店,猫粮,支出,80.00,交易成功,P1\n"
                                              "2024-01-06 12:30:10,宠物,宠物店,猫砂,支出,30.00,交易成功,P2\n");
    const BillSheet sheet = sheetOf(path);
    ASSERT_EQ(sheet.newCategories().size(), 1);
    BillImportService::Result r;
    {
        OtherProgramChanging other(t.db(), t.path(), u("UPDATE SAccount SET AMoney=AMoney+10000 WHERE AName=?"), {u("支付宝")});
        r = service.import(sheet);
        other.join();
        EXPECT_TRUE(other.met()) << "the import did not meet the other program's change";
    }
    ASSERT_TRUE(r.ok()) << (r.written.refusal ? r.written.refusal->message.toStdString() : std::string());
    EXPECT_EQ(balance(u("支付宝")), 10000 - 8000 - 3000);
    EXPECT_EQ(count(u("SELECT COUNT(*) FROM OutTable")), 2);
    EXPECT_EQ(count(u("SELECT COUNT(*) FROM BillImport WHERE theID=0 AND theType=?"), {u("宠物")}), 1);
    EXPECT_EQ(count(u("SELECT COUNT(DISTINCT Batch) FROM BillImport")), 1);

    ASSERT_EQ(service.undoLast(), std::nullopt);
    EXPECT_FALSE(service.hasCategory(EntryKind::Expense, u("宠物")));
    EXPECT_EQ(balance(u("支付宝")), 10000);
}

TEST_F(Bills, CommandLineExitCodesAndUndo)
{
    auto run = [&](const QStringList& args, int* exitCode) {
        QProcess p;
        p.start(u(ACCOUNT_PROGRAM_DIR "/account-tool"), args);
        EXPECT_TRUE(p.waitForFinished(60000));
        *exitCode = p.exitCode();
        return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    };
    auto importBill = [&](const QString& bill, int* exitCode) {
        return run({u("import-bill"), t.path(), bill, u("--book"), u("家庭账簿"), u("--account"), u("支付宝"), u("--member"), u("爸爸")},
                   exitCode);
    };
    const char* const footer =
        "记账日期,摘要,对方户名,交易金额\n"
        "2024-03-02,消费,超市,-9.90\n"
        "# 支出合计: 1笔, 9.90元\n";
    const char* const oneBad =
        "记账日期,摘要,对方户名,交易金额\n"
        "2024-03-02,消费,超市,-9.90\n"
        "2024-03-03,消费,超市,九块\n";
    const char* const allBad =
        "记账日期,摘要,对方户名,交易金额\n"
        "2024-02-30,消费,超市,-9.90\n";
    const struct {
        const char* name;
        const char* text;
        int exitCode;
        const char* says;
        int records;   // expenses in the book afterwards
    } cases[] = {
        {"bad.csv", oneBad, 1, "第3行", 0},
        {"allbad.csv", allBad, 1, "第2行", 0},
        {"footer.csv", footer, 0, "第3行 跳过 表尾：# 支出合计", 1},
        {"footer.csv", footer, 0, "（已导入过）", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int code = -1;
        const QString out = importBill(file(u(c.name), c.text), &code);
        EXPECT_EQ(code, c.exitCode) << out.toStdString();
        EXPECT_TRUE(out.contains(u(c.says))) << out.toStdString();
        EXPECT_EQ(count(u("SELECT COUNT(*) FROM OutTable")), c.records);
    }

    int code = -1;
    QString out = run({u("undo-bill"), t.path(), u("--book"), u("家庭账簿")}, &code);
    EXPECT_EQ(code, 0) << out.toStdString();
    EXPECT_TRUE(out.contains(u("删除了 1 条记录"))) << out.toStdString();
    EXPECT_EQ(count(u("SELECT COUNT(*) FROM OutTable")), 0);
    expectBalancesMatchJournal();
    out = run({u("undo-bill"), t.path(), u("--book"), u("家庭账簿")}, &code);
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(out.contains(kBillNothingToUndo)) << out.toStdString();
    run({u("undo-bill"), t.path()}, &code);
    EXPECT_EQ(code, 2);
}


// Statements kept as test files (tests/import/fixtures/bills).
QString statement(const char* name)
{
    return u(ACCOUNT_SOURCE_DIR "/tests/import/fixtures/bills/") + u(name);
}

TEST_F(Bills, CreditCardStatementsSpendWithPositiveAmountsAndBookTheYuan)
{
    const QString path = statement("credit-card.csv");
    const BillLines lines = BillFile::read(path);
    ASSERT_TRUE(lines.ok()) << lines.error.toStdString();
    const int title = BillFile::findTitleLine(lines.lines);
    ASSERT_EQ(title, 2);
    const QStringList titles = lines.lines[title];
    const BillMapping preset = presetMapping(titles);
    EXPECT_TRUE(preset.flipSign);
    EXPECT_EQ(titles.value(preset.column(BillRole::Date)), u("交易日"));
    EXPECT_EQ(titles.value(preset.column(BillRole::Amount)), u("人民币金额"));
    EXPECT_EQ(billSourceName(lines.lines, title, path), u("信用卡"));

    const BillSheet sheet = sheetOf(path);
    QStringList fates;
    for (const BillRow& r : sheet.rows)
        fates << fate(r);
    EXPECT_EQ(fates, (QStringList{u("导入 支出 3550"), u("导入 支出 89900"), u("导入 支出 21862"), u("导入 收入 100000"),
                                  u("导入 支出 4230"), u("导入 收入 12000"), u("导入 支出 30000"), u("导入 支出 16000"),
                                  u("表尾")}));
    ASSERT_TRUE(service.import(sheet).ok());
    // The statement's own footer: 本期应还款总额 535.42.
    EXPECT_EQ(balance(u("支付宝")), -53542);
    EXPECT_EQ(count(u("SELECT SUM(OMoney) FROM OutTable")), 165542);
    EXPECT_EQ(count(u("SELECT SUM(IMoney) FROM InTable")), 112000);
    expectBalancesMatchJournal();

    // The yuan column wherever it stands; the signs turned round only for a
    // card's layout (a bank account's statement naming both days keeps them).
    const struct {
        QStringList titles;
        bool card;
        const char* amount;
    } layouts[] = {
        {{u("交易日"), u("记账日"), u("交易描述"), u("原币金额"), u("人民币金额")}, true, "人民币金额"},
        {{u("交易日期"), u("记账日期"), u("交易摘要"), u("原币金额"), u("人民币金额(元)"), u("卡号末四位")}, true, "人民币金额(元)"},
        {{u("交易日期"), u("记账日期"), u("摘要"), u("交易金额"), u("余额")}, false, "交易金额"},
        {{u("交易时间"), u("交易对方"), u("金额"), u("收/支")}, false, "金额"},
    };
    for (const auto& l : layouts) {
        const BillMapping m = presetMapping(l.titles);
        EXPECT_EQ(m.flipSign, l.card) << l.titles.join(u',').toStdString();
        EXPECT_EQ(l.titles.value(m.column(BillRole::Amount)), u(l.amount)) << l.titles.join(u',').toStdString();
    }

    // An account of the card's type is known as one.
    EXPECT_FALSE(service.isCreditCard(u("支付宝")));
    writeOnce(db, u("UPDATE SAccount SET theType=? WHERE AName=?"), {u("信用卡"), u("支付宝")});
    EXPECT_TRUE(service.isCreditCard(u("支付宝")));

    // The sign chosen for a layout is remembered with its mapping; a mapping
    // kept before that follows the titles.
    const QString ini = QDir(t.folder()).filePath(u("bills.ini"));
    BillSettings settings(ini);
    BillMapping kept = preset;
    kept.flipSign = false;
    settings.setMapping(titles, kept);
    ASSERT_TRUE(settings.mapping(titles).has_value());
    EXPECT_FALSE(settings.mapping(titles)->flipSign);
    {
        QSettings raw(ini, QSettings::IniFormat);
        const QStringList keys = raw.allKeys().filter(u("FlipSign"));
        ASSERT_EQ(keys.size(), 1);
        raw.remove(keys.first());
    }
    EXPECT_TRUE(settings.mapping(titles)->flipSign);
}

TEST_F(Bills, SpreadsheetBillsKeepTheTimeOfDayAndMatchTheSameBillAsCsv)
{
    // One bill saved three ways; the .xls is small enough that its workbook
    // lies in the compound file's mini stream.
    const QStringList times{u("2024-03-05 08:01:10"), u("2024-03-05 15:30:45"), u("2024-03-06 12:00:00"), u("2024-03-07 09:05:00")};
    for (const char* name : {"wallet-times.xlsx", "wallet-times.xls", "wallet-times.csv"}) {
        SCOPED_TRACE(name);
        const BillSheet sheet = sheetOf(statement(name));
        ASSERT_EQ(sheet.rows.size(), 4);
        QStringList got, fates;
        for (const BillRow& r : sheet.rows) {
            got << r.time;
            fates << fate(r);
        }
        EXPECT_EQ(got, times);
        // Two equal payments of one day are two.
        EXPECT_EQ(fates, (QStringList{u("导入 支出 990"), u("导入 支出 990"), u("导入 支出 1800"), u("导入 收入 20000")}));
    }
    ASSERT_TRUE(service.import(sheetOf(statement("wallet-times.xlsx"))).ok());
    EXPECT_EQ(balance(u("支付宝")), 20000 - 990 - 990 - 1800);
    // The same bill in the other formats is known line by line.
    for (const char* name : {"wallet-times.csv", "wallet-times.xls"}) {
        const BillSheet again = sheetOf(statement(name));
        EXPECT_EQ(again.importCount(), 0) << name;
        for (const BillRow& r : again.rows)
            EXPECT_EQ(r.reason, u("已导入过")) << name << " line " << r.line;
    }
}

TEST_F(Bills, EveryRefundLineOfAPurchaseIsBookedHoweverMany)
{
    const struct {
        const char* name;
        QStringList fates;
        qint64 balance;
    } cases[] = {
        // 100.00 refunded 30.00 in two parts; a purchase refunded in full with its refund.
        {"split-refunds-wallet.csv",
         {u("导入 收入 2000"), u("导入 收入 1000"), u("导入 支出 10000"), u("跳过 支出 4500"), u("跳过 收入 4500")},
         -10000 + 2000 + 1000},
        // Refunds the bill books as neither (不计收支, 退款成功): 5.00 and 15.00 of an 80.00
        // purchase; a closed trade's refund stays out with its trade.
        {"split-refunds-alipay.csv",
         {u("不计"), u("跳过 支出 29900"), u("导入 收入 500"), u("导入 收入 1500"), u("不计"), u("导入 支出 8000")},
         -8000 + 500 + 1500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const BillSheet sheet = sheetOf(statement(c.name));
        QStringList fates;
        for (const BillRow& r : sheet.rows)
            fates << fate(r);
        EXPECT_EQ(fates, c.fates);
        const qint64 before = balance(u("支付宝"));
        ASSERT_TRUE(service.import(sheet).ok());
        EXPECT_EQ(balance(u("支付宝")) - before, c.balance);
    }
    expectBalancesMatchJournal();
}

TEST_F(Bills, AHugeCsvIsRefusedWhileReadingWithBoundedMemory)
{
    // 10.5 million short lines in 20 MB: refused as a CSV, quickly, by a
    // reader given far less memory than the lines would take.
    const QString path = QDir(t.folder()).filePath(u("huge.csv"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray block;
        for (int i = 0; i < 100000; ++i)
            block += "1\n";
        f.write("交易时间,金额\n");
        for (int i = 0; i < 105; ++i)
            f.write(block);
    }
    const BillLines read = BillFile::read(path);
    EXPECT_EQ(read.error, BillFile::csvTooLarge());
    EXPECT_TRUE(read.error.contains(u("CSV")));
    EXPECT_TRUE(read.lines.isEmpty());

    // The command line reader within 1 GB of address space.
    QProcess p;
    p.start(u("prlimit"), {u("--as=1073741824"), u(ACCOUNT_PROGRAM_DIR "/account-tool"), u("import-bill"), t.path(), path,
                           u("--book"), u("家庭账簿"), u("--account"), u("支付宝"), u("--member"), u("爸爸"), u("--dry-run")});
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError()).contains(BillFile::csvTooLarge()));

    // Within the limits a bill reads as before.
    EXPECT_TRUE(BillFile::read(file(u("small.csv"), "交易时间,金额\n2024-03-01,-1.00\n")).ok());
}

TEST_F(Bills, AnUnterminatedQuoteIsNamedAsSuch)
{
    const QString path = file(u("cut.csv"), "交易时间,交易对方,金额\n2024-03-01,超市,-9.90\n2024-03-02,\"便利店,-5.00\n2024-03-03,面馆,-18.00\n");
    const BillLines read = BillFile::read(path);
    EXPECT_FALSE(read.ok());
    EXPECT_TRUE(read.error.contains(u("第3行"))) << read.error.toStdString();
    EXPECT_TRUE(read.error.contains(u("引号"))) << read.error.toStdString();
    EXPECT_TRUE(read.error.contains(u("cut.csv"))) << read.error.toStdString();
}

TEST_F(Bills, FooterLinesAreListedWholeAndTheAccountIsCheckedOncePerFile)
{
    const char* const footer =
        "交易时间,交易对方,金额\n"
        "2024-03-01,超市,-9.90\n"
        "2024-03-02,超市,-19.90\n"
        "2024-03-03,超市,-29.90\n"
        "# 支出合计: 3笔, 15,088.35元 （统计时间：2024年03月31日 23时59分59秒，仅供参考）\n";
    const BillSheet sheet = sheetOf(file(u("footer.csv"), footer));
    ASSERT_EQ(sheet.rows.size(), 4);
    EXPECT_EQ(sheet.rows[3].state, BillRowState::Footer);
    EXPECT_EQ(sheet.rows[3].reason, u("表尾：# 支出合计: 3笔,15,088.35元 （统计时间：2024年03月31日 23时59分59秒，仅供参考）"));

    // The file's account and member left empty: told once, by their box, not
    // as a line of the bill; a line's own empty choice is told by its line.
    for (QString BillOptions::*field : {&BillOptions::account, &BillOptions::member}) {
        BillOptions blank = options;
        blank.*field = QString();
        BillSheet chosen = sheetOf(file(u("footer2.csv"), footer));
        service.classify(chosen, blank);
        const std::optional<Refusal> refusal = service.check(chosen);
        ASSERT_TRUE(refusal.has_value());
        EXPECT_EQ(refusal->field, field == &BillOptions::account ? InputField::Account : InputField::Member);
        EXPECT_FALSE(refusal->message.contains(u("第"))) << refusal->message.toStdString();
    }
    BillSheet ownLine = sheetOf(file(u("footer3.csv"), footer));
    ownLine.rows[1].accountOverride = u(" ");
    service.classify(ownLine, options);
    const std::optional<Refusal> own = service.check(ownLine);
    ASSERT_TRUE(own.has_value());
    EXPECT_TRUE(own->message.contains(u("第3行"))) << own->message.toStdString();
}


TEST_F(Bills, ToolReadsBesideTheProgramAndTellsBusyFromDamagedFiles)
{
    if (!testServer().isEmpty())
        GTEST_SKIP() << "the lock and the damage are of files";
    const QString tool = u(ACCOUNT_PROGRAM_DIR "/account-tool");
    auto run = [&](const QStringList& args, int* exitCode) {
        QProcess p;
        p.start(tool, args);
        EXPECT_TRUE(p.waitForFinished(60000));
        *exitCode = p.exitCode();
        return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    };
    int code = -1;
    {
        // The program has the file open: reading commands run beside it.
        SingleInstance program(t.path());
        ASSERT_TRUE(program.tryLock());
        const QString before = t.dump();
        QString out = run({u("import-bill"), t.path(), gbkFile(u("alipay.csv"), kAlipay), u("--book"), u("家庭账簿"), u("--account"),
                           u("支付宝"), u("--member"), u("爸爸"), u("--dry-run")},
                          &code);
        EXPECT_EQ(code, 0) << out.toStdString();
        EXPECT_TRUE(out.contains(u("将导入 3 条"))) << out.toStdString();
        const QString copy = QDir(t.folder()).filePath(u("copy.hlx"));
        out = run({u("copy"), t.path(), copy}, &code);
        EXPECT_EQ(code, 0) << out.toStdString();
        EXPECT_EQ(t.dump(), before);
        // Writing into the open file stays refused.
        out = run({u("copy"), copy, t.path()}, &code);
        EXPECT_EQ(code, 1);
        EXPECT_TRUE(out.contains(SingleInstance::heldMessage())) << out.toStdString();
    }

    // Another program in the middle of writing: busy, not broken.
    {
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(t.path()).constData(), &other), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        const QString out = run({u("check"), t.path()}, &code);
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        EXPECT_EQ(code, 1);
        EXPECT_EQ(out.trimmed(), dataFileBusyMessage());
    }

    // A damaged file is named so, with SQLite's words after it.
    const QString damaged = QDir(t.folder()).filePath(u("damaged.hlx"));
    ASSERT_TRUE(QFile::copy(t.path(), damaged));
    {
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        const qint64 size = f.size();
        ASSERT_GT(size, 16384);
        f.seek(4096);
        f.write(QByteArray(int(size - 8192), '\x5A'));
    }
    const QString out = run({u("check"), damaged}, &code);
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(out.startsWith(u("数据文件已损坏："))) << out.toStdString();
    EXPECT_GT(out.size(), u("数据文件已损坏：").size() + 5) << out.toStdString();
    // Not a data file at all is said as before.
    const QString text = file(u("text.hlx"), QByteArray(8192, 'x'));
    EXPECT_TRUE(run({u("check"), text}, &code).startsWith(u("该文件不是本程序的数据文件"))) ;
}

} // namespace
