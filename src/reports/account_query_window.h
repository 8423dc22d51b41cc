#pragma once
// 账户查询: the book's accounts in use with their balances, by type, family
// member, name and remark.  The dashboard opens it on one account type.

#include "reports/report_service.h"
#include "ui/app_context.h"
#include "ui/report_controls.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

class TfrmA_Q : public QWidget, public AccountTypeQuery {
    Q_OBJECT
public:
    explicit TfrmA_Q(AppContext& ctx, QWidget* parent = nullptr);

    // Ticks the type condition with `type` and runs the query.
    void showAccountType(const QString& type) override;
    const AccountQueryResult& result() const { return result_; }

public slots:
    void myRef();
    void BitBtn1Click();   // 查询
    void BitBtn2Click();   // Excel

private:
    AppContext& ctx_;
    QCheckBox* typeCheck_ = nullptr;
    QComboBox* type_ = nullptr;
    ReportControls::Pick member_, account_;
    QCheckBox* remarkCheck_ = nullptr;
    QLineEdit* remark_ = nullptr;
    QPushButton* excel_ = nullptr;
    QTableView* grid_ = nullptr;
    QLabel* count_ = nullptr;
    QLabel* total_ = nullptr;
    AccountQueryResult result_;
};
