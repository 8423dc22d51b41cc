#pragma once
// Copies every book of one data source (a data file or a server database)
// into an empty other one, keys and key counters kept, in one transaction;
// then reads both back and compares them table by table.

#include <QString>
#include <QStringList>
#include <functional>

struct DataCopyResult {
    QStringList tables;       // the tables copied, in the schema's order
    qint64 rows = 0;          // the rows written
};

// Throws DbError with a Chinese message when the target is not empty, a row
// does not fit the target, or the copy read back differs (nothing is kept then).
// `progress` is told the table being copied.
DataCopyResult copyDataSource(const QString& source, const QString& target,
                              const std::function<void(const QString& table)>& progress = {});

// Replaces every row of the open `target` (a restore onto a server) with the
// rows of `source`, in one transaction of `target`, checked before it commits;
// throws DbError and leaves `target` as it was when anything fails.
class Database;
DataCopyResult replaceDataSource(const QString& source, Database& target,
                                 const std::function<void(const QString& table)>& progress = {});

// Differences between the rows of two data sources, table by table (empty when equal).
QStringList compareDataSources(const QString& a, const QString& b);
