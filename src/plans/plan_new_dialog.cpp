/*
 * Builds the 新建计划 dialog in three group boxes: what is planned, how often it repeats, and from
 * when to when. Each kind has its own name box on a stacked widget, and both pages and nameBoxes_
 * are indexed by int(kind), so planKinds() must yield kinds in that order starting at 0. Switching
 * kind only flips the page, so a name picked under another kind is kept. BitBtn1Click gathers the
 * widgets into PlanFields through typed() and hands them to PlanService::create. A refusal is
 * shown and focuses the refused field's widget; success closes the dialog with accept.
 */
#include "plans/plan_new_dialog.h"

#include "data/program_state.h"
#include "ui/action_guard.h"
#include "ui/byte_limit.h"
#include "ui/dialog_buttons.h"
#include "ui/form_fields.h"
#include "ui/message_service.h"
#include "ui/pick_boxes.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {


// The range starts at 1, so no repeat count, day or month can be 0, and the value must lie within
// 1..maximum.
QSpinBox* numberField(QWidget* parent, const char* name, int maximum, int value)
{
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(QLatin1String(name));
    spin->setRange(1, maximum);
    spin->setValue(value);
    return spin;
}

QComboBox* lookup(QWidget* parent, const QString& name)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setMinimumWidth(180);
    return box;
}

// The box's chosen entry, empty when none.
QString chosen(const QComboBox* box)
{
    return box->currentIndex() < 0 ? QString() : box->currentText();
}

// findText returns -1 when the name is absent, so an unknown default, like an empty one, leaves
// nothing selected.
void preset(QComboBox* box, const QString& name)
{
    box->setCurrentIndex(name.isEmpty() ? -1 : box->findText(name));
}

} // namespace

