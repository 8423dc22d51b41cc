/*
 * Picks a reader for an import file by its first bytes. A zip signature goes to XlsxReader in this
 * process, the eight-byte compound-document signature goes to a helper program run as a child
 * process, and anything else is refused. The helper's path and timeout are process-wide settings
 * that share one mutex. The helper prints its table as a JSON object on standard output, and
 * parseHelperOutput turns that back into a SheetReadResult; a helper failure that carries no
 * message of its own becomes the damaged-file message.
 */
#include "import/spreadsheet_reader.h"

#include "import/xlsx_reader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QProcess>

#include <algorithm>

namespace SpreadsheetReader {

namespace {

// Guards g_helper and g_timeoutMs; every read and every write of either takes this lock.
QMutex g_mutex;
QString g_helper; // empty: account-tool next to the running program
int g_timeoutMs = 60'000;

// A non-array gives an empty list. A non-string element still adds an entry, but it clears *ok so
// the caller can reject the whole answer. *ok is only ever cleared, never set, so one flag can
// collect the checks of many calls.
QStringList stringList(const QJsonValue& v, bool* ok)
{
    QStringList out;
    if (!v.isArray()) {
        *ok = false;
        return out;
    }
    const QJsonArray a = v.toArray();
    out.reserve(a.size());
    for (const QJsonValue& e : a) {
        if (!e.isString())
            *ok = false;
        out.append(e.toString());
    }
    return out;
}

// The helper's answer, or a damaged-file message when it cannot be understood.
SheetReadResult parseHelperOutput(const QByteArray& bytes)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject())
        return SheetReadResult::failure(SheetMessages::damaged());
    const QJsonObject o = doc.object();
    // An "error" key wins over any table in the same object; an empty or non-string message falls
    // back to the generic damaged message.
    if (o.contains(QStringLiteral("error"))) {
        const QString message = o.value(QStringLiteral("error")).toString();
        return SheetReadResult::failure(message.isEmpty() ? SheetMessages::damaged() : message);
    }
    bool ok = true;
    SheetReadResult r;
    r.table.titles = stringList(o.value(QStringLiteral("titles")), &ok);
    const QJsonValue rows = o.value(QStringLiteral("rows"));
    // When "rows" is missing or not an array, the answer is damaged; toArray() is then empty and
    // the loop below adds nothing.
    if (!rows.isArray())
        ok = false;
    for (const QJsonValue& row : rows.toArray())
        r.table.rows.append(stringList(row, &ok));
    // A titleRow that is missing, negative or not an integer becomes 0.
    r.table.titleRow = std::max(0, o.value(QStringLiteral("titleRow")).toInt());
    if (!ok)
        return SheetReadResult::failure(SheetMessages::damaged());
    return r;
}

SheetReadResult readXlsInHelper(const QString& path, const QString& sheetName, SheetDates dates)
{
    const QString program = xlsHelper();
    // The timeout is copied under the lock and the lock is released before the process is waited
    // for, so a slow read does not hold the mutex.
    int timeoutMs;
    {
        QMutexLocker lock(&g_mutex);
        timeoutMs = g_timeoutMs;
    }
    if (program.isEmpty())
        return SheetReadResult::failure(SheetMessages::damaged());

    QProcess helper;
    // Standard error is discarded and standard input is the null device, so the only output kept
    // is the JSON on standard output.
    helper.setStandardErrorFile(QProcess::nullDevice());
    helper.setStandardInputFile(QProcess::nullDevice());
    QStringList args{QStringLiteral("xls-sheet"), path, sheetName};
    if (dates == SheetDates::WithTime)
        args << QStringLiteral("--with-time");
    helper.start(program, args);
    // Starting and finishing each get the full timeout, so one read can wait up to twice that
    // value.
    if (!helper.waitForStarted(timeoutMs))
        return SheetReadResult::failure(SheetMessages::damaged());
    if (!helper.waitForFinished(timeoutMs)) {
        // After the kill, a wait of up to 5 s lets the child be reaped before the QProcess is
        // destroyed.
        helper.kill();
        helper.waitForFinished(5'000);
        return SheetReadResult::failure(SheetMessages::damaged() + QStringLiteral("（读取超时）"));
    }
    // A crash or a nonzero exit code counts as a damaged file, whatever the helper printed.
    if (helper.exitStatus() != QProcess::NormalExit || helper.exitCode() != 0)
        return SheetReadResult::failure(SheetMessages::damaged());
    return parseHelperOutput(helper.readAllStandardOutput());
}

} // namespace

void setXlsHelper(const QString& program)
{
    QMutexLocker lock(&g_mutex);
    g_helper = program;
}

QString xlsHelper()
{
    {
        QMutexLocker lock(&g_mutex);
        if (!g_helper.isEmpty())
            return g_helper;
    }
    // Without a QCoreApplication the program's folder is unknown. The empty result makes
    // readXlsInHelper report a damaged file.
    if (!QCoreApplication::instance())
        return {};
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("account-tool"));
}

void setXlsTimeout(int milliseconds)
{
    QMutexLocker lock(&g_mutex);
    g_timeoutMs = milliseconds;
}

SheetReadResult readSheet(const QString& path, const QString& sheetName, SheetDates dates)
{
    const QFileInfo info(path);
    if (!info.exists() || info.isDir())
        return SheetReadResult::failure(SheetMessages::cannotOpen(path));
    // The size limit is checked before any byte is read.
    if (info.size() > SheetLimits::kMaxFileBytes)
        return SheetReadResult::failure(SheetMessages::tooLarge());

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return SheetReadResult::failure(SheetMessages::cannotOpen(path));
    // Eight bytes are enough to tell the formats apart. A file shorter than that can still pass
    // the 4-byte zip test but never the compound-document test, which compares all 8.
    const QByteArray head = file.read(8);
    file.close();

    static const char zipMagic[] = {'P', 'K', '\x03', '\x04'};
    static const char cfbMagic[] = {'\xD0', '\xCF', '\x11', '\xE0', '\xA1', '\xB1', '\x1A', '\xE1'};
    if (head.startsWith(QByteArray::fromRawData(zipMagic, 4)))
        return XlsxReader::readSheet(path, sheetName, dates);
    if (head == QByteArray::fromRawData(cfbMagic, 8))
        return readXlsInHelper(info.absoluteFilePath(), sheetName, dates);
    return SheetReadResult::failure(SheetMessages::notASpreadsheet());
}

} // namespace SpreadsheetReader
