#pragma once
// The statements the engine starts on a connection while the log lives (their
// text as written, "?" for values), for tests of how often something is read.

#include <QString>
#include <QStringList>

class Database;

class StatementLog {
public:
    explicit StatementLog(Database& db);
    ~StatementLog();
    StatementLog(const StatementLog&) = delete;
    StatementLog& operator=(const StatementLog&) = delete;

    QStringList statements;
    // How many of them contain `part` (case-insensitive).
    int count(const QString& part) const;

private:
    Database& db_;
};
