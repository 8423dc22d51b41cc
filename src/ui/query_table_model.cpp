#include "ui/query_table_model.h"

#include "data/database.h"
#include "data/gbk.h"
#include "data/money.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QSqlRecord>
#include <sqlite3.h>

#include <algorithm>
#include <deque>
#include <limits>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>

namespace {

// Splits on commas outside parentheses and quotes.
QStringList splitTopLevel(const QString& text)
{
    QStringList parts;
    int depth = 0;
    QChar quote;
    QString part;
    for (const QChar c : text) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            --depth;
        } else if (c == u',' && depth == 0) {
            parts << part.trimmed();
            part.clear();
            continue;
        }
        part += c;
    }
    if (!part.trimmed().isEmpty())
        parts << part.trimmed();
    return parts;
}

// Where `word` (" FROM ") stands outside parentheses and quotes: a column may
// hold a subquery of its own.
qsizetype indexOfTopLevel(const QString& text, const QString& word)
{
    int depth = 0;
    QChar quote;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            --depth;
        } else if (depth == 0 && QStringView(text).mid(i).startsWith(word, Qt::CaseInsensitive)) {
            return i;
        }
    }
    return -1;
}

// "IDate AS 日期" -> "IDate".
QString expressionOf(const QString& column)
{
    const qsizetype as = column.lastIndexOf(QStringLiteral(" AS "), -1, Qt::CaseInsensitive);
    return as < 0 ? column : column.left(as).trimmed();
}

QString termSql(const ListOrderTerm& t)
{
    return t.collation.isEmpty() ? t.expression : t.expression + QStringLiteral(" COLLATE ") + t.collation;
}

QString orderSql(const QList<ListOrderTerm>& order)
{
    QStringList terms;
    for (const ListOrderTerm& t : order)
        terms << termSql(t) + (t.descending ? QStringLiteral(" DESC") : QString());
    return terms.join(QStringLiteral(", "));
}

QList<ListOrderTerm> reversed(QList<ListOrderTerm> order)
{
    for (ListOrderTerm& t : order)
        t.descending = !t.descending;
    return order;
}

void bindAll(sqlite3_stmt* stmt, const QVariantList& params)
{
    for (int i = 0; i < params.size(); ++i) {
        const QVariant& v = params[i];
        const int at = i + 1;
        if (v.isNull())
            sqlite3_bind_null(stmt, at);
        else if (v.typeId() == QMetaType::Double)
            sqlite3_bind_double(stmt, at, v.toDouble());
        else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::UInt
                 || v.typeId() == QMetaType::Bool)
            sqlite3_bind_int64(stmt, at, v.toLongLong());
        else if (v.typeId() == QMetaType::QByteArray) {
            const QByteArray b = v.toByteArray();
            sqlite3_bind_blob(stmt, at, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        } else {
            const QByteArray s = v.toString().toUtf8();
            sqlite3_bind_text(stmt, at, s.constData(), int(s.size()), SQLITE_TRANSIENT);
        }
    }
}

QVariant columnValue(sqlite3_stmt* stmt, int c)
{
    switch (sqlite3_column_type(stmt, c)) {
    case SQLITE_INTEGER:
        return qint64(sqlite3_column_int64(stmt, c));
    case SQLITE_FLOAT:
        return sqlite3_column_double(stmt, c);
    case SQLITE_TEXT:
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)), sqlite3_column_bytes(stmt, c));
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, c)), sqlite3_column_bytes(stmt, c));
    default:
        return QVariant();
    }
}

} // namespace

