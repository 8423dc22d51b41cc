#pragma once
// Bookings brought in from outside: a worksheet of one kind (income,
// expenses, transfers, debts, claims, investments) checked as a whole and
// then written all together, or a list of ready records of mixed kinds.
//
// An import is all or nothing.  The check reads every row before anything is
// written and refuses the sheet at its first bad cell, naming the row as the
// spreadsheet numbers it and the column's title.  The write first keeps a
// snapshot of the data file in Backup/ (so an import can always be taken back
// by a restore), then books every record through the one booking path
// (EntryService, journal event "导入", no use counts) inside one transaction;
// any failure or a cancel rolls every record back.

#include "bookkeeping/entry_service.h"
#include "import/sheet_table.h"

#include <functional>
#include <vector>

class TfrmDM;

// One column of an import sheet.
struct ImportColumn {
    EntryRole role;
    QString title;        // the column's title in the sheet's first row
    int maxBytes;         // code-page-936 bytes kept; 0: the whole text
    bool required;        // an empty cell refuses the sheet
};

// The six import dialogs are rows of this table.
struct ImportKindInfo {
    const char* dialogClass;      // "TfrmD_Out"
    QString caption;              // "支出导入"
    QString instruction;          // the line that tells the sheet's layout
    EntryKind kind;               // what a row books
    std::vector<ImportColumn> columns;   // in the instruction's order
    int lastColumnWidth;          // grid width of the sixth column
};

const std::vector<ImportKindInfo>& importKinds();
// The row of a dialog class ("TfrmD_In"); nullptr when there is none.
const ImportKindInfo* importKindInfo(const char* dialogClass);
const ImportKindInfo& importKindInfo(EntryKind kind);

// One booking to import.
struct ImportRecord {
    EntryKind kind;
    EntryFields fields;
};

class ImportService {
public:
    // Told how far the work is (done of total); returns false to stop.  A stop
    // is honoured until the write commits, and nothing is then written.
    using Progress = std::function<bool(qint64 done, qint64 total)>;
    // Called inside the write's transaction after each record is booked, with
    // its position in the list and its new key; may write rows of its own
    // (they commit or roll back with the import) and may throw to stop it.
    // A write that runs again (after colliding with another program's action
    // on a server) starts again at index 0.
    using RecordWritten = std::function<void(qsizetype index, qint64 newId)>;

    struct Checked {
        std::vector<ImportRecord> records;
        std::optional<Refusal> refusal;   // why the sheet cannot be imported
        bool cancelled = false;
        bool ok() const { return !refusal && !cancelled; }
    };

    struct Written {
        int count = 0;                    // records booked
        QString snapshot;                 // path of the snapshot taken before
        std::optional<Refusal> refusal;   // why nothing was written
        qsizetype failedIndex = -1;       // the record that failed, when one did
        bool cancelled = false;
        bool ok() const { return !refusal && !cancelled; }
    };

    // programFolder holds Data/db.hlx and Backup/.
    ImportService(TfrmDM& dm, const QString& programFolder);

    // Reads every row of the sheet into records: names trimmed and cut, dates
    // as yyyy-mm-dd (a time of day dropped), an empty amount as "0".  Rows
    // with no text in any column read are skipped.  Touches no data.
    Checked check(const ImportKindInfo& kind, const SheetTable& sheet, const Progress& progress = {}) const;

    // Snapshot, then every record booked in one transaction.  A record the
    // booking engine refuses, an engine error, an exception of `written` or a
    // stop undoes all of them.  A user action of its own: called with no
    // transaction open, so that the snapshot is the book as committed.
    Written write(const std::vector<ImportRecord>& records, const Progress& progress = {},
                  const RecordWritten& written = {});

    // The snapshot's file name for a moment: "导入前-2024-03-05-143000.hlx".
    static QString snapshotName(const QDateTime& when);

private:
    Checked checkRows(const ImportKindInfo& kind, const SheetTable& sheet, const Progress& progress) const;

    TfrmDM& dm_;
    QString programFolder_;
};

// The refusal of a bad cell: the row as the file numbers it, what is wrong,
// and that nothing was imported (the bill import words its checks the same).
Refusal importRowRefusal(qint64 sheetRow, const QString& what);
// A cell's text in quotes for such a message, shortened when long.
QString importQuoted(const QString& text);

// "数据导入 保存成功！" with the count and the snapshot's name.
QString importSuccessMessage(const ImportService::Written& w);
