#pragma once
// The About box: product name, version and where the data file is.

#include <QDialog>

struct AppContext;

class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAbout(AppContext& context, QWidget* parent = nullptr);
};
