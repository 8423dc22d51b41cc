#pragma once
// The two small editors every name list opens from its pop-up menu: the
// usage count of one row (TfrmJZCS) and its pinyin code (TfrmPY).

#include "data/data_services.h"
#include "ui/app_context.h"

#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;

// One row of a name list as the two editors are given it.
struct NameCodeTarget {
    NameList list;
    qint64 id = 0;
    QString name;
    QString current;   // the count or code shown now
};

class NameCodeDialog : public QDialog {
    Q_OBJECT
public:
    enum Kind { UseCount, Pinyin };
    NameCodeDialog(AppContext& ctx, Kind kind, const NameCodeTarget& target, QWidget* parent = nullptr);

    QLineEdit* field() const { return edit_; }

public slots:
    // "修改": stores the value and closes (accepted); a refusal keeps the dialog open.
    void ButMedClick();

private:
    AppContext& ctx_;
    Kind kind_;
    NameCodeTarget target_;
    QLineEdit* edit_ = nullptr;
};

// Opens the editor modally over `parent`; true when a value was stored.
bool editNameCode(AppContext& ctx, NameCodeDialog::Kind kind, const NameCodeTarget& target, QWidget* parent);