// Default name, account and member come from ProgramState.
TfrmPlan_New::TfrmPlan_New(AppContext& ctx, QWidget* parent) : QDialog(parent ? parent : ctx.shellWidget()), ctx_(ctx)
{
    setObjectName(QStringLiteral("TfrmPlan_New"));
    setWindowTitle(QStringLiteral("新建计划"));
    const ProgramState& state = *ctx_.state;

    // 第一步: what is planned.
    auto* step1 = new QGroupBox(QStringLiteral("第一步"), this);
    step1->setObjectName(QStringLiteral("GroupBox1"));
    auto* g1 = new QGridLayout(step1);
    auto* kindRow = new QHBoxLayout;
    kinds_ = new QButtonGroup(this);
    names_ = new QStackedWidget(step1);
    for (EntryKind k : planKinds()) {
        const EntryField& name = planNameField(k);
        auto* radio = new QRadioButton(entryKindWord(k), step1);
        radio->setObjectName(QStringLiteral("RBKind%1").arg(int(k)));
        kinds_->addButton(radio, int(k));
        kindRow->addWidget(radio);
        QComboBox* box = lookup(names_, QStringLiteral("DBComName%1").arg(int(k)));
        ctx_.boxes->bindLookup(box, *name.names);
        // name.preset is a pointer to a ProgramState member, so each kind reads its own default
        // name from the state.
        preset(box, state.*name.preset);
        names_->addWidget(box);
        nameBoxes_ << box;
    }
    kindRow->addStretch();
    nameLabel_ = new QLabel(step1);
    nameLabel_->setObjectName(QStringLiteral("LabName"));
    amount_ = new QLineEdit(step1);
    amount_->setObjectName(QStringLiteral("EditMoney"));
    makeAmountField(amount_);
    account_ = lookup(step1, QStringLiteral("DBComAccount"));
    ctx_.boxes->DBComAccount(account_);
    preset(account_, state.DefaultAccount);
    member_ = lookup(step1, QStringLiteral("DBComFamily"));
    ctx_.boxes->DBComFamily(member_);
    preset(member_, state.DefaultFamilyMember);
    remark_ = new QLineEdit(step1);
    remark_->setObjectName(QStringLiteral("EditRemark"));
    limitBytes(remark_, kPlanRemarkBytes);
    g1->addLayout(kindRow, 0, 0, 1, 2);
    int row = 1;
    // Places the pairs row by row from row 1, under the kind radios in row 0. Each label is its
    // field's buddy.
    for (auto [label, field] : {std::pair<QLabel*, QWidget*>{nameLabel_, names_},
                                {new QLabel(QStringLiteral("金        额："), step1), amount_},
                                {new QLabel(QStringLiteral("账户名称："), step1), account_},
                                {new QLabel(QStringLiteral("家庭成员："), step1), member_},
                                {new QLabel(QStringLiteral("备        注："), step1), remark_}}) {
        label->setBuddy(field);
        g1->addWidget(label, row, 0);
        g1->addWidget(field, row++, 1);
    }

    // 第二步: how often.
    auto* step2 = new QGroupBox(QStringLiteral("第二步"), this);
    step2->setObjectName(QStringLiteral("GroupBox2"));
    auto* g2 = new QVBoxLayout(step2);
    repeats_ = new QButtonGroup(this);
    // Day-of-month spins stop at 28, a day every month has, February included. Every-N-days goes
    // up to 31 and every-K-months up to 12.
    everyN_ = numberField(step2, "SpinDays", 31, 7);
    monthDay_ = numberField(step2, "SpinMonthDay", 28, 20);
    yearMonth_ = numberField(step2, "SpinYearMonth", 12, 1);
    yearDay_ = numberField(step2, "SpinYearDay", 28, 20);
    everyK_ = numberField(step2, "SpinMonths", 12, 3);
    kDay_ = numberField(step2, "SpinMonthsDay", 28, 20);
    // Each rule becomes one line of text pieces and optional spin boxes. The first piece becomes
    // the radio, and its button id is the PlanRepeat value that chooseRepeat and repeat() cast
    // back.
    const struct { PlanRepeat repeat; QList<std::pair<QString, QSpinBox*>> parts; } rules[] = {
        {PlanRepeat::Daily, {{QStringLiteral("每天 执行"), nullptr}}},
        {PlanRepeat::EveryNDays, {{QStringLiteral("每"), everyN_}, {QStringLiteral("日 执行"), nullptr}}},
        {PlanRepeat::Monthly, {{QStringLiteral("每月"), monthDay_}, {QStringLiteral("日 执行"), nullptr}}},
        {PlanRepeat::Yearly, {{QStringLiteral("每年"), yearMonth_}, {QStringLiteral("月"), yearDay_}, {QStringLiteral("日 执行"), nullptr}}},
        {PlanRepeat::EveryKMonths, {{QStringLiteral("每"), everyK_}, {QStringLiteral("月"), kDay_}, {QStringLiteral("日 执行"), nullptr}}},
    };
    for (const auto& rule : rules) {
        auto* line = new QHBoxLayout;
        bool first = true;
        for (const auto& [text, spin] : rule.parts) {
            if (first) {
                auto* radio = new QRadioButton(text, step2);
                radio->setObjectName(QStringLiteral("RBRepeat%1").arg(int(rule.repeat)));
                repeats_->addButton(radio, int(rule.repeat));
                line->addWidget(radio);
                first = false;
            } else {
                line->addWidget(new QLabel(text, step2));
            }
            if (spin)
                line->addWidget(spin);
        }
        line->addStretch();
        g2->addLayout(line);
    }

    // 第三步: from when to when.
    auto* step3 = new QGroupBox(QStringLiteral("第三步"), this);
    step3->setObjectName(QStringLiteral("GroupBox3"));
    auto* g3 = new QHBoxLayout(step3);
    // The span defaults to today through a month ahead. chooseRepeat replaces the end whenever the
    // repeat is clicked.
    start_ = new QDateEdit(QDate::currentDate(), step3);
    makeDateField(start_);
    start_->setObjectName(QStringLiteral("DateStart"));
    end_ = new QDateEdit(QDate::currentDate().addMonths(1), step3);
    makeDateField(end_);
    end_->setObjectName(QStringLiteral("DateEnd"));
    for (QDateEdit* d : {start_, end_}) {
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
    }
    g3->addWidget(new QLabel(QStringLiteral("开始日期："), step3));
    g3->addWidget(start_);
    g3->addSpacing(16);
    g3->addWidget(new QLabel(QStringLiteral("结束日期："), step3));
    g3->addWidget(end_);
    g3->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(step1);
    layout->addWidget(step2);
    layout->addWidget(step3);
    layout->addLayout(addDialogButtons(this, {QStringLiteral("保存"), "BitBtn1", "BitBtn2"}, [this] { BitBtn1Click(); }).row);

    connect(kinds_, &QButtonGroup::idClicked, this, [this](int id) { chooseKind(EntryKind(id)); });
    connect(repeats_, &QButtonGroup::idClicked, this, [this](int id) { chooseRepeat(PlanRepeat(id)); });
    // setChecked does not emit idClicked, so chooseKind is called by hand. Daily is checked
    // without chooseRepeat, which leaves end_ at the month-ahead default.
    kinds_->button(int(EntryKind::Income))->setChecked(true);
    chooseKind(EntryKind::Income);
    repeats_->button(int(PlanRepeat::Daily))->setChecked(true);
}

