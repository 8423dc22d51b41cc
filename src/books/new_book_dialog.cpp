/*
 * Builds the new-book form in one of two modes and turns it into a NewBookRequest for
 * BookService::createBook. The first-book mode offers three ticked boxes for the built-in income,
 * expense and investment lists. The further-book mode offers, for each of the six lists, a radio
 * group choosing a source book, the built-in list where one exists, or an empty list. A refusal is
 * shown and its field focused. On success a further book goes to the shell's log-in, while a first
 * book becomes the current book name and the family-member wizard step runs.
 */
#include "books/new_book_dialog.h"

#include "books/open_book_dialog.h"
#include "data/name_text.h"
#include "data/program_state.h"
#include "data/text_limits.h"
#include "masterdata/wizard_step_dialog.h"
#include "ui/app_context.h"
#include "ui/form_fields.h"
#include "ui/action_guard.h"
#include "ui/byte_limit.h"
#include "ui/dialog_buttons.h"
#include "ui/message_service.h"
#include "ui/pick_boxes.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The further form's list groups, in the order the book is filled.
struct ListGroup {
    const char* caption;
    const char* builtIn;   // the built-in choice, none for lists without one
};
// Indexed in BookList order, so entry i describes lists[i] of the request; the last three have no
// built-in list, which leaves them without that radio and with Empty checked.
const ListGroup kGroups[kBookListCount] = {
    {"收入类别信息", "默认收入类别"}, {"支出类别信息", "默认支出类别"}, {"投资类别信息", "默认投资类别"},
    {"家庭成员信息", nullptr},        {"账户信息", nullptr},            {"往来人员信息", nullptr},
};

} // namespace

// books_service_ is built on tokens_, which is declared earlier in the class and so is constructed
// first.
NewBookDialog::NewBookDialog(AppContext& ctx, Mode mode, QWidget* parent)
    : QDialog(parent ? parent : ctx.shellWidget()), ctx_(ctx), mode_(mode),
      books_service_(*ctx.dm, tokens_)
{
    setObjectName(mode == FirstBook ? QStringLiteral("TfrmNewBook") : QStringLiteral("TfrmNewBook1"));
    setWindowTitle(QStringLiteral("新建账簿"));

    // The book itself.
    auto* book = new QGroupBox(QStringLiteral("新账簿信息"), this);
    book->setObjectName(QStringLiteral("GroupBox1"));
    auto* form = new QGridLayout(book);
    int row = 0;
    // Adds one labelled edit on the next grid row, capped at the given byte count; a non-empty
    // hint goes in a coloured third column.
    auto field = [&](const char* name, const QString& caption, int bytes, const QString& hint, bool masked) {
        auto* edit = new QLineEdit(book);
        edit->setObjectName(QLatin1String(name));
        limitBytes(edit, bytes);
        if (masked)
            edit->setEchoMode(QLineEdit::Password);
        auto* label = new QLabel(caption, book);
        linkLabel(label, edit);
        form->addWidget(label, row, 0, Qt::AlignRight);
        form->addWidget(edit, row, 1);
        if (!hint.isEmpty()) {
            auto* note = new QLabel(hint, book);
            note->setStyleSheet(QStringLiteral("color: #1f5fa8;"));
            form->addWidget(note, row, 2);
        }
        ++row;
        return edit;
    };
    name_ = field("EditName", QStringLiteral("账簿名称："), kNameBytes, QStringLiteral("第一次使用的时候需要新建账簿。"), false);
    password_ = field("EditPass", QStringLiteral("新  密  码："), 20, QStringLiteral("录入账簿的密码。"), true);
    confirmation_ = field("EditPass2", QStringLiteral("确认密码："), 20, QStringLiteral("再输入一次确认密码。"), true);
    description_ = field("EditRemark", QStringLiteral("描        述："), 25, QString(), false);
    form->setColumnStretch(1, 1);

    auto* countLine = new QHBoxLayout;
    countLine->addWidget(new QLabel(QStringLiteral("目前账簿数："), this));
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("LabCount"));
    countLine->addWidget(count_);
    countLine->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(book);
    layout->addLayout(countLine);

    // Only the first three lists get a box; lists 3 to 5 of the request keep BookListChoice's
    // default Empty source.
    if (mode == FirstBook) {
        auto* boxes = new QHBoxLayout;
        const char* const captions[3] = {"默认收入类别", "默认支出类别", "默认投资类别"};
        for (int i = 0; i < 3; ++i) {
            builtIn_[i] = new QCheckBox(QString::fromUtf8(captions[i]), this);
            builtIn_[i]->setObjectName(QStringLiteral("CheckBox%1").arg(i + 1));
            builtIn_[i]->setChecked(true);
            boxes->addWidget(builtIn_[i]);
        }
        boxes->addStretch();
        layout->addLayout(boxes);
    } else {
        for (int i = 0; i < kBookListCount; ++i) {
            auto* group = new QGroupBox(QString::fromUtf8(kGroups[i].caption), this);
            group->setObjectName(QStringLiteral("GroupList%1").arg(i + 1));
            auto* line = new QHBoxLayout(group);
            choices_[i] = new QButtonGroup(group);
            auto radio = [&](const QString& caption, Choice id) {
                auto* r = new QRadioButton(caption, group);
                r->setObjectName(QStringLiteral("Radio%1_%2").arg(i + 1).arg(int(id)));
                choices_[i]->addButton(r, id);
                return r;
            };
            line->addWidget(radio(QStringLiteral("账簿名称"), CopyChoice));
            books_[i] = new QComboBox(group);
            books_[i]->setObjectName(QStringLiteral("ComBook%1").arg(i + 1));
            books_[i]->setMinimumWidth(160);
            ctx_.boxes->DBComSBook(books_[i]);
            line->addWidget(books_[i]);
            if (kGroups[i].builtIn)
                line->addWidget(radio(QString::fromUtf8(kGroups[i].builtIn), BuiltInChoice));
            line->addWidget(radio(QStringLiteral("空"), EmptyChoice));
            line->addStretch();
            // Lists with a built-in choice start on it and the others on Empty, so one button of
            // each group is checked from the start.
            choices_[i]->button(kGroups[i].builtIn ? BuiltInChoice : EmptyChoice)->setChecked(true);
            // Picking a book chooses to copy from it.
            QButtonGroup* choice = choices_[i];
            // activated fires only on a user pick, so the setCurrentIndex(-1) below switches no
            // group to copying.
            connect(books_[i], &QComboBox::activated, choice, [choice] { choice->button(CopyChoice)->setChecked(true); });
            layout->addWidget(group);
        }
        // The six lists share one list of books: none is picked until the user picks.
        for (QComboBox* box : books_)
            box->setCurrentIndex(-1);
    }

    const DialogButtons buttons =
        addDialogButtons(this, {mode == FirstBook ? QStringLiteral("下一步") : QStringLiteral("保存"), "ButOK", "ButCancel", QStringLiteral("取消")},
                         [this] { ButOkClick(); });
    layout->addStretch();
    layout->addLayout(buttons.row);

    // The further form is taller because it carries the six list groups.
    resize(QSize(490, mode == FirstBook ? 270 : 600).expandedTo(sizeHint()));
    // Fills the count line and the offered name once, with guardAction wrapping the service calls.
    guardAction(*ctx_.messages, this, [this] { myBookNum(); });
    name_->setFocus();
    name_->selectAll();
}

