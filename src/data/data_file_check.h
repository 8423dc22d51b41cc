#pragma once
// Whether a file is a complete data file of this program: sound as a
// database, of the program's schema version, with every table and column of
// the delivered schema as delivered, no index the schema lacks, and nothing
// that could run on its own (no triggers, no views).  A delivered index the
// file lacks is created when the file is opened `writable` (a restore's
// copy), and reported otherwise.  Uses a connection of its own, so it may
// run on any thread.

#include <QString>
#include <QStringList>
#include <functional>

// Problems found, one line each in Chinese; empty when the file is sound.
// `keepGoing` is asked now and then during the long integrity check: false
// stops it (the result then says so).  The file is opened for writing when it
// may be written (an interrupted write's journal is rolled back, as any
// opener does), and must be with `writable`; its content is only read.
QStringList checkDataFile(const QString& path, const std::function<bool()>& keepGoing = {}, bool writable = false);
