/*
 * A list-and-form window for one booking kind, built entirely from the kind's descriptor (info_):
 * its fields, menu items, money columns and alert and budget behaviour. Each form field has a
 * read-only line edit that shows the current row, and date and name fields also get a picker that
 * takes its place while entering or editing (myBool). The list, count and total are read through
 * EntryService under condition_, which the opening default, the menu conditions and the filter
 * dialog set. Saves run typed(), then newNamesWanted, then the service's add or edit; beginEdit's
 * editingId_ and editedState_ must be set before saveEdit. Reads that follow a save are guarded,
 * so the saved booking stands even when they fail.
 */
#include "bookkeeping/entry_window.h"

#include "alerts/alert_message_dialog.h"
#include "budgets/budget_service.h"
#include "data/program_state.h"
#include "bookkeeping/entry_filter_dialog.h"
#include "bookkeeping/settlement_dialog.h"
#include "ui/byte_limit.h"
#include "ui/form_fields.h"
#include "ui/message_service.h"
#include "ui/pick_boxes.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QShowEvent>
#include <QTableView>
#include <QTimer>

namespace {

// Used both for the picker's display and for turning stored date text into a QDate and back, so it
// must match the yyyy-mm-dd text of EntryFields.
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

using Role = EntryWindow::Role;

// The object name of each field's read-only line edit. The return after the switch is only reached
// for a value outside the enum.
const char* shownName(Role role)
{
    switch (role) {
    case Role::Date: return "DBDate";
    case Role::Category: return "DBCategory";
    case Role::Amount: return "DBMoney";
    case Role::Account: return "DBAccount";
    case Role::Target: return "DBTarget";
    case Role::Member: return "DBFamily";
    case Role::Remark: return "DBRemark";
    }
    return "";
}

// Maps a refusal's input field to the form role to focus. Any field not listed, InputField::Date
// included, maps to the date role.
Role roleOf(InputField f)
{
    switch (f) {
    case InputField::Category: return Role::Category;
    case InputField::Amount: return Role::Amount;
    case InputField::Account: return Role::Account;
    case InputField::Target: return Role::Target;
    case InputField::Member: return Role::Member;
    case InputField::Remark: return Role::Remark;
    default: return Role::Date;
    }
}

// The amount column, and the settled column when the kind has settlement, are the ones passed as
// money columns.
RecordWindowOptions windowSpec(const EntryKindInfo& info)
{
    RecordWindowOptions options;
    options.objectName = QString::fromLatin1(info.windowClass);
    options.caption = info.caption;
    options.detailCaption = info.detailGroup;
    options.hasQuery = true;
    options.moneyColumns = {info.field(EntryRole::Amount)->title};
    if (info.settlement)
        options.moneyColumns << info.settlement->settledTitle;
    return options;
}

} // namespace

// Fills each '?' in turn with its bound value. String values are quoted, with inner quotes
// doubled; a '?' beyond the last parameter stays as it is. Example: sql "a=? AND b=?" with params
// {"O'K", 5} gives "a='O''K' AND b=5".
QString describeCondition(const ListCondition& condition)
{
    QString text;
    qsizetype next = 0;
    for (QChar c : condition.sql) {
        if (c != u'?' || next >= condition.params.size()) {
            text += c;
            continue;
        }
        const QVariant& v = condition.params[next++];
        if (v.typeId() == QMetaType::QString)
            text += u'\'' + v.toString().replace(u'\'', QStringLiteral("''")) + u'\'';
        else
            text += v.toString();
    }
    return text;
}

