#pragma once
// What each window name opens, and the menu bar that opens them.  The main
// window's menus, tool bar, dashboard and start-up refer to windows by these
// names; a window becomes reachable by giving its entry a factory in
// open_window.cpp.

#include <QKeyCombination>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

struct AppContext;
class QWidget;

enum class WindowKind {
    Working,   // opens maximised inside the main window, one at a time
    Dialog,    // a modal QDialog, run and released
    Action,    // does its work inside the factory and returns nullptr
};

struct WindowEntry {
    QString name;                                   // "TfrmInTable"
    WindowKind kind = WindowKind::Working;
    bool refreshesDashboard = false;                // mySum once it has closed
    std::function<QWidget*(AppContext&)> create;    // empty until the window exists
};

using WindowTable = std::vector<WindowEntry>;

// Every window of the program.
WindowTable programWindows();

// The working windows in the order in which they are closed.
QStringList workingWindowCloseOrder();

// How a menu item runs.  Every window item first closes the open working window.
enum class MenuRun {
    Open,          // open the window
    Guarded,       // open after the booking guards (a member, then an account)
    WithBook,      // open only while a book is open
    NewBook,       // the main window's own commands
    CloseBook,
    ConnectServer,
    OpenLocalFile,
    UploadToServer,
    DownloadToFile,
    PrintSetup,
    Exit,
    Calculator,
    Help,
    Website,
    Update,
};

enum class MenuRowKind { Menu, Submenu, Separator, Item };

// One row of the menu bar.  A row stands in the menu named `parent`; a Menu
// row starts a menu of the bar.  Rows marked `needsBook` are hidden while no
// book is open.
struct MenuRow {
    MenuRowKind kind = MenuRowKind::Item;
    const char* parent = "";       // object name of its menu; "" for the bar
    const char* object = "";       // object name of the menu, separator or item
    const char* caption = "";      // with its accelerator: "家庭成员 &F"
    MenuRun run = MenuRun::Open;
    const char* window = "";       // the window an item opens
    QKeyCombination shortcut = Qt::Key_unknown;
    bool needsBook = false;
};

using MenuTable = std::vector<MenuRow>;

// The menu bar of the main window, in order.
MenuTable programMenus();
