/*
 * Provides the account query window. A group of conditions (type, family member, account name,
 * remark), a run button, an Excel button, a result grid and two status labels make up the window.
 * A run reads the conditions into an AccountQueryFilter, calls accountQuery and keeps the result
 * in result_; the grid and both labels are filled from that result. The Excel button exports the
 * kept result, and BitBtn1Click enables it after a run. showAccountType lets another window open
 * this one on a single type.
 */
#include "reports/account_query_window.h"

#include "data/program_state.h"
#include "reports/report_sheets.h"
#include "ui/byte_limit.h"
#include "ui/message_service.h"
#include "ui/pick_boxes.h"
#include "ui/export_file.h"
#include "data/account_types.h"
#include "data/text_limits.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using namespace ReportControls;

TfrmA_Q::TfrmA_Q(AppContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx)
{
    setObjectName(QStringLiteral("TfrmA_Q"));
    setWindowTitle(QStringLiteral("账户查询"));
    auto* box = new QGroupBox(QStringLiteral("查询条件"), this);
    auto* g = new QGridLayout(box);
    typeCheck_ = new QCheckBox(QStringLiteral("账户分类"), box);
    typeCheck_->setObjectName(QStringLiteral("CheckBox1"));
    type_ = new QComboBox(box);
    type_->setObjectName(QStringLiteral("ComboBox1"));
    type_->setEditable(true);
    type_->addItems(accountTypeWords());
    limitBytes(type_->lineEdit(), kAccountTypeBytes);
    // Choosing or typing a type ticks its box, so the changed value takes part in the next run
    // without a separate click.
    connect(type_, &QComboBox::currentTextChanged, typeCheck_, [this] { typeCheck_->setChecked(true); });
    g->addWidget(typeCheck_, 0, 0);
    g->addWidget(type_, 0, 1);
    member_ = addPick(g, 0, 2, QStringLiteral("家庭成员"), "CheckBox2", "DBLookupComboBox1", box);
    account_ = addPick(g, 1, 0, QStringLiteral("账户名称"), "CheckBox3", "DBLookupComboBox2", box);
    ctx.boxes->DBComFamily(member_.box);
    ctx.boxes->DBComAccount(account_.box);
    // Index -1 leaves both picks without a selection once they have been filled.
    member_.box->setCurrentIndex(-1);
    account_.box->setCurrentIndex(-1);
    remarkCheck_ = new QCheckBox(QStringLiteral("备        注"), box);
    remarkCheck_->setObjectName(QStringLiteral("CheckBox4"));
    remark_ = new QLineEdit(box);
    remark_->setObjectName(QStringLiteral("Edit1"));
    // textEdited is emitted for the user's typing but not for setText, so only real edits tick the
    // remark box.
    connect(remark_, &QLineEdit::textEdited, remarkCheck_, [this] { remarkCheck_->setChecked(true); });
    g->addWidget(remarkCheck_, 1, 2);
    g->addWidget(remark_, 1, 3);
    // The type box starts unticked, so a first run is not narrowed by type.
    typeCheck_->setChecked(false);

    const RunButtons buttons = runButtons(QStringLiteral("查询"), this);
    excel_ = buttons.excel;
    // As the default button, run answers Enter pressed in the conditions.
    buttons.run->setDefault(true);
    connect(buttons.run, &QPushButton::clicked, this, &TfrmA_Q::BitBtn1Click);
    connect(excel_, &QPushButton::clicked, this, &TfrmA_Q::BitBtn2Click);
    auto* top = new QHBoxLayout;
    top->addWidget(box);
    top->addLayout(buttons.row);
    top->addStretch();

    grid_ = grid("DBGrid1", this);
    count_ = label("Label2", this);
    total_ = label("Label3", this);
    auto* status = new QHBoxLayout;
    status->addWidget(count_);
    status->addWidget(total_);
    status->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(grid_, 1);
    layout->addLayout(status);
}

// setCurrentText may already tick the box through currentTextChanged. The explicit tick covers the
// case where the text is unchanged and no signal fires.
void TfrmA_Q::showAccountType(const QString& type)
{
    type_->setCurrentText(type);
    typeCheck_->setChecked(true);
    myRef();
}

// Type and remark take part only when ticked; member and account come from their picks' value().
// On a DbError the message is shown and the grid, labels and result_ keep their earlier contents,
// because the assignment never happened.
void TfrmA_Q::myRef()
{
    AccountQueryFilter f;
    if (typeCheck_->isChecked())
        f.type = type_->currentText();
    f.member = member_.value();
    f.account = account_.value();
    if (remarkCheck_->isChecked())
        f.remark = remark_->text();
    try {
        BusyCursor busy(*ctx_.db, this);
        result_ = accountQuery(*ctx_.db, ctx_.state->CurrentBookName, f);
    } catch (const DbError& e) {
        ctx_.messages->error(this, QString(), e.message());
        return;
    }
    QList<QStringList> rows;
    for (const AccountQueryRow& r : result_.rows)
        rows << QStringList{r.type, r.member, r.account, r.balance.toDisplay(), r.remark};
    // The header order matches the field order of each row list built above. Index 3 in the last
    // argument is the balance column.
    fillGrid(grid_,
             {QStringLiteral("账户分类"), QStringLiteral("家庭成员"), QStringLiteral("账户名称"),
              QStringLiteral("账户余额"), QStringLiteral("备注")},
             rows, {3});
    count_->setText(QStringLiteral("账户记录：") + QString::number(result_.rows.size()));
    total_->setText(QStringLiteral("账户余额：") + result_.total.toDisplay());
}

void TfrmA_Q::BitBtn1Click()
{
    myRef();
    // Export becomes possible only once a run has been tried, and it writes whatever result_ then
    // holds.
    excel_->setEnabled(true);
}

void TfrmA_Q::BitBtn2Click()
{
    // Exports the last result_, not the conditions now on screen, so changes made since the last
    // run are not in the sheet.
    ExportFile::exportSheet(ctx_, this, ReportSheets::accountQuerySheet(ctx_.state->CurrentBookName, result_));
}
