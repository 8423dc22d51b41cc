#pragma once
// A bill exported by a bank or a payment app, read as lines of cells: CSV in
// UTF-8 (with or without a byte-order mark), GB18030 or UTF-16 (a spreadsheet
// program's "Unicode text"), or the first sheet of an .xlsx/.xls file.  Such exports begin with lines of free text; the line
// of titles is found by its titles.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <limits>
#include <optional>

enum class BillEncoding { Utf8, Gb18030, Utf16Le, Utf16Be };

struct BillLines {
    QList<QStringList> lines;   // every line of the file, cells trimmed
    bool isText = false;        // a CSV (the encoding applies)
    BillEncoding encoding = BillEncoding::Utf8;
    QString error;              // a message for the user; empty when read
    bool ok() const { return error.isEmpty(); }
};

namespace BillFile {

// UTF-16 by its byte-order mark (or, without one, by the zero bytes of its
// ASCII characters), UTF-8 when the bytes start with its byte-order mark or
// are valid UTF-8, else GB18030 (which holds GBK and GB2312).
BillEncoding detectEncoding(const QByteArray& bytes);
// The text; `invalid` tells whether some bytes were no text of the encoding
// (they become U+FFFD).
QString decode(const QByteArray& bytes, BillEncoding encoding, bool* invalid = nullptr);
QString encodingName(BillEncoding encoding);   // "UTF-8", "GB18030", "UTF-16LE", "UTF-16BE"
inline constexpr BillEncoding kBillEncodings[] = {BillEncoding::Utf8, BillEncoding::Gb18030, BillEncoding::Utf16Le,
                                                  BillEncoding::Utf16Be};

// A character that stands for bytes that were no text (U+FFFD) or a zero
// byte: what a cell that holds one would store is not what the bill says.
bool hasUnreadableText(const QString& cell);

// Lines of comma-separated cells (a tab or semicolon when the text uses that
// instead); quoted cells may hold separators, doubled quotes and line breaks.
// Cells are trimmed, a line break inside a cell becomes a blank, and the ="..." form spreadsheets use to keep digits as
// text gives its inner text.
// Reading stops, with `tooLarge` set, at more than `maxLines` lines or when
// the lines held would take more than `maxBytes` of memory (counted as read).
// `unterminatedQuote` tells whether the text ends inside a quoted cell, and
// on which line (1-based) that cell began.
struct CsvLimits {
    qsizetype maxLines = 1048576;
    qint64 maxBytes = std::numeric_limits<qint64>::max();
};
struct CsvState {
    bool tooLarge = false;
    int unterminatedQuote = 0;
};
QList<QStringList> parseCsv(const QString& text, const CsvLimits& limits = {}, CsvState* state = nullptr);

// The memory a bill's lines may take: a multiple of the file's size (what a
// real bill of that size takes with room to spare), at least 64 MB.
qint64 csvMemoryBudget(qint64 fileBytes);
// "CSV文件内容过多…": a CSV over the limits.
QString csvTooLarge();

// Reads the file: a spreadsheet by its content, anything else as CSV in the
// given encoding or the detected one.
BillLines read(const QString& path, std::optional<BillEncoding> encoding = std::nullopt);

// The first line (0-based) holding a date-like title (时间, 日期) and an
// amount-like one (金额, 收入, 支出 ...); -1 when there is none.
int findTitleLine(const QList<QStringList>& lines);
// A title as titles are compared: without blanks, full-width parentheses as plain ones.
QString squeezed(const QString& title);

} // namespace BillFile
