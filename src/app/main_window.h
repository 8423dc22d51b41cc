#pragma once
// TfrmMain: the frame of the program.  Start-up and exit, the menus and tool
// bar, the dashboard and status bar, and the rule that one working window is
// open at a time.

#include "reports/dashboard.h"
#include "app/open_window.h"
#include "program/program_folder.h"
#include "data/catalog.h"
#include "data/program_state.h"
#include "ui/app_context.h"

#include <QMainWindow>
#include <functional>
#include <memory>

class Database;
class DashboardWidget;
class DataSourceController;
class HelpWindow;
class PickBoxes;
class QLabel;
class QMdiArea;
class QStackedWidget;
class QToolBar;
class SecretStore;
class SingleInstance;
class TfrmDM;
class WorkingWindows;

class TfrmMain : public QMainWindow, public AppShell {
    Q_OBJECT
public:
    struct Services {
        MessageService* messages = nullptr;
        DesktopService* desktop = nullptr;
        SoundPlayer* sound = nullptr;
        SecretStore* secrets = nullptr;   // server passwords; none: asked each time
        QString settingsFile;             // remembered servers; empty: the user's own settings
    };

    // Builds the window with its menus, tool bar, dashboard and status bar;
    // nothing touches the data file before FormCreate.
    TfrmMain(const QString& folder, Services services, WindowTable windows = programWindows(),
             QWidget* parent = nullptr);
    ~TfrmMain() override;

    // Takes the lock of the data file; a second program on the same file is
    // told so and must end.
    static bool claimSingleInstance(SingleInstance& lock, MessageService& messages);

    // The start-up sequence: today, the data file, the book dialog, the
    // updater's files, the Backup folder.  False when the program must end.
    // `fileGiven` is the file named on the command line: a backup's log-in
    // then comes instead of the one of the program's own books.
    bool FormCreate(const QString& fileGiven = QString());
    // A data file named on the command line: the program's own opens as
    // usual; another one (a backup) opens to be looked at (viewBackup).
    // False when the file could not be opened.
    bool openFileGiven(const QString& file);
    // A file that a second start of the program handed over (a backup
    // double-clicked in the file manager): the window comes to the front and
    // the file opens as openFileGiven opens it, once the dialog in the way
    // (if any) is closed; the log-in dialog gives way at once.
    void takeHandedOverFile(const QString& file);
    // Shows the books of a backup instead of the program's own data file,
    // browse only: every write is refused with a message, nothing is written
    // to the backup, and a bar offers to restore it (the restore dialog with
    // its checks and safety copy) or to go back to the program's own data.
    // The private copy is made off the window's thread with progress.  False
    // when the backup could not be opened (said so) or the copy was cancelled.
    bool viewBackup(const QString& file);
    // Back to the program's own data file (no book open); the commands that
    // work on the program's own data (the server book's among them) begin
    // with it.  False when a window of the backup would not close and the
    // backup stays open.
    bool endViewing();
    // The backup being looked at; empty when the program's own data file is open.
    QString viewedBackup() const { return viewed_; }

    AppContext& context() { return ctx_; }
    ProgramState& state() { return state_; }
    const ProgramFiles& files() const { return files_; }

    // Recomputes the dashboard and the status line.
    void mySum();
    const DashboardFigures& figures() const { return figures_; }
    // Shows or hides the menus and items that need an open book; enables the tool bar with them.
    void myShow(bool flag);
    // Closes the open working window; false when it refused to close.
    bool myfrmClose();
    // The booking guards: a family member, then an account must exist.
    bool myCheckF();
    bool myCheckA();
    // The account query on one account type (dashboard pictures).
    void myA(const QString& type);

    // After a book was opened (log-in, first-book wizard): caption, menus, dashboard.
    void openLogIn(const QString& book) override;
    void bookOpened() override;
    // 关闭账簿.
    void closeBook() override;
    // Ends the program at once, without the exit question and the automatic
    // backup (after saving settings that apply from the next start).
    void endProgram() override;
    void showStatus(const QString& text) override;
    QWidget* shellWidget() override { return this; }

    // Opens a window of the table by name: a working window, a modal dialog or
    // an action.  `prepare` runs on the new window or dialog before it is shown.
    // False when the window does not exist (yet) or is unknown.
    bool openWindow(const QString& name, const std::function<void(QWidget*)>& prepare = {}) override;
    // How many times the dashboard and status line were computed.
    int dashboardRefreshes() const { return sums_; }

    WorkingWindows& workingWindows() { return *working_; }
    DashboardWidget* dashboard() const { return dashboard_; }
    QMdiArea* mdiArea() const { return mdi_; }
    QString statusText(int panel) const;
    WindowTable& windowTable() { return windows_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // True when the book has names in `list`; otherwise the working windows
    // close, `window` opens to enter them and the user is told so.
    bool needsList(NameList list, const QString& window, const QString& what);
    void buildMenus();
    void buildToolBar();
    void buildStatusBar();
    std::function<void()> opens(const QString& window, MenuRun how);   // close, then open as `how` says
    std::function<void()> command(MenuRun run);                        // the main window's own commands
    void run(const std::function<void()>& action);

    void FormShow();
    void newBook();
    void calculator();
    void help();
    void website();
    void update();
    void dashboardClicked(int item);
    void workingWindowClosed(const QString& name);
    void committed();
    // Another program committed to the server book: figures and the open list follow.
    void othersChanged();
    const WindowEntry* entry(const QString& name) const;
    // The connection the windows and the dashboard work on from now on: data
    // services, pick lists, context, commits and the other programs' notices.
    void useDatabase(Database& db);
    Database* db() const;
    void restoreViewed();
    // The log-in of the open data source's books, or the first-book wizard.
    void offerBooks();
    void openHandedOverFile();
    void updateCaption();

    ProgramFiles files_;
    Services services_;
    WindowTable windows_;
    MenuTable menus_;
    ProgramState state_;
    // Owns the connection in use: made before, and gone after, what works on it.
    std::unique_ptr<DataSourceController> sources_;
    std::unique_ptr<TfrmDM> dm_;
    std::unique_ptr<PickBoxes> boxes_;
    // While a backup is looked at: the program's own connection, kept open,
    // and the folder of the backup's private copy.
    std::unique_ptr<Database> ownDb_;
    std::unique_ptr<class TemporaryCopyFolder> viewFolder_;
    QString viewed_;
    QString handedOver_;             // waits for the dialog in its way to close
    QToolBar* viewBar_ = nullptr;
    QLabel* viewText_ = nullptr;
    AppContext ctx_;
    DashboardFigures figures_;

    QStackedWidget* stack_ = nullptr;
    DashboardWidget* dashboard_ = nullptr;
    HelpWindow* helpWindow_ = nullptr;   // made on first use, kept for the next
    QMdiArea* mdi_ = nullptr;
    WorkingWindows* working_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    QLabel* panels_[3] = {};
    QList<QAction*> bookItems_;      // menus and items shown only with an open book
    bool shown_ = false;
    bool endAtOnce_ = false;         // the updater took over: no question, no backup
    bool dirty_ = false;             // a commit since the last mySum
    bool othersQueued_ = false;
    bool sumQueued_ = false;
    int sums_ = 0;                   // mySum calls so far
};