ListQuery ListQuery::fromStatement(const QString& sql, const QVariantList& params)
{
    ListQuery q;
    q.params = params;
    QString s = sql.trimmed();
    const qsizetype from = indexOfTopLevel(s, QStringLiteral(" FROM "));
    q.columns = splitTopLevel(s.mid(7, from - 7));
    QString rest = s.mid(from + 6);
    const qsizetype orderAt = rest.lastIndexOf(QStringLiteral(" ORDER BY "), -1, Qt::CaseInsensitive);
    if (orderAt >= 0) {
        for (QString term : splitTopLevel(rest.mid(orderAt + 10))) {
            ListOrderTerm t;
            if (term.endsWith(QStringLiteral(" DESC"), Qt::CaseInsensitive)) {
                t.descending = true;
                term.chop(5);
            } else if (term.endsWith(QStringLiteral(" ASC"), Qt::CaseInsensitive)) {
                term.chop(4);
            }
            const qsizetype collate = term.indexOf(QStringLiteral(" COLLATE "), 0, Qt::CaseInsensitive);
            if (collate >= 0) {
                t.collation = term.mid(collate + 9).trimmed();
                term = term.left(collate);
            }
            t.expression = term.trimmed();
            q.order << t;
        }
        rest = rest.left(orderAt);
    }
    const qsizetype where = rest.indexOf(QStringLiteral(" WHERE "), 0, Qt::CaseInsensitive);
    q.from = (where < 0 ? rest : rest.left(where)).trimmed();
    if (where >= 0)
        q.condition = rest.mid(where + 7).trimmed();
    // ID decides between equal keys, so every row has exactly one place.
    if (q.order.isEmpty() || q.order.last().expression.compare(QLatin1String("ID"), Qt::CaseInsensitive) != 0)
        q.order << ListOrderTerm{QStringLiteral("ID"), QString(), false};
    return q;
}

QueryTableModel::QueryTableModel(Database& db, QObject* parent) : QAbstractTableModel(parent), db_(db) {}

void QueryTableModel::setQuery(const ListQuery& query)
{
    query_ = query;
    sortColumn_ = -1;
    refresh();
}

void QueryTableModel::setMoneyColumns(const QStringList& titles)
{
    moneyTitles_ = titles;
    money_.clear();
    for (const QString& t : titles)
        if (titles_.contains(t))
            money_.insert(int(titles_.indexOf(t)));
}

void QueryTableModel::newGeneration()
{
    ++generation_;
    cache_.clear();
    recent_.clear();
    anchors_.clear();
    gathered_ = false;
    sorted_ = -1;
    ids_ = {};
}

QString QueryTableModel::whereSql(const QString& extra) const
{
    QStringList parts;
    if (!query_.condition.isEmpty())
        parts << QStringLiteral("(%1)").arg(query_.condition);
    if (!extra.isEmpty())
        parts << QStringLiteral("(%1)").arg(extra);
    return parts.isEmpty() ? QString() : QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND "));
}

void QueryTableModel::refresh()
{
    beginResetModel();
    newGeneration();
    titles_.clear();
    count_ = 0;
    if (!query_.columns.isEmpty()) {
        // The titles come from the statement itself, even when it has no rows.
        QSqlQuery& q = db_.run(QStringLiteral("SELECT %1 FROM %2%3 LIMIT 0")
                                   .arg(query_.columns.join(QStringLiteral(", ")), query_.from, whereSql({})),
                               query_.params);
        const QSqlRecord rec = q.record();
        for (int i = 0; i < rec.count(); ++i)
            titles_ << rec.fieldName(i);
        q.finish();
        setMoneyColumns(moneyTitles_);
        // Columns that hold no NULL need no NULL test, which keeps their index usable.
        notNull_ = {QStringLiteral("id")};
        QSqlQuery& info = db_.run(QStringLiteral("SELECT name, \"notnull\" FROM pragma_table_info(?)"), {query_.from});
        while (info.next())
            if (info.value(1).toInt())
                notNull_.insert(info.value(0).toString().toLower());
        info.finish();
        count_ = db_.scalar(QStringLiteral("SELECT count(*) FROM %1%2").arg(query_.from, whereSql({})), query_.params).toInt();
    }
    endResetModel();
}

QList<ListOrderTerm> QueryTableModel::order() const
{
    if (sortColumn_ < 0 || sortColumn_ >= query_.columns.size())
        return query_.order;
    const bool desc = sortOrder_ == Qt::DescendingOrder;
    const QString expr = expressionOf(query_.columns[sortColumn_]);
    QList<ListOrderTerm> order{{expr, QString(), desc}};
    if (expr.compare(QLatin1String("ID"), Qt::CaseInsensitive) != 0)
        order << ListOrderTerm{QStringLiteral("ID"), QString(), desc};
    return order;
}

