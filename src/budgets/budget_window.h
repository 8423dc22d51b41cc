#pragma once
// 预算设置: the budgets of one month, one grid per kind (支出 limits, 收入
// targets) with an amount per category typed into the booking windows'
// amount field, whether it holds every month or this month only, whether
// its remainder moves into the next month, and what the month has used.
// The household's budgets or one family member's.  Saved all at once; a
// budget another program changed meanwhile is not overwritten.

#include "budgets/budget_service.h"
#include "ui/app_context.h"
#include "ui/shared_book.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;

class BudgetWindow : public QWidget, public FollowsOtherPrograms {
    Q_OBJECT
public:
    explicit BudgetWindow(AppContext& ctx, QWidget* parent = nullptr);

    // Shows the budgets of the month of `day`.
    void showMonth(QDate day);
    // The kind whose grid is in front.
    EntryKind currentKind() const;
    // The amount field of a category in the front grid (tests type into it).
    QLineEdit* amountField(const QString& category) const;
    QCheckBox* carryBox(const QString& category) const;
    // Whether something typed is not saved yet.
    bool hasChanges() const;

    void othersChanged() override;

public slots:
    void ButSaveClick();
    void ButCopyClick();   // 复制上月预算
    void reload();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    struct Grid {
        EntryKind kind;
        QTableWidget* table = nullptr;
        std::vector<BudgetLine> lines;
        std::vector<QLineEdit*> amounts;
        std::vector<QCheckBox*> carries;
    };
    Grid& front();
    const Grid& front() const;
    // The row of a category in the front grid, -1 when it has none.
    int rowOf(const QString& category) const;
    void fill(Grid& g);
    void updateTotals();
    QDate month() const;
    QString member() const;
    // Asks whether to drop what is typed; true when there is nothing or the user agrees.
    bool mayDropChanges();

    AppContext& ctx_;
    BudgetService service_;
    QDateEdit* month_ = nullptr;
    QComboBox* member_ = nullptr;
    QRadioButton* everyMonth_ = nullptr;
    QRadioButton* thisMonthOnly_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QLabel* total_ = nullptr;
    Grid grids_[2];
    bool filling_ = false;
    QDate shownMonth_;
    QString shownMember_;
};
