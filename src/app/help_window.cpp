/*
 * Builds a separate top-level window that shows the bundled HTML manual in a text browser, with a
 * list of its chapters beside it and a hidden find bar beneath. The constructor reads the manual
 * resource a second time to fill the chapter list from its h2 headings. Choosing an entry scrolls
 * the browser to that heading's id. The Find shortcut opens the find bar, whose field and buttons
 * drive findText; findText searches from the browser's cursor and wraps once round the end. Escape
 * hides the find bar while its field has focus, and otherwise closes the window.
 */
#include "app/help_window.h"

#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>
#include <QListWidget>
#include <QRegularExpression>
#include <QSplitter>
#include <QTextBrowser>
#include <QUrl>

namespace {

// Loaded as the browser's source, so anchors and relative links in the manual resolve against it;
// the constructor opens the same file by its ":" path to read the headings.
const QString kManual = QStringLiteral("qrc:/docs/manual.html");

} // namespace

HelpWindow::HelpWindow(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("帮助"));
    resize(980, 680);

    auto* splitter = new QSplitter(this);
    contents_ = new QListWidget(splitter);
    contents_->setObjectName(QStringLiteral("HelpContents"));
    contents_->setAccessibleName(QStringLiteral("目录"));
    browser_ = new QTextBrowser(splitter);
    browser_->setObjectName(QStringLiteral("HelpBrowser"));
    browser_->setAccessibleName(QStringLiteral("使用说明"));
    browser_->setOpenExternalLinks(true);
    // Only the browser (splitter index 1) takes extra width when the window grows; the sizes give
    // the contents list 220 of the initial 980 pixels.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({220, 760});

    findBar_ = new QWidget(this);
    findBar_->setObjectName(QStringLiteral("HelpFindBar"));
    auto* bar = new QHBoxLayout(findBar_);
    bar->setContentsMargins(6, 2, 6, 4);
    auto* caption = new QLabel(QStringLiteral("查找："), findBar_);
    find_ = new QLineEdit(findBar_);
    find_->setObjectName(QStringLiteral("HelpFind"));
    find_->setAccessibleName(QStringLiteral("查找"));
    caption->setBuddy(find_);
    auto* previous = new QPushButton(QStringLiteral("上一个"), findBar_);
    auto* next = new QPushButton(QStringLiteral("下一个"), findBar_);
    findStatus_ = new QLabel(findBar_);
    findStatus_->setObjectName(QStringLiteral("HelpFindStatus"));
    bar->addWidget(caption);
    bar->addWidget(find_, 1);
    bar->addWidget(previous);
    bar->addWidget(next);
    bar->addWidget(findStatus_);
    // Hidden until showFind; the vertical layout then makes room for it under the splitter.
    findBar_->hide();
    // Enter searches forward and Shift+Enter backward; returnPressed carries no key event, so the
    // modifier state is read when the signal arrives.
    connect(find_, &QLineEdit::returnPressed, this, [this] { findText(QGuiApplication::keyboardModifiers() & Qt::ShiftModifier); });
    connect(find_, &QLineEdit::textEdited, this, [this] {
        // Typing searches from the start of the current match, so the match grows in place.
        QTextCursor c = browser_->textCursor();
        // Example: with "a" matched at 40, typing "b" collapses the cursor to 40, so the forward
        // find for "ab" starts there and finds "ab" at 40 rather than skipping past it.
        c.setPosition(c.selectionStart());
        browser_->setTextCursor(c);
        findText();
    });
    connect(next, &QPushButton::clicked, this, [this] { findText(); });
    connect(previous, &QPushButton::clicked, this, [this] { findText(true); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(splitter, 1);
    layout->addWidget(findBar_);

    // QKeySequence::Find is the platform's own find key; Ctrl+W closes only this window.
    auto* findKey = new QShortcut(QKeySequence::Find, this);
    connect(findKey, &QShortcut::activated, this, &HelpWindow::showFind);
    auto* closeKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), this);
    connect(closeKey, &QShortcut::activated, this, &QWidget::close);

    browser_->setSource(QUrl(kManual));

    // The contents: one entry per chapter heading of the manual.
    QFile file(QStringLiteral(":/docs/manual.html"));
    if (file.open(QIODevice::ReadOnly)) {
        // The non-greedy group stops at the first closing tag, so each h2 gives one match. Group 1
        // is the id used as scroll anchor and group 2 is the text shown as it stands. Without the
        // dot-matches-all option, a heading must sit on one line to be listed. If the resource
        // cannot be opened, the list stays empty and the manual still shows.
        static const QRegularExpression heading(QStringLiteral("<h2 id=\"([^\"]+)\">(.*?)</h2>"));
        const QString html = QString::fromUtf8(file.readAll());
        for (auto it = heading.globalMatch(html); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            auto* item = new QListWidgetItem(m.captured(2), contents_);
            item->setData(Qt::UserRole, m.captured(1));
        }
    }
    // itemActivated also fires for the entry that is already current, which currentItemChanged
    // would not report, so activating it scrolls back to its heading.
    connect(contents_, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { browser_->scrollToAnchor(item->data(Qt::UserRole).toString()); });
    // item is null when the list loses its current item, so the check keeps scrollToAnchor from
    // being called through a null pointer.
    connect(contents_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (item)
            browser_->scrollToAnchor(item->data(Qt::UserRole).toString());
    });
    setTabOrder(contents_, browser_);
}

void HelpWindow::showFind()
{
    // Calling this while the bar is already open refocuses the field and selects its text, so new
    // typing replaces the last search.
    findBar_->show();
    find_->setFocus();
    find_->selectAll();
}

bool HelpWindow::findText(bool backwards)
{
    const QString text = find_->text();
    findStatus_->clear();
    // An empty field clears the status and returns false without moving the cursor.
    if (text.isEmpty())
        return false;
    // No case or whole-word flag is set, so matching follows QTextDocument's default, which
    // ignores case.
    const QTextDocument::FindFlags flags = backwards ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    if (browser_->find(text, flags))
        return true;
    // Round the end: from the other end once more.
    QTextCursor c = browser_->textCursor();
    // Example: the text occurs only at position 10 and the cursor is at 50. The forward find
    // fails, the cursor moves to 0, and the second find succeeds at 10.
    c.movePosition(backwards ? QTextCursor::End : QTextCursor::Start);
    browser_->setTextCursor(c);
    if (browser_->find(text, flags))
        return true;
    // This is reached only when neither search matched; the message stays until the next search
    // clears it.
    findStatus_->setText(QStringLiteral("找不到“%1”").arg(text));
    return false;
}

void HelpWindow::keyPressEvent(QKeyEvent* event)
{
    // Esc first leaves the find bar, then closes the window.
    if (event->key() == Qt::Key_Escape) {
        // If the bar is open but focus is elsewhere, Escape closes the window rather than hiding
        // the bar.
        if (findBar_->isVisible() && find_->hasFocus()) {
            findBar_->hide();
            browser_->setFocus();
        } else {
            close();
        }
        return;
    }
    QWidget::keyPressEvent(event);
}
