#pragma once
// 资金流动日志: the journal list (the filtered-list design over UList) with
// its pop-up menu: delete the current row, delete every listed row, correct a
// row (TfrmPage3_M), recompute the chosen account's running balances.

#include "data/data_services.h"
#include "reports/result_list_window.h"

#include <QDialog>
#include <QPointer>

class QComboBox;
class QDateEdit;
class QLineEdit;

class JournalWindow : public ResultListWindow {
    Q_OBJECT
public:
    explicit JournalWindow(AppContext& ctx, QWidget* parent = nullptr);

    // A new journal in place of the one `slot` held (closed), a window of its
    // own that belongs to `owner` and closes with it; shown by the caller.
    static JournalWindow* reopen(QPointer<JournalWindow>& slot, AppContext& ctx, QWidget* owner);

    // The openers of the accounts and family windows.
    void showAccount(const QString& account) { preset(QStringLiteral("AName"), account); }
    void showMember(const QString& member) { preset(QStringLiteral("FName"), member); }

public slots:
    void D1Click();   // 删除当前选中日志
    void A1Click();   // 删除所有日志
    void M1Click();   // 修改日志
    void J1Click();   // 重新计算本次余额

protected:
    void queried() override;

private:
    qint64 currentId() const;
    // After a delete: recompute the running balances of the accounts whose
    // rows went, when the user wants it.
    void offerRecompute(const QStringList& accounts);
    bool run(const std::function<void()>& action);
    QMenu* popup_ = nullptr;
};

// 修改日志: one journal row corrected; the amounts must be numbers (empty is 0).
class TfrmPage3_M : public QDialog {
    Q_OBJECT
public:
    TfrmPage3_M(AppContext& ctx, qint64 id, QWidget* parent = nullptr);

public slots:
    void ButSaveClick();

private:
    void pickOwn(QComboBox* box, PickList list, const QString& own);

    AppContext& ctx_;
    qint64 id_;
    QDateEdit* date_ = nullptr;
    QLineEdit* type_ = nullptr;
    QLineEdit* remark_ = nullptr;
    QLineEdit* in_ = nullptr;
    QLineEdit* out_ = nullptr;
    QComboBox* account_ = nullptr;
    QComboBox* member_ = nullptr;
};
