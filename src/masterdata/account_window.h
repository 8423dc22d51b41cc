#pragma once
// The accounts of the open book (TfrmA_Manage): opening an account with its
// balance, enabling and disabling, the pinyin code and use count, adjusting
// the balance and changing type, owner, name and note through their dialogs,
// and deleting an account whose balance is zero.  In wizard form it is the
// list of the account step of a new book, with "初始金额" in place of the
// balance and no condition on deleting.

#include "masterdata/account_service.h"
#include "masterdata/master_list_window.h"

#include <QPointer>

class QComboBox;
class JournalWindow;
class QLineEdit;

class AccountWindow : public MasterListWindow {
    Q_OBJECT
public:
    enum class Mode { Working, Wizard };
    explicit AccountWindow(AppContext& ctx, Mode mode = Mode::Working, QWidget* parent = nullptr);

public slots:
    void V1Click();   // 查看流动日志
    void N4Click();   // 修改记账次数
    void T1Click();   // 调整账户余额
    void M1Click();   // 修改账户

protected:
    ListQuery listQuery() const override;
    void afterRef() override;
    void showRow(int row) override;
    void beginNew() override;
    bool saveNew() override;
    bool canDelete() override;
    void deleteCurrent() override;
    void storeState(qint64 id, const QString& word) override;

private:
    static RecordWindowOptions specFor(Mode mode);
    void buildFields();
    void buildMenu();
    QString balanceTitle() const;
    AccountRow currentAccount() const;
    // Opens the account's adjust or change dialog; the list then shows the account again.
    template <class Dialog>
    void changeInDialog();
    void focusField(InputField field);
    bool selectName(const QString& name);

    Mode mode_;
    AccountService service_;
    QComboBox* type_ = nullptr;
    QComboBox* member_ = nullptr;
    QLineEdit* balance_ = nullptr;
    QLineEdit* remark_ = nullptr;
    QPointer<JournalWindow> journal_;
};
