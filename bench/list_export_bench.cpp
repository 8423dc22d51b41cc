// Exporting a long list to an .xlsx file the way the list window does it
// (rows read through the list's filter and written as they are read, titled
// and ruled), against the floor of the bare libxlsxwriter write of the same
// cells (constant-memory mode, from prepared values) in the same run.
// ACCOUNT_BENCH_LIST picks the list: "incomes" (default) or "journal";
// ACCOUNT_BENCH_ROWS its length (100,000).  Prints the export's peak memory
// (VmHWM, before the floor's input is prepared) as "peak export <MB>" and
// "ratio export <median>" (targets: peak under 100 MB at 100,000 rows and
// 150 MB at 1,069,057 journal rows; ratio at most 2.5).

#include "bench_support.h"
#include "data/database.h"
#include "output/list_export.h"
#include "output/list_filter.h"
#include "output/sheet_layouts.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QHash>
#include <QTemporaryDir>
#include <sqlite3.h>
#include <xlsxwriter.h>

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const QString kBook = QStringLiteral("我的家庭账簿");

// The floor's prepared input: every cell of the export with its value and
// the format it carries, texts kept once.
struct FloorCell {
    uint8_t sheet;
    uint32_t row;
    uint16_t column;
    bool number;
    uint8_t format;   // index into FloorInput::formats
    double value;     // for numbers
    uint32_t text;    // index into FloorInput::texts
};

struct FloorInput {
    std::vector<FloorCell> cells;
    std::vector<std::string> texts;
    std::vector<std::pair<bool, std::string>> formats;   // border, number format
};

void collect(FloorInput& in, QHash<QString, uint32_t>& textIds, const SheetDoc& doc, int sheet)
{
    const auto styles = doc.resolvedStyles();
    for (auto it = doc.cells().constBegin(); it != doc.cells().constEnd(); ++it) {
        const SheetStyle style = styles.value(it.key());
        const std::pair<bool, std::string> format{style.border.value_or(false), it->numberFormat.toStdString()};
        size_t f = 0;
        while (f < in.formats.size() && in.formats[f] != format)
            ++f;
        if (f == in.formats.size())
            in.formats.push_back(format);
        FloorCell c{uint8_t(sheet), uint32_t(it.key().first - 1), uint16_t(it.key().second - 1), it->kind == SheetDoc::Cell::Kind::Number,
                    uint8_t(f), it->number, 0};
        if (!c.number) {
            auto id = textIds.constFind(it->text);
            if (id == textIds.constEnd()) {
                id = textIds.insert(it->text, uint32_t(in.texts.size()));
                in.texts.push_back(it->text.toStdString());
            }
            c.text = *id;
        }
        in.cells.push_back(c);
    }
}

// The same cells the export writes, from the list's rows.
FloorInput prepareFloor(Database& db, const ListFilter& filter)
{
    FloorInput in;
    QHash<QString, uint32_t> textIds;
    SheetLayouts::ListSheet s;
    s.title = filter.exportTitle();
    s.widths = filter.descriptor().exportDesc.widths;
    s.headers = filter.exportHeaders();
    s.page = filter.exportPage();
    const SheetDoc frame = SheetLayouts::listSheet(s);
    const int perSheet = ListExport::kSheetRows - 3;   // the export's split: the last row kept for the totals
    int sheet = 0, row = 3, onSheet = 0, serial = 1;
    collect(in, textIds, frame, sheet);
    QList<QStringList> part;
    auto flush = [&](const std::optional<QMap<int, QString>>& totals = std::nullopt) {
        SheetDoc doc;
        row = SheetLayouts::addListRows(doc, s, row, serial, part, totals);
        serial += int(part.size());
        collect(in, textIds, doc, sheet);
        part.clear();
    };
    filter.forEachRow(db, [&](const QVariantList& r) {
        if (onSheet == perSheet) {
            flush();
            collect(in, textIds, frame, ++sheet);
            row = 3;
            onSheet = 0;
        }
        part << filter.exportRow(r);
        ++onSheet;
        if (part.size() == 512)
            flush();
        return true;
    });
    flush(filter.exportTotals(filter.totals(db)));
    return in;
}