QString QueryTableModel::after(const QList<ListOrderTerm>& order, const Key& key, QVariantList& params) const
{
    // Rows after `key`: the first term that differs is past it, all terms
    // before it equal.  NULL sorts first ascending, last descending.
    auto orNull = [&](const ListOrderTerm& t, const QString& test) {
        return notNull_.contains(t.expression.toLower()) ? test
                                                         : QStringLiteral("(%1 OR %2 IS NULL)").arg(test, t.expression);
    };
    QStringList alternatives, equalSoFar;
    QVariantList local, equalParams;
    for (int i = 0; i < order.size() && i < key.size(); ++i) {
        const ListOrderTerm& t = order[i];
        const QString e = termSql(t);
        const bool null = key[i].isNull();
        QString past;
        if (null)
            past = t.descending ? QString() : QStringLiteral("%1 IS NOT NULL").arg(t.expression);
        else
            past = t.descending ? orNull(t, e + QStringLiteral(" < ?")) : e + QStringLiteral(" > ?");
        if (!past.isEmpty()) {
            alternatives << QStringLiteral("(%1)").arg((QStringList(equalSoFar) << past).join(QStringLiteral(" AND ")));
            local += equalParams;
            if (!null)
                local << key[i];
        }
        if (null) {
            equalSoFar << QStringLiteral("%1 IS NULL").arg(t.expression);
        } else {
            equalSoFar << e + QStringLiteral(" = ?");
            equalParams << key[i];
        }
    }
    if (alternatives.isEmpty())
        return QStringLiteral("0");
    QString sql = alternatives.join(QStringLiteral(" OR "));
    // The leading term as a plain range too, so that an index on it is used.
    if (!key.isEmpty() && !key[0].isNull() && !order.isEmpty()) {
        const ListOrderTerm& t = order[0];
        const QString range = t.descending ? orNull(t, termSql(t) + QStringLiteral(" <= ?")) : termSql(t) + QStringLiteral(" >= ?");
        sql = QStringLiteral("%1 AND (%2)").arg(range, sql);
        local.prepend(key[0]);
    }
    params += local;
    return sql;
}

QList<QVariantList> QueryTableModel::readRows(const QList<ListOrderTerm>& order, const Key* from, int offset, int count) const
{
    QVariantList params = query_.params;
    const QString past = from ? after(order, *from, params) : QString();
    QStringList keys;
    for (const ListOrderTerm& t : order)
        keys << t.expression;
    params << count << offset;
    QSqlQuery& q = db_.run(QStringLiteral("SELECT %1, %2 FROM %3%4 ORDER BY %5 LIMIT ? OFFSET ?")
                               .arg(query_.columns.join(QStringLiteral(", ")), keys.join(QStringLiteral(", ")),
                                    query_.from, whereSql(past), orderSql(order)),
                           params);
    const int columns = int(titles_.size() + keys.size());
    QList<QVariantList> rows;
    rows.reserve(count);
    while (q.next()) {
        QVariantList row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c)
            row << q.value(c);
        rows << row;
    }
    q.finish();
    return rows;
}

QueryTableModel::Key QueryTableModel::keyOf(const QVariantList& row, const QList<ListOrderTerm>& order) const
{
    return row.mid(row.size() - order.size());
}

void QueryTableModel::gatherKeys() const
{
    // One pass over the key columns alone: the key at the end of every block.
    const QList<ListOrderTerm> ord = order();
    QStringList keys;
    for (const ListOrderTerm& t : ord)
        keys << t.expression;
    const QByteArray sql = QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %4")
                               .arg(keys.join(QStringLiteral(", ")), query_.from, whereSql({}), orderSql(ord))
                               .toUtf8();
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_.handle(), sql.constData(), int(sql.size()), &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        throw DbError(QString::fromUtf8(sqlite3_errmsg(db_.handle())));
    }
    bindAll(stmt, query_.params);
    int row = 0;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        if (row % kBlock == kBlock - 1) {
            Key key;
            for (int c = 0; c < keys.size(); ++c)
                key << columnValue(stmt, c);
            anchors_.insert(row, key);
        }
        ++row;
    }
    sqlite3_finalize(stmt);
    gathered_ = true;
}

bool QueryTableModel::orderNeedsSort() const
{
    if (sorted_ < 0) {
        QStringList keys;
        for (const ListOrderTerm& t : order())
            keys << t.expression;
        QSqlQuery& q = db_.run(QStringLiteral("EXPLAIN QUERY PLAN SELECT %1 FROM %2%3 ORDER BY %4")
                                   .arg(keys.join(QStringLiteral(", ")), query_.from, whereSql({}), orderSql(order())),
                               query_.params);
        sorted_ = 0;
        while (q.next())
            if (q.value(3).toString().contains(QLatin1String("TEMP B-TREE")))
                sorted_ = 1;
        q.finish();
    }
    return sorted_ == 1;
}

