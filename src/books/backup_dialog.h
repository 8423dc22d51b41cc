#pragma once
// TfrmBackup and TfrmRecover: a backup of the data file into a folder the
// user picks (and the automatic backup on exit), and the restore of a backup.
// Both are one frame: hint lines, a path row with 选择路径, the action button
// and 退出.

#include "books/backup_service.h"

#include <QDialog>

struct AppContext;
class QCheckBox;
class QHBoxLayout;
class QLineEdit;
class QPushButton;

class BackupDialogFrame : public QDialog {
    Q_OBJECT
public:
    struct Texts {
        const char* objectName;
        QString caption;
        QStringList hints;
        QString pathLabel;
        QString action;        // the action button's caption
        const char* actionName;
    };

protected:
    BackupDialogFrame(AppContext& ctx, const Texts& texts, QWidget* parent);

    virtual void pickPath() = 0;
    virtual void act() = 0;

    AppContext& ctx_;
    BackupService backups_;
    QLineEdit* path_ = nullptr;
    QPushButton* action_ = nullptr;
    QHBoxLayout* bottomRow_ = nullptr;   // left of the buttons: room for a check box
};

class TfrmBackup : public BackupDialogFrame {
    Q_OBJECT
public:
    explicit TfrmBackup(AppContext& ctx, QWidget* parent = nullptr);
    // Closing by any means stores the automatic-backup setting.
    void done(int result) override;

protected:
    void pickPath() override;
    void act() override;

private:
    QCheckBox* automatic_ = nullptr;
};

class TfrmRecover : public BackupDialogFrame {
    Q_OBJECT
public:
    explicit TfrmRecover(AppContext& ctx, QWidget* parent = nullptr);
    // The file to restore, chosen already (a backup opened from a file manager).
    void preset(const QString& file);

protected:
    void pickPath() override;
    void act() override;
};
