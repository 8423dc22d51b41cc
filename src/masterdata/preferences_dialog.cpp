/*
 * Two dialogs edit a book's preferences, each reading and writing through a short-lived
 * PreferencesService on ctx.dm. TfrmSZ_PX shows two radio groups whose 1-based button ids are the
 * stored sort codes, and it ends the program after saving. TfrmMRX shows six lookup boxes, each
 * with a 空 box, plus eight flags. It loads them in FormShow and saves them together as one
 * BookDefaults. Every database call runs inside guardAction, and a false result stops the save
 * before the success message.
 */
#include "masterdata/preferences_dialog.h"

#include "data/program_state.h"
#include "masterdata/preferences_service.h"
#include "ui/app_context.h"
#include "ui/form_fields.h"
#include "ui/action_guard.h"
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
#include <QRadioButton>
#include <QVBoxLayout>

// ---------------------------------------------------------------- sort orders

TfrmSZ_PX::TfrmSZ_PX(AppContext& ctx, QWidget* parent)
    : QDialog(parent ? parent : ctx.shellWidget()), ctx_(ctx)
{
    setObjectName(QStringLiteral("TfrmSZ_PX"));
    setWindowTitle(ctx_.state->CurrentBookName + QStringLiteral(" 排序设置"));

    // Button ids run from 1, so the id equals the stored code: 按记账次数升序 is 1 and 不排序 is 5. Object
    // names follow the pattern GroupBox1Radio1.
    auto group = [this](const char* name, const QString& caption, const QStringList& choices, QButtonGroup*& buttons) {
        auto* box = new QGroupBox(caption, this);
        box->setObjectName(QLatin1String(name));
        auto* layout = new QVBoxLayout(box);
        buttons = new QButtonGroup(box);
        for (int i = 0; i < choices.size(); ++i) {
            auto* radio = new QRadioButton(choices[i], box);
            radio->setObjectName(QStringLiteral("%1Radio%2").arg(QLatin1String(name)).arg(i + 1));
            buttons->addButton(radio, i + 1);
            layout->addWidget(radio);
        }
        layout->addStretch();
        return box;
    };
    auto* lists = group("GroupBox1", QStringLiteral("下拉选择排序设置"),
                        {QStringLiteral("按记账次数升序"), QStringLiteral("按名称升序"), QStringLiteral("按记账次数降序"),
                         QStringLiteral("按名称降序"), QStringLiteral("不排序")},
                        list_);
    auto* entries = group("GroupBox2", QStringLiteral("记账列表排序设置"),
                          {QStringLiteral("按顺序升序"), QStringLiteral("按日期升序"), QStringLiteral("按顺序降序"),
                           QStringLiteral("按日期降序")},
                          entry_);
    auto* groups = new QHBoxLayout;
    groups->addWidget(lists);
    groups->addWidget(entries);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(groups);
    // The save button runs BitBtn1Click.
    layout->addLayout(addDialogButtons(this, {QStringLiteral("保存"), "BitBtn1", "BitBtn2"}, [this] { BitBtn1Click(); }).row);

    // The stored codes; a code outside the choices ticks none.
    guardAction(*ctx_.messages, this, [this] {
        // A code of 0, which an unknown book returns, matches no button, because ids start at 1.
        const auto [listCode, entryCode] = PreferencesService(*ctx_.dm).sortOrders();
        if (QAbstractButton* b = list_->button(listCode))
            b->setChecked(true);
        if (QAbstractButton* b = entry_->button(entryCode))
            b->setChecked(true);
    });
}

