#include "import/bill_file.h"

#include "import/sheet_table.h"
#include "import/spreadsheet_reader.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringDecoder>
#include <algorithm>
#include <new>

namespace BillFile {

namespace {

bool isValidUtf8(const QByteArray& bytes)
{
    QStringDecoder d(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString s = d(bytes);
    return !d.hasError();
}

QChar separatorOf(const QString& text)
{
    // The separator that splits the most lines into more than one cell among
    // the first lines (outside quotes is not worth the care here).
    const QStringList head = text.left(64 * 1024).split(u'\n').mid(0, 60);
    QChar best = u',';
    int bestLines = 0;
    for (QChar sep : {QChar(u','), QChar(u'\t'), QChar(u';')}) {
        int lines = 0;
        for (const QString& l : head)
            lines += l.contains(sep) ? 1 : 0;
        if (lines > bestLines) {
            best = sep;
            bestLines = lines;
        }
    }
    return best;
}

QString cleanCell(QString cell)
{
    cell.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(u'\n', u' ').replace(u'\r', u' ');
    cell = cell.trimmed();
    if (cell.startsWith(QLatin1String("=\"")) && cell.endsWith(u'"') && cell.size() >= 3)
        cell = cell.mid(2, cell.size() - 3).trimmed();
    return cell;
}

} // namespace

BillEncoding detectEncoding(const QByteArray& bytes)
{
    if (bytes.startsWith("\xFF\xFE"))
        return BillEncoding::Utf16Le;
    if (bytes.startsWith("\xFE\xFF"))
        return BillEncoding::Utf16Be;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return BillEncoding::Utf8;
    // UTF-16 without a mark: titles, digits and separators are ASCII, so one
    // byte of most pairs is zero, always the same one.
    const qsizetype pairs = std::min<qsizetype>(bytes.size() / 2, 4096);
    qsizetype zeroEven = 0, zeroOdd = 0;
    for (qsizetype i = 0; i < pairs; ++i) {
        zeroEven += bytes[2 * i] == 0 ? 1 : 0;
        zeroOdd += bytes[2 * i + 1] == 0 ? 1 : 0;
    }
    if (pairs >= 8 && zeroOdd * 3 >= pairs && zeroEven * 20 < pairs)
        return BillEncoding::Utf16Le;
    if (pairs >= 8 && zeroEven * 3 >= pairs && zeroOdd * 20 < pairs)
        return BillEncoding::Utf16Be;
    if (isValidUtf8(bytes))
        return BillEncoding::Utf8;
    return BillEncoding::Gb18030;
}

QString decode(const QByteArray& bytes, BillEncoding encoding, bool* invalid)
{
    // Every decoder drops a leading byte-order mark.
    QStringDecoder d = [&] {
        switch (encoding) {
        case BillEncoding::Utf8: return QStringDecoder(QStringDecoder::Utf8);
        case BillEncoding::Utf16Le: return QStringDecoder(QStringDecoder::Utf16LE);
        case BillEncoding::Utf16Be: return QStringDecoder(QStringDecoder::Utf16BE);
        case BillEncoding::Gb18030: break;
        }
        return QStringDecoder("GB18030");
    }();
    QString text = d(bytes);
    if (invalid)
        *invalid = d.hasError() || text.contains(QChar::ReplacementCharacter);
    return text;
}

QString encodingName(BillEncoding encoding)
{
    switch (encoding) {
    case BillEncoding::Utf8: return QStringLiteral("UTF-8");
    case BillEncoding::Gb18030: return QStringLiteral("GB18030");
    case BillEncoding::Utf16Le: return QStringLiteral("UTF-16LE");
    case BillEncoding::Utf16Be: return QStringLiteral("UTF-16BE");
    }
    return {};
}

bool hasUnreadableText(const QString& cell)
{
    return cell.contains(QChar::ReplacementCharacter) || cell.contains(QChar(u'\0'));
}

qint64 csvMemoryBudget(qint64 fileBytes)
{
    return std::max<qint64>(64ll * 1024 * 1024, fileBytes * 24);
}

QString csvTooLarge()
{
    return QStringLiteral("CSV文件内容过多（超过 %1 行或单元格过多），无法读取！请把账单分成几个文件导入。")
        .arg(QLocale(QLocale::Chinese).toString(1048576));
}

QList<QStringList> parseCsv(const QString& text, const CsvLimits& limits, CsvState* state)
{
    const QChar sep = separatorOf(text);
    QList<QStringList> lines;
    QStringList cells;
    QString cell;
    bool quoted = false;     // inside a quoted cell
    int quoteLine = 0;       // where the open quoted cell began
    bool any = false;        // the current line has content
    // What the lines held take: each line's list and each cell's text with
    // the allocator's overhead, counted as they are stored.
    qint64 held = 0;
    auto endLine = [&] {
        held += 64;
        for (const QString& c : cells)
            held += 48 + 2 * c.size();
        lines << (any || !cells.first().isEmpty() ? cells : QStringList());
        cells.clear();
        any = false;
        return lines.size() <= limits.maxLines && held <= limits.maxBytes;
    };
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < n && text.at(i + 1) == u'"') {
                    cell += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                cell += c;
            }
            continue;
        }
        if (c == u'"' && (cell.trimmed().isEmpty() || cell.trimmed() == u'=')) {
            // ="0123": the digits stay text.
            cell.clear();
            quoted = true;
            quoteLine = int(lines.size()) + 1;
            any = true;
        } else if (c == sep) {
            cells << cleanCell(cell);
            cell.clear();
            any = true;
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
                ++i;
            cells << cleanCell(cell);
            cell.clear();
            if (!endLine()) {
                lines.clear();
                if (state)
                    state->tooLarge = true;
                return lines;
            }
        } else {
            cell += c;
            any = true;
        }
    }
    if (any || !cell.isEmpty() || !cells.isEmpty()) {
        cells << cleanCell(cell);
        any = true;
        if (!endLine()) {
            lines.clear();
            if (state)
                state->tooLarge = true;
            return lines;
        }
    }
    if (state && quoted)
        state->unterminatedQuote = quoteLine;
    return lines;
}

