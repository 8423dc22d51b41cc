#pragma once
// 计划提醒声音设置 (TfrmSound): listen to the reminder sound, try another MP3
// file and copy it over the reminder sound.

#include "ui/app_context.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

class TfrmSound : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSound(AppContext& ctx, QWidget* parent = nullptr);

public slots:
    void ButPlayClick();      // 播放
    void ButOpenClick();      // 打开
    void ButTryClick();       // 试听
    void ButReplaceClick();   // 替换

private:
    void playIfPresent(const QString& file);

    AppContext& ctx_;
    QLineEdit* current_ = nullptr;
    QLineEdit* chosen_ = nullptr;
    QPushButton* open_ = nullptr;
};
