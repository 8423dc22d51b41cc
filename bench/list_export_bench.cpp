// Exporting a list of 100,000 incomes to an .xlsx file the way the list
// window does it (rows read through the list's filter, the titled and ruled
// sheet written), against the floor of the bare libxlsxwriter write of the
// same cells from prepared values.  Prints "ratio export <median>" (target: at
// most 3).

#include "bench_support.h"
#include "data/database.h"
#include "reports/list_filter.h"
#include "reports/sheet_xlsx_writer.h"
#include "ui/list_output.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <sqlite3.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace {

constexpr int kRuns = 5;
const QString kBook = QStringLiteral("我的家庭账簿");

struct Cell {
    bool number;
    double value;
    QByteArray text;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int rows = envOr("ACCOUNT_BENCH_ROWS", 100000);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("db.hlx"));
    Database::create(path);
    Database db(path);
    insertBareIncomes(db.handle(), kBook.toUtf8(), rows, 1);
    const ListDescriptor& d = *resultListDescriptor(QStringLiteral("TfrmP_In"));
    ListFilterValues v;
    v.from = QDate(2016, 1, 1);
    v.to = QDate(2030, 1, 1);
    v.names = QList<std::optional<QString>>(d.names.size());
    const ListFilter filter(d, kBook, v);

    // The floor's prepared input: the cells of the export, as numbers and UTF-8 texts.
    const std::optional<SheetDoc> sample = buildExportSheet(db, filter, nullptr);
    if (!sample)
        throw std::runtime_error("export cancelled");
    std::vector<std::pair<std::pair<int, int>, Cell>> cells;
    for (auto it = sample->cells().constBegin(); it != sample->cells().constEnd(); ++it)
        cells.push_back({it.key(), {it->kind == SheetDoc::Cell::Kind::Number, it->number, it->text.toUtf8()}});
    std::printf("rows: %d, cells: %zu\n", rows, cells.size());

    std::vector<double> ratios, ms;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        {
            const QByteArray file = dir.filePath(QStringLiteral("bare.xlsx")).toUtf8();
            lxw_workbook* wb = workbook_new(file.constData());
            lxw_worksheet* ws = workbook_add_worksheet(wb, "Sheet1");
            for (const auto& [at, c] : cells) {
                if (c.number)
                    worksheet_write_number(ws, lxw_row_t(at.first - 1), lxw_col_t(at.second - 1), c.value, nullptr);
                else
                    worksheet_write_string(ws, lxw_row_t(at.first - 1), lxw_col_t(at.second - 1), c.text.constData(), nullptr);
            }
            workbook_close(wb);
        }
        const double floor = double(timer.nsecsElapsed());
        timer.restart();
        const std::optional<SheetDoc> doc = buildExportSheet(db, filter, nullptr);
        const QString error = SheetXlsxWriter::write(*doc, dir.filePath(QStringLiteral("list.xlsx")));
        const double exported = double(timer.nsecsElapsed());
        if (!error.isEmpty())
            throw std::runtime_error(error.toStdString());
        ratios.push_back(exported / floor);
        ms.push_back(exported / 1e6);
        std::printf("run %d: bare %.0f ms, export %.0f ms\n", run, floor / 1e6, exported / 1e6);
    }
    std::printf("export: %.1f ms\n", median(ms));
    std::printf("ratio export %.2f\n", median(ratios));
    return 0;
}
