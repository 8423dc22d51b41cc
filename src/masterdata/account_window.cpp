/*
 * Builds the accounts window in one of two modes and supplies the hooks that the record-window
 * base class calls for listing, showing a row, a new account, deleting and storing 启用 or 停用. The
 * mode picks the title of the balance column, the list query, whether the pop-up menu and
 * double-click exist, and whether deleting needs a zero balance. All stores go through
 * AccountService, and each returned Refusal is shown as a message, with focus moved to the field
 * it names. After a change the window lists again with relist, which shows the same row again by
 * its key or by its old position.
 */
#include "bookkeeping/journal_window.h"
#include "masterdata/account_window.h"

#include "data/program_state.h"
#include "data/text_limits.h"
#include "masterdata/account_dialog.h"
#include "ui/byte_limit.h"
#include "ui/form_fields.h"
#include "ui/message_service.h"
#include "ui/pick_boxes.h"

#include <QComboBox>
#include <QGroupBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpressionValidator>
#include <QTableView>

namespace {

// Column titles of the list; model()->value looks values up by title, so these must match the
// aliases the list query gives.
const QString kType = QStringLiteral("账户分类");
const QString kMember = QStringLiteral("家庭成员");
const QString kName = QStringLiteral("账户名称");
const QString kRemark = QStringLiteral("备注");

} // namespace

// Static because the base class is constructed from its result in the initializer list, before the
// object exists.
RecordWindowOptions AccountWindow::specFor(Mode mode)
{
    RecordWindowOptions options;
    options.objectName = QStringLiteral("TfrmA_Manage");
    options.caption = QStringLiteral("账户管理");
    options.detailCaption = QStringLiteral("账户信息");
    options.hasEdit = false;
    // Kept equal to balanceTitle() for each mode, because the grid's money column and the balance
    // field are both found under that title.
    options.moneyColumns = {QStringLiteral("账户余额")};
    if (mode == Mode::Wizard) {
        options.objectName = QStringLiteral("AccountList");
        options.moneyColumns = {QStringLiteral("初始金额")};
        options.hasNavigator = options.hasExit = options.titleSort = false;
        options.gridToolTip.clear();
    }
    return options;
}

// The order matters: buildFields creates the combo boxes, the two DBCom calls fill them, and only
// then does Ref list, because showRow picks box items with findText, which finds nothing in an
// empty box.
AccountWindow::AccountWindow(AppContext& ctx, Mode mode, QWidget* parent)
    : MasterListWindow(ctx, specFor(mode), NameList::Account, parent), mode_(mode), service_(*ctx.dm)
{
    buildFields();
    if (mode_ == Mode::Working)
        buildMenu();
    ctx_.boxes->DBComFamily(member_);
    ctx_.boxes->DBComSAType(type_);
    Ref();
    setState(State::Browse);
}

// The same title also names the balance caption in the detail group and the title passed to the
// service for its messages.
QString AccountWindow::balanceTitle() const
{
    return mode_ == Mode::Wizard ? QStringLiteral("初始金额") : QStringLiteral("账户余额");
}

ListQuery AccountWindow::listQuery() const
{
    return mode_ == Mode::Wizard ? service_.wizardListQuery() : service_.listQuery();
}

