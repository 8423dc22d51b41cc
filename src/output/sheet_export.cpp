/*
 * Prepares a sheet for saving and turns a failed save into a message for the user. write works on
 * a copy of the document. Money columns are widened first, then planned columns that hold
 * identifiers, and then the title font or last title column is fitted; this order matters because
 * the title step reads the widths the first two may have changed. The copy goes to
 * SheetXlsxWriter::write, and a written file is given the private mode. Any error, or a file that
 * is not there afterwards, becomes a message from writeFailure, which looks only at the path and
 * its folder.
 */
#include "output/sheet_export.h"

#include "data/file_modes.h"
#include "data/money.h"
#include "data/text_limits.h"
#include "output/sheet_layouts.h"
#include "output/sheet_xlsx_writer.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <algorithm>
#include <cmath>

namespace SheetExport {

namespace {

// Columns without a width of their own have the spreadsheet's default.
constexpr double kDefaultWidth = 8.43;

} // namespace

QString fileName(const QString& caption)
{
    // Trimming comes before the replacement, so spaces around the caption vanish but spaces inside
    // stay. For example, " a/b. " becomes "a/b.", then "a_b.", then "a_b", and finally "a_b.xlsx".
    QString base = caption.trimmed();
    static const QString refused = QStringLiteral("\\/:*?\"<>|");
    for (QChar& c : base)
        if (refused.contains(c) || c.unicode() < 0x20)
            c = QLatin1Char('_');
    while (base.endsWith(QLatin1Char('.')))
        base.chop(1);
    // A caption that is empty, or made only of dots, still gets the name "Sheet.xlsx".
    if (base.isEmpty())
        base = QStringLiteral("Sheet");
    return base + QStringLiteral(".xlsx");
}

void setMoney(SheetDoc& doc, const SheetRange& range)
{
    // Both bounds are inclusive, so a range whose first row or column comes after its last sets
    // nothing.
    for (int row = range.firstRow; row <= range.lastRow; ++row)
        for (int column = range.firstColumn; column <= range.lastColumn; ++column)
            doc.setNumberFormat(row, column, kMoneyFormat);
}

double moneyWidth(double value)
{
    // The figure as the format shows it, its sign and a little room either side.
    const double cents = std::round(std::abs(value) * 100);
    // The clamp keeps the rounded cents within qint64 before the cast. The sign is left out here
    // and counted on the next line.
    const QString shown = Money::fromCents(qint64(std::min(cents, 9.2e18))).toDisplay();
    // For example, a negative figure whose display has 8 characters needs 8 + 1 + 2 = 11
    // characters.
    return double(shown.size()) + (value < 0 ? 1 : 0) + 2;
}

void fitMoneyColumns(SheetDoc& doc)
{
    QMap<int, double> needed;
    const auto styles = doc.resolvedStyles();
    for (auto it = doc.cells().constBegin(); it != doc.cells().constEnd(); ++it) {
        if (it->kind != SheetDoc::Cell::Kind::Number)
            continue;
        const auto style = styles.constFind(it.key());
        // A number format set on the range wins over the cell's own, the same rule the writer's
        // Formats applies, so this check sees the format the file will show.
        const QString format = style != styles.constEnd() && style->numberFormat ? *style->numberFormat : it->numberFormat;
        if (format != kMoneyFormat)
            continue;
        const int column = it.key().second;
        needed[column] = std::max(needed.value(column), moneyWidth(it->number));
    }
    for (auto it = needed.constBegin(); it != needed.constEnd(); ++it)
        if (it.value() > doc.columnWidths().value(it.key(), kDefaultWidth))
            doc.setColumnWidth(it.key(), it.value());
}

double identifierWidth(const QString& text)
{
    // Empty text, or text longer than kNameBytes, makes no claim on the column.
    if (text.isEmpty() || text.size() > kNameBytes)
        return 0;
    for (QChar c : text)
        if (!(c.unicode() < 0x80 && (c.isLetterOrNumber() || c == u'-' || c == u'_')))
            return 0;
    return double(text.size());
}

void fitIdentifierColumns(SheetDoc& doc)
{
    QMap<int, double> needed;
    for (auto it = doc.cells().constBegin(); it != doc.cells().constEnd(); ++it) {
        const auto [row, column] = it.key();
        // Only columns with a planned width are considered; the others keep the spreadsheet's
        // default.
        if (it->kind != SheetDoc::Cell::Kind::Text || !doc.columnWidths().contains(column))
            continue;
        // A merged cell spans several columns, so its text says nothing about the width of one
        // column.
        if (std::any_of(doc.merges().begin(), doc.merges().end(),
                        [&](const SheetRange& r) { return r.contains(row, column); }))
            continue;
        needed[column] = std::max(needed.value(column), identifierWidth(it->text));
    }
    for (auto it = needed.constBegin(); it != needed.constEnd(); ++it)
        if (it.value() > doc.columnWidths().value(it.key()))
            doc.setColumnWidth(it.key(), it.value() + 1);
}

QString write(const SheetDoc& doc, const QString& path)
{
    SheetDoc fitted = doc;
    fitMoneyColumns(fitted);
    fitIdentifierColumns(fitted);
    SheetLayouts::fitTitle(fitted);
    // An empty return from the writer is not enough on its own; the file must also exist at the
    // path.
    if (!SheetXlsxWriter::write(fitted, path).isEmpty() || !QFileInfo::exists(path))
        return writeFailure(path);
    FileModes::setMode(path, FileModes::kPrivateFile);
    return QString();
}

QString writeFailure(const QString& path)
{
    const QFileInfo file(path);
    const QFileInfo folder(file.absolutePath());
    QString reason;
    // The first matching cause wins, checked from the folder down to the disk. The disk checks
    // count only when Qt can read the volume, and less than 1 MiB free is reported as a full disk.
    if (!folder.exists())
        reason = QStringLiteral("文件夹“%1”不存在。").arg(QDir::toNativeSeparators(folder.absoluteFilePath()));
    else if (!folder.isDir())
        reason = QStringLiteral("“%1”不是文件夹。").arg(QDir::toNativeSeparators(folder.absoluteFilePath()));
    else if (!folder.isWritable())
        reason = QStringLiteral("没有在文件夹“%1”中写入文件的权限。").arg(QDir::toNativeSeparators(folder.absoluteFilePath()));
    else if (file.exists() && (file.isDir() || !file.isWritable()))
        reason = QStringLiteral("同名的文件是只读的，或者是一个文件夹。");
    else if (const QStorageInfo disk(folder.absoluteFilePath()); disk.isValid() && disk.isReadOnly())
        reason = QStringLiteral("这个位置是只读的。");
    else if (disk.isValid() && disk.bytesAvailable() < 1024 * 1024)
        reason = QStringLiteral("磁盘空间不足。");
    else
        reason = QStringLiteral("写入时出错，请换一个位置再试。");
    // Both the file path and the folder paths are shown with the platform's separators.
    return QStringLiteral("无法保存文件“%1”：%2").arg(QDir::toNativeSeparators(file.absoluteFilePath()), reason);
}

} // namespace SheetExport
