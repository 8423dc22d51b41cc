#pragma once
// A consistent copy of the open data file, made with SQLite's online backup
// while the connection stays open.

#include <QString>

class Database;

// Writes the whole database to `target`, replacing a file of that name only
// once the copy is complete.  Throws DbError when the copy fails.
void writeSnapshot(Database& db, const QString& target);
