#pragma once
// A read-only grid model over one list that stays fast on every page of a
// million rows: the rows come in blocks from a ListReader (data/list_reader.h),
// only when the view asks for them.  Money columns show "12,345.60"
// right-aligned.  A click on a column title sorts by it: ascending with a red
// bold title, again descending with a blue bold title.

#include "data/list_reader.h"

#include <QAbstractTableModel>
#include <QSet>
#include <QStringList>

#include <optional>

class Database;

class QueryTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit QueryTableModel(Database& db, QObject* parent = nullptr);

    // Sets the list (drops the title sort) and counts its rows, unless the
    // caller has counted the same rows already (with its totals) and says how many.
    void setQuery(const ListQuery& query, std::optional<qint64> count = std::nullopt);
    // Sets the list and shows its first rows at once; when they fill a block
    // the count is not known (countKnown) until the caller, having counted
    // away from the window, hands it to countArrived.
    void setQueryCountingLater(const ListQuery& query);
    bool countKnown() const { return reader_.countKnown(); }
    void countArrived(qint64 count);
    // Reads the list again from the start (after a change), keeping the title sort.
    void refresh(std::optional<qint64> count = std::nullopt);
    const ListQuery& query() const { return reader_.query(); }

    // Columns named here (by their title) show money; the value is in cents.
    void setMoneyColumns(const QStringList& titles);
    // Titles compare without letter case: a server names unquoted columns in lower case.
    int columnOf(const QString& title) const { return reader_.columnOf(title); }
    QStringList titles() const { return reader_.titles(); }

    // Raw stored value of a cell (cents for money); reads its block when needed.
    QVariant value(int row, const QString& title) const { return reader_.cell(row, columnOf(title)); }
    qint64 id(int row) const { return value(row, QStringLiteral("ID")).toLongLong(); }
    // The row of the record with this ID in the current order, -1 when it is not listed.
    int rowOf(qint64 id) const { return reader_.rowOf(id); }

    // The title-click sort: first click on a column ascending, second descending.
    void toggleSort(int column);
    int sortColumn() const { return sortColumn_; }
    Qt::SortOrder sortOrder() const { return sortOrder_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    static constexpr int kBlock = ListReader::kBlock;
    static constexpr int kCachedBlocks = ListReader::kCachedBlocks;
    using BlockRead = ListReader::BlockRead;
    // Reads a block without keeping it (a reader may do this away from the view).
    BlockRead readBlock(int block) const { return reader_.readBlock(block); }
    // Keeps a block read earlier; false (and nothing changes) when it belongs
    // to an older statement or sort.
    bool deliver(const BlockRead& read) const { return reader_.deliver(read); }
    quint64 generation() const { return reader_.generation(); }
    // Blocks held now and keys remembered, for watching the memory bound.
    int cachedBlocks() const { return reader_.cachedBlocks(); }
    int rememberedKeys() const { return reader_.rememberedKeys(); }

private:
    ListReader reader_;
    QSet<int> money_;
    QStringList moneyTitles_;
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};