EntryWindow::EntryWindow(AppContext& ctx, EntryKind kind, QWidget* parent)
    : RecordWindow(ctx, windowSpec(entryKindInfo(kind)), parent),
      service_(*ctx.dm, kind),
      info_(service_.info()),
      kind_(kind)
{
    // The fields must exist before the picker's date is set and the pick lists are filled below.
    buildFields();
    buildMenu();

    labWhere_ = new QLabel(this);
    labWhere_->setObjectName(QStringLiteral("LabWhere"));
    labWhere_->hide();
    labCount_ = new QLabel(this);
    labCount_->setObjectName(QStringLiteral("LabCount"));
    labSum_ = new QLabel(this);
    labSum_->setObjectName(QStringLiteral("LabSum"));
    labSum_->setMinimumWidth(160);
    auto* top = static_cast<QHBoxLayout*>(topBar()->layout());
    top->addWidget(labWhere_);
    top->addWidget(labCount_);
    top->addSpacing(24);
    top->addWidget(labSum_);

    // The title-click sort rebuilds the header; the widths come back with the rows.
    connect(model(), &QAbstractItemModel::modelReset, this, [this] {
        // The column is found by its title; -1 when the list has no remark column, and then no
        // width is set.
        const int remark = model()->columnOf(QStringLiteral("备注"));
        if (remark >= 0)
            grid()->setColumnWidth(remark, info_.remarkColumnWidth);
    });

    // The list opens under the kind's default condition for today; the hidden LabWhere label still
    // receives its text.
    condition_ = service_.openingCondition(QDate::currentDate());
    labWhere_->setText(describeCondition(condition_));
    Ref();
    setState(State::Browse);
    datePicker_->setDate(QDate::currentDate());
    // Each combo is filled once here, and that first fill also installs its type-ahead.
    for (const Field& f : fields_)
        if (auto* box = qobject_cast<QComboBox*>(f.picker))
            fillPickList(f.role, box);
}

// Fields go three to a grid row in descriptor order, each label in an even column and its cell in
// the next odd one. Example: the fifth field (i=4) lands in row 1, label in column 2, cell in
// column 3. The remark always takes row 2 and spans columns 1 to 5. Only the cell columns 1, 3 and
// 5 stretch.
void EntryWindow::buildFields()
{
    QGridLayout* grid = detailLayout();
    int combos = 0;
    QWidget* lastEditor = nullptr;
    for (int i = 0; i < int(info_.fields.size()); ++i) {
        const EntryField& described = info_.fields[size_t(i)];
        Field f{described.role, described.title};
        // Every field gets a shown line edit. Only the date and roles with a name list also get a
        // picker.
        f.shown = new QLineEdit(detailGroup());
        f.shown->setObjectName(QLatin1String(shownName(f.role)));
        QWidget* editor = f.shown;
        switch (f.role) {
        case Role::Amount:
            // Kept as typed; the service refuses anything that is not a plain amount.
            makeAmountField(f.shown);
            f.shown->setAlignment(Qt::AlignRight);
            break;
        case Role::Remark:
            limitBytes(f.shown, described.maxBytes);
            break;
        case Role::Date:
            f.shown->setReadOnly(true);
            datePicker_ = new QDateEdit(detailGroup());
            makeDateField(datePicker_);
            datePicker_->setObjectName(QStringLiteral("DateTimePicker1"));
            datePicker_->setDisplayFormat(kDateFormat);
            datePicker_->setCalendarPopup(true);
            f.picker = editor = datePicker_;
            break;
        default: {
            f.shown->setReadOnly(true);
            // A role without a name list gets no picker and keeps only its read-only line edit,
            // which myBool leaves visible in every state.
            if (!described.names)
                break;
            auto* box = new QComboBox(detailGroup());
            box->setObjectName(QStringLiteral("ComboBox%1").arg(++combos));
            box->setEditable(true);
            // Typed text is not added to the list; new names go through newNamesWanted and the
            // service.
            box->setInsertPolicy(QComboBox::NoInsert);
            // Completion is the book's own type-ahead, nothing else.
            box->setCompleter(nullptr);
            f.picker = editor = box;
            break;
        }
        }

        auto* label = new QLabel(described.label, detailGroup());
        linkLabel(label, editor);
        // The label is linked to the picker, so the shown line edit gets the label's text through
        // nameField instead.
        if (editor != f.shown)
            nameField(f.shown, label->text());
        // Label and fields stay children of the group, so that screen readers
        // find the label of each field.
        auto* cell = new QHBoxLayout;
        cell->setContentsMargins(0, 0, 0, 0);
        cell->addWidget(f.shown);
        if (f.picker) {
            cell->addWidget(f.picker);
            // Pickers start hidden, as the window starts in browse mode.
            f.picker->hide();
        }
        if (f.role == Role::Remark) {
            grid->addWidget(label, 2, 0);
            grid->addLayout(cell, 2, 1, 1, 5);
        } else {
            grid->addWidget(label, i / 3, (i % 3) * 2);
            grid->addLayout(cell, i / 3, (i % 3) * 2 + 1);
        }
        // Tab order follows the descriptor's field order and passes through each field's editor,
        // the picker when there is one.
        if (lastEditor)
            setTabOrder(lastEditor, editor);
        lastEditor = editor;
        fields_.append(f);
    }
    for (int c = 1; c < 6; c += 2)
        grid->setColumnStretch(c, 1);
}

