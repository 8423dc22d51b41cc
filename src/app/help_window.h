#pragma once
// The program's own help window: the bundled manual in a text browser, its
// contents beside it.  Links inside the manual move within it; links to the
// web go to the desktop's browser.

#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
class QTextBrowser;

class HelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget* parent = nullptr);

    QTextBrowser* browser() const { return browser_; }
    QListWidget* contents() const { return contents_; }
    QLineEdit* findField() const { return find_; }

    // Ctrl+F: the find bar with the focus in its field.
    void showFind();
    // The next (or previous) place of the text, from the cursor on, wrapping
    // round the end; false when the manual does not hold it.
    bool findText(bool backwards = false);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QTextBrowser* browser_;
    QListWidget* contents_;
    QWidget* findBar_;
    QLineEdit* find_;
    QLabel* findStatus_;
};
