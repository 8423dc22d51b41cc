#pragma once
// The models of the bill-import preview: what each line of the bill becomes
// (with the tick, the account, the member and, for a category the book does
// not have yet, the book's category to use instead), and the file as read.

#include "import/bill_import_service.h"

#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <functional>

class BillRowsModel : public QAbstractTableModel {
public:
    enum Column { Include, Line, State, Date, Kind, Amount, Category, Account, Member, Remark, Count };
    // The categories the book has of a kind, for the category column's choice.
    using CategoryList = std::function<QStringList(EntryKind)>;
    // A bill category mapped onto one of the book's.
    using MapCategory = std::function<void(EntryKind, const QString& billCategory, const QString& category)>;
    // Data role of the category column: the choices (the row's own first).
    static constexpr int ChoicesRole = Qt::UserRole + 1;

    BillRowsModel(BillSheet& sheet, std::function<void()> changed, CategoryList categories, MapCategory mapCategory,
                  QObject* parent);

    void reset();
    void refresh();
    BillRow& row(int r) { return sheet_.rows[shown_[r]]; }
    const BillRow& row(int r) const { return sheet_.rows[shown_[r]]; }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(shown_.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : Count; }
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

private:
    BillSheet& sheet_;
    std::function<void()> changed_;
    CategoryList categories_;
    MapCategory mapCategory_;
    QList<qsizetype> shown_;
};

// The text of a row's 说明 cell: what it becomes or why it is left out.
QString billRowStateText(const BillRow& r);

// The file as read, every line, for finding the line of titles.
class BillLinesModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;
    void setLines(const QList<QStringList>& lines, int titleLine);
    void setTitleLine(int line);
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(lines_.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : width_; }
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

private:
    QList<QStringList> lines_;
    int titleLine_ = -1;
    int width_ = 0;
};

// A list to pick from for cells whose model offers choices (ChoicesRole).
class BillChoiceDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
};
