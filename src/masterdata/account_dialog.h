#pragma once
// The two dialogs the accounts window opens on its current account:
// TfrmA_M changes type, owner, name and note (a rename reaches every record
// of the book), TfrmA_TZ sets the balance to the actual amount.

#include "masterdata/account_service.h"
#include "ui/app_context.h"

#include <QDialog>

class QComboBox;
class QLineEdit;

class TfrmA_M : public QDialog {
    Q_OBJECT
public:
    TfrmA_M(AppContext& ctx, const AccountRow& account, QWidget* parent = nullptr);

public slots:
    void BitBtn1Click();   // 保存

private:
    AppContext& ctx_;
    qint64 id_;
    QString oldName_;
    QComboBox* type_ = nullptr;
    QComboBox* member_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLineEdit* remark_ = nullptr;
};

class TfrmA_TZ : public QDialog {
    Q_OBJECT
public:
    // `account.balance` is the balance as the list shows it.
    TfrmA_TZ(AppContext& ctx, const AccountRow& account, QWidget* parent = nullptr);

public slots:
    void BitBtn1Click();   // 保存

private:
    AppContext& ctx_;
    qint64 id_;
    QLineEdit* actual_ = nullptr;
};
