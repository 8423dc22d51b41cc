#pragma once
// The lists of waiting plans: 查看计划 (TfrmPlan_V: query, delete, export),
// 执行计划 (TfrmPlan_EX: query, execute the due ones) and 到今天未执行的计划
// (TfrmPlan_Now: every kind due by today, executed at once).  One window,
// described by a row of options.

#include "plans/plan_service.h"
#include "ui/app_context.h"

#include <QDialog>
#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QTableView;
class QueryTableModel;

struct PlanListOptions {
    QString objectName;     // "TfrmPlan_V"
    QString caption;
    bool queryPanel;        // the kind and the conditions; false: everything due by today
    bool canExport;         // "Excel"
    bool canExecute;        // "执行" with its progress bar
    bool canDelete;         // the pop-up menu's deletes
};
const PlanListOptions& planViewOptions();
const PlanListOptions& planExecuteOptions();
const PlanListOptions& planDueOptions();

class PlanListWindow : public QWidget {
    Q_OBJECT
public:
    PlanListWindow(AppContext& ctx, const PlanListOptions& options, QWidget* parent = nullptr);

    QueryTableModel* model() const { return model_; }
    QTableView* grid() const { return grid_; }
    const ListCondition& condition() const { return condition_; }

signals:
    // 退出, or the due plans were executed.
    void finished();

public slots:
    void ButQueryClick();
    void ButExcelClick();
    void ButRunClick();
    void DeleteOneClick();
    void DeleteAllClick();

private:
    void buildQueryPanel(QWidget* panel);
    void chooseKind(EntryKind kind);
    QString nameTitle() const;
    void Ref();

    AppContext& ctx_;
    const PlanListOptions& options_;
    PlanService service_;
    EntryKind kind_ = EntryKind::Income;
    ListCondition condition_;
    bool queried_ = false;

    QButtonGroup* kinds_ = nullptr;
    QCheckBox* checkDate_ = nullptr;
    QDateEdit* from_ = nullptr;
    QDateEdit* to_ = nullptr;
    QCheckBox* checkName_ = nullptr;
    QComboBox* name_ = nullptr;
    QCheckBox* checkAccount_ = nullptr;
    QComboBox* account_ = nullptr;
    QCheckBox* checkMember_ = nullptr;
    QComboBox* member_ = nullptr;
    QCheckBox* checkRemark_ = nullptr;
    QLineEdit* remark_ = nullptr;

    QueryTableModel* model_ = nullptr;
    QTableView* grid_ = nullptr;
    QMenu* popup_ = nullptr;
    QLabel* labCount_ = nullptr;
    QLabel* labSum_ = nullptr;
    QPushButton* excel_ = nullptr;
    QPushButton* run_ = nullptr;
    QProgressBar* progress_ = nullptr;
};

// The due plans dialog shown at start and from 今日计划.
class TfrmPlan_Now : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPlan_Now(AppContext& ctx, QWidget* parent = nullptr);
    PlanListWindow* list() const { return list_; }

private:
    PlanListWindow* list_ = nullptr;
};
