/*
 * Writes a SheetDoc to an .xlsx file through libxlsxwriter. The workbook is first written to a
 * hidden part file in the target's folder and renamed over the target only after it closes without
 * error. Impl holds the workbook, the current worksheet, the first error and a Formats cache that
 * turns each distinct style and number format into one lxw_format. write builds one sheet in
 * normal memory. Stream uses constant-memory mode, where rows must arrive top to bottom: a caller
 * adds a sheet with its frame, appends parts or single rows in row order, then calls close, or
 * discard to drop the part file. Each step records only the first error, and later steps report
 * it.
 */
#include "output/sheet_xlsx_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <algorithm>
#include <vector>
#include <xlsxwriter.h>

namespace {

// Caches formats for one workbook. Each distinct pair of style and effective number format maps to
// one lxw_format, so identical cells share it.
class Formats {
public:
    explicit Formats(lxw_workbook* wb) : wb_(wb) {}

    // nullptr when the cell needs no format at all.  A sheet uses a handful of
    // formats, so they are found by comparing with the few made so far.
    lxw_format* get(const SheetStyle* style, const QString& typedFormat)
    {
        // A null style is treated as an empty one, so the comparison below works the same way for
        // both.
        static const SheetStyle none;
        const SheetStyle& s = style ? *style : none;
        // A format given to the range wins over the one typing gave the value.
        const QString numberFormat = s.numberFormat ? *s.numberFormat : typedFormat;
        // A cell with no style and no typed format is written with the default format.
        if (s.isEmpty() && numberFormat.isEmpty())
            return nullptr;
        for (const Made& m : made_)
            if (m.numberFormat == numberFormat && m.style == s)
                return m.format;
        lxw_format* f = workbook_add_format(wb_);
        if (s.fontName)
            format_set_font_name(f, s.fontName->toUtf8().constData());
        if (s.fontSize)
            format_set_font_size(f, *s.fontSize);
        if (s.bold.value_or(false))
            format_set_bold(f);
        // General leaves horizontal alignment to the spreadsheet's default for the value type.
        switch (s.hAlign.value_or(SheetHAlign::General)) {
        case SheetHAlign::Left: format_set_align(f, LXW_ALIGN_LEFT); break;
        case SheetHAlign::Center: format_set_align(f, LXW_ALIGN_CENTER); break;
        case SheetHAlign::Right: format_set_align(f, LXW_ALIGN_RIGHT); break;
        case SheetHAlign::General: break;
        }
        if (s.vAlign) {
            switch (*s.vAlign) {
            case SheetVAlign::Top: format_set_align(f, LXW_ALIGN_VERTICAL_TOP); break;
            case SheetVAlign::Center: format_set_align(f, LXW_ALIGN_VERTICAL_CENTER); break;
            case SheetVAlign::Bottom: format_set_align(f, LXW_ALIGN_VERTICAL_BOTTOM); break;
            }
        }
        if (s.border.value_or(false))
            format_set_border(f, LXW_BORDER_THIN);
        if (s.wrap.value_or(false))
            format_set_text_wrap(f);
        if (!numberFormat.isEmpty())
            format_set_num_format(f, numberFormat.toUtf8().constData());
        // The new format is kept with its key, so the next identical request returns it.
        made_.push_back({s, numberFormat, f});
        return f;
    }

private:
    struct Made {
        SheetStyle style;
        QString numberFormat;
        lxw_format* format;
    };
    lxw_workbook* wb_;
    std::vector<Made> made_;
};

// There are 72 points to the inch: the page setup is given in points, while the library takes
// inches.
double inches(double points) { return points / 72.0; }

QString setPage(lxw_worksheet* ws, const SheetPageSetup& page)
{
    if (page.orientation == SheetOrientation::Landscape)
        worksheet_set_landscape(ws);
    else if (page.orientation == SheetOrientation::Portrait)
        worksheet_set_portrait(ws);
    if (page.a4Paper)
        worksheet_set_paper(ws, 9);
    // The sheet is fitted one page wide and any number of pages tall.
    if (page.fitToPageWidth)
        worksheet_fit_to_pages(ws, 1, 0);
    // Sides that are not given are passed as -1, leaving those margins to the library.
    if (page.left || page.right || page.top || page.bottom)
        worksheet_set_margins(ws, page.left ? inches(*page.left) : -1, page.right ? inches(*page.right) : -1,
                              page.top ? inches(*page.top) : -1, page.bottom ? inches(*page.bottom) : -1);
    if (!page.centerFooter.isEmpty()) {
        // The "&C" prefix places the text in the centre section of the footer.
        const QByteArray footer = (QStringLiteral("&C") + page.centerFooter).toUtf8();
        if (worksheet_set_footer(ws, footer.constData()) != LXW_NO_ERROR)
            return QStringLiteral("footer refused");
    }
    return QString();
}

} // namespace

