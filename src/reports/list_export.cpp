#include "reports/list_export.h"

#include "reports/sheet_layouts.h"
#include "reports/sheet_xlsx_writer.h"

#include <algorithm>

namespace ListExport {

namespace {

// Rows handed to the writer at once: enough to keep the per-part work small,
// few enough that a part weighs little.
constexpr int kPartRows = 512;

const QString kMoneyFormat = QStringLiteral("#,##0.00");

// The sheet columns that hold money (1 is the serial number), with the list
// column each reads (-1 for a total alone).
QMap<int, int> moneyColumns(const ListFilter& filter)
{
    const ListDescriptor& d = filter.descriptor();
    QMap<int, int> out;
    for (int h = 0; h < d.exportDesc.headers.size(); ++h)
        for (int i = 0; i < d.columns.size(); ++i)
            if (d.columns[i].title == d.exportDesc.headers[h] && d.columns[i].money)
                out[h + 2] = i;
    for (const TotalDesc& t : d.totals)
        if (!out.contains(t.exportColumn))
            out[t.exportColumn] = -1;
    return out;
}

} // namespace

Outcome write(Database& db, const ListFilter& filter, const QString& path, const Step& step, int sheetRows)
{
    Outcome out;
    const ListTotals totals = filter.totals(db);
    SheetLayouts::ListSheet s;
    s.title = filter.exportTitle();
    s.caption = filter.exportCaption();
    s.widths = filter.descriptor().exportDesc.widths;
    s.headers = filter.exportHeaders();
    s.lastColumn = int(s.headers.size());
    s.page = filter.exportPage();
    SheetDoc frame = SheetLayouts::listSheet(s);
    SheetLayouts::fitTitle(frame);
    constexpr int kFirstRow = 3; // below the title and the header
    // Every sheet keeps its last row free, so that the totals fit on whichever
    // sheet turns out to be the last.
    const int perSheet = std::max(1, sheetRows - kFirstRow);

    // Money as numbers shown "161,201.30", each column as wide as its largest figure.
    const QMap<int, int> money = moneyColumns(filter);
    QMap<int, qint64> largest;   // sheet column -> largest absolute amount (cents), sign counted apart
    QMap<int, bool> negative;
    auto note = [&](int column, qint64 cents) {
        largest[column] = std::max(largest.value(column), cents < 0 ? -cents : cents);
        if (cents < 0)
            negative[column] = true;
    };
    for (int i = 0; i < totals.sums.size() && i < filter.descriptor().totals.size(); ++i)
        if (totals.sums[i])
            note(filter.descriptor().totals[i].exportColumn, totals.sums[i]->cents());

    SheetXlsxWriter::Stream stream(path);
    auto fail = [&](const QString& error) {
        out.error = error;
        stream.discard();
        return out;
    };
    QString error = stream.addSheet(QStringLiteral("Sheet1"), frame);
    if (!error.isEmpty())
        return fail(error);
    out.sheets = 1;
    int onSheet = 0; // data rows on the current sheet
    QList<QStringList> part;
    part.reserve(kPartRows);
    auto flush = [&](const std::optional<QMap<int, QString>>& totalsRow = std::nullopt) {
        SheetDoc doc;
        const int first = kFirstRow + onSheet - int(part.size());
        const int end = SheetLayouts::addListRows(doc, s, first, int(out.rows - part.size()) + 1, part, totalsRow);
        SheetStyle moneyStyle;
        moneyStyle.numberFormat = kMoneyFormat;
        for (auto it = money.constBegin(); it != money.constEnd() && end > first; ++it)
            doc.setStyle(SheetRange{first, it.key(), end - 1, it.key()}, moneyStyle);
        part.clear();
        return stream.append(doc);
    };

    const bool complete = filter.forEachRow(db, [&](const QVariantList& row) {
        if (onSheet == perSheet) {
            if (!part.isEmpty() && !(error = flush()).isEmpty())
                return false;
            ++out.sheets;
            if (!(error = stream.addSheet(QStringLiteral("Sheet%1").arg(out.sheets), frame)).isEmpty())
                return false;
            onSheet = 0;
        }
        part << filter.exportRow(row);
        for (auto it = money.constBegin(); it != money.constEnd(); ++it)
            if (it.value() >= 0)
                note(it.key(), row.value(it.value()).toLongLong());
        ++onSheet;
        ++out.rows;
        if (part.size() == kPartRows) {
            if (!(error = flush()).isEmpty())
                return false;
            if (step && !step(out.rows, totals.count)) {
                out.cancelled = true;
                return false;
            }
        }
        return true;
    });
    if (!error.isEmpty())
        return fail(error);
    if (!complete) {
        stream.discard();
        return out;
    }
    if (!(error = flush(filter.exportTotals(totals))).isEmpty())
        return fail(error);
    const QList<double>& widths = filter.descriptor().exportDesc.widths;
    for (auto it = largest.constBegin(); it != largest.constEnd(); ++it) {
        // The figure, its sign and a little room either side.
        const double needed = Money::fromCents(it.value()).toDisplay().size() + (negative.value(it.key()) ? 1 : 0) + 2;
        if (needed > widths.value(it.key() - 1))
            stream.setColumnWidth(it.key(), needed);
    }
    if (!(error = stream.close()).isEmpty())
        return fail(error);
    if (step)
        step(out.rows, totals.count);
    return out;
}

} // namespace ListExport