// Each call to place fills one grid row: a right-aligned caption in column 0, the field in column
// 1 and an optional blue hint in column 2. Stretching the empty column 3 keeps the first three
// columns packed on the left.
void AccountWindow::buildFields()
{
    QGridLayout* grid = detailLayout();
    int row = 0;
    auto place = [&](const QString& caption, QWidget* field, const QString& hint) {
        auto* label = new QLabel(caption, detailGroup());
        linkLabel(label, field);
        field->setMinimumWidth(220);
        grid->addWidget(label, row, 0, Qt::AlignRight);
        grid->addWidget(field, row, 1);
        if (!hint.isEmpty()) {
            auto* note = new QLabel(hint, detailGroup());
            // The hint label is numbered from 1, so the hint on the third row, 账户名称, is named
            // LabHint3.
            note->setObjectName(QStringLiteral("LabHint%1").arg(row + 1));
            note->setStyleSheet(QStringLiteral("color: #1f5fa8;"));
            grid->addWidget(note, row, 2);
        }
        ++row;
    };
    auto line = [this](const char* name, int bytes) {
        auto* edit = new QLineEdit(detailGroup());
        edit->setObjectName(QLatin1String(name));
        limitBytes(edit, bytes);
        return edit;
    };
    type_ = new QComboBox(detailGroup());
    type_->setObjectName(QStringLiteral("ComType"));
    member_ = new QComboBox(detailGroup());
    member_->setObjectName(QStringLiteral("ComFamily"));
    name_ = line("EditName", kNameBytes);
    balance_ = new QLineEdit(detailGroup());
    balance_->setObjectName(QStringLiteral("EditMoney"));
    // The balance is an amount field, not a byte-limited line, so it does not go through line().
    makeAmountField(balance_);
    remark_ = line("EditRemark", kRemarkBytes);

    place(QStringLiteral("账户分类："), type_, QStringLiteral("注意：一定要选择账户分类"));
    place(QStringLiteral("家庭成员："), member_, QStringLiteral("该账户的所属人"));
    place(QStringLiteral("账户名称："), name_, QStringLiteral("例如 现金：我的现金 老公的现金；银行卡：我的农行卡"));
    place(balanceTitle() + QStringLiteral("："), balance_, QStringLiteral("该账户的实际金额，可以录入负数"));
    place(QStringLiteral("备        注："), remark_, QString());
    grid->setColumnStretch(3, 1);
}

// Only working mode calls this, so the wizard has neither the menu nor double-click to open the
// journal.
void AccountWindow::buildMenu()
{
    QMenu* menu = popupMenu();
    addPopupItem("V1", QStringLiteral("查看流动日志 &V"), &AccountWindow::V1Click);
    menu->addSeparator();
    addPopupItem("N1", QStringLiteral("启用 &S"), &AccountWindow::N1Click);
    addPopupItem("N2", QStringLiteral("停用 &E"), &AccountWindow::N2Click);
    menu->addSeparator();
    addPopupItem("P1", QStringLiteral("修改拼音码 &P"), &AccountWindow::P1Click);
    addPopupItem("N4", QStringLiteral("修改记账次数 &A"), &AccountWindow::N4Click);
    menu->addSeparator();
    addPopupItem("T1", QStringLiteral("调整账户余额 &T"), &AccountWindow::T1Click);
    addPopupItem("M1", QStringLiteral("修改账户 &M"), &AccountWindow::M1Click);
    connect(grid(), &QTableView::doubleClicked, this, &AccountWindow::V1Click);
}

// Every column is fitted to its content and then made at least 90 wide. In the wizard the balance
// column is then set to 80, below that minimum, and the note column is set to 200. In working mode
// the note column is at least 200, so content 150 wide gets 200 while content 260 wide keeps 260.
void AccountWindow::afterRef()
{
    grid()->resizeColumnsToContents();
    for (int c = 0; c < model()->columnCount(); ++c)
        grid()->setColumnWidth(c, qMax(grid()->columnWidth(c), 90));
    if (mode_ == Mode::Wizard) {
        grid()->setColumnWidth(model()->columnOf(balanceTitle()), 80);
        grid()->setColumnWidth(model()->columnOf(kRemark), 200);
    } else {
        grid()->setColumnWidth(model()->columnOf(kRemark), qMax(200, grid()->columnWidth(model()->columnOf(kRemark))));
    }
}

// A negative row clears every field. The model holds the balance in cents, and Money turns it into
// display text. A type or owner text that is not among the box's items leaves that box with no
// selection.
void AccountWindow::showRow(int row)
{
    auto text = [this, row](const QString& title) { return row < 0 ? QString() : model()->value(row, title).toString(); };
    type_->setCurrentIndex(type_->findText(text(kType)));
    member_->setCurrentIndex(member_->findText(text(kMember)));
    name_->setText(text(kName));
    balance_->setText(row < 0 ? QString() : Money::fromCents(model()->value(row, balanceTitle()).toLongLong()).toDisplay());
    remark_->setText(text(kRemark));
}

void AccountWindow::beginNew()
{
    // An index of -1 leaves nothing chosen, and saveNew then sends an empty type or owner.
    type_->setCurrentIndex(-1);
    member_->setCurrentIndex(-1);
    name_->clear();
    remark_->clear();
    // The wizard offers an opening amount of 0.
    balance_->setText(mode_ == Mode::Wizard ? QStringLiteral("0") : QString());
    type_->setFocus();
}

