#pragma once
// A read-only grid model over one list that stays fast on every page of a
// million rows.  The row count comes from a count statement, or from the
// caller that counted the same rows with its totals; rows are read in blocks
// only when the view asks for them, each block by seeking on the sort key
// with ID as the tie-breaker from the nearest remembered key (the key at the
// end of every block seen) or end, and only a few blocks are kept.  The last
// block is read by the reversed order.  The first jump far from every known
// key skips by offset; a second one gathers the keys in one pass that reads
// the key columns only.  An order no index serves is sorted once by the
// engine, keeping the IDs alone.  Every new list or sort starts a new
// generation: a block read for an older one is dropped.  Money columns show
// "12,345.60" right-aligned.  A click on a column title sorts by it: ascending
// with a red bold title, again descending with a blue bold title.

#include "data/list_query.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QStringList>
#include <QVariantList>

#include <optional>
#include <vector>

class Database;

class QueryTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit QueryTableModel(Database& db, QObject* parent = nullptr);

    // Sets the list (drops the title sort) and counts its rows, unless the
    // caller has counted the same rows already (with its totals) and says how many.
    void setQuery(const ListQuery& query, std::optional<qint64> count = std::nullopt);
    // Reads the list again from the start (after a change), keeping the title sort.
    void refresh(std::optional<qint64> count = std::nullopt);

    // Columns named here (by their title) show money; the value is in cents.
    void setMoneyColumns(const QStringList& titles);
    // Titles compare without letter case: a server names unquoted columns in lower case.
    int columnOf(const QString& title) const
    {
        for (qsizetype i = 0; i < titles_.size(); ++i)
            if (titles_[i].compare(title, Qt::CaseInsensitive) == 0)
                return int(i);
        return -1;
    }
    QStringList titles() const { return titles_; }

    // Raw stored value of a cell (cents for money); reads its block when needed.
    QVariant value(int row, const QString& title) const;
    qint64 id(int row) const { return value(row, QStringLiteral("ID")).toLongLong(); }
    // The row of the record with this ID in the current order, -1 when it is not listed.
    int rowOf(qint64 id) const;

    // The title-click sort: first click on a column ascending, second descending.
    void toggleSort(int column);
    int sortColumn() const { return sortColumn_; }
    Qt::SortOrder sortOrder() const { return sortOrder_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    static constexpr int kBlock = 256;
    static constexpr int kCachedBlocks = 12;

    // One block as read, tagged with the generation it was read for.
    struct BlockRead {
        quint64 generation = 0;
        int block = -1;
        QList<QVariantList> rows;
    };
    // Reads a block without keeping it (a reader may do this away from the view).
    BlockRead readBlock(int block) const;
    // Keeps a block read earlier; false (and nothing changes) when it belongs
    // to an older statement or sort.
    bool deliver(const BlockRead& read) const;
    quint64 generation() const { return generation_; }
    // Blocks held now and keys remembered, for watching the memory bound.
    int cachedBlocks() const { return int(cache_.size()); }
    int rememberedKeys() const { return int(anchors_.size()); }

private:
    using Key = QVariantList;
    QList<ListOrderTerm> order() const;
    const QList<QVariantList>* rowsOfBlock(int block) const;
    // The condition "after `key` in `order`" with its values appended to `params`.
    QString after(const QList<ListOrderTerm>& order, const Key& key, QVariantList& params) const;
    // " WHERE <condition> AND <extra>", either may be empty.
    QString whereSql(const QString& extra) const;
    QList<QVariantList> readRows(const QList<ListOrderTerm>& order, const Key* from, int offset, int count) const;
    // Where each term of `order` stands in a row read for it: a listed column
    // that is the term's own column is used as it is; the other terms follow
    // the listed columns, in `appended`.
    QList<int> keyColumns(const QList<ListOrderTerm>& order, QStringList* appended = nullptr) const;
    Key keyOf(const QVariantList& row, const QList<ListOrderTerm>& order) const;
    // A cell as read (null when the row is not listed).
    QVariant cell(int row, int column) const;
    void gatherKeys() const;
    // Whether the engine must sort the whole list for this order (no index serves it).
    bool orderNeedsSort() const;
    // The IDs of the whole list in order, for orders no index serves.
    void gatherIds() const;
    QList<QVariantList> readByIds(int first, int count) const;
    void newGeneration();

    Database& db_;
    ListQuery query_;
    QStringList titles_;
    QSet<int> money_;
    QStringList moneyTitles_;
    QSet<QString> notNull_;   // lower-case names of columns declared NOT NULL
    int count_ = 0;
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    quint64 generation_ = 0;
    mutable QHash<int, QList<QVariantList>> cache_;
    mutable QList<int> recent_;           // cached blocks, most recently used last
    mutable QMap<int, Key> anchors_;      // row -> key of that row (ends of blocks)
    mutable bool gathered_ = false;
    mutable int farJumps_ = 0;            // jumps far from every known key so far
    mutable int sorted_ = -1;             // -1 unknown, else whether the order needs a sort
    mutable std::vector<qint64> ids_;     // the list's IDs in order when it does
};
