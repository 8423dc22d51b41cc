#pragma once
// A read-only grid model over one list statement.  Rows are fetched in
// blocks as the view scrolls, so a list of a million rows opens at once;
// counts and totals come from their own aggregate statements.  Money columns
// show "12,345.60" right-aligned.  A click on a column title sorts by it:
// ascending with a red bold title, again descending with a blue bold title.

#include <QAbstractTableModel>
#include <QSet>
#include <QStringList>
#include <QVariantList>

class Database;

class QueryTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit QueryTableModel(Database& db, QObject* parent = nullptr);

    // Sets the statement (with "?" parameters) and loads its first block.
    void setQuery(const QString& sql, const QVariantList& params);
    // Runs the statement again from the start (after a change), keeping the title sort.
    void refresh();

    // Columns named here (by their title) show money; the value is in cents.
    void setMoneyColumns(const QStringList& titles);
    int columnOf(const QString& title) const { return int(titles_.indexOf(title)); }
    QStringList titles() const { return titles_; }

    // Raw stored value of a cell (cents for money).
    QVariant value(int row, const QString& title) const;
    qint64 id(int row) const { return value(row, QStringLiteral("ID")).toLongLong(); }

    // The title-click sort: first click on a column ascending, second descending.
    void toggleSort(int column);
    int sortColumn() const { return sortColumn_; }
    Qt::SortOrder sortOrder() const { return sortOrder_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent = {}) const override;
    void fetchMore(const QModelIndex& parent = {}) override;

    static constexpr int kBlock = 256;

private:
    QString effectiveSql() const;
    // Up to `count` rows after the loaded ones.
    QList<QVariantList> fetch(int count) const;

    Database& db_;
    QString sql_;
    QVariantList params_;
    QStringList titles_;
    QSet<int> money_;
    QStringList moneyTitles_;
    QList<QVariantList> rows_;
    bool atEnd_ = true;
    bool resetting_ = false;
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};