namespace SheetXlsxWriter {

struct Stream::Impl {
    QString path;     // where the workbook goes once complete
    QString partPath; // where it is written until then
    QByteArray caption;
    lxw_workbook* wb = nullptr;
    lxw_worksheet* ws = nullptr;
    std::vector<lxw_worksheet*> sheets;
    std::unique_ptr<Formats> formats;
    // appendRow's formats by the style's address and the typed format.
    struct RowFormat {
        const SheetStyle* style;
        QString typed;
        lxw_format* format;
    };
    std::vector<RowFormat> rowFormats;

    // Checks this list by address before Formats compares by value, so a style object passed again
    // costs only a pointer comparison.
    lxw_format* rowFormat(const SheetStyle* style, const QString& typed)
    {
        for (const RowFormat& r : rowFormats)
            if (r.style == style && r.typed == typed)
                return r.format;
        lxw_format* f = formats->get(style, typed);
        rowFormats.push_back({style, typed, f});
        return f;
    }

    QString appendRow(int row, const std::vector<SheetDoc::Cell>& cells, const std::vector<SheetStyle>& styles)
    {
        if (!wb || !ws)
            return error.isEmpty() ? QStringLiteral("no worksheet") : error;
        // Rows are counted from 1 here and from 0 in the library; cells[i] goes to column i + 1.
        const lxw_row_t r = lxw_row_t(row - 1);
        for (size_t i = 0; i < cells.size(); ++i) {
            const SheetDoc::Cell& cell = cells[i];
            const lxw_col_t c = lxw_col_t(i);
            lxw_format* f = rowFormat(i < styles.size() ? &styles[i] : nullptr, cell.numberFormat);
            lxw_error e = LXW_NO_ERROR;
            // Empty text is written only as a blank that carries a format, and not at all without
            // one.
            if (cell.kind == SheetDoc::Cell::Kind::Number)
                e = worksheet_write_number(ws, r, c, cell.number, f);
            else if (!cell.text.isEmpty())
                e = worksheet_write_string(ws, r, c, cell.text.left(32767).toUtf8().constData(), f);
            else if (f)
                e = worksheet_write_blank(ws, r, c, f);
            if (e != LXW_NO_ERROR)
                fail(QStringLiteral("cannot write cell %1").arg(SheetRange::cell(row, int(i) + 1).toString()));
        }
        // Returns the first error of the stream so far, not only an error from this row.
        return error;
    }
    QString error;

    Impl(const QString& target, bool constantMemory) : path(target)
    {
        // A sibling file, so that a failed or cancelled write never leaves a
        // half-written workbook under the chosen name and the rename stays
        // within one file system.
        const QFileInfo info(target);
        // The name template is a dot, the target's base name, six random characters and ".part",
        // placed in the target's folder so the later rename stays on one file system.
        QTemporaryFile part(info.absoluteDir().filePath(QStringLiteral(".%1-XXXXXX.part").arg(info.completeBaseName())));
        if (!part.open()) {
            error = QStringLiteral("cannot create workbook %1").arg(target);
            return;
        }
        // The file is kept and closed, so its unique name stays reserved on disk while
        // libxlsxwriter opens the same path for writing.
        part.setAutoRemove(false);
        partPath = part.fileName();
        part.close();
        const QByteArray file = QFile::encodeName(partPath);
        lxw_workbook_options options{};
        // In constant-memory mode the library writes each row out once a later row starts, so
        // earlier rows cannot be revisited.
        options.constant_memory = constantMemory ? LXW_TRUE : LXW_FALSE;
        wb = workbook_new_opt(file.constData(), &options);
        // On failure the reserved file is removed and wb stays null, so every later call returns
        // this error.
        if (!wb) {
            error = QStringLiteral("cannot create workbook %1").arg(target);
            QFile::remove(partPath);
            return;
        }
        formats = std::make_unique<Formats>(wb);
    }

