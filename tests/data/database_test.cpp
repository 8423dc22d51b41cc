#include "support/qstring_print.h"
#include "data/gbk.h"
#include "support/test_database.h"

#include "data/schema.h"
#include "bookkeeping/entry_service.h"

#include <QFileInfo>

#include <QFile>
#include <QSignalSpy>
#include <QSqlRecord>
#include <gtest/gtest.h>

namespace {

QStringList columnsOf(Database& db, const QString& table)
{
    QStringList cols;
    QSqlQuery q(db.connection());
    q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table));
    while (q.next())
        cols << q.value(1).toString();
    return cols;
}

// Every table of the delivered file with its columns, in the order of the program's inserts.
const std::vector<std::pair<const char*, const char*>> kTables = {
    {"SBook", "BName BPass BDate Remark thePX theJZPX ID"},
    {"SMRX", "BName BPassKG BPass FName AName IName OName TName PName D_I D_O D_C D_B D_D D_T TX_M TX_T ID"},
    {"SMRB", "BName ID"},
    {"SBase", "theB ID"},
    {"SAType", "theName ID"},
    {"SFamily", "FName BName thePY theGX BirDate Remark ID"},
    {"SAccount", "AName BName thePY theState theCount Remark AMoney theType FName ID"},
    {"InD", "IName thePY BName Remark theState theCount ID"},
    {"OutD", "OName thePY BName Remark theState theCount theMC ID"},
    {"TD", "TName thePY BName Remark theState theCount ID"},
    {"PD", "PName thePY BName Remark theState theCount ID"},
    {"InTable", "BName IDate IName IMoney AName FName Remark ID"},
    {"OutTable", "BName ODate OName OMoney AName FName Remark ID"},
    {"ChangeT", "BName OldN NewN CMoney CDate FName Remark ID"},
    {"Borrow", "BName BDate BPro BMoney AName FName Remark RMoney ID"},
    {"BorrowR", "BID RDate RMoney AName FName Remark BName ID"},
    {"BList", "BID theDate theMoney AName FName Remark BName ID"},
    {"Debt", "BName DDate DPro DMoney AName FName Remark RMoney ID"},
    {"DebtR", "DID RDate RMoney AName FName Remark BName ID"},
    {"DList", "DID theDate theMoney AName FName Remark BName ID"},
    {"TTable", "BName TDate TName TMoney AName FName Remark RMoney ID"},
    {"TTableR", "TID RDate RMoney SMoney AName FName Remark BName ID"},
    {"TList", "TID theDate theMoney AName FName Remark BName ID"},
    {"UList", "theDate theType Remark theIn theOut AName AMoney FName BName theT theID theE ID"},
    {"UPlan", "BName PType PDate PName PMoney AName FName PState Remark ID"},
    {"UWarn", "theType FName WMoney Remark BName theState ID"},
    {"UThing", "BName TDate FName Title Detail Summary ID"},
    {"SZTable", "theDate theSM theSC theZM theZC theJY theBC ID"},
    {"BillImport", "BName Batch Source TradeNo TTime Party theT theID theDate theType theMoney AName FName Remark theTime ID"},
    {"Budget", "BName theT theType FName theMonth BMoney EveryMonth Carry ID"},
    {"BudgetNotice", "BName theT theType FName theMonth Level ID"},
    {"PhoneDevice", "DName TokenHash Created LastSeen ID"},
    {"PhonePairing", "CodeHash Expires ID"},
    {"PhoneLogin", "BName DID ID"},
    {"PhoneEntry", "BName DID theT theID ID"},
};

TEST(Schema, DeliveredFileHasEveryTableColumnAndReferenceRow)
{
    TestDatabase t(QString{});
    for (const auto& [table, columns] : kTables)
        EXPECT_EQ(columnsOf(t.db(), QString::fromLatin1(table)).join(u' '), QString::fromLatin1(columns)) << table;
    // Comparing the count of non-internal tables with kTables makes an extra, unlisted table fail
    // too.
    EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%'")).toInt(),
              int(kTables.size()));
    EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT theB FROM SBase WHERE ID=1")).toString(), QStringLiteral("否"));
    EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT count(*) FROM SBase")).toInt(), 1);
    for (const char* type : {"现金", "银行卡", "电子账户", "其它", "信用卡"})
        EXPECT_TRUE(t.db().exists(QStringLiteral("SELECT 1 FROM SAType WHERE theName=?"), {QString::fromUtf8(type)})) << type;
    // user_version is where the file records its schema version; Connection tests show that a
    // different value makes the file unopenable.
    EXPECT_EQ(t.db().scalar(QStringLiteral("PRAGMA user_version")).toInt(), kSchemaVersion);
    for (const char* table : {"SBook", "SFamily", "InTable", "UList"})
        EXPECT_TRUE(t.db().exists(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name=? AND sql LIKE '%AUTOINCREMENT%'"),
                                  {QString::fromLatin1(table)})) << table;
    EXPECT_TRUE(t.db().check().isEmpty());
}

