#include "support/test_database.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <gtest/gtest.h>
#include <QSqlRecord>

void ensureQtApp()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "account-test";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
}

TestDatabase::TestDatabase(const QString& book)
{
    ensureQtApp();
    path_ = dir_.filePath(QStringLiteral("Data/db.hlx"));
    Database::create(path_);
    db_ = std::make_unique<Database>(path_);
    state_.TodayText = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    dm_ = std::make_unique<TfrmDM>(*db_, state_);
    if (!book.isEmpty()) {
        addBook(book);
        openBook(book);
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
    QSqlQuery q(db.connection());
    q.exec(QStringLiteral("SELECT m.name, p.name FROM sqlite_master m, pragma_table_info(m.name) p"
                          " WHERE m.type='table' AND m.name NOT LIKE 'sqlite_%' ORDER BY m.name, p.cid"));
    while (q.next())
        columns[q.value(0).toString()] << q.value(1).toString();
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
    QStringList tables;
    {
        QSqlQuery& q = db.run(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' ORDER BY name"));
        while (q.next())
            tables << q.value(0).toString();
        q.finish();
    }
    for (const QString& t : tables) {
        out += QStringLiteral("[%1]\n").arg(t);
        QSqlQuery q(db.connection());
        q.exec(QStringLiteral("SELECT * FROM %1 ORDER BY ID").arg(t));
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i)
                cells << q.value(i).toString();
            out += cells.join(u'|') + u'\n';
        }
    }
    out += QStringLiteral("[sqlite_sequence]\n");
    QSqlQuery q(db.connection());
    q.exec(QStringLiteral("SELECT name, seq FROM sqlite_sequence ORDER BY name"));
    while (q.next())
        out += q.value(0).toString() + u'=' + q.value(1).toString() + u'\n';
    return out;
}

void TestDatabase::failNextInsertInto(const QString& table)
{
    const QString name = QStringLiteral("fail_%1").arg(table);
    db_->execScript(QStringLiteral("CREATE TEMP TRIGGER %1 BEFORE INSERT ON %2 BEGIN SELECT RAISE(ABORT, 'forced failure'); END;")
                        .arg(name, table));
    triggers_ << name;
}

void TestDatabase::clearFailures()
{
    for (const QString& t : triggers_)
        db_->execScript(QStringLiteral("DROP TRIGGER IF EXISTS temp.%1").arg(t));
    triggers_.clear();
}

qint64 lastJournalId(Database& db)
{
    return db.scalar(QStringLiteral("SELECT COALESCE(max(ID),0) FROM UList")).toLongLong();
}

void expectBalancesMatchJournal(Database& db)
{
    QSqlQuery q(db.connection());
    q.exec(QStringLiteral("SELECT a.AName, a.AMoney, (SELECT COALESCE(sum(theIn-theOut),0) FROM UList u WHERE u.AName=a.AName AND u.BName=a.BName)"
                          " FROM SAccount a"));
    while (q.next())
        EXPECT_EQ(q.value(1).toLongLong(), q.value(2).toLongLong()) << q.value(0).toString().toStdString();
}
