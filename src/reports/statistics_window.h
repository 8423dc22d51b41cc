#pragma once
// 收支统计表 and 债务债权统计表: two grouped lists side by side over the same
// conditions (date range, account, family member).  They share one frame; the
// income-and-expense window adds its grouping and sort boxes and status
// labels.

#include "reports/report_service.h"
#include "output/sheet_doc.h"
#include "ui/app_context.h"
#include "ui/report_controls.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGridLayout;
class QGroupBox;
class QLabel;
class QPushButton;
class QTableView;

class SideBySideReportWindow : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString objectName, caption, dateCaption, leftTitle, rightTitle;
    };
    SideBySideReportWindow(AppContext& ctx, const Options& options, QWidget* parent = nullptr);

    QTableView* leftGrid() const { return left_; }
    QTableView* rightGrid() const { return right_; }
    QGroupBox* leftPanel() const { return leftBox_; }

public slots:
    void BitBtn1Click();   // 统计
    void BitBtn2Click();   // Excel

protected:
    // The conditions as ticked.
    ReportFilter filter() const;
    QDate from() const;
    QDate to() const;
    virtual void run() = 0;
    virtual SheetDoc sheet() const = 0;

    AppContext& ctx_;
    QGridLayout* conditions_ = nullptr;
    QGroupBox* leftBox_ = nullptr;
    QGroupBox* rightBox_ = nullptr;
    QTableView* left_ = nullptr;
    QTableView* right_ = nullptr;
    QCheckBox* dateCheck_ = nullptr;
    QDateEdit* from_ = nullptr;
    QDateEdit* to_ = nullptr;
    ReportControls::Pick account_, member_;
    QPushButton* run_ = nullptr;
    QPushButton* excel_ = nullptr;
};

class TfrmPage1 : public SideBySideReportWindow {
    Q_OBJECT
public:
    explicit TfrmPage1(AppContext& ctx, QWidget* parent = nullptr);
    const StatisticsReport& report() const { return report_; }

protected:
    void run() override;
    SheetDoc sheet() const override;

private:
    QComboBox* grouping_ = nullptr;
    QCheckBox* sortCheck_ = nullptr;
    QComboBox* sort_ = nullptr;
    QLabel* labels_[4] = {};   // Label3, Label6 (income), Label5, Label7 (expenses)
    StatisticsReport report_;
    // The grouping and dates of the last run, which the export shows.
    int reportGrouping_ = 0;
    QDate reportFrom_, reportTo_;
};

class TfrmPage2 : public SideBySideReportWindow {
    Q_OBJECT
public:
    explicit TfrmPage2(AppContext& ctx, QWidget* parent = nullptr);
    const DebtsReport& report() const { return report_; }

protected:
    void run() override;
    SheetDoc sheet() const override;

private:
    DebtsReport report_;
    QDate reportFrom_, reportTo_;
};
