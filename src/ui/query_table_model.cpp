#include "ui/query_table_model.h"

#include "data/bare_statement.h"
#include "data/catalog.h"
#include "data/database.h"
#include "data/money.h"

#include <QBrush>
#include <QColor>
#include <QFont>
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

QueryTableModel::QueryTableModel(Database& db, QObject* parent) : QAbstractTableModel(parent), db_(db) {}

void QueryTableModel::setQuery(const ListQuery& query, std::optional<qint64> count)
{
    query_ = query;
    query_.order = endingOnId(query_.order);
    sortColumn_ = -1;
    refresh(count);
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
    farJumps_ = 0;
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

void QueryTableModel::refresh(std::optional<qint64> count)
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
        // As the statement spells them: a server gives unquoted names in lower case.
        const QSqlRecord rec = q.record();
        for (int i = 0; i < rec.count(); ++i) {
            const QString field = rec.fieldName(i);
            const QString written = i < query_.columns.size() ? titleOf(query_.columns[i]) : QString();
            titles_ << (written.compare(field, Qt::CaseInsensitive) == 0 ? written : field);
        }
        q.finish();
        setMoneyColumns(moneyTitles_);
        // Columns that hold no NULL need no NULL test, which keeps their index usable.
        notNull_ = {QStringLiteral("id")};
        QSqlQuery& info = db_.run(db_.dialect().notNullColumnsQuery(), {query_.from});
        while (info.next())
            notNull_.insert(info.value(0).toString().toLower());
        info.finish();
        count_ = count ? int(*count)
                       : db_.scalar(QStringLiteral("SELECT count(*) FROM %1%2").arg(query_.from, whereSql({})), query_.params).toInt();
    }
    endResetModel();
}

QList<ListOrderTerm> QueryTableModel::order() const
{
    if (sortColumn_ < 0 || sortColumn_ >= query_.columns.size())
        return query_.order;
    const bool desc = sortOrder_ == Qt::DescendingOrder;
    const QString expr = expressionOf(query_.columns[sortColumn_]);
    // Names sort in GBK order, as the lists' sort boxes sort them.
    QList<ListOrderTerm> order{{expr, isNameColumn(expr) ? QStringLiteral("GBK") : QString(), desc}};
    if (expr.compare(QLatin1String("ID"), Qt::CaseInsensitive) != 0)
        order << ListOrderTerm{QStringLiteral("ID"), QString(), desc};
    return order;
}

QString QueryTableModel::after(const QList<ListOrderTerm>& order, const Key& key, QVariantList& params) const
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

QList<int> QueryTableModel::keyColumns(const QList<ListOrderTerm>& order, QStringList* appended) const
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

QList<QVariantList> QueryTableModel::readRows(const QList<ListOrderTerm>& order, const Key* from, int offset, int count) const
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

QueryTableModel::Key QueryTableModel::keyOf(const QVariantList& row, const QList<ListOrderTerm>& order) const
{
    Key key;
    for (const int c : keyColumns(order))
        key << row.value(c);
    return key;
}

void QueryTableModel::gatherKeys() const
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

bool QueryTableModel::orderNeedsSort() const
{
    // The server plans each page by its own costs; only the file engine is asked.
    if (sorted_ < 0 && db_.onServer())
        sorted_ = 0;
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

void QueryTableModel::gatherIds() const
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
    return cell(row, columnOf(title));
}

QVariant QueryTableModel::cell(int row, int column) const
{
    if (row < 0 || row >= count_ || column < 0)
        return {};
    const QList<QVariantList>* rows = rowsOfBlock(row / kBlock);
    if (!rows || row % kBlock >= rows->size())
        return {};
    return (*rows)[row % kBlock][column];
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
    const QVariant v = cell(index.row(), index.column());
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