// Menu groups come in a fixed order: settlement, amount changes, list conditions, delete all,
// write-off. Each group is added only when the descriptor carries it.
void EntryWindow::buildMenu()
{
    QMenu* menu = popupMenu();
    if (const auto& st = info_.settlement) {
        addPopupItem("R1", st->settleItem, &EntryWindow::settleClick);
        addPopupItem("V1", st->recordsItem, &EntryWindow::recordsClick);
        menu->addSeparator()->setObjectName(QStringLiteral("N2"));
    }
    if (const auto& ch = info_.changes) {
        addPopupItem("Z1", ch->increaseItem, &EntryWindow::increaseClick);
        addPopupItem("J1", ch->decreaseItem, &EntryWindow::decreaseClick);
        addPopupItem("B1", ch->listItem, &EntryWindow::changesClick);
        menu->addSeparator()->setObjectName(QStringLiteral("N3"));
    }
    for (const MenuCondition& m : info_.menuConditions) {
        QAction* a = menu->addAction(m.caption);
        a->setObjectName(QLatin1String(m.objectName));
        const ConditionKind kind = m.kind;
        // The condition is computed when the item is triggered, from that moment's date, so a
        // window left open into a new month uses the new month.
        connect(a, &QAction::triggered, this, [this, kind] { setCondition(service_.condition(kind, QDate::currentDate())); });
    }
    if (info_.deletesAll) {
        menu->addSeparator()->setObjectName(QStringLiteral("N1"));
        addPopupItem("D2", QStringLiteral("全部删除 &D"), &EntryWindow::D2Click);
    }
    if (info_.settlement && !info_.settlement->writeOffItem.isEmpty()) {
        menu->addSeparator()->setObjectName(QStringLiteral("N4"));
        addPopupItem("H1", info_.settlement->writeOffItem, &EntryWindow::writeOffClick);
    }
}

// Returns an empty RecordShown when no row is current. The amount column holds cents and is turned
// into plain text for the dialogs.
RecordShown EntryWindow::shownRecord() const
{
    RecordShown r;
    const int row = currentRow();
    if (row < 0)
        return r;
    auto text = [&](Role role) { return model()->value(row, info_.field(role)->title).toString(); };
    r.id = currentId();
    r.date = text(Role::Date);
    r.party = text(Role::Category);
    r.amount = Money::fromCents(model()->value(row, info_.field(Role::Amount)->title).toLongLong()).toPlain();
    r.account = text(Role::Account);
    r.member = text(Role::Member);
    r.remark = text(Role::Remark);
    return r;
}

void EntryWindow::settleClick()
{
    if (state() != State::Browse || currentRow() < 0)
        return;
    const RecordShown r = shownRecord();
    // Amount text that does not parse counts as zero, so no dialog opens.
    if (Money::parse(r.amount).value_or(Money()) == Money())
        return;   // nothing outstanding
    SettlementDialog dialog(ctx_, kind_, r, this);
    // Saved once accepted: a list that cannot be read just now follows later.
    if (dialog.exec() == QDialog::Accepted)
        guarded([this] { Ref(); });
}

void EntryWindow::recordsClick()
{
    if (state() != State::Browse || currentRow() < 0)
        return;
    const qint64 id = currentId();
    SettlementRecordsDialog dialog(ctx_, kind_, id, this);
    dialog.exec();
    Ref();
    selectId(id);
}

