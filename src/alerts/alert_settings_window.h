#pragma once
// 提醒设置 (TfrmUWarn): the book's monthly alerts, added here, switched on and
// off and deleted; 预警修改 (TfrmUWarn_M) changes an alert's amount and hint.

#include "alerts/alert_settings_service.h"
#include "ui/record_window.h"

#include <QDialog>

class QButtonGroup;
class QComboBox;
class QLineEdit;

class TfrmUWarn : public RecordWindow {
    Q_OBJECT
public:
    explicit TfrmUWarn(AppContext& ctx, QWidget* parent = nullptr);

public slots:
    void S1Click();   // 启用
    void E1Click();   // 停用
    void M1Click();   // 修改

protected:
    ListQuery listQuery() const override;
    void showRow(int row) override;
    void beginNew() override;
    bool saveNew() override;
    void deleteCurrent() override;

private:
    void setCurrentState(const QString& state);

    AlertSettingsService service_;
    QButtonGroup* kinds_ = nullptr;
    QComboBox* member_ = nullptr;
    QLineEdit* amount_ = nullptr;
    QLineEdit* hint_ = nullptr;
};

class TfrmUWarn_M : public QDialog {
    Q_OBJECT
public:
    TfrmUWarn_M(AppContext& ctx, const AlertSetting& alert, QWidget* parent = nullptr);

public slots:
    void BitBtn1Click();   // 保存

private:
    AppContext& ctx_;
    qint64 id_;
    QLineEdit* amount_ = nullptr;
    QLineEdit* hint_ = nullptr;
};
