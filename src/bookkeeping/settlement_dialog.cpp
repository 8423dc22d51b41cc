/*
 * Builds the debt, claim and investment dialogs from the descriptor their service carries, and
 * hands every save or delete to that service. SettlementDialog gathers a repayment, collection or
 * return and passes it to SettlementService::settle. SettlementRecordsDialog lists a record's
 * child rows and deletes one through SettlementService::remove. AmountChangeDialog shows the
 * record read-only and sends an increase or decrease to AmountChangeService::change, while
 * ChangeListDialog only lists changes. Each save or delete runs inside guardAction. A refusal from
 * a save is shown, focuses the field it names and keeps the dialog open; only success calls
 * accept.
 */
#include "bookkeeping/settlement_dialog.h"

#include "data/program_state.h"
#include "data/text_limits.h"
#include "ui/action_guard.h"
#include "ui/byte_limit.h"
#include "ui/form_fields.h"
#include "ui/message_service.h"
#include "ui/pick_boxes.h"
#include "ui/query_table_model.h"
#include "ui/record_window.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The pickers display dates in this pattern, and the same pattern turns the chosen date into the
// text sent to the services. settle parses that text with "yyyy-MM-dd", so if this constant
// changed alone, settle would refuse every date.
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

// Starts on the current date with a calendar popup. The display format is set after makeDateField,
// so this format replaces any format that call set.
QDateEdit* datePicker(QWidget* parent)
{
    auto* d = new QDateEdit(QDate::currentDate(), parent);
    makeDateField(d);
    d->setObjectName(QStringLiteral("DateTimePicker1"));
    d->setDisplayFormat(kDateFormat);
    d->setCalendarPopup(true);
    return d;
}

// A right-aligned money box. Its text is handed over unparsed; the service parses it and refuses
// bad input.
QLineEdit* amountField(const char* name, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setAlignment(Qt::AlignRight);
    makeAmountField(e);
    return e;
}

// Fills the box from the pick list, then selects the preset. If the preset is not in the list,
// findText gives -1, the box is left with no selection and currentText() is empty. settle refuses
// an empty account or member.
QComboBox* lookup(AppContext& ctx, const char* name, PickList list, const QString& preset, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    ctx.boxes->bindLookup(box, list);
    box->setCurrentIndex(box->findText(preset));
    return box;
}

// Caps the remark at kRemarkBytes through limitBytes. settle still checks the remark again with
// remarkTooLong.
QLineEdit* remarkField(QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QStringLiteral("EdtRemark"));
    limitBytes(e, kRemarkBytes);
    return e;
}

// A read-only grid that selects one whole row. The ID column stays in the model so rows can be
// looked up by key, but it is hidden. When columnOf finds no ID column it returns a negative value
// and nothing is hidden.
QTableView* listView(QueryTableModel* model, QWidget* parent)
{
    auto* v = new QTableView(parent);
    v->setObjectName(QStringLiteral("DBGrid1"));
    v->setModel(model);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const int id = model->columnOf(QStringLiteral("ID"));
    if (id >= 0)
        v->hideColumn(id);
    return v;
}

// Focuses the widget paired with the refusal's field. A null widget is skipped, such as gain_ for
// a kind without a gain. A refusal whose field has no pair in the list leaves focus where it was.
void focusField(const Refusal& r, std::initializer_list<std::pair<InputField, QWidget*>> widgets)
{
    for (const auto& [field, w] : widgets)
        if (field == r.field && w)
            w->setFocus();
}

} // namespace