// The dialog works from the row as listed. The same booking is selected again after Ref so that it
// stays current.
void EntryWindow::changeAmount(bool increase)
{
    if (state() != State::Browse || currentRow() < 0)
        return;
    const qint64 id = currentId();
    AmountChangeDialog dialog(ctx_, kind_, increase, shownRecord(), this);
    if (dialog.exec() == QDialog::Accepted)
        guarded([&] {
            Ref();
            selectId(id);
        });
}

void EntryWindow::increaseClick() { changeAmount(true); }
void EntryWindow::decreaseClick() { changeAmount(false); }

void EntryWindow::changesClick()
{
    if (state() != State::Browse || currentRow() < 0)
        return;
    ChangeListDialog dialog(ctx_, kind_, currentId(), this);
    dialog.exec();
}

void EntryWindow::writeOffClick()
{
    if (state() != State::Browse || sayWhenChosenIsGone() || currentRow() < 0 || refusedAsBrowseOnly())
        return;
    const qint64 id = currentId();
    if (!ask(QStringLiteral("删除"), info_.settlement->writeOffQuestion))
        return;
    guarded([this, id] {
        if (const auto refusal = SettlementService(*ctx_.dm, kind_).writeOff(id))
            messages().show(this, refusal->message);
    });
    // Ref runs outside the guard, after a refusal as well as after a write-off.
    Ref();
}

// Asked before the deletion question. A refusal is shown at once and deletion stops.
bool EntryWindow::canDelete()
{
    if (currentRow() < 0)
        return false;
    if (const auto refusal = service_.removeRefusal(currentId())) {
        messages().show(this, refusal->message);
        return false;
    }
    return true;
}

EntryWindow::Field* EntryWindow::field(Role role)
{
    for (Field& f : fields_)
        if (f.role == role)
            return &f;
    return nullptr;
}

QComboBox* EntryWindow::pickList(Role role)
{
    Field* f = field(role);
    return f ? qobject_cast<QComboBox*>(f->picker) : nullptr;
}

// mySelectCom is called only on a box's first fill, marked by its typeAhead property, so refills
// do not install it again.
void EntryWindow::fillPickList(Role role, QComboBox* box)
{
    const NameList list = *info_.field(role)->names;
    ctx_.boxes->fillPlain(box, list);
    if (!box->property("typeAhead").toBool())
        ctx_.boxes->mySelectCom(box, list);
    box->setProperty("typeAhead", true);
}

void EntryWindow::refillPickLists()
{
    for (const Field& f : fields_)
        if (auto* box = qobject_cast<QComboBox*>(f.picker)) {
            // Filling replaces the edit text, so the text being typed is kept and put back.
            const QString text = box->currentText();
            fillPickList(f.role, box);
            box->setEditText(text);
        }
}

ListQuery EntryWindow::listQuery() const
{
    return service_.listQuery(condition_);
}

std::optional<qint64> EntryWindow::countRows()
{
    // Count and total come from one summary call under the same condition as listQuery. afterRef
    // reads them from summary_.
    summary_ = service_.summary(condition_);
    return summary_.count;
}

void EntryWindow::afterRef()
{
    const EntryService::Summary& s = summary_;
    labCount_->setText(QStringLiteral("记账： ") + QString::number(s.count));
    labSum_->setText(QStringLiteral("合计： ") + s.total.toDisplay());
}

void EntryWindow::setCondition(const ListCondition& condition)
{
    condition_ = condition;
    labWhere_->setText(describeCondition(condition_));
    Ref();
}

// A negative row clears every field. The amount column holds cents and is shown in list format.
void EntryWindow::showRow(int row)
{
    for (Field& f : fields_) {
        const QVariant v = row < 0 ? QVariant() : model()->value(row, f.column);
        // Browsing shows money as the list does; editing starts from the plain figure.
        if (f.role == Role::Amount)
            f.shown->setText(v.isValid() ? Money::fromCents(v.toLongLong()).toDisplay() : QString());
        else
            f.shown->setText(v.toString());
    }
}

// True shows pickers and hides their line edits; false does the reverse. Fields without a picker
// are left alone.
void EntryWindow::myBool(bool entry)
{
    for (Field& f : fields_) {
        if (!f.picker)
            continue;
        f.shown->setVisible(!entry);
        f.picker->setVisible(entry);
    }
}