    // Frees the workbook without saving and removes the part file. It then resets the pointers and
    // the path, so a second call does nothing.
    void drop()
    {
        if (wb)
            lxw_workbook_free(wb);
        wb = nullptr;
        ws = nullptr;
        if (!partPath.isEmpty())
            QFile::remove(partPath);
        partPath.clear();
    }

    // Only the first error is kept, so the message names the cause rather than its consequences.
    void fail(const QString& why)
    {
        if (error.isEmpty())
            error = why;
    }

    QString addSheet(const QString& name, const SheetDoc& frame)
    {
        if (!wb)
            return error;
        // Later append and appendRow calls write to this newest sheet.
        ws = workbook_add_worksheet(wb, name.toUtf8().constData());
        if (!ws) {
            fail(QStringLiteral("cannot add worksheet %1").arg(name));
            return error;
        }
        sheets.push_back(ws);
        // The workbook title comes from the first sheet whose frame has a caption. The caption's
        // bytes are kept in Impl while the properties point at them.
        if (caption.isNull() && !frame.caption.isEmpty()) {
            caption = frame.caption.toUtf8();
            lxw_doc_properties props{};
            props.title = const_cast<char*>(caption.constData());
            workbook_set_properties(wb, &props);
        }
        // Widths are stored counted from 1 in the frame. The start and end column are the same, so
        // each column is set on its own.
        for (auto it = frame.columnWidths().constBegin(); it != frame.columnWidths().constEnd(); ++it)
            worksheet_set_column(ws, lxw_col_t(it.key() - 1), lxw_col_t(it.key() - 1), it.value(), nullptr);
        const QString pageError = setPage(ws, frame.page);
        if (!pageError.isEmpty())
            fail(pageError);
        // The frame's own cells, merges and heights are written the same way as any later part.
        return append(frame);
    }

    // Row by row from the top, so that a workbook written in constant memory
    // gets every row: a row's height and merged ranges come before its cells.
    QString append(const SheetDoc& doc)
    {
        if (!wb || !ws)
            return error.isEmpty() ? QStringLiteral("no worksheet") : error;
        const auto styles = doc.resolvedStyles();
        const auto& cells = doc.cells();
        // Every cell with a value or a style of its own, merged ones included
        // (a merged area keeps each cell's borders), in row order.
        std::vector<std::pair<int, int>> keys;
        // This is an upper bound: the union of both key sets.
        keys.reserve(size_t(cells.size() + styles.size()));
        {
            auto c = cells.keyBegin();
            auto s = styles.keyBegin();
            while (c != cells.keyEnd() || s != styles.keyEnd()) {
                // Both maps iterate in (row, column) order, so this merge keeps row order without
                // sorting. For example, cells (1,1),(2,1) and styles (1,1),(1,2) give
                // (1,1),(1,2),(2,1), with the shared key taken once.
                if (s == styles.keyEnd() || (c != cells.keyEnd() && *c < *s)) {
                    keys.push_back(*c++);
                } else if (c == cells.keyEnd() || *s < *c) {
                    keys.push_back(*s++);
                } else {
                    keys.push_back(*c++);
                    ++s;
                }
            }
        }
        auto styleOf = [&styles](std::pair<int, int> at) -> const SheetStyle* {
            const auto it = styles.constFind(at);
            return it == styles.constEnd() ? nullptr : &*it;
        };
        std::vector<SheetRange> merges = doc.merges();
        // The sort is stable, so merges starting on the same row keep their order.
        std::stable_sort(merges.begin(), merges.end(),
                         [](const SheetRange& a, const SheetRange& b) { return a.firstRow < b.firstRow; });
        auto merge = merges.cbegin();
        auto height = doc.rowHeights().constBegin();
        // Heights and merged ranges of the rows up to `row`.
        auto reach = [&](int row) {
            // The height and merge iterators persist across calls, so each height and merge is
            // emitted once, in step with the rows being written.
            for (; height != doc.rowHeights().constEnd() && height.key() <= row; ++height)
                if (worksheet_set_row(ws, lxw_row_t(height.key() - 1), height.value(), nullptr) != LXW_NO_ERROR)
                    fail(QStringLiteral("cannot set the height of row %1").arg(height.key()));
            for (; merge != merges.cend() && merge->firstRow <= row; ++merge) {
                const SheetRange& m = *merge;
                const SheetDoc::Cell* cell = doc.cell(m.firstRow, m.firstColumn);
                // The merge takes the format of its top-left cell. The loop below then writes that
                // cell again with its value.
                lxw_format* f = formats->get(styleOf({m.firstRow, m.firstColumn}), cell ? cell->numberFormat : QString());
                if (worksheet_merge_range(ws, lxw_row_t(m.firstRow - 1), lxw_col_t(m.firstColumn - 1),
                                          lxw_row_t(m.lastRow - 1), lxw_col_t(m.lastColumn - 1), "", f)
                    != LXW_NO_ERROR)
                    fail(QStringLiteral("cannot merge %1").arg(m.toString()));
            }
        };
        for (const std::pair<int, int>& at : keys) {
            reach(at.first);
            const lxw_row_t r = lxw_row_t(at.first - 1);
            const lxw_col_t c = lxw_col_t(at.second - 1);
            const SheetDoc::Cell* cell = doc.cell(at.first, at.second);
            lxw_format* f = formats->get(styleOf(at), cell ? cell->numberFormat : QString());
            lxw_error e = LXW_NO_ERROR;
            // A key that comes only from the styles is written as a blank carrying its format.
            if (!cell)
                e = f ? worksheet_write_blank(ws, r, c, f) : LXW_NO_ERROR;
            else if (cell->kind == SheetDoc::Cell::Kind::Number)
                e = worksheet_write_number(ws, r, c, cell->number, f);
            else
                // A cell holds at most 32,767 characters; a longer note is cut
                // rather than failing the whole export.
                e = worksheet_write_string(ws, r, c, cell->text.left(32767).toUtf8().constData(), f);
            if (e != LXW_NO_ERROR)
                fail(QStringLiteral("cannot write cell %1").arg(SheetRange::cell(at.first, at.second).toString()));
        }
        // Emits the heights and merges of rows after the last cell, such as a merged heading with
        // no stored cell.
        reach(INT_MAX);
        return error;
    }

