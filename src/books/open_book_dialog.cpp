/*
 * Builds the log-in dialog that picks a book, takes its password or a remembered log-in, and hands
 * an OpenRequest to BookService::open. On its first show the dialog restores a preselected book or
 * the remembered book. When this machine holds a remembered log-in, it also puts a placeholder in
 * the password field. remembered_ marks that placeholder, so it is never sent as a password and is
 * stripped once the user types. The file also supplies the shared per-user token store and the
 * password-field styling used by the other book dialogs.
 */
#include "books/open_book_dialog.h"

#include "ui/app_context.h"
#include "ui/form_fields.h"
#include "ui/action_guard.h"
#include "ui/byte_limit.h"
#include "ui/dialog_buttons.h"
#include "ui/message_service.h"
#include "data/text_limits.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// What the password field shows for a remembered log-in: no password is
// known, only the token on this machine.
const QString kRememberedPlaceholder(8, QChar(0x2022));

// The frame's object name scopes the style sheet, so the gradient and white text apply only to the
// banner and its labels.
QWidget* banner(QWidget* parent)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("WebBrowser1"));
    frame->setFixedHeight(72);
    frame->setStyleSheet(QStringLiteral(
        "#WebBrowser1 { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #1f5fa8, stop:1 #5d9ddc); }"
        "#WebBrowser1 QLabel { color: white; background: transparent; }"));
    auto* icon = new QLabel(frame);
    icon->setPixmap(QIcon(QStringLiteral(":/icons/account.svg")).pixmap(40, 40));
    auto* title = new QLabel(kProgramTitle, frame);
    QFont font = title->font();
    font.setPointSize(font.pointSize() + 5);
    font.setBold(true);
    title->setFont(font);
    auto* layout = new QHBoxLayout(frame);
    layout->setContentsMargins(16, 0, 16, 0);
    layout->addWidget(icon);
    layout->addSpacing(8);
    layout->addWidget(title, 1);
    return frame;
}

} // namespace

LoginTokenStore& userLoginTokens()
{
    // A function-local static: created on the first call, reading the user's own settings since no
    // ini file is given, and shared by every caller.
    static SettingsTokenStore store;
    return store;
}

// Shared by the log-in and password dialogs so that their fields look and limit alike.
void makePasswordField(QLineEdit* edit)
{
    edit->setEchoMode(QLineEdit::Password);
    edit->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 64; }"));
    QFont font = edit->font();
    font.setBold(true);
    edit->setFont(font);
    limitBytes(edit, kPasswordBytes);
}

TfrmOpenBook::TfrmOpenBook(AppContext& ctx, LoginTokenStore& tokens, QWidget* parent)
    : QDialog(parent ? parent : ctx.shellWidget()), ctx_(ctx), books_(*ctx.dm, tokens)
{
    setObjectName(QStringLiteral("TfrmOpenBook"));
    setWindowTitle(QStringLiteral("打开账簿"));

    auto* group = new QGroupBox(QStringLiteral("软件登录"), this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    book_ = new QComboBox(group);
    book_->setObjectName(QStringLiteral("ComBook"));
    book_->addItems(books_.bookNames());
    // No book is current yet, and the handlers that react to a change are connected only below, so
    // nothing runs here.
    book_->setCurrentIndex(-1);
    password_ = new QLineEdit(group);
    password_->setObjectName(QStringLiteral("EdtPass"));
    makePasswordField(password_);
    rememberBook_ = new QCheckBox(QStringLiteral("记住账簿"), group);
    rememberBook_->setObjectName(QStringLiteral("ChkBook"));
    rememberPassword_ = new QCheckBox(QStringLiteral("记住密码"), group);
    rememberPassword_->setObjectName(QStringLiteral("ChkPass"));

    auto* grid = new QGridLayout(group);
    grid->setVerticalSpacing(10);
    auto* bookLabel = new QLabel(QStringLiteral("账簿名称："), group);
    linkLabel(bookLabel, book_);
    grid->addWidget(bookLabel, 0, 0);
    grid->addWidget(book_, 0, 1);
    auto* passwordLabel = new QLabel(QStringLiteral("密        码："), group);
    linkLabel(passwordLabel, password_);
    grid->addWidget(passwordLabel, 1, 0);
    grid->addWidget(password_, 1, 1);
    auto* ticks = new QHBoxLayout;
    ticks->addWidget(rememberBook_);
    ticks->addStretch();
    ticks->addWidget(rememberPassword_);
    grid->addLayout(ticks, 2, 1);
    grid->setColumnStretch(1, 1);

    const DialogButtons buttons = addDialogButtons(
        this, {.caption = QStringLiteral("打开"), .name = "ButOpen", .exitName = "ButExit", .centred = true});
    open_ = buttons.action;
    exit_ = buttons.exit;

    auto* body = new QVBoxLayout;
    body->setContentsMargins(12, 10, 12, 12);
    body->addWidget(group);
    body->addStretch();
    body->addLayout(buttons.row);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(banner(this));
    layout->addLayout(body, 1);
    setFixedSize(280, 290);

    setTabOrder(book_, password_);
    setTabOrder(password_, rememberBook_);
    setTabOrder(rememberBook_, rememberPassword_);
    setTabOrder(rememberPassword_, open_);
    setTabOrder(open_, exit_);

    // A remembered log-in belongs to one book, so any change of book drops the placeholder and
    // clears the field.
    connect(book_, &QComboBox::currentIndexChanged, this, [this] {
        forgetRememberedLogin();
        password_->setFocus();
    });
    connect(password_, &QLineEdit::textEdited, this, &TfrmOpenBook::passwordEdited);
    // Remembering a password needs the book remembered too; unticking the book leaves the password
    // tick as it is.
    connect(rememberPassword_, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            rememberBook_->setChecked(true);
    });
    connect(open_, &QPushButton::clicked, this, &TfrmOpenBook::ButOpenClick);
}