void EntryWindow::stateChanged(State s)
{
    myBool(s != State::Browse);
}

// Amount and remark are always cleared. A preset is a member of the program state, applied only to
// fields that have a combo.
void EntryWindow::beginNew()
{
    field(Role::Amount)->shown->clear();
    field(Role::Remark)->shown->clear();
    // Fields without a preset keep their last texts.
    for (const EntryField& described : info_.fields)
        if (QComboBox* box = described.preset ? pickList(described.role) : nullptr)
            box->setEditText((*ctx_.state).*described.preset);
    datePicker_->setFocus();
}

// The id and row state kept here are what saveEdit passes to the service. When the read fails, or
// the record is gone, the edit does not begin; a gone record is announced and the list reread.
bool EntryWindow::beginEdit()
{
    if (currentRow() < 0)
        return false;
    editingId_ = currentId();
    // The form starts from the record as stored now, not as the list last
    // read it: another program's change saved a moment ago is shown, and the
    // save compares the row with this very read.
    std::optional<EntryService::Edited> read;
    if (!guarded([&] { read = service_.readForEdit(editingId_); }))
        return false;
    if (!read) {
        messages().show(this, kRecordGone);
        guarded([this] { reread(); });
        return false;
    }
    editedState_ = read->state;
    for (const Field& f : fields_) {
        const QString value = entryText(read->record, f.role);
        if (f.role == Role::Amount)
            f.shown->setText(read->record.amount.toFixed());
        else if (f.role == Role::Date)
            datePicker_->setDate(QDate::fromString(value, kDateFormat));
        else if (auto* box = qobject_cast<QComboBox*>(f.picker))
            box->setEditText(value);
        else
            f.shown->setText(value);
    }
    datePicker_->setFocus();
    return true;
}

// The date always comes from the picker. Combo roles take the combo's current text, others their
// line edit's text.
EntryFields EntryWindow::typed() const
{
    EntryFields f;
    for (const Field& x : fields_) {
        const auto* box = qobject_cast<const QComboBox*>(x.picker);
        const QString text = box ? box->currentText() : x.shown->text();
        switch (x.role) {
        case Role::Date: f.date = datePicker_->date().toString(kDateFormat); break;
        case Role::Category: f.category = text; break;
        case Role::Amount: f.amount = text; break;
        case Role::Account: f.account = text; break;
        case Role::Target: f.target = text; break;
        case Role::Member: f.member = text; break;
        case Role::Remark: f.remark = text; break;
        }
    }
    return f;
}

void EntryWindow::refuse(const Refusal& refusal)
{
    messages().show(this, refusal.message);
    if (refusal.field == InputField::None)
        return;
    if (Field* f = field(roleOf(refusal.field)))
        (f->picker ? f->picker : f->shown)->setFocus();
}

// Taken before a save and passed to showDueAlerts afterwards as the captions already due. Empty
// when the kind has no alerts or the read fails.
QStringList EntryWindow::alertsDueNow()
{
    QStringList due;
    if (info_.hasAlerts)
        guarded([&] { due = dueAlertCaptions(ctx_, kind_); });
    return due;
}

void EntryWindow::showAlertsCrossed(const QStringList& dueBefore)
{
    // The one who crossed a limit hears of it at once, not at the next opening.
    if (info_.hasAlerts)
        guarded([&] { showDueAlerts(ctx_, kind_, this, &dueBefore); });
}

// Category and member are trimmed before the budget lookup. The status text is shown only when a
// shell exists.
void EntryWindow::showBudgetNote(const EntryFields& saved)
{
    if (!BudgetService::hasBudgets(kind_))
        return;
    const BookingBudgetNote note = BudgetService(*ctx_.dm).afterBooking(
        kind_, saved.category.trimmed(), saved.member.trimmed(), QDate::fromString(saved.date, kDateFormat));
    if (!note.status.isEmpty() && ctx_.shell)
        ctx_.shell->showStatus(note.status);
    for (const QString& text : note.messages)
        messages().message(this, QStringLiteral("预算提醒"), text, MessageService::Icon::Warning);
}