void writeFloor(const FloorInput& in, const QByteArray& file)
{
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* wb = workbook_new_opt(file.constData(), &options);
    std::vector<lxw_worksheet*> sheets;
    std::vector<lxw_format*> formats;
    for (const auto& [border, numberFormat] : in.formats) {
        lxw_format* f = nullptr;
        if (border || !numberFormat.empty()) {
            f = workbook_add_format(wb);
            if (border)
                format_set_border(f, LXW_BORDER_THIN);
            if (!numberFormat.empty())
                format_set_num_format(f, numberFormat.c_str());
        }
        formats.push_back(f);
    }
    for (const FloorCell& c : in.cells) {
        while (sheets.size() <= c.sheet)
            sheets.push_back(workbook_add_worksheet(wb, ("Sheet" + std::to_string(sheets.size() + 1)).c_str()));
        lxw_worksheet* ws = sheets[c.sheet];
        if (c.number)
            worksheet_write_number(ws, c.row, c.column, c.value, formats[c.format]);
        else
            worksheet_write_string(ws, c.row, c.column, in.texts[c.text].c_str(), formats[c.format]);
    }
    if (workbook_close(wb) != LXW_NO_ERROR)
        throw std::runtime_error("floor workbook not written");
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int rows = envOr("ACCOUNT_BENCH_ROWS", 100000);
    const int runs = envOr("ACCOUNT_BENCH_RUNS", 5);
    const bool journal = qgetenv("ACCOUNT_BENCH_LIST") == "journal";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("db.hlx"));
    Database::create(path);
    Database db(path);
    if (journal)
        insertBareJournal(db.handle(), kBook.toUtf8(), rows, 3);
    else
        insertBareIncomes(db.handle(), kBook.toUtf8(), rows, 1);
    const ListDescriptor& d = journal ? journalDescriptor() : *resultListDescriptor(QStringLiteral("TfrmP_In"));
    ListFilterValues v;
    v.from = QDate(2016, 1, 1);
    v.to = QDate(2030, 1, 1);
    v.names = QList<std::optional<QString>>(d.names.size());
    const ListFilter filter(d, kBook, v);
    const QString exported = dir.filePath(QStringLiteral("list.xlsx"));

    // The peak of the export alone, before anything else is held.
    const double before = peakMemoryMb();
    resetPeakMemory();
    QElapsedTimer first;
    first.start();
    const ListExport::Outcome out = ListExport::write(db, filter, exported);
    if (!out.ok())
        throw std::runtime_error(out.error.toStdString());
    std::printf("list: %s, rows: %lld, sheets: %d, first export %.0f ms\n", journal ? "journal" : "incomes",
                qint64(out.rows), out.sheets, double(first.nsecsElapsed()) / 1e6);
    std::printf("memory before the export %.1f MB\n", before);
    std::printf("peak export %.1f MB\n", peakMemoryMb());

    const FloorInput floorInput = prepareFloor(db, filter);
    std::printf("cells: %zu\n", floorInput.cells.size());
    const QByteArray bare = dir.filePath(QStringLiteral("bare.xlsx")).toUtf8();
    std::vector<double> ratios, ms;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        writeFloor(floorInput, bare);
        const double floor = double(timer.nsecsElapsed());
        timer.restart();
        const ListExport::Outcome o = ListExport::write(db, filter, exported);
        const double took = double(timer.nsecsElapsed());
        if (!o.ok())
            throw std::runtime_error(o.error.toStdString());
        ratios.push_back(took / floor);
        ms.push_back(took / 1e6);
        std::printf("run %d: bare %.0f ms, export %.0f ms\n", run, floor / 1e6, took / 1e6);
    }
    std::printf("export: %.1f ms\n", median(ms));
    std::printf("ratio export %.2f\n", median(ratios));
    return 0;
}
