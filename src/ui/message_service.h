#pragma once
// Every message box, question and file or folder picker of the program goes
// through this service, so that window tests can answer them and read what
// was shown.

#include <QString>

class QWidget;

class MessageService {
public:
    enum class Icon { None, Information, Warning, Critical, Question };

    virtual ~MessageService() = default;

    // A message box; an empty caption shows the program's title.
    virtual void message(QWidget* parent, const QString& caption, const QString& text, Icon icon) = 0;
    // A Yes/No question box; true for Yes.  `defaultYes` picks the default button.
    virtual bool question(QWidget* parent, const QString& caption, const QString& text, bool defaultYes = true) = 0;
    // The file chosen in an open-file dialog, empty when cancelled.  The filter
    // is written "描述|*.ext" or in Qt's "描述 (*.ext)" form.
    virtual QString openFile(QWidget* parent, const QString& title, const QString& filter, const QString& folder = {}) = 0;
    // The folder chosen in a folder picker, empty when cancelled.
    virtual QString pickFolder(QWidget* parent, const QString& title, const QString& folder = {}) = 0;
    // The file chosen in a save dialog that starts at `proposed` (folder and
    // file name), empty when cancelled.  Choosing an existing file has been
    // confirmed by the user.
    virtual QString saveFile(QWidget* parent, const QString& title, const QString& filter, const QString& proposed) = 0;

    // The plain message most windows show: the program's title, no icon.
    void show(QWidget* parent, const QString& text) { message(parent, QString(), text, Icon::None); }
    void information(QWidget* parent, const QString& caption, const QString& text) { message(parent, caption, text, Icon::Information); }
    void warning(QWidget* parent, const QString& caption, const QString& text) { message(parent, caption, text, Icon::Warning); }
    void error(QWidget* parent, const QString& caption, const QString& text) { message(parent, caption, text, Icon::Critical); }
};

// The program's title, the caption of messages that name none.
inline const QString kProgramTitle = QStringLiteral("Quorvel记账软件");

// Real dialogs.
class QtMessageService : public MessageService {
public:
    void message(QWidget* parent, const QString& caption, const QString& text, Icon icon) override;
    bool question(QWidget* parent, const QString& caption, const QString& text, bool defaultYes = true) override;
    QString openFile(QWidget* parent, const QString& title, const QString& filter, const QString& folder = {}) override;
    QString pickFolder(QWidget* parent, const QString& title, const QString& folder = {}) override;
    QString saveFile(QWidget* parent, const QString& title, const QString& filter, const QString& proposed) override;
};

// "数据文件|*.hlx" -> "数据文件 (*.hlx)"; pairs separated by "|" in turn.
QString qtFileFilter(const QString& filter);
