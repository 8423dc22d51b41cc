#include "data/data_file_check.h"

#include "data/database.h"
#include "data/schema.h"
#include "data/common_messages.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <sqlite3.h>

#include <algorithm>

namespace {

struct Connection {
    sqlite3* db = nullptr;
    ~Connection() { sqlite3_close_v2(db); }
};

QString errorOf(sqlite3* db) { return QString::fromUtf8(sqlite3_errmsg(db)); }

// A failed read told the way the program tells it: another program writing
// the file is no fault of the file; a damaged file is named so, with
// SQLite's own words after it.  Empty for other failures.
QString readFailure(sqlite3* db, const QString& path)
{
    switch (sqlite3_errcode(db) & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return dataFileBusyMessage();
    case SQLITE_CORRUPT:
        return dataFileDamagedMessage(errorOf(db));
    case SQLITE_NOTADB: {
        // A file that starts as a data file does but reads as none is damaged.
        QFile f(path);
        if (f.open(QIODevice::ReadOnly) && f.read(16) == QByteArray("SQLite format 3\0", 16))
            return dataFileDamagedMessage(errorOf(db));
        return {};
    }
    default:
        return {};
    }
}

// Runs a statement and collects its rows as text columns.
bool rows(sqlite3* db, const char* sql, QList<QStringList>* out, QString* error, const QString& bind = {})
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
        *error = errorOf(db);
        return false;
    }
    if (!bind.isNull()) {
        const QByteArray b = bind.toUtf8();
        sqlite3_bind_text(st, 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    }
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        QStringList row;
        for (int i = 0; i < sqlite3_column_count(st); ++i)
            row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
        out->append(row);
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) {
        *error = errorOf(db);
        return false;
    }
    return true;
}

// Schema text compared without regard to spacing and letter case.
QString normalized(const QString& sql)
{
    return sql.simplified().remove(u' ').toLower();
}

struct SchemaObject {
    QString type, sql;
};

// name -> object, for everything but SQLite's own tables.
bool schemaOf(sqlite3* db, QHash<QString, SchemaObject>* out, QString* error)
{
    QList<QStringList> list;
    if (!rows(db, "SELECT type, name, COALESCE(sql,'') FROM sqlite_master WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\'",
              &list, error))
        return false;
    for (const QStringList& r : list)
        out->insert(r[1], {r[0], r[2]});
    return true;
}

// "name TYPE" of every column, in order.
QStringList columnsOf(sqlite3* db, const QString& table)
{
    QList<QStringList> list;
    QString error;
    rows(db, "SELECT name, type FROM pragma_table_info(?)", &list, &error, table);
    QStringList cols;
    for (const QStringList& r : list)
        cols << r[0] + u' ' + r[1].toUpper();
    return cols;
}

bool isAddedTable(const QString& name)
{
    return std::any_of(std::begin(kAddedTables), std::end(kAddedTables), [&](const char* t) { return name == QLatin1String(t); });
}

// `missingIndexes` receives the statements of delivered indexes the file
// lacks (only speed depends on them), `missingTables` those of the program's
// later tables it lacks (a file from before them); everything else that
// differs is a problem.
QStringList compareWithDelivered(sqlite3* db, QStringList* missingIndexes, QStringList* missingTables)
{
    QStringList problems;
    Connection ref;
    QString error;
    QHash<QString, SchemaObject> expected, actual;
    if (sqlite3_open_v2(":memory:", &ref.db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
        sqlite3_exec(ref.db, kSchemaSql, nullptr, nullptr, nullptr) != SQLITE_OK || !schemaOf(ref.db, &expected, &error))
        return {QStringLiteral("无法建立本程序的数据结构：%1").arg(errorOf(ref.db))};
    if (!schemaOf(db, &actual, &error))
        return {error};

    QStringList names = expected.keys();
    names.sort();
    for (const QString& name : names) {
        const SchemaObject& want = expected[name];
        const auto found = actual.constFind(name);
        const bool table = want.type == QLatin1String("table");
        if (found == actual.cend() || found->type != want.type) {
            if (found != actual.cend())
                problems << QStringLiteral("%1 不是本程序的%2").arg(name, table ? QStringLiteral("数据表") : QStringLiteral("索引"));
            else if (table && isAddedTable(name))
                *missingTables << want.sql;
            else if (table)
                problems << missingTableMessage(name);
            else
                *missingIndexes << want.sql;
            continue;
        }
        if (normalized(found->sql) == normalized(want.sql))
            continue;
        if (!table) {
            problems << QStringLiteral("索引 %1 与本程序的不同").arg(name);
            continue;
        }
        const QStringList have = columnsOf(db, name), need = columnsOf(ref.db, name);
        bool named = false;
        for (const QString& col : need) {
            if (have.contains(col))
                continue;
            const QString column = col.section(u' ', 0, 0);
            const bool present = std::any_of(have.begin(), have.end(), [&](const QString& h) {
                return h.section(u' ', 0, 0).compare(column, Qt::CaseInsensitive) == 0;
            });
            problems << (present ? QStringLiteral("数据表 %1 的列 %2 类型不符（应为 %3）").arg(name, column, col.section(u' ', 1))
                                 : missingColumnMessage(name, column));
            named = true;
        }
        for (const QString& col : have)
            if (!need.contains(col) && !std::any_of(need.begin(), need.end(), [&](const QString& n) {
                    return n.section(u' ', 0, 0).compare(col.section(u' ', 0, 0), Qt::CaseInsensitive) == 0;
                })) {
                problems << extraColumnMessage(name, col.section(u' ', 0, 0));
                named = true;
            }
        if (!named)
            problems << QStringLiteral("数据表 %1 的定义与本程序的不同").arg(name);
    }
    QStringList extra = actual.keys();
    extra.sort();
    for (const QString& name : extra) {
        if (expected.contains(name))
            continue;
        const QString type = actual[name].type;
        if (type == QLatin1String("trigger"))
            problems << QStringLiteral("含有本程序没有的触发器 %1").arg(name);
        else if (type == QLatin1String("view"))
            problems << QStringLiteral("含有本程序没有的视图 %1").arg(name);
        else if (type == QLatin1String("index"))
            problems << QStringLiteral("含有本程序没有的索引 %1").arg(name);
        else
            problems << QStringLiteral("含有本程序没有的数据表 %1").arg(name);
    }
    return problems;
}

int progressCallback(void* keepGoing)
{
    const auto& f = *static_cast<const std::function<bool()>*>(keepGoing);
    return f() ? 0 : 1;
}

} // namespace

