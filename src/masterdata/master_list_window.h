#pragma once
// What the name-list and account windows share: rows of one of the book's
// name lists that are enabled and disabled and carry a pinyin code and a use
// count, all changed from the pop-up menu, after which the list shows the
// same row again.

#include "data/data_services.h"
#include "masterdata/name_code_dialog.h"
#include "ui/record_window.h"

class QLineEdit;

class MasterListWindow : public RecordWindow {
    Q_OBJECT
public:
    // Lists again and shows the row with this key (or the one nearest `fallbackRow`).
    void relist(qint64 id, int fallbackRow = 0);

public slots:
    void N1Click();   // 启用
    void N2Click();   // 停用
    void P1Click();   // 修改拼音码

protected:
    MasterListWindow(AppContext& ctx, RecordWindowOptions descriptor, NameList list, QWidget* parent);

    // Stores 启用 or 停用 for the row with this key.
    virtual void storeState(qint64 id, const QString& word) = 0;
    // 修改记账次数 of the current row.
    void editUseCount();

    // The delete question for the current row: bookings that hold its name
    // keep it, and the question says how many they are.
    void askWithUses();

    // Browsing with a row shown; browsing a row that has a name.
    bool onListedRow() const;
    bool onNamedRow() const;

    // The detail group's name field, made by the window.
    QLineEdit* name_ = nullptr;

private:
    void setStateOfCurrent(const QString& word);
    void editCode(NameCodeDialog::Kind kind, const QString& column);

    NameList list_;
};
