/*
 * Sets up and tears down the databases tests run on, either a file in a temporary folder or a
 * fresh PostgreSQL database when a server address is given. It also provides fixture and checking
 * helpers over a Database. TestDatabase builds the Qt application, the database, the program state
 * and TfrmDM in that order, and drops the server database after the connection closes. The free
 * functions read and write through the same Database and are independent of the class.
 */
#include "support/test_database.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUrlQuery>
#include <gtest/gtest.h>
#include <QSqlRecord>

void ensureQtApp()
{
    if (QCoreApplication::instance())
        return;
    // argc and argv are static because QCoreApplication keeps references to them; the application
    // object is never deleted here and lives until the process ends.
    static int argc = 1;
    static char name[] = "account-test";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
}

QString testServer()
{
    // Worked out once per process: the environment variable wins, and the command line is read
    // from /proc otherwise; if neither names a server the result is empty and tests use files.
    static const QString server = [] {
        // Window tests, which take no options of their own, are told by the environment.
        if (const QString given = qEnvironmentVariable("ACCOUNT_TEST_SERVER"); !given.isEmpty())
            return given;
        QFile f(QStringLiteral("/proc/self/cmdline"));
        if (!f.open(QIODevice::ReadOnly))
            return QString();
        const QByteArray flag = "--account-server=";
        for (const QByteArray& arg : f.readAll().split('\0'))
            if (arg.startsWith(flag))
                return QString::fromUtf8(arg.mid(flag.size()));
        return QString();
    }();
    return server;
}

