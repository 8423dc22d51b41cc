#pragma once
// A real data file in a temporary folder, made from the delivered schema, with
// the program state and data services over it.

#include "data/program_state.h"
#include "data/data_services.h"
#include "data/database.h"

#include <QMap>
#include <QTemporaryDir>
#include <memory>

// Makes sure Qt's application object exists (plugins, codecs).
void ensureQtApp();

// The PostgreSQL server this test program puts its databases on, as CTest
// passes it to the server half of the suite ("--account-server=ADDRESS", or
// ACCOUNT_TEST_SERVER in the environment); empty when the tests run on SQLite files.
QString testServer();
// A fresh, empty database on that server: its address.  Dropped with
// dropServerDatabase (or with the throwaway server at the end of the run).
QString createServerDatabase();
void dropServerDatabase(const QString& address);

// Every row of every table as text, for "nothing changed" comparisons.
QString dumpDatabase(Database& db);

// One statement that writes, in a transaction of its own (fixtures; the
// connection refuses writes outside a transaction).
void writeOnce(Database& db, const QString& sql, const QVariantList& params = {});

// The id of the journal's last row (0 when it is empty): the rows an action
// writes come after it.
qint64 lastJournalId(Database& db);
// Every account's balance equals the sum of its journal (a failure names the account).
void expectBalancesMatchJournal(Database& db);

// The first column of every row of `sql`, joined by `separator` (as SQLite's
// group_concat, on either engine).
QString joinedRows(Database& db, const QString& sql, const QVariantList& params = {},
                   const QString& separator = QStringLiteral(","));

// The columns of every table of the file, read from the file itself.
QMap<QString, QStringList> schemaColumns(Database& db);
// The tables of the file that have `column`.
QStringList tablesWithColumn(Database& db, const QString& column);

class TestDatabase {
public:
    // Creates the file; with a book name, also creates that book and opens it.
    explicit TestDatabase(const QString& book = QStringLiteral("家庭账簿"));
    ~TestDatabase();

    Database& db() { return *db_; }
    TfrmDM& dm() { return *dm_; }
    ProgramState& state() { return state_; }
    QString path() const { return path_; }
    QString folder() const { return dir_.path(); }

    // Adds a book row with its preference row (no lists).
    void addBook(const QString& name);
    // Makes `name` the open book.
    void openBook(const QString& name) { state_.CurrentBookName = name; }

    QString dump() { return dumpDatabase(*db_); }

    // Makes the next insert into `table` fail inside the engine (a temporary
    // trigger), to prove that an action rolls back whole.
    void failNextInsertInto(const QString& table);
    void clearFailures();

private:
    QTemporaryDir dir_;
    QString path_;
    std::unique_ptr<Database> db_;
    ProgramState state_;
    std::unique_ptr<TfrmDM> dm_;
    QStringList triggers_;
};
