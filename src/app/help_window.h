#pragma once
// The program's own help window: the bundled manual in a text browser, its
// contents beside it.  Links inside the manual move within it; links to the
// web go to the desktop's browser.

#include <QWidget>

class QListWidget;
class QTextBrowser;

class HelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget* parent = nullptr);

    QTextBrowser* browser() const { return browser_; }
    QListWidget* contents() const { return contents_; }

private:
    QTextBrowser* browser_;
    QListWidget* contents_;
};