namespace {

// One row's key as the engine orders it: NULL, then numbers, then text (as
// bytes of its collation), then blobs.
struct SortItem {
    int kind;
    bool integer;
    qint64 i;
    double d;
    std::string bytes;
    qint64 id;
};

int compareKeys(const SortItem& a, const SortItem& b)
{
    if (a.kind != b.kind)
        return a.kind < b.kind ? -1 : 1;
    if (a.kind == 1) {
        if (a.integer && b.integer)
            return a.i < b.i ? -1 : a.i > b.i ? 1 : 0;
        const long double x = a.integer ? (long double)a.i : a.d, y = b.integer ? (long double)b.i : b.d;
        return x < y ? -1 : x > y ? 1 : 0;
    }
    return a.bytes.compare(b.bytes);
}

} // namespace

bool QueryTableModel::sortIdsHere() const
{
    // Reading the key and ID of every row in the table's own order costs one
    // pass; sorting them here is much cheaper than the engine's sorter.  Done
    // for a key of a plain column in a collation known here, else left to the engine.
    const QList<ListOrderTerm> ord = order();
    if (ord.size() != 2 || ord[1].expression.compare(QLatin1String("ID"), Qt::CaseInsensitive) != 0)
        return false;
    const ListOrderTerm& t = ord[0];
    QString collation = t.collation;
    if (collation.isEmpty()) {
        const char* seq = nullptr;
        if (sqlite3_table_column_metadata(db_.handle(), "main", query_.from.toUtf8().constData(),
                                          t.expression.toUtf8().constData(), nullptr, &seq, nullptr, nullptr, nullptr)
                != SQLITE_OK
            || !seq)
            return false;
        collation = QString::fromLatin1(seq);
    }
    collation = collation.toUpper();
    if (collation != QLatin1String("BINARY") && collation != QLatin1String("NOCASE") && collation != QLatin1String("GBK"))
        return false;
    // In ID order the rows are read where they lie, not by jumps along another
    // index.  When the list holds most of the table's rows, reading the table
    // straight through beats looking each row up from an index on the condition.
    const qint64 tableRows = db_.scalar(QStringLiteral("SELECT max(ID) FROM %1").arg(query_.from)).toLongLong();
    const bool readWholeTable = qint64(count_) * 2 >= tableRows;
    const QByteArray sql = QStringLiteral("SELECT %1, ID FROM %2%3%4 ORDER BY ID")
                               .arg(t.expression, query_.from, readWholeTable ? QStringLiteral(" NOT INDEXED") : QString(),
                                    whereSql({}))
                               .toUtf8();
    const bool keyDesc = t.descending, idDesc = ord[1].descending;
    auto collationBytes = [&](const char* text, int size) {
        if (collation == QLatin1String("GBK"))
            return Gbk::encode(QString::fromUtf8(text, size)).toStdString();
        std::string bytes(text, size_t(size));
        if (collation == QLatin1String("NOCASE"))
            for (char& c : bytes)
                if (c >= 'A' && c <= 'Z')
                    c = char(c - 'A' + 'a');
        return bytes;
    };
    sqlite3_stmt* stmt = nullptr;
    auto prepare = [&] {
        sqlite3_finalize(stmt);
        stmt = nullptr;
        if (sqlite3_prepare_v2(db_.handle(), sql.constData(), int(sql.size()), &stmt, nullptr) != SQLITE_OK)
            return false;
        bindAll(stmt, query_.params);
        return true;
    };
    if (!prepare()) {
        sqlite3_finalize(stmt);
        return false;
    }

    // Most keys are all integers or all texts: they sort as pairs of numbers,
    // a text standing for its rank among the few distinct texts.
    enum { Unknown, Integers, Texts, Mixed } mode = Unknown;
    std::vector<std::pair<qint64, qint64>> pairs;
    pairs.reserve(size_t(count_));
    // The distinct texts, looked up by a plain hash (most rows repeat the
    // text of a row shortly before, often the one just before).
    std::deque<std::string> distinct;
    std::unordered_map<std::string_view, qint64> slotOf;
    std::string_view lastText;
    qint64 lastSlot = -1;
    while (mode != Mixed && sqlite3_step(stmt) == SQLITE_ROW) {
        const qint64 id = sqlite3_column_int64(stmt, 1);
        const int type = sqlite3_column_type(stmt, 0);
        if (type == SQLITE_INTEGER && mode != Texts) {
            mode = Integers;
            pairs.emplace_back(sqlite3_column_int64(stmt, 0), id);
        } else if ((type == SQLITE_TEXT || type == SQLITE_NULL) && mode != Integers) {
            if (type == SQLITE_TEXT)
                mode = Texts;
            qint64 slot = -1;   // NULL before every text
            if (type == SQLITE_TEXT) {
                const std::string_view raw(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                                           size_t(sqlite3_column_bytes(stmt, 0)));
                if (lastSlot < 0 || raw != lastText) {
                    auto at = slotOf.find(raw);
                    if (at == slotOf.end()) {
                        distinct.emplace_back(raw);
                        at = slotOf.emplace(distinct.back(), qint64(distinct.size() - 1)).first;
                    }
                    lastText = at->first;
                    lastSlot = at->second;
                }
                slot = lastSlot;
            }
            pairs.emplace_back(slot, id);
        } else {
            mode = Mixed;
        }
    }
    if (mode == Texts || (mode == Unknown && !pairs.empty())) {
        // Ranks of the distinct texts in the collation (equal texts share one,
        // NULL comes first).  The rows arrived in ID order, so placing them in
        // their rank's bucket keeps the ID order within a bucket: no sort of
        // the rows is needed.
        sqlite3_finalize(stmt);
        std::vector<std::pair<std::string, qint64>> order;
        order.reserve(distinct.size());
        for (size_t i = 0; i < distinct.size(); ++i)
            order.emplace_back(collationBytes(distinct[i].data(), int(distinct[i].size())), qint64(i));
        std::sort(order.begin(), order.end());
        std::vector<qint64> rank(distinct.size());
        qint64 ranks = 1;   // rank 0 is NULL
        for (size_t i = 0; i < order.size(); ++i) {
            if (i > 0 && order[i].first != order[i - 1].first)
                ++ranks;
            rank[size_t(order[i].second)] = ranks;
        }
        ++ranks;
        std::vector<qint64> start(size_t(ranks) + 1, 0);
        for (auto& p : pairs) {
            p.first = p.first < 0 ? 0 : rank[size_t(p.first)];
            ++start[size_t(keyDesc ? ranks - 1 - p.first : p.first) + 1];
        }
        for (size_t b = 1; b < start.size(); ++b)
            start[b] += start[b - 1];
        ids_.assign(pairs.size(), 0);
        auto place = [&](const std::pair<qint64, qint64>& p) {
            ids_[size_t(start[size_t(keyDesc ? ranks - 1 - p.first : p.first)]++)] = p.second;
        };
        if (idDesc)
            std::for_each(pairs.rbegin(), pairs.rend(), place);
        else
            std::for_each(pairs.begin(), pairs.end(), place);
        return true;
    }
    if (mode != Mixed) {
        sqlite3_finalize(stmt);
        std::sort(pairs.begin(), pairs.end(), [&](const auto& a, const auto& b) {
            if (a.first != b.first)
                return keyDesc ? a.first > b.first : a.first < b.first;
            return idDesc ? a.second > b.second : a.second < b.second;
        });
        ids_.clear();
        ids_.reserve(pairs.size());
        for (const auto& p : pairs)
            ids_.push_back(p.second);
        return true;
    }
    pairs = {};

    // Keys of several kinds: each row keeps its own.
    if (!prepare()) {
        sqlite3_finalize(stmt);
        return false;
    }
    std::vector<SortItem> items;
    items.reserve(size_t(count_));
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        SortItem item{0, false, 0, 0, {}, sqlite3_column_int64(stmt, 1)};
        switch (sqlite3_column_type(stmt, 0)) {
        case SQLITE_INTEGER:
            item.kind = 1;
            item.integer = true;
            item.i = sqlite3_column_int64(stmt, 0);
            break;
        case SQLITE_FLOAT:
            item.kind = 1;
            item.d = sqlite3_column_double(stmt, 0);
            break;
        case SQLITE_TEXT:
            item.kind = 2;
            item.bytes = collationBytes(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), sqlite3_column_bytes(stmt, 0));
            break;
        case SQLITE_BLOB:
            item.kind = 3;
            item.bytes.assign(static_cast<const char*>(sqlite3_column_blob(stmt, 0)), size_t(sqlite3_column_bytes(stmt, 0)));
            break;
        default:
            break;
        }
        items.push_back(std::move(item));
    }
    sqlite3_finalize(stmt);
    std::sort(items.begin(), items.end(), [&](const SortItem& a, const SortItem& b) {
        const int c = compareKeys(a, b);
        if (c != 0)
            return keyDesc ? c > 0 : c < 0;
        return idDesc ? a.id > b.id : a.id < b.id;
    });
    ids_.clear();
    ids_.reserve(items.size());
    for (const SortItem& item : items)
        ids_.push_back(item.id);
    return true;
}

