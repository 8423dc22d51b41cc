#include "reports/list_export.h"

#include "reports/sheet_layouts.h"
#include "reports/sheet_xlsx_writer.h"

namespace ListExport {

namespace {

// Rows handed to the writer at once: enough to keep the per-part work small,
// few enough that a part weighs little.
constexpr int kPartRows = 512;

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
    const SheetDoc frame = SheetLayouts::listSheet(s);
    constexpr int kFirstRow = 3; // below the title and the header
    // Every sheet keeps its last row free, so that the totals fit on whichever
    // sheet turns out to be the last.
    const int perSheet = std::max(1, sheetRows - kFirstRow);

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
        SheetLayouts::addListRows(doc, s, first, int(out.rows - part.size()) + 1, part, totalsRow);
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
    if (!(error = stream.close()).isEmpty())
        return fail(error);
    if (step)
        step(out.rows, totals.count);
    return out;
}

} // namespace ListExport
