#pragma once
// 收入分析 and 支出分析: totals per day, month, year, member, category or
// account in a grid and as bar, line and pie charts.  One window; the sides
// differ only by the rows of their descriptor.

#include "data/data_services.h"
#include "reports/report_service.h"
#include "ui/app_context.h"
#include "ui/report_controls.h"

#include <QColor>
#include <QWidget>

class QCheckBox;
class QChartView;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableView;
class QTabWidget;

struct AnalysisSide {
    EntryKind side;
    QString objectName;      // "TfrmE_I"
    QString caption;         // "收入分析", also the charts' title
    QString dateCaption;     // "收入日期"
    QString categoryCaption; // "收入类别"
    PickList categories;
};
const AnalysisSide& analysisSide(EntryKind side);

class AnalysisWindow : public QWidget {
    Q_OBJECT
public:
    AnalysisWindow(AppContext& ctx, EntryKind side, QWidget* parent = nullptr);

    const GroupedRows& report() const { return report_; }
    // The three charts: 柱图, 折线图, 饼图.
    QChartView* chart(int page) const { return charts_[page]; }

public slots:
    void BitBtn1Click();   // 统计
    void BitBtn2Click();   // Excel

private:
    void drawCharts();
    static QColor pieColour(int index);

    AppContext& ctx_;
    const AnalysisSide& side_;
    QCheckBox* dateCheck_ = nullptr;
    QDateEdit* from_ = nullptr;
    QDateEdit* to_ = nullptr;
    QComboBox* grouping_ = nullptr;
    ReportControls::Pick category_, account_, member_;
    QPushButton* excel_ = nullptr;
    QTableView* grid_ = nullptr;
    QTabWidget* pages_ = nullptr;
    QChartView* charts_[3] = {};
    QLabel* count_ = nullptr;
    QLabel* total_ = nullptr;
    GroupedRows report_;
};