// seenOutstanding_ holds the outstanding amount the user was shown, parsed from the record's text.
// If that text does not parse, it stays empty and settle can then only report the plain too-large
// message.
SettlementDialog::SettlementDialog(AppContext& ctx, EntryKind kind, const RecordShown& record, QWidget* parent)
    : QDialog(parent), ctx_(ctx), service_(*ctx.dm, kind), recordId_(record.id), seenOutstanding_(Money::parse(record.amount))
{
    const Settlement& s = service_.settlement();
    setObjectName(QLatin1String(s.dialogClass));
    setWindowTitle(s.dialogCaption);
    auto* group = new QGroupBox(s.dialogCaption, this);
    auto* form = new QFormLayout(group);
    date_ = datePicker(group);
    form->addRow(s.dateLabel, date_);
    amount_ = amountField("EdtMoney", group);
    form->addRow(s.amountTitle + QStringLiteral("："), amount_);
    // Returns enter principal and gain separately, so both start at 0. Other kinds prefill the
    // amount.
    if (s.hasGain) {
        gain_ = amountField("EdtGain", group);
        form->addRow(s.gainTitle + QStringLiteral("："), gain_);
        amount_->setText(QStringLiteral("0"));
        gain_->setText(QStringLiteral("0"));
    } else {
        amount_->setText(record.amount);   // the whole outstanding amount, to be lowered
    }
    // The book's defaults first, then the record's own.
    account_ = lookup(ctx, "DBComAccount", PickList::Account, ctx.state->DefaultAccount, group);
    member_ = lookup(ctx, "DBComFamily", PickList::Family, ctx.state->DefaultFamilyMember, group);
    // The record's own account and member replace the book defaults only when the lists contain
    // them; otherwise the defaults stay selected.
    if (account_->findText(record.account) >= 0)
        account_->setCurrentIndex(account_->findText(record.account));
    if (member_->findText(record.member) >= 0)
        member_->setCurrentIndex(member_->findText(record.member));
    form->addRow(QStringLiteral("账户名称："), account_);
    form->addRow(QStringLiteral("家庭成员："), member_);
    remark_ = remarkField(group);
    form->addRow(QStringLiteral("备        注："), remark_);

    // The confirm button carries the dialog's caption. Because it is the default button, Enter
    // runs ButOKClick.
    auto* ok = new QPushButton(s.dialogCaption, this);
    ok->setObjectName(QStringLiteral("ButOK"));
    ok->setDefault(true);
    auto* exit = new QPushButton(QStringLiteral("退出"), this);
    exit->setObjectName(QStringLiteral("ButExit"));
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(ok, QDialogButtonBox::ActionRole);
    buttons->addButton(exit, QDialogButtonBox::RejectRole);
    connect(ok, &QPushButton::clicked, this, &SettlementDialog::ButOKClick);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);
}

void SettlementDialog::ButOKClick()
{
    // Run again when it collided with another program's action on a server book.
    std::optional<Refusal> refusal;
    // When guardAction returns false, the dialog stays open and refusal is not read. Kinds without
    // a gain send an empty gain; settle ignores it unless the descriptor has a gain.
    if (!guardAction(*ctx_.messages, this, [&] {
            refusal = service_.settle(recordId_, {date_->date().toString(kDateFormat), amount_->text(), gain_ ? gain_->text() : QString(),
                                                  account_->currentText(), member_->currentText(), remark_->text(), seenOutstanding_});
        }))
        return;
    // The message is shown and the named field gets focus, so the user can correct it and press
    // the button again.
    if (refusal) {
        ctx_.messages->show(this, refusal->message);
        focusField(*refusal, {{InputField::Amount, amount_}, {InputField::Value, gain_}, {InputField::Account, account_},
                              {InputField::Member, member_}, {InputField::Date, date_}});
        return;
    }
    // Reached only after settle has committed.
    accept();
}

SettlementRecordsDialog::SettlementRecordsDialog(AppContext& ctx, EntryKind kind, qint64 recordId, QWidget* parent)
    : QDialog(parent), ctx_(ctx), service_(*ctx.dm, kind), recordId_(recordId)
{
    const Settlement& s = service_.settlement();
    setObjectName(QLatin1String(s.recordsClass));
    setWindowTitle(s.recordsCaption);
    model_ = new QueryTableModel(*ctx.db, this);
    // Money columns are named by the display titles that recordsQuery uses as column aliases, so
    // the two must stay in step.
    QStringList money{s.amountTitle};
    if (s.hasGain)
        money << s.gainTitle;
    model_->setMoneyColumns(money);
    model_->setQuery(service_.recordsQuery(recordId));
    grid_ = listView(model_, this);
    // The remark column is found by its alias and widened to fit longer text.
    grid_->setColumnWidth(model_->columnOf(QStringLiteral("备注")), 280);
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("PopupMenu1"));
    QAction* del = menu->addAction(QStringLiteral("删除 &D"));
    del->setObjectName(QStringLiteral("D1"));
    connect(del, &QAction::triggered, this, &SettlementRecordsDialog::D1Click);
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu opens at the click point, mapped from viewport coordinates to the screen.
    connect(grid_, &QWidget::customContextMenuRequested, this, [this, menu](const QPoint& p) { menu->popup(grid_->viewport()->mapToGlobal(p)); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid_);
    resize(640, 360);
}

void SettlementRecordsDialog::D1Click()
{
    const QModelIndex current = grid_->currentIndex();
    // With no current row, the first row is used if there is one. For example, with 3 rows and
    // none current, row 0 is offered for deletion after confirmation.
    const int row = current.isValid() ? current.row() : (model_->rowCount() > 0 ? 0 : -1);
    if (row < 0 || !confirmDelete(ctx_, this))
        return;
    std::optional<Refusal> refusal;
    // A refusal is shown only when guardAction completed; otherwise guardAction has already
    // handled the failure.
    if (guardAction(*ctx_.messages, this, [&] { refusal = service_.remove(model_->id(row)); }) && refusal)
        ctx_.messages->show(this, refusal->message);
    // Reloads the grid in every case after confirmation, so it matches what the database holds
    // even after a refusal.
    model_->setQuery(service_.recordsQuery(recordId_));
}

