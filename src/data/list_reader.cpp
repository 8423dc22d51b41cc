#include "data/list_reader.h"

#include "data/bare_statement.h"
#include "data/catalog.h"
#include "data/database.h"

#include <QSqlRecord>

#include <algorithm>
#include <tuple>

namespace {

// "IDate AS 日期" -> "IDate".
QString expressionOf(const QString& column)
{
    const qsizetype as = column.lastIndexOf(QStringLiteral(" AS "), -1, Qt::CaseInsensitive);
    return as < 0 ? column : column.left(as).trimmed();
}

// The output name of a column: its alias, else the expression itself.
QString titleOf(const QString& column)
{
    const qsizetype as = column.lastIndexOf(QStringLiteral(" AS "), -1, Qt::CaseInsensitive);
    return as < 0 ? column.trimmed() : column.mid(as + 4).trimmed();
}

QString termSql(const ListOrderTerm& t)
{
    return t.collation.isEmpty() ? t.expression : t.expression + QStringLiteral(" COLLATE ") + t.collation;
}

QList<ListOrderTerm> reversed(QList<ListOrderTerm> order)
{
    for (ListOrderTerm& t : order)
        t.descending = !t.descending;
    return order;
}

} // namespace

void ListReader::setQuery(const ListQuery& query)
{
    query_ = query;
    query_.order = endingOnId(query_.order);
    sortColumn_ = -1;
    descending_ = false;
}

void ListReader::readTitles()
{
    newGeneration();
    titles_.clear();
    count_ = 0;
    countKnown_ = true;
    if (query_.columns.isEmpty())
        return;
    // The titles come from the statement itself, even when it has no rows.
    QSqlQuery& q = db_.run(QStringLiteral("SELECT %1 FROM %2%3 LIMIT 0")
                               .arg(query_.columns.join(QStringLiteral(", ")), query_.from, whereSql({})),
                           query_.params);
    // As the statement spells them: a server gives unquoted names in lower case.
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i) {
        const QString field = rec.fieldName(i);
        const QString written = i < query_.columns.size() ? titleOf(query_.columns[i]) : QString();
        titles_ << (written.compare(field, Qt::CaseInsensitive) == 0 ? written : field);
    }
    q.finish();
    // Columns that hold no NULL need no NULL test, which keeps their index usable.
    notNull_ = {QStringLiteral("id")};
    QSqlQuery& info = db_.run(db_.dialect().notNullColumnsQuery(), {query_.from});
    while (info.next())
        notNull_.insert(info.value(0).toString().toLower());
    info.finish();
}

void ListReader::restart(std::optional<qint64> count)
{
    readTitles();
    if (!query_.columns.isEmpty())
        count_ = count ? int(*count) : int(countRows(db_, query_));
}

void ListReader::restartWithFirstRows()
{
    readTitles();
    if (query_.columns.isEmpty())
        return;
    // One block in the list's order, whatever the engine must do to find it
    // (a list no index serves is sorted whole only when the reader goes further).
    count_ = kBlock;
    deliver(BlockRead{generation_, 0, readRows(order(), nullptr, 0, kBlock)});
    const auto first = cache_.constFind(0);
    count_ = first == cache_.constEnd() ? 0 : int(first->size());
    countKnown_ = count_ < kBlock;
}

void ListReader::setCount(qint64 count)
{
    // Rows the first block held stay where they are; the rest are read when asked for.
    count_ = int(count);
    countKnown_ = true;
    for (auto it = anchors_.begin(); it != anchors_.end();)
        it = it.key() >= count_ ? anchors_.erase(it) : std::next(it);
}

qint64 ListReader::countRows(Database& db, const ListQuery& query)
{
    const QString where = query.condition.isEmpty() ? QString() : QStringLiteral(" WHERE (%1)").arg(query.condition);
    return db.scalar(QStringLiteral("SELECT count(*) FROM %1%2").arg(query.from, where), query.params).toLongLong();
}