void NewBookDialog::myBookNum()
{
    count_->setText(QString::number(books_service_.bookCount()));
    name_->setText(books_service_.proposedName());
}

NewBookRequest NewBookDialog::request() const
{
    NewBookRequest r;
    r.name = name_->text();
    r.password = password_->text();
    r.confirmation = confirmation_->text();
    r.description = description_->text();
    if (mode_ == FirstBook) {
        for (int i = 0; i < 3; ++i)
            r.lists[i].source = builtIn_[i]->isChecked() ? BookListChoice::BuiltIn : BookListChoice::Empty;
        return r;
    }
    for (int i = 0; i < kBookListCount; ++i) {
        switch (choices_[i]->checkedId()) {
        case CopyChoice:
            r.lists[i].source = BookListChoice::CopyFromBook;
            // With no book picked the source is still CopyFromBook but fromBook is empty, and
            // createBook receives it that way.
            r.lists[i].fromBook = books_[i]->currentIndex() < 0 ? QString() : books_[i]->currentText();
            break;
        case BuiltInChoice: r.lists[i].source = BookListChoice::BuiltIn; break;
        // Covers EmptyChoice and an unchecked group, though the constructor's defaults leave one
        // button checked.
        default: r.lists[i].source = BookListChoice::Empty; break;
        }
    }
    return r;
}

void NewBookDialog::focusRefused(const Refusal& refusal)
{
    switch (refusal.field) {
    case InputField::Password:
    case InputField::NewPassword: password_->setFocus(); break;
    case InputField::Confirm: confirmation_->setFocus(); break;
    case InputField::List:
        // Only the further form has list combos; in the first form books_ holds null pointers, and
        // an index outside 0 to 5 is ignored, so the focus stays where it was.
        if (refusal.index >= 0 && refusal.index < kBookListCount && books_[refusal.index])
            books_[refusal.index]->setFocus();
        break;
    default: name_->setFocus(); break;
    }
}

void NewBookDialog::ButOkClick()
{
    const NewBookRequest r = request();
    std::optional<Refusal> refused;
    // A false result from guardAction means the action failed, and the dialog stays open.
    if (!guardAction(*ctx_.messages, this, [&] { refused = books_service_.createBook(r); }))
        return;
    if (refused) {
        ctx_.messages->show(this, refused->message);
        focusRefused(*refused);
        return;
    }
    if (mode_ == FurtherBook) {
        // The open book stays; the new one is opened through the log-in.
        if (ctx_.shell)
            ctx_.shell->openLogIn(NameText::clean(r.name));
        accept();
        return;
    }
    // The first book becomes the open one for the steps that fill it; its
    // menus appear once it is opened through the log-in at the end.
    ctx_.state->closeBook();
    ctx_.state->CurrentBookName = NameText::clean(r.name);
    // The count line is refreshed after the book has been written.
    guardAction(*ctx_.messages, this, [this] { count_->setText(QString::number(books_service_.bookCount())); });
    WizardStepDialog family(ctx_, WizardStepDialog::Family, parentWidget());
    // One step on screen at a time: a finished step does not linger behind the next.
    hide();
    // The wizard step blocks in exec until it closes; its result is not checked, so accept follows
    // either way.
    family.exec();
    accept();
}