// checkedId is -1 only if nothing is checked. The constructor checks one radio in each group, and
// an exclusive group keeps one checked.
EntryKind TfrmPlan_New::kind() const { return EntryKind(kinds_->checkedId()); }
PlanRepeat TfrmPlan_New::repeat() const { return PlanRepeat(repeats_->checkedId()); }

void TfrmPlan_New::chooseKind(EntryKind k)
{
    nameLabel_->setText(planNameField(k).label);
    names_->setCurrentIndex(int(k));
    nameBoxes_[int(k)]->setFocus();
}

// Proposes the end from the rule and the current start. A later change of start does not update
// the end.
void TfrmPlan_New::chooseRepeat(PlanRepeat r)
{
    end_->setDate(proposedEnd(r, start_->date()));
}

// Reads the widgets as they are, without checks; create does the validation.
PlanFields TfrmPlan_New::typed() const
{
    PlanFields f;
    f.kind = kind();
    f.name = chosen(nameBoxes_[int(f.kind)]);
    f.amount = amount_->text();
    f.account = chosen(account_);
    f.member = chosen(member_);
    f.remark = remark_->text();
    // 20 and 1 equal the initial values of the day and month spins. The switch below overwrites
    // day and month only for the repeats that use them; for example, Yearly with month 3 and day
    // 15 gives month 3, day 15.
    f.rule = {repeat(), everyN_->value(), 20, 1, everyK_->value()};
    switch (f.rule.repeat) {
    case PlanRepeat::Monthly: f.rule.day = monthDay_->value(); break;
    case PlanRepeat::Yearly: f.rule.day = yearDay_->value(); f.rule.month = yearMonth_->value(); break;
    case PlanRepeat::EveryKMonths: f.rule.day = kDay_->value(); break;
    default: break;
    }
    f.start = start_->date();
    f.end = end_->date();
    return f;
}

void TfrmPlan_New::BitBtn1Click()
{
    const PlanFields f = typed();
    // Nothing worth an amount is no amount.
    const std::optional<Money> value = Money::parse(f.amount.trimmed(), false);
    if (value && value->cents() == 0)
        amount_->clear();
    // create returns a Refusal for input it rejects. A false guardAction instead ends the click
    // with nothing more shown here.
    std::optional<Refusal> refused;
    if (!guardAction(*ctx_.messages, this, [&] { refused = PlanService(*ctx_.dm).create(f); }))
        return;
    if (refused) {
        ctx_.messages->show(this, refused->message);
        // Maps the refused field to its widget: a date refusal focuses the end date. Fields with
        // no entry here leave the focus unchanged.
        const std::pair<InputField, QWidget*> fields[] = {{InputField::Category, nameBoxes_[int(f.kind)]},
                                                          {InputField::Amount, amount_},
                                                          {InputField::Account, account_},
                                                          {InputField::Member, member_},
                                                          {InputField::Date, end_}};
        for (const auto& [input, widget] : fields)
            if (input == refused->field)
                widget->setFocus();
        return;
    }
    ctx_.messages->show(this, QStringLiteral("计划保存成功！"));
    accept();
}
