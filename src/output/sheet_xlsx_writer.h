#pragma once
// Writes SheetDocs as .xlsx workbooks: one sheet at once ("Sheet1"), or a
// large list streamed part by part with memory bounded by a part.

#include "output/sheet_doc.h"

#include <memory>
#include <vector>

namespace SheetXlsxWriter {

// Empty text on success, otherwise what went wrong (for logs; the user sees
// the export's own message).
QString write(const SheetDoc& doc, const QString& path);

// A workbook written row by row (the library's constant-memory mode): each
// part appended must lie below every row written before on its sheet, and a
// merged range must stay within one row.  Nothing appears at `path` until
// close() succeeds; a stream dropped or discarded leaves no file.
class Stream {
public:
    explicit Stream(const QString& path);
    ~Stream();
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    // Starts the worksheet `name` with the frame's widths, page setup and
    // cells (the frame's caption becomes the workbook's title once).
    QString addSheet(const QString& name, const SheetDoc& frame);
    // The cells, styles and row heights of `part`, on the current sheet.
    QString append(const SheetDoc& part);
    // One row of the current sheet below what was written, cell i in column
    // i + 1 with style styles[i] (an empty text cell is written blank when
    // its style says anything).  The styles must stay alive while the stream
    // writes: the formats made for them are kept by their address.
    QString appendRow(int row, const std::vector<SheetDoc::Cell>& cells, const std::vector<SheetStyle>& styles);
    // The width of a column on every sheet so far, in characters.
    void setColumnWidth(int column, double characters);
    // Saves the workbook; empty text on success.
    QString close();
    void discard();

private:
    friend QString write(const SheetDoc& doc, const QString& path);
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace SheetXlsxWriter
