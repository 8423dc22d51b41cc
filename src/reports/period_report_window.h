#pragma once
// 收支月报表 and 收支年报表: one line per month or year of a range with the
// income and expense totals and counts, the balance and the expense share,
// shown, printed and exported from the same lines.

#include "reports/report_service.h"
#include "ui/app_context.h"
#include "ui/report_controls.h"

#include <QWidget>

class QDateEdit;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;
struct ListReportTemplate;
struct ReportTable;

class PeriodReportWindow : public QWidget {
    Q_OBJECT
public:
    PeriodReportWindow(AppContext& ctx, PeriodKind kind, QWidget* parent = nullptr);

    const PeriodReport& report() const { return report_; }
    // What 打印 prints: the template and the lines.
    ListReportTemplate printTemplate() const;
    ReportTable printTable() const;

public slots:
    void BitBtn1Click();   // 统计
    void BitBtn2Click();   // Excel
    void BitBtn4Click();   // 打印

private:
    AppContext& ctx_;
    const PeriodReportInfo& info_;
    QDateEdit* from_ = nullptr;
    QDateEdit* to_ = nullptr;
    ReportControls::Pick account_, member_;
    QPushButton* excel_ = nullptr;
    QPushButton* print_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QTableView* grid_ = nullptr;
    QLabel* labels_[6] = {};
    PeriodReport report_;
};
