#pragma once
// One worksheet as the import reads it: the titles of its first row and the
// texts of every further row, found by title.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

struct SheetTable {
    // Column titles from the sheet's first non-empty row; a column whose
    // title cell is empty is called "F" + its position (1-based).
    QStringList titles;
    // The rows after the title row up to the last row with any text. Empty
    // rows in between are kept (as rows of empty texts). A row may hold fewer
    // entries than there are titles: the missing cells are empty.
    QList<QStringList> rows;
    // Where the title row stands in the sheet (0 for the first row), so that
    // a row can be named as the spreadsheet numbers it: data row i is the
    // sheet's row titleRow + 2 + i.
    int titleRow = 0;

    // Position of the first column with this title, -1 when there is none.
    int column(const QString& title) const;
    QString cell(qsizetype row, int column) const;
    QString value(qsizetype row, const QString& title) const;
};

// How date cells are read: the day only ("yyyy-mm-dd", what the imports of
// records keep), or with the time of day when the cell holds one
// ("yyyy-mm-dd hh:mm:ss"; text cells then stay as written), which bills need
// to tell two payments of one day apart and to match the same bill as CSV.
enum class SheetDates { DayOnly, WithTime };

// What a reader gives back: the table, or a message for the user.
struct SheetReadResult {
    SheetTable table;
    QString error;
    bool ok() const { return error.isEmpty(); }

    static SheetReadResult failure(const QString& message)
    {
        SheetReadResult r;
        r.error = message;
        return r;
    }
};

// Limits that keep a hostile or broken file from eating the machine.
namespace SheetLimits {
inline constexpr int kMaxRows = 1048576;
inline constexpr int kMaxColumns = 16384;
inline constexpr qint64 kMaxFileBytes = 200ll * 1024 * 1024;
inline constexpr qint64 kMaxInflatedBytes = 200ll * 1024 * 1024;
inline constexpr qint64 kMaxCellSlots = 10'000'000; // row cells held, empty ones included
inline constexpr qint64 kMaxSharedStrings = 4'000'000;
inline constexpr qint64 kMaxZipEntries = 100'000;
} // namespace SheetLimits

// The user-facing messages of the readers.
namespace SheetMessages {
QString cannotOpen(const QString& path);
QString notASpreadsheet();
QString noSheet(const QString& name);
QString damaged();
QString damagedXml(const QString& part, qint64 line);
QString tooLarge();
QString cellOutOfRange(const QString& ref);
QString passwordProtected();
} // namespace SheetMessages

// Collects cells in any order and turns them into a SheetTable.
class SheetTableBuilder {
public:
    // Row and column 0-based. Empty texts are not stored. Returns false when
    // the limits are exceeded (the caller then reports SheetMessages::tooLarge()).
    bool set(int row, int column, QString text);
    SheetTable finish();

private:
    QList<QStringList> rows_;
    qint64 slots_ = 0;
    int minColumn_ = SheetLimits::kMaxColumns;
    int lastWidth_ = 0; // widest row so far, to size new rows at once
};