void TfrmSZ_PX::BitBtn1Click()
{
    // checkedId gives -1 when nothing is checked. If both groups are unchecked, only the
    // list-group message is shown.
    const int listCode = list_->checkedId(), entryCode = entry_->checkedId();
    if (listCode < 0 || entryCode < 0) {
        ctx_.messages->show(this, listCode < 0 ? QStringLiteral("请选择 下拉选择排序设置！") : QStringLiteral("请选择 记账列表排序设置！"));
        return;
    }
    // If the store fails, the dialog stays open and no success message is shown.
    if (!guardAction(*ctx_.messages, this, [&] { PreferencesService(*ctx_.dm).setSortOrders(listCode, entryCode); }))
        return;
    ctx_.messages->show(this, windowTitle() + QStringLiteral(" 保存成功，请重新打开Quorvel！"));
    // The orders are read at log-in: the program ends so that the next start uses them.
    accept();
    // Without a shell, the dialog only closes.
    if (ctx_.shell)
        ctx_.shell->endProgram();
}

// ---------------------------------------------------------------- default items

TfrmMRX::TfrmMRX(AppContext& ctx, QWidget* parent)
    : QDialog(parent ? parent : ctx.shellWidget()), ctx_(ctx)
{
    setObjectName(QStringLiteral("TfrmMRX"));
    const QString book = ctx_.state->CurrentBookName;
    setWindowTitle(book + QStringLiteral(" 默认项设置"));

    auto* names = new QGroupBox(book + QStringLiteral(" 默认项设置"), this);
    names->setObjectName(QStringLiteral("GroupBox1"));
    auto* namesLayout = new QGridLayout(names);
    // The row order sets index i from 0 (member) to 5 (contact). FormShow's names and
    // BitBtn1Click's name(i) use the same order, so all three must change together.
    const struct { const char* caption; const char* name; PickList list; } rows[kNames] = {
        {"家庭成员：", "ComFamily", PickList::Family},   {"账户名称：", "ComAccount", PickList::Account},
        {"收入类别：", "ComInType", PickList::Income},   {"支出类别：", "ComOutType", PickList::Expense},
        {"投资类别：", "ComTZType", PickList::Investment}, {"往来人员：", "ComPType", PickList::Contact},
    };
    for (int i = 0; i < kNames; ++i) {
        auto* box = new QComboBox(names);
        box->setObjectName(QLatin1String(rows[i].name));
        box->setMinimumWidth(200);
        // The box is bound to its pick list through the shared pick boxes.
        ctx_.boxes->bindLookup(box, rows[i].list);
        auto* none = new QCheckBox(QStringLiteral("空"), names);
        none->setObjectName(QStringLiteral("CheckNone%1").arg(i + 1));
        // "空" means no default: the lookup has nothing to say then.
        connect(none, &QCheckBox::toggled, box, [box](bool on) { box->setEnabled(!on); });
        auto* label = new QLabel(QString::fromUtf8(rows[i].caption), names);
        linkLabel(label, box);
        namesLayout->addWidget(label, i, 0, Qt::AlignRight);
        namesLayout->addWidget(box, i, 1);
        namesLayout->addWidget(none, i, 2);
        lookups_[i] = box;
        nones_[i] = none;
    }

    auto* display = new QGroupBox(QStringLiteral("显示设置"), this);
    display->setObjectName(QStringLiteral("GroupBox2"));
    auto* displayLayout = new QGridLayout(display);
    // Captions and object names pair up by index. The first six flags are display flags and the
    // last two are plan reminders.
    const char* const flagCaptions[kFlags] = {"只显示本月收入", "只显示本月支出", "只显示本月转账", "只显示未还债务",
                                              "只显示未收债权", "只显示未收投资", "打开软件播放计划提醒音乐", "弹出今日计划"};
    const char* const flagNames[kFlags] = {"CheckD_I", "CheckD_O", "CheckD_C", "CheckD_B",
                                           "CheckD_D", "CheckD_T", "CheckTX_M", "CheckTX_T"};
    // The boxes are created without a parent and get one when placed in their group below.
    for (int i = 0; i < kFlags; ++i) {
        flags_[i] = new QCheckBox(QString::fromUtf8(flagCaptions[i]));
        flags_[i]->setObjectName(QLatin1String(flagNames[i]));
    }
    // The six display flags fill two columns row by row: for example, i=5 goes to row 2, column 1.
    for (int i = 0; i < 6; ++i) {
        flags_[i]->setParent(display);
        displayLayout->addWidget(flags_[i], i / 2, i % 2);
    }

    auto* plans = new QGroupBox(book + QStringLiteral(" 计划提醒设置"), this);
    plans->setObjectName(QStringLiteral("GroupBox3"));
    auto* plansLayout = new QHBoxLayout(plans);
    plansLayout->addWidget(new QLabel(QStringLiteral("计划提醒："), plans));
    for (int i = 6; i < kFlags; ++i) {
        flags_[i]->setParent(plans);
        plansLayout->addWidget(flags_[i]);
    }
    plansLayout->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(names);
    layout->addWidget(display);
    layout->addWidget(plans);
    layout->addLayout(addDialogButtons(this, {QStringLiteral("保存"), "BitBtn1", "BitBtn2"}, [this] { BitBtn1Click(); }).row);
    // Called from the constructor, so the dialog opens already filled.
    FormShow();
}