namespace {

// Runs one statement on the server's maintenance database.
void onServer(const QString& sql)
{
    const QUrl url(testServer());
    const QUrlQuery query(url);
    const QString name = QStringLiteral("test-admin");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        // Host, port and user are read as query items of the address; the user falls back to the
        // URL's user name.
        db.setHostName(query.queryItemValue(QStringLiteral("host"), QUrl::FullyDecoded));
        if (query.hasQueryItem(QStringLiteral("port")))
            db.setPort(query.queryItemValue(QStringLiteral("port")).toInt());
        db.setUserName(query.hasQueryItem(QStringLiteral("user")) ? query.queryItemValue(QStringLiteral("user"))
                                                                   : url.userName());
        db.setDatabaseName(QStringLiteral("postgres"));
        if (!db.open())
            throw DbError(QStringLiteral("测试服务器无法连接：") + db.lastError().text());
        QSqlQuery q(db);
        if (!q.exec(sql))
            throw DbError(q.lastError().text());
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace

QString createServerDatabase()
{
    static int counter = 0;
    // Process id plus a per-process counter keeps names apart across parallel test programs:
    // process 4321's second database is t4321_2.
    const QString name = QStringLiteral("t%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
    onServer(QStringLiteral("CREATE DATABASE %1").arg(name));
    QUrl url(testServer());
    url.setPath(u'/' + name);
    return url.toString();
}

void dropServerDatabase(const QString& address)
{
    // mid(1) drops the leading "/" of the path; FORCE ends sessions still connected so the drop
    // does not wait on them.
    onServer(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(QUrl(address).path().mid(1)));
}

TestDatabase::TestDatabase(const QString& book)
{
    ensureQtApp();
    // Without a server the file is created inside the temporary folder that dir_ owns.
    path_ = testServer().isEmpty() ? dir_.filePath(QStringLiteral("Data/db.hlx")) : createServerDatabase();
    Database::create(path_);
    db_ = std::make_unique<Database>(path_);
    state_.TodayText = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    dm_ = std::make_unique<TfrmDM>(*db_, state_);
    if (!book.isEmpty()) {
        addBook(book);
        openBook(book);
    }
}

TestDatabase::~TestDatabase()
{
    // dm_ is released before db_ because it is built over the database, and the connection is
    // closed before the drop.
    dm_.reset();
    db_.reset();
    if (!testServer().isEmpty()) {
        try {
            // A failed drop is swallowed so the destructor never throws.
            dropServerDatabase(path_);
        } catch (const DbError&) {
        }
    }
}

void TestDatabase::addBook(const QString& name)
{
    writeOnce(*db_, QStringLiteral("INSERT INTO SBook(BName,BPass,BDate,Remark,thePX,theJZPX) VALUES(?,'','2024-01-01','',5,3)"), {name});
    writeOnce(*db_, QStringLiteral("INSERT INTO SMRX(BName) VALUES(?)"), {name});
}

void writeOnce(Database& db, const QString& sql, const QVariantList& params)
{
    Transaction tx(db);
    db.run(sql, params);
    tx.commit();
}

QMap<QString, QStringList> schemaColumns(Database& db)
{
    QMap<QString, QStringList> columns;
    for (const QString& table : db.tables())
        columns[table] = db.columns(table);
    return columns;
}

QStringList tablesWithColumn(Database& db, const QString& column)
{
    QStringList tables;
    const auto columns = schemaColumns(db);
    for (auto it = columns.begin(); it != columns.end(); ++it)
        if (it.value().contains(column))
            tables << it.key();
    return tables;
}

QString dumpDatabase(Database& db)
{
    QString out;
    const QStringList tables = db.tables();
    for (const QString& t : tables) {
        out += QStringLiteral("[%1]\n").arg(t);
        QSqlQuery q(db.connection());
        // Rows are ordered by ID so that two dumps of the same content compare equal.
        q.exec(QStringLiteral("SELECT * FROM %1 ORDER BY ID").arg(t));
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i)
                cells << q.value(i).toString();
            out += cells.join(u'|') + u'\n';
        }
    }
    // The server's key counters are not part of a transaction: a rolled-back
    // insert uses a key up there, so only the file's counters are compared.
    if (db.onServer())
        return out;
    out += QStringLiteral("[sqlite_sequence]\n");
    QSqlQuery q(db.connection());
    q.exec(QStringLiteral("SELECT name, seq FROM sqlite_sequence ORDER BY name"));
    while (q.next())
        out += q.value(0).toString() + u'=' + q.value(1).toString() + u'\n';
    return out;
}

void TestDatabase::failNextInsertInto(const QString& table)
{
    // The trigger name carries the table after a five-character "fail_" prefix, which
    // clearFailures strips again with mid(5).
    const QString name = QStringLiteral("fail_%1").arg(table);
    if (db_->onServer())
        db_->execScript(QStringLiteral("CREATE OR REPLACE FUNCTION forced_failure() RETURNS trigger LANGUAGE plpgsql AS"
                                       " $f$BEGIN RAISE EXCEPTION 'forced failure'; END$f$;"
                                       " CREATE TRIGGER %1 BEFORE INSERT ON %2 FOR EACH ROW EXECUTE FUNCTION forced_failure();")
                            .arg(name, table));
    else
        db_->execScript(QStringLiteral("CREATE TEMP TRIGGER %1 BEFORE INSERT ON %2 BEGIN SELECT RAISE(ABORT, 'forced failure'); END;")
                            .arg(name, table));
    triggers_ << name;
}

void TestDatabase::clearFailures()
{
    for (const QString& t : triggers_)
        db_->execScript(db_->onServer() ? QStringLiteral("DROP TRIGGER IF EXISTS %1 ON %2").arg(t, t.mid(5))
                                        : QStringLiteral("DROP TRIGGER IF EXISTS temp.%1").arg(t));
    triggers_.clear();
}

QString joinedRows(Database& db, const QString& sql, const QVariantList& params, const QString& separator)
{
    QStringList parts;
    QSqlQuery& q = db.run(sql, params);
    while (q.next())
        parts << q.value(0).toString();
    // finish releases the active query so later statements on the shared connection start clean.
    q.finish();
    return parts.join(separator);
}

qint64 lastJournalId(Database& db)
{
    return db.scalar(QStringLiteral("SELECT COALESCE(max(ID),0) FROM UList")).toLongLong();
}

void expectBalancesMatchJournal(Database& db)
{
    QSqlQuery q(db.connection());
    // For each account, the sum of theIn-theOut over journal rows with the same account and book;
    // COALESCE makes an account with no rows compare against 0.
    q.exec(QStringLiteral("SELECT a.AName, a.AMoney, (SELECT COALESCE(sum(theIn-theOut),0) FROM UList u WHERE u.AName=a.AName AND u.BName=a.BName)"
                          " FROM SAccount a"));
    while (q.next())
        EXPECT_EQ(q.value(1).toLongLong(), q.value(2).toLongLong()) << q.value(0).toString().toStdString();
}