QStringList checkDataFile(const QString& path, const std::function<bool()>& keepGoing, bool writable)
{
    if (Dialect::isServerAddress(path)) {
        // A server keeps its own storage whole: its catalog and version are checked.
        try {
            Database db(path);
            return db.check();
        } catch (const DbError& e) {
            return {e.message()};
        }
    }
    if (!QFile::exists(path))
        return {QStringLiteral("文件不存在")};
    Connection c;
    // Opened for writing when that is allowed: a program stopped in the middle
    // of a write leaves a journal that the next reader must roll back.
    const int flags = writable || QFileInfo(path).isWritable() ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &c.db, flags, nullptr) != SQLITE_OK)
        return {QStringLiteral("无法打开文件：%1").arg(errorOf(c.db))};
    // Nothing in the file's schema is trusted while it is being looked at.
    sqlite3_exec(c.db, "PRAGMA trusted_schema=OFF", nullptr, nullptr, nullptr);
    sqlite3_busy_timeout(c.db, 5000);

    QList<QStringList> list;
    QString error;
    if (!rows(c.db, "PRAGMA user_version", &list, &error)) {
        const QString failure = readFailure(c.db, path);
        return {failure.isEmpty() ? QStringLiteral("该文件不是本程序的数据文件：%1").arg(error) : failure};
    }
    const int version = list.value(0).value(0).toInt();
    if (version != kSchemaVersion)
        return {fileVersionMismatchMessage(version, kSchemaVersion)};

    QStringList missingIndexes, missingTables;
    QStringList problems = compareWithDelivered(c.db, &missingIndexes, &missingTables);
    if (const QString failure = readFailure(c.db, path); !problems.isEmpty() && !failure.isEmpty())
        return {failure};
    if (!problems.isEmpty())
        return problems;

    if (keepGoing)
        sqlite3_progress_handler(c.db, 10000, progressCallback, const_cast<std::function<bool()>*>(&keepGoing));
    list.clear();
    if (!rows(c.db, "PRAGMA integrity_check", &list, &error)) {
        if (sqlite3_errcode(c.db) == SQLITE_INTERRUPT)
            return {QStringLiteral("检查已取消")};
        const QString failure = readFailure(c.db, path);
        return {failure.isEmpty() ? error : failure};
    }
    sqlite3_progress_handler(c.db, 0, nullptr, nullptr);
    for (const QStringList& r : list)
        if (r.value(0) != QLatin1String("ok"))
            problems << dataFileDamagedMessage(r.value(0));
    // A file from before a later table or an index was added to the schema: a
    // copy about to be used gets them; a missing index is reported otherwise
    // (a later table's indexes go with the table).
    if (writable)
        missingIndexes = missingTables + missingIndexes;
    for (const QString& index : missingIndexes) {
        const bool ofMissingTable = std::any_of(missingTables.begin(), missingTables.end(), [&](const QString& t) {
            return index.contains(QStringLiteral(" ON %1(").arg(t.section(u' ', 2, 2)));
        });
        if (!writable && ofMissingTable)
            continue;
        if (!writable) {
            problems << QStringLiteral("缺少索引：%1").arg(index.simplified());
            continue;
        }
        char* err = nullptr;
        if (sqlite3_exec(c.db, index.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK)
            problems << QString::fromUtf8(err ? err : "");
        sqlite3_free(err);
    }
    return problems;
}
