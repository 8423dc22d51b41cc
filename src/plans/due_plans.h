#pragma once
// Plans of the open book that are due: not executed and dated today or earlier.

#include <QString>

class Database;

bool hasDuePlans(Database& db, const QString& book, const QString& today);