void QueryTableModel::gatherIds() const
{
    // Without an index every seek would sort the whole list again: sort it
    // once, keeping only the IDs (8 bytes a row).
    if (sortIdsHere())
        return;
    const QByteArray sql = QStringLiteral("SELECT ID FROM %1%2 ORDER BY %3")
                               .arg(query_.from, whereSql({}), orderSql(order()))
                               .toUtf8();
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_.handle(), sql.constData(), int(sql.size()), &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        throw DbError(QString::fromUtf8(sqlite3_errmsg(db_.handle())));
    }
    bindAll(stmt, query_.params);
    std::vector<qint64> ids;
    ids.reserve(size_t(count_));
    while (sqlite3_step(stmt) == SQLITE_ROW)
        ids.push_back(sqlite3_column_int64(stmt, 0));
    sqlite3_finalize(stmt);
    ids_ = std::move(ids);
}

QList<QVariantList> QueryTableModel::readByIds(int first, int count) const
{
    if (ids_.empty())
        gatherIds();
    QList<QVariantList> rows;
    if (first >= int(ids_.size()))
        return rows;
    count = std::min(count, int(ids_.size()) - first);
    QHash<qint64, int> place;
    QVariantList params;
    for (int i = 0; i < count; ++i) {
        place.insert(ids_[size_t(first + i)], i);
        params << ids_[size_t(first + i)];
    }
    QStringList keys;
    for (const ListOrderTerm& t : order())
        keys << t.expression;
    QStringList marks(count, QStringLiteral("?"));
    QSqlQuery& q = db_.run(QStringLiteral("SELECT %1, %2 FROM %3 WHERE ID IN (%4)")
                               .arg(query_.columns.join(QStringLiteral(", ")), keys.join(QStringLiteral(", ")),
                                    query_.from, marks.join(u',')),
                           params);
    const int columns = int(titles_.size() + keys.size());
    QList<QVariantList> placed(count);
    const int idColumn = columns - 1;   // the order always ends on ID
    while (q.next()) {
        QVariantList row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c)
            row << q.value(c);
        const auto at = place.constFind(row[idColumn].toLongLong());
        if (at != place.constEnd())
            placed[*at] = row;
    }
    q.finish();
    // A record removed since the list was read leaves no gap.
    for (const QVariantList& row : placed)
        if (!row.isEmpty())
            rows << row;
    return rows;
}

