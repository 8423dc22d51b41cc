#pragma once
// What differs between the two engines a data source can be: an SQLite file
// (the default, no set-up) or a book on a PostgreSQL server, addressed as
// libpq does ("postgresql://user@host:port/dbname?sslmode=...").  The services
// speak one SQL (the file engine's, with the program's own GBK collation and
// MONEYSUM); on the server each statement is turned into the server's text
// once, when it is first prepared.  Everything engine-specific lives here.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

class QSqlError;

class Dialect {
public:
    enum class Engine { File, Server };

    // A data source naming a server rather than a file.
    static bool isServerAddress(const QString& source);

    explicit Dialect(Engine engine) : engine_(engine) {}
    Engine engine() const { return engine_; }
    bool server() const { return engine_ == Engine::Server; }
    // The Qt SQL driver of the engine.
    QString driverName() const;

    // The statement as this engine reads it.  On the server: the GBK order of
    // a name becomes gbk_key(name), MONEYSUM(x) an exact sum that is 0 over no
    // rows, an INSERT reports the key it wrote (RETURNING ID).
    QString statement(const QString& sql) const;
    // "?" placeholders numbered as libpq wants them ($1, $2 ...); quoted text is left alone.
    static QString numberedParameters(const QString& sql);
    // Whether a statement can change the data (server: by its leading keyword;
    // the file engine asks SQLite itself).
    static bool statementWrites(const QString& sql);
    // An INSERT, whose key the server reports.
    static bool isInsert(const QString& sql);

    // Whether a write hands back what it changed (UPDATE ... RETURNING)
    // rather than a second statement reading it: on a server every statement
    // is a round trip, while the file engine reads a row faster than it
    // returns one from a write.
    bool readsWithWrite() const { return server(); }

    // Where NULL sorts: before every value ascending and after it descending
    // on the file engine, the other way round on the server.
    bool nullsSortFirst() const { return !server(); }
    // The statement that shows how the engine would run `select`, one row a
    // step with its description in the last column; empty where the engine
    // is not asked: the server plans each page of a list by its own costs.
    QString sortPlanQuery(const QString& select) const;
    // Whether a step of that plan sorts the rows in a temporary tree: no index
    // serves the order, so every page would sort the whole list again.
    static bool planStepSorts(const QString& step);

    // The statement that begins a write transaction: it takes the file's
    // write lock at once, or on the server runs serializable.
    QString beginWrite() const;
    // The statement that begins a read of many statements that all see one
    // moment of the data while other programs go on writing.
    QString beginSnapshot() const;
    // The server could not serialize the action with another one (or found a
    // deadlock): the whole action may be run again.
    bool isConflict(const QSqlError& error) const;

    // The schema as a script for this engine; derived from the one schema file.
    QString schemaScript() const;
    // A statement of the schema file (a table, an index) in the server's form.
    static QString serverStatement(QString sql);
    // The schema's CREATE INDEX statements over names, in the server's form.
    static QString serverIndexes(const QString& sql);
    // The server's own functions (GBK order, SQLite's typeof), made or
    // replaced: part of the schema, and run again on a database an earlier
    // build made.
    static QString serverFunctions();
    // Whether a server database lacks what this build's schema script gives
    // it (one row when it does).
    static QString serverOutdatedQuery();
    // The name columns of a server database an earlier build made, whose
    // type (citext) folds the case of every letter, not only of ASCII ones
    // as a data file does; and the statements that give such a book the
    // name rule of this build (table and column names from the query).
    static QString caseFoldingNameColumnsQuery();
    static QStringList nameColumnsByRule(const QList<std::pair<QString, QString>>& caseFoldingColumns);
    // The server's version mark (a comment on the schema) and how to read it.
    static QString versionMark(int version);
    static int versionFromMark(const QString& mark);
    QString versionQuery() const;

    // Tables, columns (in their order) and indexes as the engine's catalog
    // lists them: one column of names, lower case on the server.
    QString tablesQuery() const;
    QString columnsQuery() const;   // one parameter: the table
    QString notNullColumnsQuery() const;   // one parameter: the table; its columns that hold no NULL
    QString indexesQuery() const;

    // The largest key a table ever gave (keys are never given twice): a
    // statement reading it, and the statements that set it, the last one
    // taking the value as its one parameter.  `table` comes from the schema.
    QString keyCounterQuery(const QString& table) const;
    QStringList keyCounterStatements(const QString& table) const;

private:
    Engine engine_;
};
