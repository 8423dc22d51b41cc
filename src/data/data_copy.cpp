#include "data/data_copy.h"

#include "data/bare_statement.h"
#include "data/catalog.h"
#include "data/database.h"
#include "data/name_text.h"
#include "data/schema.h"
#include "data/table_stream.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <charconv>
#include <vector>

namespace {

// Tables the schema fills with reference rows: a new database holds them and
// is still empty; the copy replaces them with the source's.
QSet<QString> referenceTables()
{
    QSet<QString> out;
    static const QRegularExpression insert(QStringLiteral(R"(^INSERT INTO (\w+))"), QRegularExpression::MultilineOption);
    for (auto it = insert.globalMatch(QString::fromUtf8(kSchemaSql)); it.hasNext();)
        out.insert(it.next().captured(1).toLower());
    return out;
}

void openOrCreate(const QString& target)
{
    if (Dialect::isServerAddress(target)) {
        try {
            Database probe(target);
            return;
        } catch (const DbError&) {
            // Not a book database yet: make one (refused when it holds other tables).
        }
        Database::create(target);
    } else if (!QFileInfo::exists(target)) {
        Database::create(target);
    }
}

qint64 keyOf(const FieldText& f)
{
    qint64 key = 0;
    std::from_chars(f.text.data(), f.text.data() + f.text.size(), key);
    return key;
}

bool sameRow(const TableReader& a, const TableReader& b)
{
    for (int i = 0; i < a.columns(); ++i) {
        const FieldText &x = a.field(i), &y = b.field(i);
        if (x.null != y.null || x.text != y.text)
            return false;
    }
    return true;
}

// Both sides are read as streams in key order, a row of each at a time.
QStringList differences(Database& a, Database& b)
{
    QStringList out;
    const QStringList tablesA = a.tables(), tablesB = b.tables();
    for (const QString& table : tablesA) {
        if (!tablesB.contains(table, Qt::CaseInsensitive)) {
            out << QStringLiteral("数据表 %1 只在一边").arg(table);
            continue;
        }
        const QStringList columns = a.columns(table);
        const int idColumn = int(columns.indexOf(QStringLiteral("ID")));
        TableReader ra(a, table, columns), rb(b, table, columns);
        qint64 row = 0;
        for (;;) {
            const bool hasA = ra.next(), hasB = rb.next();
            if (!hasA && !hasB)
                break;
            ++row;
            if (hasA != hasB) {
                out << QStringLiteral("数据表 %1 的行数不同").arg(table);
                break;
            }
            if (!sameRow(ra, rb)) {
                out << QStringLiteral("数据表 %1 第 %2 行（ID %3）不同").arg(table).arg(row).arg(idColumn < 0 ? 0 : keyOf(ra.field(idColumn)));
                break;
            }
        }
    }
    return out;
}

} // namespace

