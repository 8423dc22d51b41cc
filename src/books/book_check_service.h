#pragma once
// The book check: reads every book of a data file and reports where the books
// disagree with themselves — a balance against its journal, a journal row's
// running balance, a record against its journal rows, a settled amount
// against its child rows, a record without a name, an amount beyond the
// money limit; names no list holds any more are notes, not faults.  It only reads: the journal may have been edited on purpose, so a
// finding is reported, never repaired.

#include <QString>
#include <QStringList>
#include <functional>

class Database;

class BookCheckService {
public:
    explicit BookCheckService(Database& db);

    // One line per finding, in plain Chinese (what, where, by how much); empty
    // when the books are sound.  `progress(done, total)` is called between
    // steps; returning false stops the check (the result then ends with a
    // line that says so).  `notes` receives what is worth knowing but no
    // fault: names that records keep after their list lost them.
    QStringList check(const std::function<bool(int done, int total)>& progress = {}, QStringList* notes = nullptr);

    // Findings of one kind stop being listed after this many; a last line
    // tells how many more there were.
    static constexpr int kListedPerKind = 50;

private:
    Database& db_;
};
