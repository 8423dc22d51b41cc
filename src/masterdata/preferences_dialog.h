#pragma once
// The book's preferences: the two sort orders (TfrmSZ_PX, which ends the
// program after saving: the orders apply from the next log-in) and the
// default items and display flags (TfrmMRX, which apply at once).

#include "ui/app_context.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;

class TfrmSZ_PX : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSZ_PX(AppContext& ctx, QWidget* parent = nullptr);

    QButtonGroup* listOrders() const { return list_; }
    QButtonGroup* entryOrders() const { return entry_; }

public slots:
    void BitBtn1Click();   // 保存

private:
    AppContext& ctx_;
    QButtonGroup* list_ = nullptr;    // ids 1-5: SBook.thePX
    QButtonGroup* entry_ = nullptr;   // ids 1-4: SBook.theJZPX
};

class TfrmMRX : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMRX(AppContext& ctx, QWidget* parent = nullptr);

    static constexpr int kNames = 6;   // member, account, income, expense, investment, contact
    static constexpr int kFlags = 8;   // the six list flags, the sound, the due plans
    QComboBox* lookup(int i) const { return lookups_[i]; }
    QCheckBox* none(int i) const { return nones_[i]; }
    QCheckBox* flag(int i) const { return flags_[i]; }

public slots:
    void BitBtn1Click();   // 保存

private:
    void FormShow();

    AppContext& ctx_;
    QComboBox* lookups_[kNames] = {};
    QCheckBox* nones_[kNames] = {};
    QCheckBox* flags_[kFlags] = {};
};
