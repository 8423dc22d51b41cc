#pragma once
// What every window of the program is given when it is made: the data file,
// the data services, the program state, the desktop-facing services and the
// shell that holds the windows.  Windows reach the main window only through
// AppShell, which lives here with the window toolkit so that no window
// includes anything of src/app.

#include <QString>

#include <functional>

class Database;
class DesktopService;
class MessageService;
class PickBoxes;
class SoundPlayer;
class TfrmDM;
class QWidget;
struct ProgramState;

// What windows and dialogs ask of the program's frame.  The main window
// implements it; window tests may give their own.
class AppShell {
public:
    virtual ~AppShell() = default;
    // The owner of dialogs and message boxes.
    virtual QWidget* shellWidget() = 0;
    // Opens a window of the program by name ("TfrmOpenBook"); `prepare` runs
    // on it before it shows.  False when it does not exist (yet).
    virtual bool openWindow(const QString& name, const std::function<void(QWidget*)>& prepare = {}) = 0;
    // Shows the log-in with `book` chosen (a book just made or set up).
    virtual void openLogIn(const QString& book) = 0;
    // A book was opened (log-in, first-book wizard): caption, menus, dashboard.
    virtual void bookOpened() = 0;
    // The open book is closed (关闭账簿, before a restore).
    virtual void closeBook() = 0;
    // Ends the program at once, without the exit question and the automatic backup.
    virtual void endProgram() = 0;
    // A short note on the status line for a while (a budget after a booking).
    virtual void showStatus(const QString& text) { (void)text; }
};

struct AppContext {
    QString folder;                     // the program folder
    Database* db = nullptr;
    TfrmDM* dm = nullptr;
    ProgramState* state = nullptr;
    PickBoxes* boxes = nullptr;
    MessageService* messages = nullptr;
    DesktopService* desktop = nullptr;
    SoundPlayer* sound = nullptr;
    AppShell* shell = nullptr;          // null in tests of a window on its own

    // The owner of the window's dialogs: the main window, or none.
    QWidget* shellWidget() const { return shell ? shell->shellWidget() : nullptr; }
};

// Implemented by the account query window: the dashboard opens it on one
// account type with that condition ticked and the query already run.
class AccountTypeQuery {
public:
    virtual ~AccountTypeQuery() = default;
    virtual void showAccountType(const QString& type) = 0;
};
