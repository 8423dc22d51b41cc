/*
 * Edits the budgets of one month and one member (the household or a family member) in two grids,
 * expense first and income second. Each grid shows what BudgetService::lines returns as read-only
 * cells, plus an amount field and a carry box per row. reload reads both grids' lines and fill
 * rebuilds their widgets; hasChanges, the totals line and ButSaveClick compare the typed fields
 * with those lines index by index. A save sends both grids' changes inside one transaction, and
 * switching month or member or closing first asks whether unsaved typing may be dropped.
 */
#include "budgets/budget_window.h"

#include "data/database.h"
#include "data/program_state.h"
#include "ui/form_fields.h"
#include "ui/message_service.h"
#include "ui/pick_boxes.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Column order of both grids; ColumnCount is the number of columns each table is created with.
enum Column { CategoryColumn, AmountColumn, CarryColumn, ActualColumn, LeftColumn, ShareColumn, SetColumn, ColumnCount };

// Text an amount field starts with: empty for no budget, else toFixed. hasChanges and ButSaveClick
// compare the trimmed field with this text, so the comparison is textual: clearing a stored budget
// is a change, and a field left empty over no budget is not.
QString amountText(Money m) { return m.cents() > 0 ? m.toFixed() : QString(); }

// Cells made here lack Qt::ItemIsEditable, so they can be selected but not edited; only the amount
// fields and carry boxes take input.
QTableWidgetItem* readOnly(const QString& text, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setTextAlignment(align);
    return item;
}

} // namespace

