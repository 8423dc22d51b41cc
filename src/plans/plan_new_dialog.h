/*
 * Declares the dialog that gathers a plan's kind, name, amount, account, member, remark,
 * repetition and start and end dates, and saves it through BitBtn1Click. The spin boxes hold the
 * numbers of the chosen repetition, and the name is picked from one combo box per kind, stacked in
 * names_.
 */
#pragma once
// 新建计划: a planned booking and its repetition become one stored plan per
// occurrence between the start and end dates.

#include "plans/plan_service.h"
#include "ui/app_context.h"

#include <QDialog>

class QButtonGroup;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QSpinBox;
class QStackedWidget;

class TfrmPlan_New : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPlan_New(AppContext& ctx, QWidget* parent = nullptr);

    EntryKind kind() const;
    PlanRepeat repeat() const;

public slots:
    void BitBtn1Click();   // 保存

private:
    void chooseKind(EntryKind kind);
    void chooseRepeat(PlanRepeat repeat);
    // Collects the widgets' current values into one PlanFields; the amount stays as typed text.
    PlanFields typed() const;

    AppContext& ctx_;
    QButtonGroup* kinds_ = nullptr;
    QButtonGroup* repeats_ = nullptr;
    QLabel* nameLabel_ = nullptr;
    QStackedWidget* names_ = nullptr;
    QList<QComboBox*> nameBoxes_;
    QLineEdit* amount_ = nullptr;
    QComboBox* account_ = nullptr;
    QComboBox* member_ = nullptr;
    QLineEdit* remark_ = nullptr;
    QSpinBox* everyN_ = nullptr;
    QSpinBox* monthDay_ = nullptr;
    QSpinBox* yearMonth_ = nullptr;
    QSpinBox* yearDay_ = nullptr;
    QSpinBox* everyK_ = nullptr;
    QSpinBox* kDay_ = nullptr;
    QDateEdit* start_ = nullptr;
    QDateEdit* end_ = nullptr;
};