QueryTableModel::BlockRead QueryTableModel::readBlock(int block) const
{
    BlockRead read;
    read.generation = generation_;
    read.block = block;
    const int first = block * kBlock;
    if (block < 0 || first >= count_)
        return read;
    const int count = std::min(kBlock, count_ - first);
    const int last = first + count - 1;
    const QList<ListOrderTerm> forward = order();
    if (orderNeedsSort()) {
        read.rows = readByIds(first, count);
        return read;
    }

    // The nearest remembered key before the block and after it; the start and the end count too.
    auto best = [&] {
        int fwdFrom = -1, backFrom = count_;
        auto below = anchors_.lowerBound(first);
        if (below != anchors_.begin())
            fwdFrom = std::prev(below).key();
        const auto above = anchors_.upperBound(last);
        if (above != anchors_.end())
            backFrom = above.key();
        return std::pair{fwdFrom, backFrom};
    };
    auto [fwdFrom, backFrom] = best();
    const int fwdSkip = first - fwdFrom - 1, backSkip = backFrom - last - 1;
    if (std::min(fwdSkip, backSkip) > 4 * kBlock && !gathered_) {
        gatherKeys();
        std::tie(fwdFrom, backFrom) = best();
    }
    const int skipForward = first - fwdFrom - 1, skipBack = backFrom - last - 1;
    if (skipForward <= skipBack) {
        const Key from = anchors_.value(fwdFrom);
        read.rows = readRows(forward, fwdFrom >= 0 ? &from : nullptr, skipForward, count);
    } else {
        const Key from = anchors_.value(backFrom);
        read.rows = readRows(reversed(forward), backFrom < count_ ? &from : nullptr, skipBack, count);
        std::reverse(read.rows.begin(), read.rows.end());
    }
    return read;
}