TEST(Schema, ColumnDefaultsKeysNamesAndMonthRanges)
{
    TestDatabase t;
    Database& db = t.db();
    // A numeric column the insert does not name starts at 0, so "+5" gives 5.
    for (const char* table : {"Borrow", "Debt", "TTable"}) {
        writeOnce(db, QStringLiteral("INSERT INTO %1(BName) VALUES('b')").arg(QLatin1String(table)));
        writeOnce(db, QStringLiteral("UPDATE %1 SET RMoney=RMoney+5 WHERE ID=?").arg(QLatin1String(table)), {db.lastInsertId()});
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT RMoney FROM %1").arg(QLatin1String(table))).toLongLong(), 5) << table;
    }
    // A 20-byte name (ten Chinese characters) is stored and found again; letter case does not matter.
    const QString longName = QStringLiteral("一二三四五六七八九十");
    t.addBook(longName);
    EXPECT_TRUE(db.exists(QStringLiteral("SELECT 1 FROM SBook WHERE BName=?"), {longName}));
    t.addBook(QStringLiteral("Home"));
    // Adding "Home" and finding it as "HOME" shows that BName comparison ignores ASCII letter
    // case.
    EXPECT_TRUE(db.exists(QStringLiteral("SELECT 1 FROM SBook WHERE BName=?"), {QStringLiteral("HOME")}));
    // Keys grow with insertion and are never reused.
    writeOnce(db, QStringLiteral("INSERT INTO InTable(BName,IDate) VALUES('b','2024-03-01')"));
    const qint64 first = db.lastInsertId();
    writeOnce(db, QStringLiteral("INSERT INTO InTable(BName,IDate) VALUES('b','2024-03-31')"));
    const qint64 second = db.lastInsertId();
    EXPECT_GT(second, first);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT max(ID) FROM InTable")).toLongLong(), second);
    writeOnce(db, QStringLiteral("DELETE FROM InTable WHERE ID=?"), {second});
    // The highest row was just deleted. Handing out max(ID)+1 would reuse the deleted key, so a
    // key above it shows AUTOINCREMENT at work.
    writeOnce(db, QStringLiteral("INSERT INTO InTable(BName,IDate) VALUES('b','2024-04-01')"));
    EXPECT_GT(db.lastInsertId(), second);
    // The month of 2024-03 as a date range: both ends of March, not April.
    const auto [from, to] = monthRange(QDate(2024, 3, 17));
    // The remaining 'b' rows are dated 2024-03-01 and 2024-04-01. The range is half-open, so the
    // month counts 1 with April's first day excluded, while the year range counts 2.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM InTable WHERE BName='b' AND IDate>=? AND IDate<?"), {from, to}).toInt(), 1);
    const auto [y0, y1] = yearRange(2024);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM InTable WHERE IDate>=? AND IDate<?"), {y0, y1}).toInt(), 2);
}

TEST(Schema, MonthFiltersUseTheBookDateIndex)
{
    TestDatabase t;
    QSqlQuery q(t.db().connection());
    ASSERT_TRUE(q.exec(QStringLiteral("EXPLAIN QUERY PLAN SELECT sum(OMoney) FROM OutTable WHERE BName='b' AND ODate>='2024-03-01' AND ODate<'2024-04-01'")));
    QString plan;
    while (q.next())
        plan += q.value(3).toString();
    // The detail rows are joined into one text, so the index name can be found on any plan step.
    EXPECT_TRUE(plan.contains(QStringLiteral("OutTable_BName_ODate"))) << plan.toStdString();
}