BillLines read(const QString& path, std::optional<BillEncoding> encoding)
{
    BillLines out;
    const QFileInfo info(path);
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        out.error = SheetMessages::cannotOpen(path);
        return out;
    }
    const QByteArray head = file.peek(8);
    const bool zip = head.startsWith("PK\x03\x04");
    const bool cfb = head == QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    if (info.size() > SheetLimits::kMaxFileBytes) {
        out.error = zip || cfb ? SheetMessages::tooLarge() : csvTooLarge();
        return out;
    }
    if (zip || cfb) {
        file.close();
        // Date-time cells keep their time: the same bill as CSV matches it.
        SheetReadResult r = SpreadsheetReader::readFirstSheet(path, SheetDates::WithTime);
        if (!r.ok()) {
            out.error = r.error;
            return out;
        }
        // The reader names a column whose first cell is empty "F" + its
        // position; in a bill the first line is free text, so those are empty.
        QStringList first = r.table.titles;
        for (qsizetype c = 0; c < first.size(); ++c)
            if (first[c] == QStringLiteral("F%1").arg(c + 1))
                first[c].clear();
        // Lines numbered as the sheet numbers its rows.
        for (int i = 0; i < r.table.titleRow; ++i)
            out.lines << QStringList();
        out.lines << first;
        for (QStringList& row : r.table.rows) {
            for (QString& cell : row)
                cell = cell.replace(u'\n', u' ').replace(u'\r', u' ').trimmed();
            out.lines << std::move(row);
        }
        return out;
    }
    out.isText = true;
    bool invalid = false;
    QString text;
    CsvState csv;
    try {
        {
            const QByteArray bytes = file.readAll();
            out.encoding = encoding.value_or(detectEncoding(bytes));
            text = decode(bytes, out.encoding, &invalid);
        }
        out.lines = parseCsv(text, {SheetLimits::kMaxRows, csvMemoryBudget(info.size())}, &csv);
    } catch (const std::bad_alloc&) {
        out.lines.clear();
        csv.tooLarge = true;
    }
    if (csv.tooLarge)
        out.error = csvTooLarge();
    else if (csv.unterminatedQuote > 0)
        // Everything after the quote would be one cell: the file is cut short
        // or broken, and no line of it after the quote can be trusted.
        out.error = QStringLiteral("无法读取文件“%1”：第%2行有一个引号（\"）没有结束，文件不完整或已损坏！")
                        .arg(info.fileName())
                        .arg(csv.unterminatedQuote);
    else if ((invalid || text.contains(QChar(u'\0'))) && findTitleLine(out.lines) < 0)
        // Not a bill with a few bad bytes (those rows are refused one by one)
        // but text of no encoding the program reads.
        out.error = QStringLiteral("无法读取文件“%1”：它不是 UTF-8、GBK（GB18030）或 UTF-16 编码的文本！").arg(info.fileName());
    return out;
}

int findTitleLine(const QList<QStringList>& lines)
{
    static const QStringList dateWords{QStringLiteral("时间"), QStringLiteral("日期")};
    static const QStringList amountWords{QStringLiteral("金额"), QStringLiteral("发生额"), QStringLiteral("交易额")};
    static const QStringList amountTitles{QStringLiteral("收入"), QStringLiteral("支出"), QStringLiteral("存入"),
                                          QStringLiteral("支取")};
    for (qsizetype i = 0; i < lines.size(); ++i) {
        bool date = false, amount = false;
        for (const QString& cell : lines[i]) {
            const QString t = squeezed(cell);
            // A title is short; a line of free text that mentions a date is none.
            if (t.isEmpty() || t.size() > 12)
                continue;
            for (const QString& w : dateWords)
                date = date || t.contains(w);
            // A card's bill: 交易日, 记账日.
            date = date || t == QStringLiteral("交易日") || t == QStringLiteral("记账日") || t == QStringLiteral("入账日");
            for (const QString& w : amountWords)
                amount = amount || t.contains(w);
            amount = amount || amountTitles.contains(t);
        }
        if (date && amount)
            return int(i);
    }
    return -1;
}

} // namespace BillFile

QString BillFile::squeezed(const QString& title)
{
    QString t = title;
    t.remove(u' ');
    t.replace(u'（', u'(').replace(u'）', u')');
    return t;
}
