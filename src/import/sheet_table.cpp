/*
 * Implements lookup on a read SheetTable, the texts of read failures, and SheetTableBuilder. A
 * reader fills the builder cell by cell and then turns it into a table. The builder grows rows and
 * columns only as far as non-empty texts reach, counting each slot it adds against
 * SheetLimits::kMaxCellSlots. finish() drops the leading empty rows, shifts every row left by the
 * smallest column used, and takes the first remaining row as titles.
 */
#include "import/sheet_table.h"

int SheetTable::column(const QString& title) const
{
    // With duplicate titles the first one wins; -1 when the title is absent, which cell() treats
    // as an empty cell.
    return int(titles.indexOf(title));
}

QString SheetTable::cell(qsizetype row, int column) const
{
    // Rows can be ragged, so any position outside the stored cells reads as an empty string.
    if (row < 0 || row >= rows.size() || column < 0)
        return {};
    const QStringList& r = rows[row];
    return column < r.size() ? r[column] : QString();
}

QString SheetTable::value(qsizetype row, const QString& title) const
{
    return cell(row, column(title));
}

namespace SheetMessages {

QString cannotOpen(const QString& path)
{
    return QStringLiteral("无法打开文件：%1").arg(path);
}

QString notASpreadsheet()
{
    return QStringLiteral("该文件不是Excel文件（.xls或.xlsx），无法读取！");
}

QString noSheet(const QString& name)
{
    return QStringLiteral("Excel文件中没有名为%1的工作表！").arg(name);
}

QString damaged()
{
    return QStringLiteral("Excel文件已损坏，无法读取！");
}

QString damagedXml(const QString& part, qint64 line)
{
    return QStringLiteral("Excel文件已损坏，无法读取！（%1 第%2行格式错误）").arg(part).arg(line);
}

QString tooLarge()
{
    return QStringLiteral("Excel文件内容过大，无法读取！");
}

QString cellOutOfRange(const QString& ref)
{
    return QStringLiteral("Excel文件已损坏，无法读取！（单元格位置%1超出范围）").arg(ref);
}

QString passwordProtected()
{
    return QStringLiteral("Excel文件有密码保护，无法读取！");
}

} // namespace SheetMessages

bool SheetTableBuilder::set(int row, int column, QString text)
{
    // Empty texts are never stored and cost no slots.
    if (text.isEmpty())
        return true;
    if (row >= rows_.size()) {
        // New rows and new cells both count as slots; once the total passes the limit, set returns
        // false and the cell is not stored.
        slots_ += row + 1 - rows_.size();
        if (slots_ > SheetLimits::kMaxCellSlots)
            return false;
        rows_.resize(row + 1);
    }
    QStringList& r = rows_[row];
    // The first cell of a row reserves the widest row seen so far, at most 256 entries, so the row
    // does not regrow cell by cell.
    if (r.isEmpty())
        r.reserve(std::max(column + 1, std::min(lastWidth_, 256)));
    if (column >= r.size()) {
        slots_ += column + 1 - r.size();
        if (slots_ > SheetLimits::kMaxCellSlots)
            return false;
        r.resize(column + 1);
    }
    r[column] = std::move(text);
    lastWidth_ = std::max<int>(lastWidth_, int(r.size()));
    if (column < minColumn_)
        minColumn_ = column;
    return true;
}

SheetTable SheetTableBuilder::finish()
{
    SheetTable table;
    auto isEmpty = [](const QStringList& r) {
        for (const QString& s : r)
            if (!s.isEmpty())
                return false;
        return true;
    };
    qsizetype first = 0;
    // When every row is empty, the result is an empty table with default titles and titleRow.
    while (first < rows_.size() && isEmpty(rows_[first]))
        ++first;
    if (first == rows_.size())
        return table;

    const int shift = minColumn_;
    qsizetype width = 0;
    for (qsizetype i = first; i < rows_.size(); ++i) {
        QStringList& r = rows_[i];
        // When texts start in column C (index 2), every row loses its first two entries.
        if (shift > 0 && !r.isEmpty())
            r.remove(0, std::min<qsizetype>(shift, r.size()));
        // Cells set and later found empty never happen (empty texts are not
        // stored), so a row's size is its last text column + 1.
        width = std::max(width, r.size());
    }

    // The first non-empty row is padded to the widest row. A blank title is named by its 1-based
    // position, so a blank third title becomes "F3".
    QStringList titles = rows_[first];
    titles.resize(width);
    for (qsizetype c = 0; c < width; ++c)
        if (titles[c].trimmed().isEmpty())
            titles[c] = QStringLiteral("F%1").arg(c + 1);
        else
            titles[c] = titles[c].trimmed();
    table.titles = std::move(titles);
    // titleRow is the index of the title row among the rows as set; the spreadsheet row numbers in
    // the grid and in refusals are derived from it.
    table.rows = rows_.mid(first + 1);
    table.titleRow = int(first);
    rows_.clear();
    return table;
}
