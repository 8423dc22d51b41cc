#include "import/bill_file.h"

#include "import/sheet_table.h"
#include "import/spreadsheet_reader.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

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
    cell = cell.trimmed();
    if (cell.startsWith(QLatin1String("=\"")) && cell.endsWith(u'"') && cell.size() >= 3)
        cell = cell.mid(2, cell.size() - 3).trimmed();
    return cell;
}

} // namespace

BillEncoding detectEncoding(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF") || isValidUtf8(bytes))
        return BillEncoding::Utf8;
    return BillEncoding::Gb18030;
}

QString decode(const QByteArray& bytes, BillEncoding encoding)
{
    if (encoding == BillEncoding::Utf8) {
        QStringDecoder d(QStringDecoder::Utf8);   // drops a byte-order mark
        return d(bytes);
    }
    QStringDecoder d("GB18030");
    return d(bytes);
}

QString encodingName(BillEncoding encoding)
{
    return encoding == BillEncoding::Utf8 ? QStringLiteral("UTF-8") : QStringLiteral("GB18030");
}

QList<QStringList> parseCsv(const QString& text)
{
    const QChar sep = separatorOf(text);
    QList<QStringList> lines;
    QStringList cells;
    QString cell;
    bool quoted = false;     // inside a quoted cell
    bool any = false;        // the current line has content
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
        if (c == u'"' && cell.trimmed().isEmpty()) {
            cell.clear();
            quoted = true;
            any = true;
        } else if (c == u'"' && cell.trimmed() == u'=') {
            // ="0123": the digits stay text.
            cell.clear();
            quoted = true;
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
            lines << (any || !cells.first().isEmpty() ? cells : QStringList());
            cells.clear();
            any = false;
        } else {
            cell += c;
            any = true;
        }
    }
    if (any || !cell.isEmpty() || !cells.isEmpty()) {
        cells << cleanCell(cell);
        lines << cells;
    }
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
    if (info.size() > SheetLimits::kMaxFileBytes) {
        out.error = SheetMessages::tooLarge();
        return out;
    }
    const QByteArray head = file.peek(8);
    const bool zip = head.startsWith("PK\x03\x04");
    const bool cfb = head == QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    if (zip || cfb) {
        file.close();
        SheetReadResult r = SpreadsheetReader::readFirstSheet(path);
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
                cell = cell.trimmed();
            out.lines << std::move(row);
        }
        return out;
    }
    const QByteArray bytes = file.readAll();
    out.isText = true;
    out.encoding = encoding.value_or(detectEncoding(bytes));
    out.lines = parseCsv(decode(bytes, out.encoding));
    if (out.lines.size() > SheetLimits::kMaxRows)
        out.error = SheetMessages::tooLarge();
    return out;
}

namespace {

QString squeezed(const QString& title)
{
    QString t = title;
    t.remove(u' ');
    t.replace(u'（', u'(').replace(u'）', u')');
    return t;
}

} // namespace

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