    QString close()
    {
        if (!wb)
            return error.isEmpty() ? QStringLiteral("workbook already closed") : error;
        // workbook_close writes and frees the workbook, so the pointer is dropped at once.
        const lxw_error closed = workbook_close(wb);
        wb = nullptr;
        ws = nullptr;
        if (closed != LXW_NO_ERROR)
            fail(QStringLiteral("cannot save %1: %2").arg(path, QString::fromUtf8(lxw_strerror(closed))));
        if (error.isEmpty()) {
            // QFile::rename does not replace an existing file, so the old file is removed just
            // before the rename.
            if (QFileInfo::exists(path) && !QFile::remove(path))
                fail(QStringLiteral("cannot replace %1").arg(path));
            else if (!QFile::rename(partPath, path))
                fail(QStringLiteral("cannot move the workbook to %1").arg(path));
            else
                partPath.clear();
        }
        // After any error this removes the part file; the target is touched only after a clean
        // close.
        drop();
        return error;
    }
};

QString Stream::appendRow(int row, const std::vector<SheetDoc::Cell>& cells, const std::vector<SheetStyle>& styles)
{
    return d_->appendRow(row, cells, styles);
}

// The width applies to every sheet added so far, not to sheets added later.
void Stream::setColumnWidth(int column, double characters)
{
    // Column widths are kept apart from the rows, so they may come last.
    for (lxw_worksheet* sheet : d_->sheets)
        worksheet_set_column(sheet, lxw_col_t(column - 1), lxw_col_t(column - 1), characters, nullptr);
}

Stream::Stream(const QString& path) : d_(std::make_unique<Impl>(path, true)) {}

// A stream destroyed without close frees the workbook and removes its part file.
Stream::~Stream() { d_->drop(); }

QString Stream::addSheet(const QString& name, const SheetDoc& frame) { return d_->addSheet(name, frame); }

QString Stream::append(const SheetDoc& part) { return d_->append(part); }

QString Stream::close() { return d_->close(); }

void Stream::discard() { d_->drop(); }

QString write(const SheetDoc& doc, const QString& path)
{
    // Uses normal memory mode, since the whole document is present at once.
    Stream::Impl w(path, false);
    // The return value is not needed here: the first error stays in Impl, and close returns it,
    // also when the workbook was never created.
    w.addSheet(QStringLiteral("Sheet1"), doc);
    return w.close();
}

} // namespace SheetXlsxWriter