void TfrmOpenBook::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Restoring happens once, at the first show rather than in the constructor, so a preselected_
    // set after construction is honoured.
    if (restored_)
        return;
    restored_ = true;
    guardAction(*ctx_.messages, this, [this] { restoreRemembered(); });
}

void TfrmOpenBook::restoreRemembered()
{
    // A preselected book wins over the remembered one and brings no remembered log-in.
    if (const int index = preselected_.isEmpty() ? -1 : book_->findText(preselected_); index >= 0) {
        // Blocking signals keeps currentIndexChanged from clearing the password field.
        const QSignalBlocker quiet(book_);
        book_->setCurrentIndex(index);
        password_->setFocus();
        return;
    }
    const BookService::Remembered r = books_.remembered();
    // A remembered book that is no longer in the list restores nothing.
    const int index = r.book.isEmpty() ? -1 : book_->findText(r.book);
    if (index < 0)
        return;
    {
        const QSignalBlocker quiet(book_);
        book_->setCurrentIndex(index);
    }
    rememberBook_->setChecked(true);
    password_->setFocus();
    if (!r.password)
        return;
    password_->setText(kRememberedPlaceholder);
    // From here ButOpenClick sends an empty password with useRememberedLogin set.
    remembered_ = true;
    rememberPassword_->setChecked(true);
    open_->setFocus();
}

void TfrmOpenBook::forgetRememberedLogin()
{
    remembered_ = false;
    password_->clear();
}

void TfrmOpenBook::passwordEdited(const QString& text)
{
    // textEdited fires only for user edits, so the setText calls elsewhere never come here.
    if (!remembered_)
        return;
    // The placeholder is no password: keep only what was typed over it.
    const QString& p = kRememberedPlaceholder;
    qsizetype head = 0, tail = 0;
    while (head < text.size() && head < p.size() && text[head] == p[head])
        ++head;
    // Strips the longest prefix, then the longest suffix, shared with the placeholder. With eight
    // placeholder characters, typing x after the third gives nine, head 3 and tail 5, leaving x.
    // One backspace gives seven, head 7 and tail 0, leaving it empty. Typing over a full selection
    // leaves only the typed text.
    while (tail < text.size() - head && tail < p.size() - head && text[text.size() - 1 - tail] == p[p.size() - 1 - tail])
        ++tail;
    remembered_ = false;
    password_->setText(text.mid(head, text.size() - head - tail));
}

void TfrmOpenBook::focusRefused(InputField field)
{
    if (field == InputField::Book) {
        book_->setFocus();
        return;
    }
    password_->setFocus();
    // Selecting the password lets the next keystrokes replace it.
    password_->selectAll();
}

void TfrmOpenBook::ButOpenClick()
{
    BookService::OpenRequest request;
    // An empty book name goes to the service when nothing is picked.
    request.book = book_->currentIndex() >= 0 ? book_->currentText() : QString();
    request.useRememberedLogin = remembered_;
    request.password = remembered_ ? QString() : password_->text();
    request.rememberBook = rememberBook_->isChecked();
    request.rememberPassword = rememberPassword_->isChecked();

    std::optional<Refusal> refusal;
    if (!guardAction(*ctx_.messages, this, [&] { refusal = books_.open(request); }))
        return;
    if (refusal) {
        // A remembered log-in that no longer opens the book is forgotten here.
        if (refusal->field == InputField::Password && remembered_)
            forgetRememberedLogin();
        ctx_.messages->show(this, refusal->message);
        focusRefused(refusal->field);
        return;
    }
    // The shell is optional; without one the dialog just accepts.
    if (ctx_.shell)
        ctx_.shell->bookOpened();
    accept();
}