BudgetWindow::BudgetWindow(AppContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx), service_(*ctx.dm)
{
    setObjectName(QStringLiteral("TfrmBudget"));
    setWindowTitle(QStringLiteral("预算设置"));

    auto* monthLabel = new QLabel(QStringLiteral("月份(&M)："), this);
    month_ = new QDateEdit(this);
    month_->setObjectName(QStringLiteral("MonthPicker"));
    month_->setDisplayFormat(QStringLiteral("yyyy-MM"));
    month_->setCalendarPopup(true);
    linkLabel(monthLabel, month_);
    auto* memberLabel = new QLabel(QStringLiteral("家庭成员(&F)："), this);
    member_ = new QComboBox(this);
    member_->setObjectName(QStringLiteral("MemberBox"));
    // The household caption comes first, ahead of the family names; member() turns it back into
    // the stored "" through budgetMember.
    member_->addItem(householdCaption());
    member_->addItems(ctx.dm->pickList(PickList::Family));
    linkLabel(memberLabel, member_);
    everyMonth_ = new QRadioButton(QStringLiteral("每月相同(&E)"), this);
    everyMonth_->setObjectName(QStringLiteral("EveryMonth"));
    everyMonth_->setToolTip(QStringLiteral("修改的预算从本月起每月相同，直到再次修改"));
    // The two radio buttons share a parent and so exclude each other. Whichever is checked at save
    // time applies to every changed row of both grids.
    everyMonth_->setChecked(true);
    thisMonthOnly_ = new QRadioButton(QStringLiteral("仅本月(&O)"), this);
    thisMonthOnly_->setObjectName(QStringLiteral("ThisMonthOnly"));
    auto* copy = new QPushButton(QStringLiteral("复制上月预算(&C)"), this);
    copy->setObjectName(QStringLiteral("ButCopy"));
    auto* save = new QPushButton(QStringLiteral("保存(&S)"), this);
    save->setObjectName(QStringLiteral("ButSave"));
    auto* exit = new QPushButton(QStringLiteral("退出(&X)"), this);
    exit->setObjectName(QStringLiteral("ButExit"));
    connect(copy, &QPushButton::clicked, this, &BudgetWindow::ButCopyClick);
    connect(save, &QPushButton::clicked, this, &BudgetWindow::ButSaveClick);
    connect(exit, &QPushButton::clicked, this, &QWidget::close);

    auto* top = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{monthLabel, month_, memberLabel, member_, everyMonth_, thisMonthOnly_})
        top->addWidget(w);
    top->addStretch();
    for (QPushButton* b : {copy, save, exit})
        top->addWidget(b);

    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("KindTabs"));
    // Grid 0 is expense and grid 1 income, and the tabs are added in the same order. A tab index
    // therefore equals a grid index, which front() depends on.
    const struct { EntryKind kind; const char* name; QString caption; QString actual; } kinds[] = {
        {EntryKind::Expense, "ExpenseGrid", QStringLiteral("支出"), QStringLiteral("本月已用")},
        {EntryKind::Income, "IncomeGrid", QStringLiteral("收入"), QStringLiteral("本月已收")},
    };
    for (int i = 0; i < 2; ++i) {
        Grid& g = grids_[i];
        g.kind = kinds[i].kind;
        g.table = new QTableWidget(0, ColumnCount, tabs_);
        g.table->setObjectName(QLatin1String(kinds[i].name));
        g.table->setHorizontalHeaderLabels({kinds[i].kind == EntryKind::Income ? QStringLiteral("收入类别") : QStringLiteral("支出类别"),
                                            kinds[i].kind == EntryKind::Income ? QStringLiteral("目标金额") : QStringLiteral("预算金额"),
                                            QStringLiteral("结余转入下月"), kinds[i].actual,
                                            kinds[i].kind == EntryKind::Income ? QStringLiteral("尚差") : QStringLiteral("剩余"),
                                            kinds[i].kind == EntryKind::Income ? QStringLiteral("完成比例") : QStringLiteral("已用比例"),
                                            QStringLiteral("设定")});
        g.table->verticalHeader()->setVisible(false);
        g.table->setSelectionMode(QAbstractItemView::NoSelection);
        g.table->horizontalHeader()->setStretchLastSection(true);
        for (int c : {AmountColumn, ActualColumn, LeftColumn})
            g.table->setColumnWidth(c, 140);
        tabs_->addTab(g.table, kinds[i].caption);
    }
    // The totals line describes only the front grid, so it is redone whenever the tab changes.
    connect(tabs_, &QTabWidget::currentChanged, this, [this] { updateTotals(); });

    total_ = new QLabel(this);
    total_->setObjectName(QStringLiteral("LabTotal"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(tabs_, 1);
    layout->addWidget(total_);

    // The program state's today, when it parses as yyyy-MM-dd, takes precedence over the system
    // date.
    const QDate today = QDate::fromString(ctx.state->TodayText, QStringLiteral("yyyy-MM-dd"));
    // The date is set before the dateChanged handler is connected, so it triggers no reload; the
    // one initial reload comes at the end of the constructor.
    month_->setDate(today.isValid() ? today : QDate::currentDate());
    connect(month_, &QDateEdit::dateChanged, this, [this] {
        // month() is the first of the picked month, so picking another day of the shown month
        // returns here without a reload.
        if (filling_ || month() == shownMonth_)
            return;
        // When the user keeps the typing, the picker is put back on the shown month with its
        // signals blocked, so this handler does not run again for the reset.
        if (!mayDropChanges()) {
            const QSignalBlocker block(month_);
            month_->setDate(shownMonth_);
            return;
        }
        reload();
    });
    connect(member_, &QComboBox::currentTextChanged, this, [this] {
        if (filling_ || member() == shownMember_)
            return;
        if (!mayDropChanges()) {
            const QSignalBlocker block(member_);
            // The combo is reset by caption: budgetMemberCaption turns the stored "" back into the
            // household caption.
            member_->setCurrentText(budgetMemberCaption(shownMember_));
            return;
        }
        reload();
    });
    reload();
}

// Normalised to day 1, so the 15th gives the 1st of that month and comparisons with shownMonth_
// compare months only.
QDate BudgetWindow::month() const { return QDate(month_->date().year(), month_->date().month(), 1); }

QString BudgetWindow::member() const { return budgetMember(member_->currentText()); }

// Tab index 1 picks the income grid; any other index, including -1 with no current tab, picks the
// expense grid.
BudgetWindow::Grid& BudgetWindow::front() { return grids_[tabs_->currentIndex() == 1 ? 1 : 0]; }
const BudgetWindow::Grid& BudgetWindow::front() const { return grids_[tabs_->currentIndex() == 1 ? 1 : 0]; }

EntryKind BudgetWindow::currentKind() const { return front().kind; }

// Blocking the picker's signals skips the dateChanged handler. This therefore reloads the given
// month without asking mayDropChanges, and typed changes are replaced.
void BudgetWindow::showMonth(QDate day)
{
    const QSignalBlocker block(month_);
    month_->setDate(day);
    reload();
}

void BudgetWindow::reload()
{
    // Both kinds are read before anything is shown. On a DbError the grids, shownMonth_ and
    // shownMember_ keep their old contents, even though the picker may already show another month
    // or member.
    try {
        for (Grid& g : grids_)
            g.lines = service_.lines(g.kind, member(), month());
    } catch (const DbError& e) {
        ctx_.messages->error(this, QString(), e.message());
        return;
    }
    shownMonth_ = month();
    shownMember_ = member();
    for (Grid& g : grids_)
        fill(g);
    updateTotals();
}

void BudgetWindow::fill(Grid& g)
{
    filling_ = true;
    // Clearing to zero rows first lets the table delete the old items and cell widgets. amounts
    // and carries are cleared with it, so neither keeps pointers to deleted widgets.
    g.table->setRowCount(0);
    g.amounts.clear();
    g.carries.clear();
    g.table->setRowCount(int(g.lines.size()));
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    for (int row = 0; row < int(g.lines.size()); ++row) {
        const BudgetLine& l = g.lines[size_t(row)];
        g.table->setItem(row, CategoryColumn, readOnly(l.category));
        auto* amount = new QLineEdit(amountText(l.amount), g.table);
        amount->setObjectName(QStringLiteral("Amount_%1").arg(row));
        makeAmountField(amount);
        amount->setAlignment(right);
        nameField(amount, l.category + QStringLiteral("预算金额"));
        // textEdited fires only for user typing, not for setText, so ButCopyClick calls
        // updateTotals itself after filling fields.
        connect(amount, &QLineEdit::textEdited, this, [this] { updateTotals(); });
        g.table->setCellWidget(row, AmountColumn, amount);
        auto* carry = new QCheckBox(g.table);
        carry->setObjectName(QStringLiteral("Carry_%1").arg(row));
        carry->setChecked(l.carry);
        nameField(carry, l.category + QStringLiteral("结余转入下月"));
        g.table->setCellWidget(row, CarryColumn, carry);
        // amounts[i], carries[i] and lines[i] describe the same row; rowOf, hasChanges,
        // updateTotals and ButSaveClick all rely on this index match.
        g.amounts.push_back(amount);
        g.carries.push_back(carry);
        g.table->setItem(row, ActualColumn, readOnly(l.actual.toDisplay(), right));
        // Left is available minus actual, and blank without a budget. For example, an amount of
        // 600 with 100 carried in and 480 booked shows 220, and the share column shows 480 of 700.
        g.table->setItem(row, LeftColumn, readOnly(l.hasBudget() ? (l.available() - l.actual).toDisplay() : QString(), right));
        g.table->setItem(row, ShareColumn, readOnly(usedShareText(l.actual, l.available()), right));
        // Without a budget the column is empty. A budget carried on from an earlier month reads
        // 沿用之前的每月预算, and one set this month shows whether it holds every month or only this one.
        const QString set = !l.hasBudget() ? QString()
                            : !l.setThisMonth ? QStringLiteral("沿用之前的每月预算")
                            : l.everyMonth    ? QStringLiteral("本月起每月相同")
                                              : QStringLiteral("仅本月");
        const QString carried = l.carried.cents() ? QStringLiteral("，另有上月转入 %1").arg(l.carried.toDisplay()) : QString();
        g.table->setItem(row, SetColumn, readOnly(set + carried));
    }
    // Tab moves from each amount field to its carry box, then to the next row's amount.
    QList<QWidget*> order;
    for (size_t i = 0; i < g.amounts.size(); ++i)
        order << g.amounts[i] << g.carries[i];
    chainTabOrder(order);
    filling_ = false;
}

void BudgetWindow::updateTotals()
{
    // What the month's budgets add up to as typed, beside what was booked.
    const Grid& g = front();
    MoneyTotal budget, actual;
    bool readable = true;
    // An empty field counts as 0; a field that does not parse sets readable to false and is
    // skipped. Only rows typed above zero count, each adding its carried amount and its booked
    // actual. For example, rows of 600 (480 booked) and empty (50 booked) give budget 600, used
    // 480, left 120.
    for (size_t i = 0; i < g.lines.size(); ++i) {
        const QString text = g.amounts[i]->text().trimmed();
        const std::optional<Money> m = text.isEmpty() ? std::optional<Money>(Money()) : Money::parse(text);
        if (!m) {
            readable = false;
            continue;
        }
        if (m->cents() > 0) {
            budget += MoneyTotal(*m) + MoneyTotal(g.lines[i].carried);
            actual += g.lines[i].actual;
        }
    }
    const bool income = g.kind == EntryKind::Income;
    total_->setText(QStringLiteral("%1合计：%2    %3合计：%4    %5：%6%7")
                        .arg(income ? QStringLiteral("目标") : QStringLiteral("预算"), budget.toDisplay(),
                             income ? QStringLiteral("已收") : QStringLiteral("已用"), actual.toDisplay(),
                             income ? QStringLiteral("尚差") : QStringLiteral("剩余"), (budget - actual).toDisplay(),
                             readable ? QString() : QStringLiteral("    （有金额格式错误）")));
}

bool BudgetWindow::hasChanges() const
{
    // Both grids are checked, not only the front one, so an unsaved edit in the hidden tab also
    // counts.
    for (const Grid& g : grids_)
        for (size_t i = 0; i < g.lines.size(); ++i)
            if (g.amounts[i]->text().trimmed() != amountText(g.lines[i].amount) || g.carries[i]->isChecked() != g.lines[i].carry)
                return true;
    return false;
}

int BudgetWindow::rowOf(const QString& category) const
{
    // Only the front grid is searched, so amountField and carryBox return nullptr for a category
    // that is only in the other kind's grid.
    const Grid& g = front();
    for (size_t i = 0; i < g.lines.size(); ++i)
        if (g.lines[i].category == category)
            return int(i);
    return -1;
}

QLineEdit* BudgetWindow::amountField(const QString& category) const
{
    const int row = rowOf(category);
    return row < 0 ? nullptr : front().amounts[size_t(row)];
}

QCheckBox* BudgetWindow::carryBox(const QString& category) const
{
    const int row = rowOf(category);
    return row < 0 ? nullptr : front().carries[size_t(row)];
}

void BudgetWindow::ButSaveClick()
{
    // Both grids in one action: all of it is saved or none.
    struct Sent { Grid* grid; std::vector<BudgetChange> changes; std::vector<int> rows; };
    // Each Sent keeps one grid's changes and, at the same index, the grid row each change came
    // from. Only grids with at least one change are sent.
    std::vector<Sent> sent;
    for (Grid& g : grids_) {
        Sent s{&g, {}, {}};
        for (size_t i = 0; i < g.lines.size(); ++i) {
            const QString text = g.amounts[i]->text().trimmed();
            // A row counts as a change when its trimmed text or its carry box differs from what
            // was read. The line as read travels with it as seen, for the service's comparison.
            if (text == amountText(g.lines[i].amount) && g.carries[i]->isChecked() == g.lines[i].carry)
                continue;
            s.changes.push_back({g.lines[i].category, text, everyMonth_->isChecked(), g.carries[i]->isChecked(), g.lines[i]});
            s.rows.push_back(int(i));
        }
        if (!s.changes.empty())
            sent.push_back(std::move(s));
    }
    // With nothing changed there is no save and no reload.
    if (sent.empty())
        return;
    std::optional<Refusal> refusal;
    const Sent* refused = nullptr;
    try {
        // runAction may run the lambda again after a conflict, so the refusal of an earlier
        // attempt is cleared at its start. refused is read only when refusal is set, and the two
        // are set together.
        ctx_.db->runAction([&] {
            refusal.reset();
            Transaction tx(*ctx_.db);
            for (const Sent& s : sent) {
                // The first refusal stops the loop before the other grid is saved.
                refusal = service_.save(s.grid->kind, member(), month(), s.changes);
                if (refusal) {
                    refused = &s;
                    return;   // rolls back the other grid's changes too
                }
            }
            tx.commit();
        });
    } catch (const DbError& e) {
        ctx_.messages->error(this, QString(), e.message());
        return;
    }
    if (refusal) {
        ctx_.messages->show(this, refusal->message);
        // The refusal's index counts within the refused grid's changes, and rows maps it back to a
        // table row. An index outside that range is handled like the other refusals, with a
        // reload.
        const bool bad = refusal->index >= 0 && refusal->index < int(refused->rows.size());
        // A bad amount keeps what was typed, with the focus on it; a budget
        // changed or a category deleted elsewhere is shown as it is now.
        if (bad && refusal->field == InputField::Amount) {
            // Brings the refused grid's tab to the front before focusing its field.
            tabs_->setCurrentWidget(refused->grid->table);
            QLineEdit* field = refused->grid->amounts[size_t(refused->rows[size_t(refusal->index)])];
            field->setFocus();
            field->selectAll();
        } else {
            reload();
        }
        return;
    }
    // After a successful save both grids are read again, so they show the stored budgets and their
    // setThisMonth state.
    reload();
}

void BudgetWindow::ButCopyClick()
{
    // Last month's budgets into the fields; saved by 保存 like typed ones.
    Grid& g = front();
    // Only the front grid is filled, from the previous month's lines of the same kind and member.
    // A row takes amount and carry only when last month's line has a budget; other rows keep what
    // is typed. The amount copied leaves out what was carried into last month.
    std::vector<BudgetLine> previous;
    try {
        previous = service_.lines(g.kind, member(), month().addMonths(-1));
    } catch (const DbError& e) {
        ctx_.messages->error(this, QString(), e.message());
        return;
    }
    int copied = 0;
    for (size_t i = 0; i < g.lines.size(); ++i)
        for (const BudgetLine& p : previous)
            if (p.category == g.lines[i].category && p.hasBudget()) {
                g.amounts[i]->setText(amountText(p.amount));
                g.carries[i]->setChecked(p.carry);
                ++copied;
            }
    // copied counts the rows filled; with none, the user is told and the fields stay as they were.
    if (!copied)
        ctx_.messages->show(this, QStringLiteral("上月没有设置预算。"));
    updateTotals();
}

bool BudgetWindow::mayDropChanges()
{
    return !hasChanges() ||
           ctx_.messages->question(this, QStringLiteral("预算设置"), QStringLiteral("修改的预算还没有保存，要放弃修改吗？"), false);
}

void BudgetWindow::othersChanged()
{
    // What is typed stays; a save then says which budget changed meanwhile.
    if (!hasChanges())
        reload();
}

void BudgetWindow::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps the window open, with its typing, when the user declines to drop
    // it.
    if (!mayDropChanges()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}
