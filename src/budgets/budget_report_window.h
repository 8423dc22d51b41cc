#pragma once
// 预算执行表: a month's or a year's budgets against what was booked, per
// category and member, with a bar chart of budget against actual; printed
// and exported from the same rows.

#include "budgets/budget_service.h"
#include "ui/app_context.h"

#include <QWidget>

class QChartView;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QRadioButton;
class QTableView;
struct ListReportTemplate;
struct ReportTable;

class BudgetReportWindow : public QWidget {
    Q_OBJECT
public:
    explicit BudgetReportWindow(AppContext& ctx, QWidget* parent = nullptr);

    // The month of `day` (or its year), run at once.
    void showPeriod(QDate day, bool wholeYear);
    const BudgetReport& report() const { return report_; }
    ListReportTemplate printTemplate() const;
    ReportTable printTable() const;

public slots:
    void BitBtn1Click();   // 统计
    void BitBtn2Click();   // Excel
    void BitBtn4Click();   // 打印

private:
    void drawChart();

    AppContext& ctx_;
    QRadioButton* byMonth_ = nullptr;
    QRadioButton* byYear_ = nullptr;
    QDateEdit* period_ = nullptr;
    QComboBox* kind_ = nullptr;
    QPushButton* excel_ = nullptr;
    QPushButton* print_ = nullptr;
    QTableView* grid_ = nullptr;
    QChartView* chart_ = nullptr;
    QLabel* total_ = nullptr;
    BudgetReport report_;
};
