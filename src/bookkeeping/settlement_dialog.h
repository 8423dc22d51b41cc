#pragma once
// The dialogs of debts, claims and investments, each one design over its
// descriptor: the repayment / collection / return dialog, the window of a
// record's repayments (collections, returns) with their delete, the increase /
// decrease dialog and the list of a record's changes.

#include "bookkeeping/amount_change_service.h"
#include "bookkeeping/settlement_service.h"
#include "ui/app_context.h"

#include <QDialog>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QTableView;
class QueryTableModel;

// What the opener shows of the current record.
struct RecordShown {
    qint64 id = 0;
    QString date, party, amount, account, member, remark;
};

// TfrmBorrow_R, TfrmDebt_R, TfrmTZ_R.
class SettlementDialog : public QDialog {
    Q_OBJECT
public:
    SettlementDialog(AppContext& ctx, EntryKind kind, const RecordShown& record, QWidget* parent = nullptr);
public slots:
    void ButOKClick();

private:
    AppContext& ctx_;
    SettlementService service_;
    qint64 recordId_;
    std::optional<Money> seenOutstanding_;
    QDateEdit* date_;
    QLineEdit* amount_;
    QLineEdit* gain_ = nullptr;
    QComboBox* account_;
    QComboBox* member_;
    QLineEdit* remark_;
};

// TfrmBorrow_V, TfrmDebt_V, TfrmTZ_V.
class SettlementRecordsDialog : public QDialog {
    Q_OBJECT
public:
    SettlementRecordsDialog(AppContext& ctx, EntryKind kind, qint64 recordId, QWidget* parent = nullptr);
    QueryTableModel* model() const { return model_; }
    QTableView* grid() const { return grid_; }
public slots:
    void D1Click();   // 删除

private:
    AppContext& ctx_;
    SettlementService service_;
    qint64 recordId_;
    QueryTableModel* model_;
    QTableView* grid_;
};

// TfrmB_ZJ, TfrmD_ZJ, TfrmTZ_ZJ.
class AmountChangeDialog : public QDialog {
    Q_OBJECT
public:
    AmountChangeDialog(AppContext& ctx, EntryKind kind, bool increase, const RecordShown& record, QWidget* parent = nullptr);
public slots:
    void ButSaveClick();

private:
    AppContext& ctx_;
    AmountChangeService service_;
    bool increase_;
    qint64 recordId_;
    QDateEdit* date_;
    QLineEdit* amount_;
    QComboBox* account_;
    QComboBox* member_;
    QLineEdit* remark_;
};

// TfrmBList: the changes of one record, newest first.
class ChangeListDialog : public QDialog {
    Q_OBJECT
public:
    ChangeListDialog(AppContext& ctx, EntryKind kind, qint64 recordId, QWidget* parent = nullptr);
    QueryTableModel* model() const { return model_; }

private:
    QueryTableModel* model_;
};