TEST(Schema, AFileWithoutTheAmountIndexesGetsThemAndTotalsReadOnlyThem)
{
    TestDatabase t;
    // Lists user-defined indexes as "name: sql"; indexes SQLite makes for itself have NULL sql and
    // are left out.
    auto indexes = [](Database& db) {
        QStringList list;
        QSqlQuery q(db.connection());
        q.exec(QStringLiteral("SELECT name || ': ' || sql FROM sqlite_master WHERE type='index' AND sql IS NOT NULL ORDER BY name"));
        while (q.next())
            list << q.value(0).toString();
        return list;
    };
    const QStringList delivered = indexes(t.db());
    const QString older = t.folder() + QStringLiteral("/older.hlx");
    Database::create(older);
    {
        // Scoped so that this connection closes before the file is reopened as an older file
        // lacking the two amount indexes.
        Database db(older);
        db.execScript(QStringLiteral("DROP INDEX InTable_BName_IMoney; DROP INDEX OutTable_BName_OMoney"));
    }
    Database db(older);
    ASSERT_EQ(indexes(db).size(), delivered.size() - 2);
    // Must restore exactly the delivered indexes, with the same SQL, and leave user_version at
    // kSchemaVersion.
    db.addMissingIndexes();
    EXPECT_EQ(indexes(db), delivered);
    EXPECT_EQ(db.scalar(QStringLiteral("PRAGMA user_version")).toInt(), kSchemaVersion);

    QSqlQuery q(db.connection());
    ASSERT_TRUE(q.exec(QStringLiteral("EXPLAIN QUERY PLAN SELECT sum(IMoney) FROM InTable WHERE BName='b'")));
    ASSERT_TRUE(q.next());
    // A covering index means sum(IMoney) for one book is read from InTable_BName_IMoney alone,
    // without touching the table rows.
    EXPECT_TRUE(q.value(3).toString().contains(QStringLiteral("COVERING INDEX"))) << q.value(3).toString().toStdString();
}

