#pragma once
// The filter dialog of the entry windows ("收入查询", "支出查询",
// "帐户转账查询"): a date range and, per kind, the names and the remark to
// look for.  Each criterion counts only when its box is ticked; touching a
// criterion ticks its box.

#include "bookkeeping/entry_service.h"

#include <QDialog>

struct AppContext;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;

class EntryFilterDialog : public QDialog {
    Q_OBJECT
public:
    EntryFilterDialog(AppContext& ctx, const EntryService& service, QWidget* parent = nullptr);

    // The criteria as they stand (ticked boxes only).
    EntryFilter filter() const;

private:
    struct Criterion {
        QCheckBox* box;
        QComboBox* names;                     // nullptr for the remark
        std::optional<QString> EntryFilter::*target;
    };

    QCheckBox* dateBox_ = nullptr;
    QDateEdit* from_ = nullptr;
    QDateEdit* to_ = nullptr;
    QList<Criterion> criteria_;
    QLineEdit* remark_ = nullptr;
};
