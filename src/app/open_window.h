#pragma once
// What each window name opens.  The main window's menus, tool bar, dashboard
// and start-up refer to windows by these names; a window becomes reachable by
// giving its entry a factory in open_window.cpp.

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