TEST(Connection, OpensOnlyDataFilesOfThisProgram)
{
    TestDatabase t(QString{});
    const QString dir = t.folder();
    // A missing file is refused rather than created; only Database::create makes new files.
    EXPECT_THROW(Database(dir + QStringLiteral("/missing.hlx")), DbError);

    QFile text(dir + QStringLiteral("/notes.hlx"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write(QByteArray("this is not a database, just some text\n").repeated(200));
    text.close();
    try {
        Database db(text.fileName());
        FAIL() << "a text file opened as a database";
    } catch (const DbError& e) {
        EXPECT_FALSE(e.message().isEmpty());
    }
    // checkFile returns a non-empty list of problems for a bad file and an empty one for a good
    // file, as the last check shows.
    EXPECT_FALSE(Database::checkFile(text.fileName()).isEmpty());

    const QString other = dir + QStringLiteral("/other.hlx");
    Database::create(other);
    {
        Database db(other);
        // A file made by create but carrying another schema version is refused as well.
        db.execScript(QStringLiteral("PRAGMA user_version=99"));
    }
    EXPECT_THROW(Database{other}, DbError);
    EXPECT_FALSE(Database::checkFile(other).isEmpty());

    // create never overwrites.
    EXPECT_THROW(Database::create(t.path()), DbError);
    EXPECT_TRUE(Database::checkFile(t.path()).isEmpty());
}

TEST(Connection, ErrorsCarryTheEnginesMessage)
{
    TestDatabase t;
    try {
        t.db().run(QStringLiteral("SELECT nosuchcolumn FROM InTable"));
        FAIL();
    } catch (const DbError& e) {
        // The engine's own text, here SQLite's "no such column", is carried in the DbError
        // message.
        EXPECT_TRUE(e.message().contains(QStringLiteral("no such column"))) << e.message().toStdString();
    }
    // A null text is stored as "" (text columns are never NULL).
    writeOnce(t.db(), QStringLiteral("INSERT INTO UThing(BName,Title) VALUES(?,?)"), {t.state().CurrentBookName, QString()});
    EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT Title IS NOT NULL AND Title='' FROM UThing")).toInt(), 1);
    // A quote in a value is stored as typed.
    const QString name = QStringLiteral("O'Brien\"; DROP TABLE SBook; --");
    // Bound as a parameter, the quotes and semicolon are stored as text and read back unchanged.
    writeOnce(t.db(), QStringLiteral("INSERT INTO SFamily(FName,BName) VALUES(?,?)"), {name, t.state().CurrentBookName});
    EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT FName FROM SFamily")).toString(), name);
}

TEST(Backup, SnapshotOfTheOpenFileEqualsTheLiveDatabase)
{
    TestDatabase t;
    ASSERT_FALSE(EntryService(t.dm(), EntryKind::Income).add({"2024-03-01", "工资", "1", "现金", "", "爸爸", ""}).has_value());
    const QString target = t.folder() + QStringLiteral("/2024-03-15.hlx");
    t.db().backupTo(target);
    ASSERT_FALSE(EntryService(t.dm(), EntryKind::Income).add({"2024-03-02", "奖金", "2", "现金", "", "爸爸", ""}).has_value());
    // Trace: the first snapshot holds 100 cents and the second 300, so a balance of 300 in the
    // copy shows that the second backup replaced the first.
    t.db().backupTo(target);   // the same day again: the later copy replaces the first
    Database copy(target);
    EXPECT_TRUE(copy.check().isEmpty());
    EXPECT_EQ(copy.scalar(QStringLiteral("SELECT AMoney FROM SAccount")).toLongLong(), 300);
    EXPECT_EQ(dumpDatabase(copy), t.dump());
    // A folder that does not exist fails and leaves nothing behind.
    EXPECT_THROW(t.db().backupTo(t.folder() + QStringLiteral("/nosuchfolder/x.hlx")), DbError);
    EXPECT_FALSE(QFileInfo::exists(t.folder() + QStringLiteral("/nosuchfolder")));
}

TEST(Transaction, CommitsWholeOrNothingAndNests)
{
    TestDatabase t;
    Database& db = t.db();
    // Counts emissions of committed, which the checks below show happens only when the outermost
    // transaction commits.
    QSignalSpy committed(&db, &Database::committed);
    const QString before = t.dump();
    {
        Transaction tx(db);
        writeOnce(db, QStringLiteral("INSERT INTO InD(IName,BName) VALUES('a','b')"));
        // no commit: rolled back when the guard goes
    }
    // A guard destroyed without commit rolls back, and afterwards no transaction is left open.
    EXPECT_EQ(t.dump(), before);
    EXPECT_FALSE(db.inTransaction());
    try {
        Transaction tx(db);
        writeOnce(db, QStringLiteral("INSERT INTO InD(IName,BName) VALUES('a','b')"));
        writeOnce(db, QStringLiteral("INSERT INTO nosuchtable VALUES(1)"));
        // Never reached, because the insert into a missing table throws; unwinding the guard rolls
        // back the row already inserted.
        tx.commit();
    } catch (const DbError&) {
    }
    EXPECT_EQ(t.dump(), before);
    EXPECT_EQ(committed.count(), 0);
    {
        Transaction outer(db);
        writeOnce(db, QStringLiteral("INSERT INTO InD(IName,BName) VALUES('kept','b')"));
        {
            Transaction inner(db);
            writeOnce(db, QStringLiteral("INSERT INTO InD(IName,BName) VALUES('also kept','b')"));
            inner.commit();
        }
        // An inner commit only ends its own part; nothing is committed or signalled until the
        // outer guard commits.
        EXPECT_EQ(committed.count(), 0);
        outer.commit();
    }
    EXPECT_EQ(committed.count(), 1);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT group_concat(IName, ',') FROM (SELECT IName FROM InD ORDER BY ID)")).toString(),
              QStringLiteral("kept,also kept"));
    // An abandoned inner part takes the whole action with it.
    const QString afterFirst = t.dump();
    {
        Transaction outer(db);
        writeOnce(db, QStringLiteral("INSERT INTO InD(IName,BName) VALUES('lost','b')"));
        {
            Transaction inner(db);
            writeOnce(db, QStringLiteral("INSERT INTO InD(IName,BName) VALUES('lost too','b')"));
        }
        // The inner guard was dropped without commit, so the outer commit refuses with DbError and
        // both rows are rolled back.
        EXPECT_THROW(outer.commit(), DbError);
    }
    EXPECT_EQ(t.dump(), afterFirst);
    EXPECT_FALSE(db.inTransaction());
    // Everything reached the file: a second connection sees it.
    Database again(t.path());
    // A fresh connection sees exactly the two committed rows, so the commit reached the file.
    EXPECT_EQ(again.scalar(QStringLiteral("SELECT count(*) FROM InD")).toInt(), 2);
}

TEST(Collation, GbkOrderPutsCommonChineseNamesInPinyinOrder)
{
    TestDatabase t;
    for (const char* n : {"张三", "阿姨", "李四", "白云", "Zoe", "王五", "adam"})
        writeOnce(t.db(), QStringLiteral("INSERT INTO SFamily(FName,BName) VALUES(?,'b')"), {QString::fromUtf8(n)});
    QStringList order;
    QSqlQuery& q = t.db().run(QStringLiteral("SELECT FName FROM SFamily ORDER BY FName COLLATE GBK"));
    while (q.next())
        order << q.value(0).toString();
    // ASCII names sort by byte value, so 'Z' (0x5A) comes before 'a' (0x61) and Zoe precedes adam.
    // Chinese names follow, since GBK encodes them with bytes above 0x80. Among the common
    // characters, GBK byte order follows pinyin: 阿 a, 白 bai, 李 li, 王 wang, 张 zhang.
    EXPECT_EQ(order.join(u' '), QStringLiteral("Zoe adam 阿姨 白云 李四 王五 张三"));
    EXPECT_LT(compareGbk(QStringLiteral("阿"), QStringLiteral("波")), 0);
}

} // namespace
