#include "ui/query_table_model.h"

#include "data/database.h"
#include "data/money.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QSqlRecord>

QueryTableModel::QueryTableModel(Database& db, QObject* parent) : QAbstractTableModel(parent), db_(db) {}

void QueryTableModel::setQuery(const QString& sql, const QVariantList& params)
{
    sql_ = sql;
    params_ = params;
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

QString QueryTableModel::effectiveSql() const
{
    if (sortColumn_ < 0)
        return sql_;
    // Sorting the open result: the list statement becomes a sub-query ordered by the column's position.
    return QStringLiteral("SELECT * FROM (%1) ORDER BY %2 %3")
        .arg(sql_)
        .arg(sortColumn_ + 1)
        .arg(sortOrder_ == Qt::AscendingOrder ? QStringLiteral("ASC") : QStringLiteral("DESC"));
}

void QueryTableModel::refresh()
{
    beginResetModel();
    rows_.clear();
    titles_.clear();
    atEnd_ = sql_.isEmpty();
    if (!sql_.isEmpty()) {
        // The titles come from the statement itself, even when it has no rows.
        QSqlQuery& q = db_.run(effectiveSql() + QStringLiteral(" LIMIT 0"), params_);
        const QSqlRecord rec = q.record();
        for (int i = 0; i < rec.count(); ++i)
            titles_ << rec.fieldName(i);
        q.finish();
        setMoneyColumns(moneyTitles_);
        rows_ = fetch(kBlock);
        atEnd_ = rows_.size() < kBlock;
    }
    // Views and testers may ask for more rows while the reset is announced;
    // the first block is already there, so they are told no.
    resetting_ = true;
    endResetModel();
    resetting_ = false;
}

QList<QVariantList> QueryTableModel::fetch(int count) const
{
    QSqlQuery& q = db_.run(effectiveSql() + QStringLiteral(" LIMIT ? OFFSET ?"),
                           params_ + QVariantList{count, qsizetype(rows_.size())});
    QList<QVariantList> rows;
    const int columns = int(titles_.size());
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

QVariant QueryTableModel::value(int row, const QString& title) const
{
    const int c = columnOf(title);
    if (row < 0 || row >= rows_.size() || c < 0)
        return {};
    return rows_[row][c];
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
    refresh();
    emit headerDataChanged(Qt::Horizontal, 0, int(titles_.size()) - 1);
}

int QueryTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int QueryTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(titles_.size());
}

QVariant QueryTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size() || index.column() >= titles_.size())
        return {};
    const QVariant& v = rows_[index.row()][index.column()];
    const bool money = money_.contains(index.column());
    switch (role) {
    case Qt::DisplayRole:
        if (money)
            return Money::fromCents(v.toLongLong()).toDisplay();
        return v.toString();
    case Qt::EditRole:
        return v;
    case Qt::TextAlignmentRole:
        if (money || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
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

bool QueryTableModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && !atEnd_ && !resetting_;
}

void QueryTableModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid() || atEnd_ || resetting_)
        return;
    const QList<QVariantList> fresh = fetch(kBlock);
    atEnd_ = fresh.size() < kBlock;
    if (fresh.isEmpty())
        return;
    beginInsertRows({}, int(rows_.size()), int(rows_.size() + fresh.size()) - 1);
    rows_ += fresh;
    endInsertRows();
}