void TfrmMRX::FormShow()
{
    guardAction(*ctx_.messages, this, [this] {
        const std::optional<BookDefaults> d = PreferencesService(*ctx_.dm).defaults();
        // When the book has no preference row, every box and flag stays as it was built.
        if (!d)
            return;
        const QString names[kNames] = {d->DefaultFamilyMember,    d->DefaultAccount,
                                       d->DefaultIncomeCategory,  d->DefaultExpenseCategory,
                                       d->DefaultInvestmentCategory, d->DefaultContact};
        for (int i = 0; i < kNames; ++i) {
            // findText gives -1 for an empty name or one missing from the lookup, which leaves the
            // box unselected. 空 is ticked only for an empty name, so a missing name shows as an
            // empty, enabled box.
            lookups_[i]->setCurrentIndex(lookups_[i]->findText(names[i]));
            nones_[i]->setChecked(names[i].isEmpty());
        }
        const bool flags[kFlags] = {d->OnlyThisMonthIncome, d->OnlyThisMonthExpense, d->OnlyThisMonthTransfers,
                                    d->OnlyOpenDebts,       d->OnlyOpenClaims,       d->OnlyOpenInvestments,
                                    d->PlayPlanSound,       d->ShowDuePlans};
        for (int i = 0; i < kFlags; ++i)
            flags_[i]->setChecked(flags[i]);
    });
}

void TfrmMRX::BitBtn1Click()
{
    auto name = [this](int i) {
        // A ticked 空 or an unselected box both save as no default.
        return nones_[i]->isChecked() || lookups_[i]->currentIndex() < 0 ? QString() : lookups_[i]->currentText();
    };
    BookDefaults d;
    d.DefaultFamilyMember = name(0);
    d.DefaultAccount = name(1);
    d.DefaultIncomeCategory = name(2);
    d.DefaultExpenseCategory = name(3);
    d.DefaultInvestmentCategory = name(4);
    d.DefaultContact = name(5);
    // The pointers follow the same order in which flags_ was created.
    bool* flags[kFlags] = {&d.OnlyThisMonthIncome, &d.OnlyThisMonthExpense, &d.OnlyThisMonthTransfers,
                           &d.OnlyOpenDebts,       &d.OnlyOpenClaims,       &d.OnlyOpenInvestments,
                           &d.PlayPlanSound,       &d.ShowDuePlans};
    for (int i = 0; i < kFlags; ++i)
        *flags[i] = flags_[i]->isChecked();
    // On failure the dialog stays open with the user's choices.
    if (!guardAction(*ctx_.messages, this, [&] { PreferencesService(*ctx_.dm).setDefaults(d); }))
        return;
    ctx_.messages->show(this, windowTitle() + QStringLiteral(" 保存成功！"));
    accept();
}