void AccountWindow::focusField(InputField field)
{
    switch (field) {
    case InputField::Type: type_->setFocus(); break;
    case InputField::Member: member_->setFocus(); break;
    case InputField::Name: name_->setFocus(); break;
    case InputField::Balance:
    case InputField::Amount: balance_->setFocus(); break;
    // Covers refusals for fields this window does not have, which leaves the focus where it is.
    default: break;   // the other inputs are not on this window
    }
}

// Returns false when the service refuses, after it shows the message and focuses the named field.
// On success the new row is found again by its name, since no key comes back from add.
bool AccountWindow::saveNew()
{
    AccountRow row;
    row.type = type_->currentIndex() < 0 ? QString() : type_->currentText();
    row.member = member_->currentIndex() < 0 ? QString() : member_->currentText();
    row.name = name_->text();
    row.balance = balance_->text();
    row.remark = remark_->text();
    if (const std::optional<Refusal> refused = service_.add(row, balanceTitle())) {
        messages().show(this, refused->message);
        focusField(refused->field);
        return false;
    }
    Ref();
    selectName(row.name);
    return true;
}

// Scans the rows in list order and selects the first one whose name matches; returns false when no
// row matches.
bool AccountWindow::selectName(const QString& name)
{
    for (int row = 0; row < model()->rowCount(); ++row) {
        if (model()->value(row, kName).toString() == name) {
            selectRow(row);
            return true;
        }
    }
    return false;
}

// In the wizard any shown row with a name may go, with no service check. In working mode the
// service's refusal is shown first. Otherwise askWithUses sets the delete question before true is
// returned.
bool AccountWindow::canDelete()
{
    if (currentRow() < 0 || name_->text().isEmpty())
        return false;
    if (mode_ == Mode::Wizard)
        return true;
    if (const std::optional<Refusal> refused = service_.removalRefused(currentId())) {
        messages().show(this, refused->message);
        return false;
    }
    askWithUses();
    return true;
}

// The zero-balance rule applies only in working mode. The relist runs even after a refusal, and
// key 0 makes it fall back to the old position: deleting row 4 of 5 leaves 4 rows, so row 3 is
// shown.
void AccountWindow::deleteCurrent()
{
    const int row = currentRow();
    if (const std::optional<Refusal> refused = service_.remove(currentId(), mode_ == Mode::Working))
        messages().show(this, refused->message);
    relist(0, row);
}

// The balance goes to the dialogs as plain text, turned from the stored cents by Money.
AccountRow AccountWindow::currentAccount() const
{
    const int row = currentRow();
    AccountRow a;
    a.id = currentId();
    a.type = model()->value(row, kType).toString();
    a.member = model()->value(row, kMember).toString();
    a.name = model()->value(row, kName).toString();
    a.balance = Money::fromCents(model()->value(row, balanceTitle()).toLongLong()).toPlain();
    a.remark = model()->value(row, kRemark).toString();
    return a;
}

void AccountWindow::storeState(qint64 id, const QString& word)
{
    service_.setState(id, word);
}

void AccountWindow::N4Click()
{
    editUseCount();
}

// The row position and the account are taken before exec, because the dialog can change the list.
// Afterwards the account is found again by its key, or else by its old position.
template <class Dialog>
void AccountWindow::changeInDialog()
{
    const int row = currentRow();
    const AccountRow account = currentAccount();
    Dialog dialog(ctx_, account, this);
    dialog.exec();
    // Lists again even after 退出: the change dialog's lookups refill the shared lists this window shows too.
    relist(account.id, row);
}

void AccountWindow::T1Click()
{
    // 调整 needs a row whose name field is filled; 修改账户 only needs a listed row.
    if (onNamedRow())
        changeInDialog<TfrmA_TZ>();
}

void AccountWindow::M1Click()
{
    if (onListedRow())
        changeInDialog<TfrmA_M>();
}

// The journal is opened for the name in the detail field, not the name read from the model.
// journal_ is a QPointer, so it turns null once that window is destroyed, and reopen is handed
// this pointer.
void AccountWindow::V1Click()
{
    if (!onNamedRow())
        return;
    // The journal belongs to this window and closes with it.
    JournalWindow::reopen(journal_, ctx_, this)->showAccount(name_->text());
    journal_->show();
}
