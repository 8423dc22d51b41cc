#pragma once
// The delivered schema (src/data/schema.sql), compiled in.

extern const char* const kSchemaSql;

// The schema version the program reads and writes (PRAGMA user_version).
inline constexpr int kSchemaVersion = 1;

// Tables of the program's own that files made before them lack: the program
// adds them (with their indexes) when it opens such a file, and a file
// without them is still a complete data file.
inline constexpr const char* kAddedTables[] = {"BillImport", "Budget", "BudgetNotice", "PhoneDevice", "PhonePairing", "PhoneLogin", "PhoneEntry"};

#include <QList>
#include <QString>
#include <utility>

// The schema's CREATE TABLE statement of `table`; empty when there is none.
QString schemaTableStatement(const QString& table);
// The schema's indexes: each one's name and CREATE INDEX statement, in order.
QList<std::pair<QString, QString>> schemaIndexStatements();
