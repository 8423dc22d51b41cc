#pragma once
// 记事录入 (TfrmUThing_In): writes a new note, or changes the note it is given.

#include "ui/app_context.h"

#include <QDialog>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;

class TfrmUThing_In : public QDialog {
    Q_OBJECT
public:
    // id 0: a new note; the dialog stays open for the next one after each save.
    explicit TfrmUThing_In(AppContext& ctx, qint64 id = 0, QWidget* parent = nullptr);

public slots:
    void BitBtn1Click();   // 保存

private:
    AppContext& ctx_;
    qint64 id_;
    QDateEdit* date_ = nullptr;
    QComboBox* member_ = nullptr;
    QLineEdit* title_ = nullptr;
    QPlainTextEdit* text_ = nullptr;
};
