#pragma once
// The booking windows (TfrmInTable, TfrmOutTable, TfrmChangeT, TfrmBorrow,
// TfrmDebt, TfrmTZ): one window built from the kind's descriptor, never
// testing the kind.  The list with its count and total, the detail fields
// shown from the current row in browse state and replaced by a date picker
// and free-text pick lists with type-ahead in entry state, the list
// conditions of the pop-up menu, delete of all listed rows, the filter
// dialog, the monthly alert check, and for debts, claims and investments
// their settlements and amount changes.

#include "bookkeeping/entry_service.h"
#include "ui/record_window.h"

struct RecordShown;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;

class EntryWindow : public RecordWindow {
    Q_OBJECT
public:
    EntryWindow(AppContext& ctx, EntryKind kind, QWidget* parent = nullptr);

    const EntryService& service() const { return service_; }
    const ListCondition& condition() const { return condition_; }
    // A new list condition; the list is rebuilt.
    void setCondition(const ListCondition& condition);

    // true: the date picker and the pick lists replace the shown fields.
    void myBool(bool entry);
    // The monthly alert check of the kind (income and expense only).
    void myTX();

    using Role = EntryRole;

public slots:
    void D2Click();   // 全部删除
    // Debts, claims and investments.
    void settleClick();     // 还债 / 收债 / 收益
    void recordsClick();    // 还债记录 / 收债记录 / 收益记录
    void increaseClick();
    void decreaseClick();
    void changesClick();    // 增减记录
    void writeOffClick();   // 坏账

protected:
    ListQuery listQuery() const override;
    std::optional<qint64> countRows() override;
    void afterRef() override;
    void showRow(int row) override;
    void beginNew() override;
    bool beginEdit() override;
    bool saveNew() override;
    QStringList alertsDueNow();
    void showAlertsCrossed(const QStringList& dueBefore);
    // After a saved booking: its category's budget on the status line and a
    // threshold crossed for the first time this month in a message.
    void showBudgetNote(const EntryFields& saved);
    bool saveEdit() override;
    void deleteCurrent() override;
    bool canDelete() override;
    void query() override;
    void stateChanged(State s) override;
    void showEvent(QShowEvent* event) override;

private:
    struct Field {
        Role role;
        QString column;             // list column the field shows
        QLineEdit* shown = nullptr; // the bound field (browse); the typed field for amount and remark
        QWidget* picker = nullptr;  // date picker or pick list (entry), none for amount and remark
    };

    void buildFields();
    void buildMenu();
    Field* field(Role role);
    QComboBox* pickList(Role role);
    EntryFields typed() const;
    // Asks for each typed name that the save would add to its list; false
    // (the focus on that field) when the user does not want it.
    bool newNamesWanted(bool editing);
    // A refusal's message, then the focus on its field.
    void refuse(const Refusal& refusal);
    // Refills the pick lists (a save may have created names), keeping their texts.
    void refillPickLists();
    void fillPickList(Role role, QComboBox* box);
    struct RecordShown shownRecord() const;
    void changeAmount(bool increase);

    EntryService service_;
    const EntryKindInfo& info_;
    EntryKind kind_;
    ListCondition condition_;
    EntryService::Summary summary_;   // count and total of the list, read once by each Ref
    QList<Field> fields_;
    QDateEdit* datePicker_ = nullptr;
    QLabel* labWhere_ = nullptr;
    QLabel* labCount_ = nullptr;
    QLabel* labSum_ = nullptr;
    qint64 editingId_ = 0;
    QString editedState_;   // the row as the edit began, compared by the save
    bool alertsQueued_ = false;
};

// The list condition as readable text: its statement piece with the values in place.
QString describeCondition(const ListCondition& condition);
