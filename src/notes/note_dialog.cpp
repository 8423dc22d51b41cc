/*
 * A dialog that enters a new note or edits an existing one. The constructor builds the date,
 * member, title and text form, and when given a nonzero id it loads that note through NoteService
 * to fill the fields. BitBtn1Click gathers the form into a Note and lets NoteService::save check
 * and store it. If save refuses, the dialog shows the message and moves focus to the field it
 * names. After a successful save, an edited note closes the dialog as accepted, while a new note
 * keeps it open with date and member kept for the next entry.
 */
#include "notes/note_dialog.h"

#include "data/program_state.h"
#include "notes/note_service.h"
#include "ui/action_guard.h"
#include "ui/byte_limit.h"
#include "ui/dialog_buttons.h"
#include "ui/message_service.h"
#include "ui/pick_boxes.h"
#include "ui/form_fields.h"
#include "data/text_limits.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

} // namespace

TfrmUThing_In::TfrmUThing_In(AppContext& ctx, qint64 id, QWidget* parent)
    : QDialog(parent ? parent : ctx.shellWidget()), ctx_(ctx), id_(id)
{
    setObjectName(QStringLiteral("TfrmUThing_In"));
    setWindowTitle(QStringLiteral("记事录入"));
    auto* group = new QGroupBox(QStringLiteral("记事录入"), this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    // The default date comes from the program state's TodayText in yyyy-MM-dd form; if that text
    // does not parse, the system date is used instead.
    const QDate today = QDate::fromString(ctx_.state->TodayText, kDateFormat);
    date_ = new QDateEdit(today.isValid() ? today : QDate::currentDate(), group);
    makeDateField(date_);
    date_->setObjectName(QStringLiteral("DateTimePicker1"));
    date_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    date_->setCalendarPopup(true);
    member_ = new QComboBox(group);
    member_->setObjectName(QStringLiteral("DBComFamily"));
    ctx_.boxes->DBComFamily(member_);
    // findText returns -1 when the default member is not in the list, which leaves no selection;
    // BitBtn1Click then sends an empty member, and save refuses it.
    member_->setCurrentIndex(member_->findText(ctx_.state->DefaultFamilyMember));
    title_ = new QLineEdit(group);
    title_->setObjectName(QStringLiteral("EditTitle"));
    limitBytes(title_, kNoteTitleBytes);
    text_ = new QPlainTextEdit(group);
    text_->setObjectName(QStringLiteral("MemoDetail"));
    text_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text_->setTabChangesFocus(true);
    text_->setMinimumSize(420, 220);
    auto* form = new QFormLayout(group);
    form->addRow(QStringLiteral("日        期："), date_);
    form->addRow(QStringLiteral("家庭成员："), member_);
    form->addRow(QStringLiteral("标        题："), title_);
    form->addRow(QStringLiteral("内        容："), text_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(addDialogButtons(this, {QStringLiteral("保存"), "BitBtn1", "BitBtn2"}, [this] { BitBtn1Click(); }).row);

    // If loading fails or finds no row for this id in the current book, the fields keep their
    // defaults, but id_ stays nonzero, so a save still goes to the UPDATE path.
    if (id_ != 0) {
        std::optional<Note> note;
        guardAction(*ctx_.messages, this, [&] { note = NoteService(*ctx_.dm).note(id_); });
        if (note) {
            date_->setDate(QDate::fromString(note->date, kDateFormat));
            member_->setCurrentIndex(member_->findText(note->member));
            title_->setText(note->title);
            text_->setPlainText(note->text);
        }
    }
}

void TfrmUThing_In::BitBtn1Click()
{
    // A current index below 0 means no member was picked, so an empty member is sent and save
    // answers with an InputField::Member refusal.
    const Note note{id_, date_->date().toString(kDateFormat), member_->currentIndex() < 0 ? QString() : member_->currentText(),
                    title_->text(), text_->toPlainText()};
    std::optional<Refusal> refused;
    // When guardAction returns false the form is left untouched; a refusal is a normal return and
    // is handled below instead.
    if (!guardAction(*ctx_.messages, this, [&] { refused = NoteService(*ctx_.dm).save(note); }))
        return;
    if (refused) {
        ctx_.messages->show(this, refused->message);
        // Any refusal field other than Member and Title, that is InputField::Text, puts the focus
        // on the text box.
        QWidget* field = refused->field == InputField::Member  ? static_cast<QWidget*>(member_)
                         : refused->field == InputField::Title ? static_cast<QWidget*>(title_)
                                                                : static_cast<QWidget*>(text_);
        field->setFocus();
        return;
    }
    ctx_.messages->show(this, QStringLiteral("恭喜！恭喜！ 记事 保存成功！"));
    // When editing, one save ends the dialog as Accepted; the query window's M1Click relies on
    // that to refresh its list.
    if (id_ != 0) {
        accept();
        return;
    }
    // Ready for the next note of the same day and member.
    title_->clear();
    text_->clear();
    title_->setFocus();
}