AmountChangeDialog::AmountChangeDialog(AppContext& ctx, EntryKind kind, bool increase, const RecordShown& record, QWidget* parent)
    : QDialog(parent), ctx_(ctx), service_(*ctx.dm, kind), increase_(increase), recordId_(record.id)
{
    const AmountChanges& c = service_.changes();
    const EntryKindInfo& info = service_.info();
    // The caption is the first space-separated word of the increase or decrease item's text: an
    // item text "abc def" gives "abc".
    const QString caption = QString(increase ? c.increaseItem : c.decreaseItem).section(u' ', 0, 0);
    setObjectName(QLatin1String(c.dialogClass));
    setWindowTitle(caption);

    auto* shown = new QGroupBox(c.infoGroup, this);
    // The group is disabled so the current record's values can be read but not edited.
    shown->setEnabled(false);
    auto* shownForm = new QFormLayout(shown);
    const std::pair<EntryRole, QString> values[] = {
        {EntryRole::Date, record.date}, {EntryRole::Category, record.party}, {EntryRole::Amount, record.amount},
        {EntryRole::Account, record.account}, {EntryRole::Member, record.member}, {EntryRole::Remark, record.remark}};
    for (const auto& [role, value] : values) {
        // The amount row uses the descriptor's own label when it has one; every other row uses the
        // kind's field label.
        const bool ownAmountLabel = role == EntryRole::Amount && !c.infoAmountLabel.isEmpty();
        shownForm->addRow(ownAmountLabel ? c.infoAmountLabel : info.field(role)->label, new QLineEdit(value, shown));
    }

    auto* group = new QGroupBox(caption, this);
    group->setObjectName(QStringLiteral("GroupBox2"));
    auto* form = new QFormLayout(group);
    date_ = datePicker(group);
    // The date label is the first two characters of the caption plus a date suffix.
    form->addRow(caption.left(2) + QStringLiteral("日期："), date_);
    amount_ = amountField("EdtMoney", group);
    form->addRow(QStringLiteral("金        额："), amount_);
    // Unlike SettlementDialog, these boxes are preset to the record's own account and member, not
    // the book defaults.
    account_ = lookup(ctx, "DBComAccount", PickList::Account, record.account, group);
    member_ = lookup(ctx, "DBComFamily", PickList::Family, record.member, group);
    form->addRow(QStringLiteral("账户名称："), account_);
    form->addRow(QStringLiteral("家庭成员："), member_);
    remark_ = remarkField(group);
    form->addRow(QStringLiteral("备        注："), remark_);

    auto* save = new QPushButton(QStringLiteral("保存"), this);
    save->setObjectName(QStringLiteral("ButSave"));
    save->setDefault(true);
    auto* exit = new QPushButton(QStringLiteral("退出"), this);
    exit->setObjectName(QStringLiteral("ButExit"));
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(save, QDialogButtonBox::ActionRole);
    buttons->addButton(exit, QDialogButtonBox::RejectRole);
    connect(save, &QPushButton::clicked, this, &AmountChangeDialog::ButSaveClick);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(shown);
    layout->addWidget(group);
    layout->addWidget(buttons);
}

// Same flow as ButOKClick with no gain field. increase_ tells change which direction to apply.
void AmountChangeDialog::ButSaveClick()
{
    std::optional<Refusal> refusal;
    if (!guardAction(*ctx_.messages, this, [&] {
            refusal = service_.change(recordId_, increase_, {date_->date().toString(kDateFormat), amount_->text(),
                                                             account_->currentText(), member_->currentText(), remark_->text()});
        }))
        return;
    if (refusal) {
        ctx_.messages->show(this, refusal->message);
        focusField(*refusal, {{InputField::Amount, amount_}, {InputField::Account, account_}, {InputField::Member, member_},
                              {InputField::Date, date_}});
        return;
    }
    accept();
}

ChangeListDialog::ChangeListDialog(AppContext& ctx, EntryKind kind, qint64 recordId, QWidget* parent) : QDialog(parent)
{
    // The service is local because this window only needs its texts and its query; the model keeps
    // the query after this returns.
    AmountChangeService service(*ctx.dm, kind);
    setObjectName(QStringLiteral("TfrmBList"));
    setWindowTitle(QString(service.changes().listItem).section(u' ', 0, 0));
    model_ = new QueryTableModel(*ctx.db, this);
    // The money column is named by its alias in listQuery.
    model_->setMoneyColumns({QStringLiteral("增减金额")});
    model_->setQuery(service.listQuery(recordId));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(listView(model_, this));
    resize(600, 320);
}
