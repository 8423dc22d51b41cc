// account-tool xls-sheet PATH SHEET [--with-time]: reads one worksheet of a 97-2003 .xls
// and prints it as JSON on stdout (date-time cells with their time of day
// and text cells as written with --with-time). Account runs this in its own process so
// that a crash or a hang inside FreeXL on a damaged file cannot take the
// program down with it.
//
// Output (UTF-8, one JSON object): {"error": "..."} for a message for the
// user, or {"titles": [...], "rows": [[...], ...], "titleRow": n}. Exit 0 either way.

#include "command.h"

#include "import/xls_reader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

namespace {

int runXlsSheet(const QStringList& args);

const ToolCommand kXlsSheet{"xls-sheet", "xls-sheet PATH SHEET [--with-time]", runXlsSheet};
const ToolCommandRegistrar kRegistrar(kXlsSheet);

int runXlsSheet(const QStringList& args)
{
    const bool withTime = args.size() == 3 && args[2] == QLatin1String("--with-time");
    if (args.size() != 2 && !withTime)
        return toolUsageError(kXlsSheet);
    const SheetReadResult r = XlsReader::readSheet(args[0], args[1], withTime ? SheetDates::WithTime : SheetDates::DayOnly);
    QJsonObject out;
    if (!r.ok()) {
        out.insert(QStringLiteral("error"), r.error);
    } else {
        QJsonArray rows;
        for (const QStringList& row : r.table.rows)
            rows.append(QJsonArray::fromStringList(row));
        out.insert(QStringLiteral("titles"), QJsonArray::fromStringList(r.table.titles));
        out.insert(QStringLiteral("rows"), rows);
        out.insert(QStringLiteral("titleRow"), r.table.titleRow);
    }
    const QByteArray bytes = QJsonDocument(out).toJson(QJsonDocument::Compact);
    if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) != size_t(bytes.size()) || std::fflush(stdout) != 0)
        return ToolFailed;
    return ToolOk;
}

} // namespace