bool QueryTableModel::deliver(const BlockRead& read) const
{
    if (read.generation != generation_ || read.block < 0)
        return false;
    const QList<ListOrderTerm> ord = order();
    const int first = read.block * kBlock;
    if (!read.rows.isEmpty()) {
        anchors_.insert(first + int(read.rows.size()) - 1, keyOf(read.rows.last(), ord));
    }
    cache_.insert(read.block, read.rows);
    recent_.removeAll(read.block);
    recent_ << read.block;
    while (recent_.size() > kCachedBlocks)
        cache_.remove(recent_.takeFirst());
    return true;
}

const QList<QVariantList>* QueryTableModel::rowsOfBlock(int block) const
{
    auto it = cache_.constFind(block);
    if (it == cache_.constEnd()) {
        deliver(readBlock(block));
        it = cache_.constFind(block);
        if (it == cache_.constEnd())
            return nullptr;
    } else if (recent_.last() != block) {
        recent_.removeAll(block);
        recent_ << block;
    }
    return &it.value();
}

QVariant QueryTableModel::value(int row, const QString& title) const
{
    const int c = columnOf(title);
    if (row < 0 || row >= count_ || c < 0)
        return {};
    const QList<QVariantList>* rows = rowsOfBlock(row / kBlock);
    if (!rows || row % kBlock >= rows->size())
        return {};
    return (*rows)[row % kBlock][c];
}

int QueryTableModel::rowOf(qint64 id) const
{
    const QList<ListOrderTerm> ord = order();
    QStringList keys;
    for (const ListOrderTerm& t : ord)
        keys << t.expression;
    QSqlQuery& q = db_.run(QStringLiteral("SELECT %1 FROM %2%3").arg(keys.join(QStringLiteral(", ")), query_.from,
                                                                      whereSql(QStringLiteral("ID=?"))),
                           query_.params + QVariantList{id});
    if (!q.next()) {
        q.finish();
        return -1;
    }
    Key key;
    for (int c = 0; c < keys.size(); ++c)
        key << q.value(c);
    q.finish();
    // Its row is the number of rows before it.
    QVariantList params = query_.params;
    const QString before = after(reversed(ord), key, params);
    return db_.scalar(QStringLiteral("SELECT count(*) FROM %1%2").arg(query_.from, whereSql(before)), params).toInt();
}

void QueryTableModel::toggleSort(int column)
{
    if (column < 0 || column >= titles_.size())
        return;
    if (sortColumn_ == column && sortOrder_ == Qt::AscendingOrder)
        sortOrder_ = Qt::DescendingOrder;
    else
        sortOrder_ = Qt::AscendingOrder;
    sortColumn_ = column;
    // The same rows in another order: the count stands.
    beginResetModel();
    newGeneration();
    endResetModel();
    emit headerDataChanged(Qt::Horizontal, 0, int(titles_.size()) - 1);
}

int QueryTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count_;
}

int QueryTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(titles_.size());
}

QVariant QueryTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= count_ || index.column() >= titles_.size())
        return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::TextAlignmentRole)
        return {};
    const QVariant v = value(index.row(), titles_[index.column()]);
    const bool money = money_.contains(index.column());
    switch (role) {
    case Qt::DisplayRole:
        if (money)
            return v.isNull() ? QString() : Money::fromCents(v.toLongLong()).toDisplay();
        return v.toString();
    case Qt::EditRole:
        return v;
    default:
        if (money || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    }
}

QVariant QueryTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= titles_.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (role) {
    case Qt::DisplayRole:
        return titles_[section];
    case Qt::ForegroundRole:
        if (section == sortColumn_)
            return QBrush(sortOrder_ == Qt::AscendingOrder ? QColor(Qt::red) : QColor(Qt::blue));
        return {};
    case Qt::FontRole:
        if (section == sortColumn_) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    default:
        return {};
    }
}
