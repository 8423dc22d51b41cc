/*
 * Table model over a row reader that holds the query, row count and column titles, and fetches
 * cells on demand. Every reader change is wrapped in a model reset, so views reread. Money columns
 * are kept by title and turned back into indexes after each restart, because a query may place
 * them elsewhere. Sorting toggles per column, and the header marks the sorted column in colour and
 * bold.
 */
#include "ui/query_table_model.h"

#include "data/money.h"

#include <QBrush>
#include <QColor>
#include <QFont>

QueryTableModel::QueryTableModel(Database& db, QObject* parent) : QAbstractTableModel(parent), reader_(db) {}

void QueryTableModel::setQuery(const ListQuery& query, std::optional<qint64> count)
{
    reader_.setQuery(query);
    // A new query clears the sort marker; sortOrder_ stays as it was but only matters with a
    // column.
    sortColumn_ = -1;
    refresh(count);
}

void QueryTableModel::setQueryCountingLater(const ListQuery& query)
{
    reader_.setQuery(query);
    sortColumn_ = -1;
    beginResetModel();
    // The first rows appear before the total is known, and countArrived later adjusts the row
    // count.
    reader_.restartWithFirstRows();
    setMoneyColumns(moneyTitles_);
    endResetModel();
}

void QueryTableModel::countArrived(qint64 count)
{
    const int before = reader_.count();
    // Row signals instead of a reset keep the view's scroll and selection. If 200 rows are shown
    // and 5000 arrives, rows 200..4999 are inserted.
    if (count > before) {
        beginInsertRows({}, before, int(count) - 1);
        reader_.setCount(count);
        endInsertRows();
    } else if (count < before) {
        beginRemoveRows({}, int(count), before - 1);
        reader_.setCount(count);
        endRemoveRows();
    } else {
        reader_.setCount(count);
    }
}

void QueryTableModel::setMoneyColumns(const QStringList& titles)
{
    moneyTitles_ = titles;
    // Titles that the current query does not show are skipped.
    money_.clear();
    const QStringList& shown = reader_.titles();
    for (const QString& t : titles)
        if (shown.contains(t))
            money_.insert(int(shown.indexOf(t)));
}

void QueryTableModel::refresh(std::optional<qint64> count)
{
    beginResetModel();
    reader_.restart(count);
    setMoneyColumns(moneyTitles_);
    endResetModel();
}

void QueryTableModel::toggleSort(int column)
{
    if (column < 0 || column >= reader_.titles().size())
        return;
    // Clicking the same ascending column makes it descending. A new column, or a descending one,
    // goes ascending, so repeated clicks go asc, desc, asc.
    if (sortColumn_ == column && sortOrder_ == Qt::AscendingOrder)
        sortOrder_ = Qt::DescendingOrder;
    else
        sortOrder_ = Qt::AscendingOrder;
    sortColumn_ = column;
    beginResetModel();
    reader_.sortBy(column, sortOrder_ == Qt::DescendingOrder);
    endResetModel();
    // Header colour and boldness depend on the sort column, so every section is told to repaint.
    emit headerDataChanged(Qt::Horizontal, 0, int(reader_.titles().size()) - 1);
}

int QueryTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : reader_.count();
}

int QueryTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(reader_.titles().size());
}

QVariant QueryTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= reader_.count() || index.column() >= reader_.titles().size())
        return {};
    // Only display, edit and alignment roles carry anything.
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::TextAlignmentRole)
        return {};
    const QVariant v = reader_.cell(index.row(), index.column());
    const bool money = money_.contains(index.column());
    switch (role) {
    case Qt::DisplayRole:
        if (money)
            return v.isNull() ? QString() : Money::fromCents(v.toLongLong()).toDisplay();
        return v.toString();
    case Qt::EditRole:
        return v;
    default:
        // Money and integer cells are right-aligned; everything else is left-aligned.
        if (money || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    }
}

QVariant QueryTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= reader_.titles().size())
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (role) {
    case Qt::DisplayRole:
        return reader_.titles()[section];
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