namespace {

// Writes every row of `tables` of `from` into `to` in one transaction of
// `to`, keys and key counters kept, and compares both before it commits.
// Tables that hold rows in `to` are emptied first when `replace` is set;
// otherwise only the reference tables are (a new database holds their rows).
DataCopyResult copyRows(Database& from, Database& to, const QStringList& tables, bool replace,
                        const std::function<void(const QString& table)>& progress)
{
    const QSet<QString> reference = referenceTables();
    DataCopyResult result;
    result.tables = tables;
    // The source is read in one snapshot: other programs may go on writing to it.
    from.execScript(from.dialect().beginSnapshot());
    struct EndRead {
        Database& db;
        ~EndRead()
        {
            try {
                db.execScript(QStringLiteral("COMMIT"));
            } catch (const DbError&) {
            }
        }
    } endRead{from};
    Transaction tx(to);
    for (const QString& table : tables) {
        if (progress)
            progress(table);
        if (replace || reference.contains(table.toLower()))
            to.run(QStringLiteral("DELETE FROM %1").arg(table));
        const QStringList columns = from.columns(table);
        qint64 largestKey = 0;
        const int idColumn = int(columns.indexOf(QStringLiteral("ID")));
        TableReader rows(from, table, columns);
        const std::unique_ptr<TableWriter> out = to.backend().tableWriter(table, columns);
        while (rows.next()) {
            out->add(rows.row());
            if (idColumn >= 0)
                largestKey = std::max(largestKey, keyOf(rows.field(idColumn)));
            ++result.rows;
        }
        out->finish();
        // Keys go on where the source's would: none given there is given again.
        const qint64 counter = std::max(largestKey, from.scalar(from.dialect().keyCounterQuery(table)).toLongLong());
        const QStringList set = to.dialect().keyCounterStatements(table);
        for (qsizetype i = 0; i < set.size(); ++i) {
            if (i + 1 == set.size())
                to.run(set[i], {counter});
            else
                to.run(set[i]);
        }
    }
    // Checked on arrival, before it counts: the copy read back equals the source.
    const QStringList diff = differences(from, to);
    if (!diff.isEmpty())
        throw DbError(QStringLiteral("复制后核对不一致，已撤销：%1").arg(diff.join(QStringLiteral("；"))));
    tx.commit();
    return result;
}

// Names that are two in the source and would be one in the target: the same
// book and list, equal under the target's rule of letter case.  The copy
// would hand the target a book its own check fails (and a booking to one
// would raise both), so it is refused, naming them.
void refuseCollidingNames(Database& from)
{
    // A name is one in the target when the source's differ only in the
    // case of ASCII letters (both engines' rule), as a file written around
    // the program's checks may hold.
    auto key = [](const QString& name) { return NameText::caseKey(name); };
    QStringList found;
    auto scan = [&](const QString& sql, bool inBook) {
        QHash<QString, QString> seen;
        BareStatement rows(from, sql);
        while (rows.next()) {
            const QString book = rows.value(0).toString(), name = rows.value(inBook ? 1 : 0).toString();
            const QString k = inBook ? key(book) + u'\x1f' + key(name) : key(name);
            const auto it = seen.constFind(k);
            if (it == seen.cend())
                seen.insert(k, name);
            else if (*it != name)
                found << (inBook ? QStringLiteral("账簿“%1”中的“%2”与“%3”").arg(book, *it, name)
                                 : QStringLiteral("账簿“%1”与“%2”").arg(*it, name));
        }
    };
    scan(QStringLiteral("SELECT BName FROM SBook ORDER BY ID"), false);
    for (NameList list : {NameList::Family, NameList::Account, NameList::Income, NameList::Expense, NameList::Investment,
                          NameList::Contact}) {
        const NameListInfo& info = nameListInfo(list);
        scan(QStringLiteral("SELECT BName, %1 FROM %2 ORDER BY ID").arg(QLatin1String(info.nameColumn), QLatin1String(info.table)), true);
    }
    if (!found.isEmpty())
        throw DbError(QStringLiteral("来源中有名称只差字母大小写，目标数据库会把它们当作同一个名称，所以没有复制任何内容：%1。"
                                     "请先在来源中把其中一个改名。")
                          .arg(found.join(QStringLiteral("；"))));
}

// The source's tables, each of which `to` must have.
QStringList tablesToCopy(Database& from, Database& to)
{
    const QStringList targetTables = to.tables();
    QStringList tables;
    for (const QString& table : from.tables()) {
        if (!targetTables.contains(table, Qt::CaseInsensitive))
            throw DbError(QStringLiteral("目标数据库缺少数据表 %1").arg(table));
        tables << table;
    }
    return tables;
}

} // namespace

DataCopyResult copyDataSource(const QString& source, const QString& target,
                              const std::function<void(const QString& table)>& progress)
{
    Database from(source);
    openOrCreate(target);
    Database to(target);
    if (from.path() == to.path())
        throw DbError(QStringLiteral("来源和目标是同一个数据库"));
    const QSet<QString> reference = referenceTables();
    const QStringList tables = tablesToCopy(from, to);
    for (const QString& table : tables)
        if (!reference.contains(table.toLower()) && to.exists(QStringLiteral("SELECT 1 FROM %1").arg(table)))
            throw DbError(QStringLiteral("目标数据库不是空的（数据表 %1 已有数据），不会覆盖").arg(table));
    refuseCollidingNames(from);
    return copyRows(from, to, tables, false, progress);
}

DataCopyResult replaceDataSource(const QString& source, Database& target,
                                 const std::function<void(const QString& table)>& progress)
{
    Database from(source);
    if (from.path() == target.path())
        throw DbError(QStringLiteral("来源和目标是同一个数据库"));
    const QStringList tables = tablesToCopy(from, target);
    refuseCollidingNames(from);
    return copyRows(from, target, tables, true, progress);
}

QStringList compareDataSources(const QString& a, const QString& b)
{
    Database da(a), db(b);
    return differences(da, db);
}
