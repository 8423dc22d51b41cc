#pragma once
// Reads one list in blocks of rows, fast on every page of a million rows:
// what a grid asks for, away from the grid.  The row count comes from a count
// statement, or from the caller that counted the same rows with its totals;
// rows are read in blocks only when asked for, each block by seeking on the
// sort key with ID as the tie-breaker from the nearest remembered key (the key
// at the end of every block seen) or end, and only a few blocks are kept.  The
// last block is read by the reversed order.  The first jump far from every
// known key skips by offset; a second one gathers the keys in one pass that
// reads the key columns only.  An order no index serves is sorted once by the
// engine, keeping the IDs alone.  Every new list or sort starts a new
// generation: a block read for an older one is dropped.

#include "data/list_query.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QStringList>
#include <QVariantList>

#include <optional>
#include <vector>

class Database;

class ListReader {
public:
    explicit ListReader(Database& db) : db_(db) {}

    static constexpr int kBlock = 256;
    static constexpr int kCachedBlocks = 12;

    // Sets the list (drops the sort by a column) and reads it from the start.
    void setQuery(const ListQuery& query);
    const ListQuery& query() const { return query_; }
    // Reads the titles again and counts the rows, unless the caller counted
    // the same rows already and says how many.
    void restart(std::optional<qint64> count = std::nullopt);
    // Reads the titles and only the first block: the count is that block's
    // rows, and known when the block is not full (else see setCount).
    void restartWithFirstRows();
    bool countKnown() const { return countKnown_; }
    // The count arrived from elsewhere (counted away from the caller's thread).
    void setCount(qint64 count);
    int count() const { return count_; }
    // The rows of a list, counted on any connection to the same book.
    static qint64 countRows(Database& db, const ListQuery& query);

    // Titles as the statement spells them (a server gives unquoted names in lower case).
    const QStringList& titles() const { return titles_; }
    // Titles compare without letter case.
    int columnOf(const QString& title) const;

    // Sorts by one listed column (-1: the list's own order); a new generation.
    void sortBy(int column, bool descending);

    // A cell as read (null when the row is not listed); reads its block when needed.
    QVariant cell(int row, int column) const;
    // The row of the record with this ID in the current order, -1 when it is not listed.
    int rowOf(qint64 id) const;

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
    void readTitles();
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
    QSet<QString> notNull_;   // lower-case names of columns declared NOT NULL
    int count_ = 0;
    bool countKnown_ = true;
    int sortColumn_ = -1;
    bool descending_ = false;
    quint64 generation_ = 0;
    mutable QHash<int, QList<QVariantList>> cache_;
    mutable QList<int> recent_;           // cached blocks, most recently used last
    mutable QMap<int, Key> anchors_;      // row -> key of that row (ends of blocks)
    mutable bool gathered_ = false;
    mutable int farJumps_ = 0;            // jumps far from every known key so far
    mutable int sorted_ = -1;             // -1 unknown, else whether the order needs a sort
    mutable std::vector<qint64> ids_;     // the list's IDs in order when it does
};