// Asks about each new name in the service's order. The first refusal stops, selecting that box's
// text, and nothing is saved. No new names, or a failed read, gives true or false respectively.
bool EntryWindow::newNamesWanted(bool editing)
{
    std::vector<EntryService::NewName> names;
    if (!guarded([&] { names = service_.newNames(typed(), editing); }))
        return false;
    for (const EntryService::NewName& n : names) {
        const QString question = QStringLiteral("“%1”不是已有的%2，要新建吗？")
                                     .arg(n.name, QString::fromUtf8(nameListInfo(n.list).word));
        if (messages().question(this, info_.caption, question))
            continue;
        // Back to the field, its text selected for typing over.
        if (QComboBox* box = pickList(n.role)) {
            box->setFocus();
            box->lineEdit()->selectAll();
        }
        return false;
    }
    return true;
}

// Names are confirmed first, the due alerts noted, then the booking added. The warning receives
// the monthly-limit message when there is one.
bool EntryWindow::saveNew()
{
    if (!newNamesWanted(false))
        return false;
    const QStringList dueBefore = alertsDueNow();
    QString warning;
    const EntryFields saved = typed();
    if (const auto refusal = service_.add(saved, nullptr, &warning)) {
        refuse(*refusal);
        return false;
    }
    // Saved.  What follows only reads: when the server connection breaks just
    // now, the booking stays saved and the list follows once it is back.
    guarded([&] {
        refillPickLists();
        Ref();
        if (!warning.isEmpty())
            messages().show(this, warning);
        showAlertsCrossed(dueBefore);
        showBudgetNote(saved);
    });
    return true;
}

bool EntryWindow::saveEdit()
{
    if (!newNamesWanted(true))
        return false;
    const QStringList dueBefore = alertsDueNow();
    const EntryFields saved = typed();
    if (const auto refusal = service_.edit(editingId_, saved, editedState_)) {
        refuse(*refusal);
        // A record another program changed or deleted meanwhile is not saved
        // over: back to the list as it is now, at the same record.
        if (refusal->field != InputField::None)
            return false;
        guarded([this] { reread(); });
        return true;
    }
    // Saved, whatever happens to the reads that follow.
    guarded([&] {
        refillPickLists();
        Ref();
        showAlertsCrossed(dueBefore);
        showBudgetNote(saved);
    });
    return true;
}

void EntryWindow::deleteCurrent()
{
    // Ref runs before the refusal is shown, so the message appears over the list as it now stands.
    const auto refusal = service_.remove(currentId());
    guarded([this] { Ref(); });
    if (refusal)
        messages().show(this, refusal->message);
}

void EntryWindow::D2Click()
{
    // removeAll deletes all listed bookings or none. Ref runs even when the question is declined.
    if (state() != State::Browse || model()->rowCount() == 0 || refusedAsBrowseOnly())
        return;
    std::optional<Refusal> refusal;
    if (ask(QStringLiteral("删除"), kDeleteQuestion))
        guarded([this, &refusal] { refusal = service_.removeAll(condition_); });
    Ref();
    if (refusal)
        messages().show(this, refusal->message);
}

void EntryWindow::query()
{
    EntryFilterDialog dialog(ctx_, service_, this);
    if (dialog.exec() == QDialog::Accepted)
        setCondition(service_.filter(dialog.filter()));
}

void EntryWindow::myTX()
{
    if (info_.hasAlerts)
        guarded([this] { showDueAlerts(ctx_, kind_, this); });
}

void EntryWindow::showEvent(QShowEvent* event)
{
    RecordWindow::showEvent(event);
    // Spontaneous show events from the window system are skipped. alertsQueued_ keeps a second
    // show from queuing the alerts twice before the first runs.
    if (event->spontaneous() || !info_.hasAlerts || alertsQueued_)
        return;
    // After the window has appeared.
    alertsQueued_ = true;
    // A zero-delay timer runs once control is back in the event loop, after the window has been
    // shown.
    QTimer::singleShot(0, this, [this] {
        alertsQueued_ = false;
        myTX();
    });
}
