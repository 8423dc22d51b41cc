#pragma once
// The About box: product name and version.

#include <QDialog>

struct AppContext;

class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAbout(AppContext& context, QWidget* parent = nullptr);
};
