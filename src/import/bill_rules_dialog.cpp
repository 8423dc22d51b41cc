/*
 * Edits the ordered list of bill-import category rules in a four-column table. Rule text and
 * category are plain items, while the kind and match field are combo boxes placed in the cells.
 * Each rule is read back from its row through ruleAt. The add, delete, up and down buttons change
 * the table directly. rules() reads the final order and drops incomplete rows; the table keeps the
 * edits until the caller asks for them.
 */
#include "import/bill_rules_dialog.h"

#include "ui/dialog_buttons.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <functional>

BillRulesDialog::BillRulesDialog(const std::vector<BillRule>& rules, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmBillRules"));
    setWindowTitle(QStringLiteral("类别规则"));
    auto* layout = new QVBoxLayout(this);
    // The hint tells the user that the first matching rule from the top wins and that the bill's
    // own category comes first, so row order here is the order the rules are applied.
    auto* hint = new QLabel(QStringLiteral("商品说明或交易对方含有“包含文字”的记录使用对应的类别，从上往下第一条符合的规则生效；"
                                           "账单自带的分类优先。“匹配”为账单分类的规则把账单自带的分类换成账簿中的类别。"),
                            this);
    hint->setWordWrap(true);
    layout->addWidget(hint);
    table_ = new QTableWidget(0, 4, this);
    table_->setObjectName(QStringLiteral("GridRules"));
    table_->setHorizontalHeaderLabels({QStringLiteral("包含文字"), QStringLiteral("类别"), QStringLiteral("收支"), QStringLiteral("匹配")});
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(table_, 1);
    for (const BillRule& r : rules)
        addRule(r);

    auto* edits = new QHBoxLayout;
    // Each button is built from one entry: its object name, its caption and the action run on
    // click.
    const struct {
        const char* name;
        QString caption;
        std::function<void()> run;
    } actions[] = {
        {"ButAddRule", QStringLiteral("添加"), [this] {
             addRule({});
             table_->setCurrentCell(table_->rowCount() - 1, 0);
             // A new rule starts with an empty text cell open for typing, at the bottom of the
             // list.
             table_->editItem(table_->item(table_->rowCount() - 1, 0));
         }},
        {"ButDeleteRule", QStringLiteral("删除"), [this] {
             if (table_->currentRow() >= 0)
                 table_->removeRow(table_->currentRow());
         }},
        {"ButRuleUp", QStringLiteral("上移"), [this] { move(-1); }},
        {"ButRuleDown", QStringLiteral("下移"), [this] { move(+1); }},
    };
    for (const auto& a : actions) {
        auto* b = new QPushButton(a.caption, this);
        b->setObjectName(QLatin1String(a.name));
        // With autoDefault off, pressing Enter in a cell editor does not press one of these
        // buttons.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, a.run);
        edits->addWidget(b);
    }
    edits->addStretch(1);
    layout->addLayout(edits);
    const DialogButtons buttons = addDialogButtons(this, {QStringLiteral("确定"), "ButOK", "ButCancel", QStringLiteral("取消")},
                                                   [this] { accept(); });
    layout->addLayout(buttons.row);
    resize(520, 360);
}

void BillRulesDialog::addRule(const BillRule& rule)
{
    const int row = table_->rowCount();
    table_->insertRow(row);
    table_->setItem(row, 0, new QTableWidgetItem(rule.text));
    table_->setItem(row, 1, new QTableWidgetItem(rule.category));
    auto* kind = new QComboBox(table_);
    kind->addItems({QStringLiteral("全部"), entryKindWord(EntryKind::Income), entryKindWord(EntryKind::Expense)});
    // A stored kind that is not in the list makes findText return -1, which clamps to index 0, so
    // the rule shows as applying to all kinds.
    kind->setCurrentIndex(std::max(0, kind->findText(rule.kind)));
    table_->setCellWidget(row, 2, kind);
    auto* field = new QComboBox(table_);
    field->addItems({QStringLiteral("说明或对方"), kBillRuleCategory});
    // Any field other than kBillRuleCategory shows as the description-or-counterpart match.
    field->setCurrentIndex(rule.field == kBillRuleCategory ? 1 : 0);
    table_->setCellWidget(row, 3, field);
}

BillRule BillRulesDialog::ruleAt(int r) const
{
    auto* kind = static_cast<QComboBox*>(table_->cellWidget(r, 2));
    auto* field = static_cast<QComboBox*>(table_->cellWidget(r, 3));
    // Items can be null on rows whose cells were never set, so their text reads as empty; the
    // combo boxes are always there because addRule creates both.
    return {table_->item(r, 0) ? table_->item(r, 0)->text().trimmed() : QString(),
            table_->item(r, 1) ? table_->item(r, 1)->text().trimmed() : QString(),
            kind->currentIndex() == 0 ? QString() : kind->currentText(), field->currentIndex() == 0 ? QString() : kBillRuleCategory};
}

void BillRulesDialog::move(int by)
{
    const int from = table_->currentRow();
    const int to = from + by;
    // Nothing happens with no current row or when the move would go past the top or the bottom.
    if (from < 0 || to < 0 || to >= table_->rowCount())
        return;
    // The rows are saved, swapped and rebuilt rather than moved in place, so each row's combo
    // boxes are created afresh with their rule's values.
    std::vector<BillRule> all;
    for (int r = 0; r < table_->rowCount(); ++r)
        all.push_back(ruleAt(r));
    std::swap(all[size_t(from)], all[size_t(to)]);
    table_->setRowCount(0);
    for (const BillRule& r : all)
        addRule(r);
    // The moved rule stays selected, so pressing up or down again keeps moving the same rule.
    table_->setCurrentCell(to, 0);
}

std::vector<BillRule> BillRulesDialog::rules() const
{
    std::vector<BillRule> out;
    for (int r = 0; r < table_->rowCount(); ++r) {
        const BillRule rule = ruleAt(r);
        if (!rule.text.isEmpty() && !rule.category.isEmpty())
            out.push_back(rule);
    }
    return out;
}