int ListReader::columnOf(const QString& title) const
{
    for (qsizetype i = 0; i < titles_.size(); ++i)
        if (titles_[i].compare(title, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

void ListReader::sortBy(int column, bool descending)
{
    sortColumn_ = column;
    descending_ = descending;
    // The same rows in another order: the count stands.
    newGeneration();
}

void ListReader::newGeneration()
{
    ++generation_;
    cache_.clear();
    recent_.clear();
    anchors_.clear();
    gathered_ = false;
    farJumps_ = 0;
    sorted_ = -1;
    ids_ = {};
}

QString ListReader::whereSql(const QString& extra) const
{
    QStringList parts;
    if (!query_.condition.isEmpty())
        parts << QStringLiteral("(%1)").arg(query_.condition);
    if (!extra.isEmpty())
        parts << QStringLiteral("(%1)").arg(extra);
    return parts.isEmpty() ? QString() : QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND "));
}

QList<ListOrderTerm> ListReader::order() const
{
    if (sortColumn_ < 0 || sortColumn_ >= query_.columns.size())
        return query_.order;
    const bool desc = descending_;
    const QString expr = expressionOf(query_.columns[sortColumn_]);
    // Names sort in GBK order, as the lists' sort boxes sort them.
    QList<ListOrderTerm> order{{expr, isNameColumn(expr) ? QStringLiteral("GBK") : QString(), desc}};
    if (expr.compare(QLatin1String("ID"), Qt::CaseInsensitive) != 0)
        order << ListOrderTerm{QStringLiteral("ID"), QString(), desc};
    return order;
}

QString ListReader::after(const QList<ListOrderTerm>& order, const Key& key, QVariantList& params) const
{
    // Rows after `key`: the first term that differs is past it, all terms
    // before it equal.  The file engine sorts NULL first ascending and last
    // descending, a server the other way round.
    const bool nullsFirst = db_.dialect().nullsSortFirst();
    auto orNull = [&](const ListOrderTerm& t, const QString& test) {
        return notNull_.contains(t.expression.toLower()) ? test
                                                         : QStringLiteral("(%1 OR %2 IS NULL)").arg(test, t.expression);
    };
    // The value compared in the term's own order (a server turns both sides into GBK keys).
    auto compare = [](const ListOrderTerm& t, const char* op) {
        const QString value = t.collation.isEmpty() ? QStringLiteral("?") : QStringLiteral("? COLLATE ") + t.collation;
        return QStringLiteral("%1 %2 %3").arg(termSql(t), QLatin1String(op), value);
    };
    QStringList alternatives, equalSoFar;
    QVariantList local, equalParams;
    for (int i = 0; i < order.size() && i < key.size(); ++i) {
        const ListOrderTerm& t = order[i];
        // Whether NULL comes before every value in this term's direction.
        const bool nullLeads = t.descending != nullsFirst;
        const char* beyond = t.descending ? "<" : ">";
        const bool null = key[i].isNull();
        QString past;
        if (null)
            past = nullLeads ? QStringLiteral("%1 IS NOT NULL").arg(t.expression) : QString();
        else
            past = nullLeads ? compare(t, beyond) : orNull(t, compare(t, beyond));
        if (!past.isEmpty()) {
            alternatives << QStringLiteral("(%1)").arg((QStringList(equalSoFar) << past).join(QStringLiteral(" AND ")));
            local += equalParams;
            if (!null)
                local << key[i];
        }
        if (null) {
            equalSoFar << QStringLiteral("%1 IS NULL").arg(t.expression);
        } else {
            equalSoFar << compare(t, "=");
            equalParams << key[i];
        }
    }
    if (alternatives.isEmpty())
        return QStringLiteral("1=0");
    QString sql = alternatives.join(QStringLiteral(" OR "));
    // The leading term as a plain range too, so that an index on it is used.
    if (!key.isEmpty() && !key[0].isNull() && !order.isEmpty()) {
        const ListOrderTerm& t = order[0];
        const QString range = compare(t, t.descending ? "<=" : ">=");
        sql = QStringLiteral("%1 AND (%2)").arg(t.descending != nullsFirst ? range : orNull(t, range), sql);
        local.prepend(key[0]);
    }
    params += local;
    return sql;
}

QList<int> ListReader::keyColumns(const QList<ListOrderTerm>& order, QStringList* appended) const
{
    QList<int> at;
    int extra = 0;
    // Positions hold only while each listed column is one title (no "*").
    const bool oneTitleEach = titles_.size() == query_.columns.size();
    for (const ListOrderTerm& t : order) {
        int c = -1;
        for (int i = 0; oneTitleEach && i < query_.columns.size() && c < 0; ++i)
            if (expressionOf(query_.columns[i]).compare(t.expression, Qt::CaseInsensitive) == 0)
                c = i;
        if (c < 0) {
            c = int(titles_.size()) + extra++;
            if (appended)
                *appended << t.expression;
        }
        at << c;
    }
    return at;
}

QList<QVariantList> ListReader::readRows(const QList<ListOrderTerm>& order, const Key* from, int offset, int count) const
{
    QVariantList params = query_.params;
    const QString past = from ? after(order, *from, params) : QString();
    // Each row carries its key; the listed columns already hold most keys.
    QStringList keys;
    keyColumns(order, &keys);
    params << count << offset;
    BareStatement q(db_, QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %4 LIMIT ? OFFSET ?")
                             .arg((QStringList(query_.columns) << keys).join(QStringLiteral(", ")), query_.from,
                                  whereSql(past), orderSql(order)),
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
    return rows;
}

ListReader::Key ListReader::keyOf(const QVariantList& row, const QList<ListOrderTerm>& order) const
{
    Key key;
    for (const int c : keyColumns(order))
        key << row.value(c);
    return key;
}

void ListReader::gatherKeys() const
{
    // One pass over the key columns alone: the key at the end of every block.
    const QList<ListOrderTerm> ord = order();
    QStringList keys;
    for (const ListOrderTerm& t : ord)
        keys << t.expression;
    BareStatement rows(db_, QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %4")
                                .arg(keys.join(QStringLiteral(", ")), query_.from, whereSql({}), orderSql(ord)),
                       query_.params);
    for (int row = 0; rows.next(); ++row) {
        if (row % kBlock == kBlock - 1) {
            Key key;
            for (int c = 0; c < keys.size(); ++c)
                key << rows.value(c);
            anchors_.insert(row, key);
        }
    }
    gathered_ = true;
}

bool ListReader::orderNeedsSort() const
{
    if (sorted_ < 0) {
        QStringList keys;
        for (const ListOrderTerm& t : order())
            keys << t.expression;
        const QString plan = db_.dialect().sortPlanQuery(QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %4")
                                                             .arg(keys.join(QStringLiteral(", ")), query_.from,
                                                                  whereSql({}), orderSql(order())));
        sorted_ = 0;
        if (!plan.isEmpty()) {
            QSqlQuery& q = db_.run(plan, query_.params);
            while (q.next())
                if (db_.dialect().planStepSorts(q.value(q.record().count() - 1).toString()))
                    sorted_ = 1;
            q.finish();
        }
    }
    return sorted_ == 1;
}

void ListReader::gatherIds() const
{
    // Without an index every seek would sort the whole list again: the engine
    // sorts it once, and only the IDs are kept (8 bytes a row).
    BareStatement rows(db_, QStringLiteral("SELECT ID FROM %1%2 ORDER BY %3").arg(query_.from, whereSql({}), orderSql(order())),
                       query_.params);
    std::vector<qint64> ids;
    ids.reserve(size_t(count_));
    while (rows.next())
        ids.push_back(rows.integer(0));
    ids_ = std::move(ids);
}

QList<QVariantList> ListReader::readByIds(int first, int count) const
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
    const QList<int> keyAt = keyColumns(order(), &keys);
    QStringList marks(count, QStringLiteral("?"));
    BareStatement q(db_, QStringLiteral("SELECT %1 FROM %2 WHERE ID IN (%3)")
                             .arg((QStringList(query_.columns) << keys).join(QStringLiteral(", ")), query_.from,
                                  marks.join(u',')),
                    params);
    const int columns = int(titles_.size() + keys.size());
    QList<QVariantList> placed(count);
    const int idColumn = keyAt.last();   // the order always ends on ID
    while (q.next()) {
        QVariantList row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c)
            row << q.value(c);
        const auto at = place.constFind(row[idColumn].toLongLong());
        if (at != place.constEnd())
            placed[*at] = row;
    }
    // A record removed since the list was read leaves no gap.
    for (const QVariantList& row : placed)
        if (!row.isEmpty())
            rows << row;
    return rows;
}

ListReader::BlockRead ListReader::readBlock(int block) const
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
    // A first far jump skips from the nearer end or key by offset, which costs
    // no more than reading that block alone; when the view jumps far again,
    // one pass over the keys makes every later jump a seek.
    if (std::min(fwdSkip, backSkip) > 4 * kBlock && !gathered_ && farJumps_++ > 0) {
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

bool ListReader::deliver(const BlockRead& read) const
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

const QList<QVariantList>* ListReader::rowsOfBlock(int block) const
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

QVariant ListReader::cell(int row, int column) const
{
    if (row < 0 || row >= count_ || column < 0)
        return {};
    const QList<QVariantList>* rows = rowsOfBlock(row / kBlock);
    if (!rows || row % kBlock >= rows->size())
        return {};
    return (*rows)[row % kBlock][column];
}

int ListReader::rowOf(qint64 id) const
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

