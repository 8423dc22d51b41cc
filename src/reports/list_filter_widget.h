#pragma once
// The condition panel of a filtered list, built from its descriptor: the
// group "查询条件" with a check box per condition (the date range, the name
// boxes, the remark), and the sort choice (the group "排序条件" with its two
// pick-only boxes, or the journal's "排        序" box).  Changing an input
// ticks its check box.

#include "output/list_filter.h"

#include <QWidget>

class PickBoxes;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;

class ListFilterWidget : public QWidget {
    Q_OBJECT
public:
    ListFilterWidget(const ListDescriptor& d, PickBoxes* boxes, QDate today, QWidget* parent = nullptr);

    ListFilterValues values() const;
    // Only the sort part of the boxes (the journal re-sorts its last condition).
    void applySort(ListFilterValues& v) const;

    QCheckBox* dateCheck() const { return dateCheck_; }
    QCheckBox* nameCheck(int i) const { return nameChecks_.value(i); }
    QComboBox* nameBox(int i) const { return nameBoxes_.value(i); }
    // Ticks the name box `i` and shows `name` in it.
    void preset(int i, const QString& name);
    // The name box of this column, -1 when there is none.
    int nameIndex(const QString& column) const;

private:
    const ListDescriptor& d_;
    QCheckBox* dateCheck_ = nullptr;
    QDateEdit* from_ = nullptr;
    QDateEdit* to_ = nullptr;
    QList<QCheckBox*> nameChecks_;
    QList<QComboBox*> nameBoxes_;
    QCheckBox* remarkCheck_ = nullptr;
    QLineEdit* remark_ = nullptr;
    QCheckBox* sortCheck_ = nullptr;
    QComboBox* sort_ = nullptr;
    QComboBox* direction_ = nullptr;
};
