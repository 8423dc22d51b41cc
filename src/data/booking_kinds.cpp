/*
 * Describes the six booking kinds as EntryKindInfo values: their fields, the order those are
 * checked, which account moves in which direction, the pop-up and filter conditions, and, for
 * debts, claims and investments, how they are settled and changed. Income and expense come from
 * categoryKind with a CategoryTwin, and debt and claim from debtKind with a DebtTwin. Investment
 * and transfer have their own functions. entryKindInfo builds the table once on first use and
 * indexes it by the enum value; the other lookups filter or search it.
 */
#include "data/booking_kinds.h"

#include "data/common_messages.h"

#include <array>

namespace {

// Column names are held as Latin-1 char pointers; this turns one into a QString for
// EntryKindInfo::column.
QString l1(const char* s) { return QString::fromLatin1(s); }

// Words several rows share.  Functions, not globals: the rows may be read
// while another file's globals are still being made.
QString amountLabel() { return QStringLiteral("金        额："); }
// The variant with a space before 不能为空. Expense uses it on edit, transfer for its amount, and debt
// for a new entry.
QString amountEmptySpaced() { return QStringLiteral("金额 不能为空！请重新录入！"); }
// One word serves as the account field's title, its label with a colon appended, and the account
// filter criterion's title.
QString accountTitle() { return QStringLiteral("账户名称"); }
QString memberTitle() { return QStringLiteral("家庭成员"); }

// The account, member and remark fields, alike on every kind with one account.
EntryField accountField()
{
    // Every kind built here except transfer uses this account field, preset from
    // ProgramState::DefaultAccount and limited to kNameBytes.
    return {.role = EntryRole::Account, .label = accountTitle() + QStringLiteral("："), .title = accountTitle(),
            .column = "AName", .names = NameList::Account, .emptyMessage = pickAccountMessage(),
            .preset = &ProgramState::DefaultAccount, .maxBytes = kNameBytes};
}

EntryField memberField()
{
    // All six kinds, transfer included, use this member field, preset from
    // ProgramState::DefaultFamilyMember.
    return {.role = EntryRole::Member, .label = memberTitle() + QStringLiteral("："), .title = memberTitle(),
            .column = "FName", .names = NameList::Family, .emptyMessage = pickMemberMessage(),
            .preset = &ProgramState::DefaultFamilyMember, .maxBytes = kNameBytes};
}

EntryField remarkField()
{
    // The remark has no name list or preset, and its limit is kRemarkBytes. remarkTooLong reads
    // this limit unless a caller passes its own. All six kinds include this field.
    return {.role = EntryRole::Remark, .label = QStringLiteral("备        注："), .title = QStringLiteral("备注"),
            .column = "Remark", .maxBytes = kRemarkBytes};
}

// The pop-up conditions of the everyday bookings.
std::vector<MenuCondition> monthConditions()
{
    // Used by income, expense and transfer: this month, the months before it, and everything. Each
    // of these kinds also opens on ThisMonth.
    return {{"D1", QStringLiteral("本月记账 &B"), ConditionKind::ThisMonth},
            {"L1", QStringLiteral("历史记账 &L"), ConditionKind::BeforeThisMonth},
            {"Q1", QStringLiteral("全部记账 &A"), ConditionKind::All}};
}

// The filter criteria of the kinds with a name of their own.
std::vector<FilterCriterion> nameCriteria(const QString& nameTitle, bool typeAhead)
{
    // Criteria for category, account and member, in that order. typeAhead is true for income and
    // expense, and false for debt, claim and investment.
    return {{EntryRole::Category, nameTitle, typeAhead},
            {EntryRole::Account, accountTitle(), typeAhead},
            {EntryRole::Member, memberTitle(), typeAhead}};
}

// Income and expense differ only in names, words and the direction.
struct CategoryTwin {
    const char* windowClass;
    const char* filterClass;
    QString caption;
    const char* table;
    const char* dateColumn;
    const char* nameColumn;
    const char* amountColumn;
    NameList list;
    // Pointer to the ProgramState member holding this kind's default category, used as the
    // category field's preset.
    QString ProgramState::*defaultCategory;
    // Sign paired with the account role in sides: +1 for income, -1 for expense.
    int direction;
    QString amountEmptyOnEdit;
    bool ProgramState::*openingFlag;
    // True for expense only among the six kinds.
    bool warnsMonthLimit;
};

// Fills everything the two kinds share; only what CategoryTwin carries differs. Designated
// initializers must follow EntryKindInfo's declaration order, so a new member goes where it is
// declared.
EntryKindInfo categoryKind(const CategoryTwin& t)
{
    // Titles come from the caption: 支出 gives 支出日期 and 支出类别, and the empty messages become 请选择
    // 支出日期！ and 请选择 支出类别！.
    const QString dateTitle = t.caption + QStringLiteral("日期"), categoryTitle = t.caption + QStringLiteral("类别");
    // Both kinds count use, have alerts, can be planned and open on this month's bookings. They
    // set no journalWord, settlement or changes.
    return {
        .windowClass = t.windowClass,
        .filterClass = t.filterClass,
        .caption = t.caption,
        .filterCaption = t.caption + QStringLiteral("查询"),
        .detailGroup = t.caption,
        .table = t.table,
        .fields = {{.role = EntryRole::Date, .label = dateTitle + QStringLiteral("："), .title = QStringLiteral("日期"),
                    .column = t.dateColumn, .emptyMessage = QStringLiteral("请选择 ") + dateTitle + QStringLiteral("！")},
                   {.role = EntryRole::Category, .label = categoryTitle + QStringLiteral("："), .title = categoryTitle,
                    .column = t.nameColumn, .names = t.list,
                    .emptyMessage = QStringLiteral("请选择 ") + categoryTitle + QStringLiteral("！"),
                    .preset = t.defaultCategory, .maxBytes = kNameBytes},
                   {.role = EntryRole::Amount, .label = amountLabel(), .title = QStringLiteral("金额"), .column = t.amountColumn,
                    .emptyMessage = amountEmptyMessage(), .emptyMessageOnEdit = t.amountEmptyOnEdit},
                   accountField(), memberField(), remarkField()},
        .checkOrder = {EntryRole::Date, EntryRole::Category, EntryRole::Amount, EntryRole::Account, EntryRole::Member},
        .namesCreated = {EntryRole::Category, EntryRole::Member, EntryRole::Account},
        .sides = {{EntryRole::Account, t.direction}},
        .countsUse = true,
        .remarkNamesAccounts = false,
        .openingFlag = t.openingFlag,
        .openingCondition = ConditionKind::ThisMonth,
        .menuConditions = monthConditions(),
        .filterCriteria = nameCriteria(categoryTitle, true),
        .filterDateTitle = dateTitle,
        .hasAlerts = true,
        .plannable = true,
        .warnsMonthLimit = t.warnsMonthLimit,
        .remarkColumnWidth = 405,
    };
}

// Debts and claims are twins: names, words and the direction differ.
struct DebtTwin {
    const char* windowClass;
    const char* filterClass;
    QString caption, detailGroup;
    const char* table;
    const char* dateColumn;
    const char* partyColumn;
    const char* amountColumn;
    QString partyLabel, partyTitle, amountTitle;
    QString partyEmpty, amountEmptyNew, amountEmptyEdit;
    // Sign paired with the account role in sides: +1 for debt and -1 for claim.
    int direction;
    bool ProgramState::*openingFlag;
    QString open, settled;   // "未还", "已还"
    // The repayment setup: child table, key and amount columns, sign, words, messages and dialog
    // classes.
    Settlement settlement;
    AmountChanges changes;
};

// Debt and claim differ only in what DebtTwin carries. Both open on outstanding entries, do not
// count use, and create names in the order member, account, party.
EntryKindInfo debtKind(const DebtTwin& t)
{
    // Menu captions join the state word, the caption and a shortcut, e.g. 未还 + 债务 + " &D".
    // chopped(1) drops the party label's final colon, so 债  权  人： becomes the criterion title 债  权
    // 人.
    return {
        .windowClass = t.windowClass,
        .filterClass = t.filterClass,
        .caption = t.caption,
        .filterCaption = t.caption + QStringLiteral("查询"),
        .detailGroup = t.detailGroup,
        .table = t.table,
        .fields = {{.role = EntryRole::Date, .label = QStringLiteral("日        期："), .title = QStringLiteral("日期"),
                    .column = t.dateColumn, .emptyMessage = pickDateMessage()},
                   {.role = EntryRole::Category, .label = t.partyLabel, .title = t.partyTitle, .column = t.partyColumn,
                    .names = NameList::Contact, .emptyMessage = t.partyEmpty, .preset = &ProgramState::DefaultContact,
                    .maxBytes = kNameBytes},
                   {.role = EntryRole::Amount, .label = t.amountTitle + QStringLiteral("："), .title = t.amountTitle,
                    .column = t.amountColumn, .emptyMessage = t.amountEmptyNew, .emptyMessageOnEdit = t.amountEmptyEdit},
                   accountField(), memberField(), remarkField()},
        .checkOrder = {EntryRole::Date, EntryRole::Category, EntryRole::Amount, EntryRole::Account, EntryRole::Member},
        .namesCreated = {EntryRole::Member, EntryRole::Account, EntryRole::Category},
        .sides = {{EntryRole::Account, t.direction}},
        .journalWord = t.caption,
        .countsUse = false,
        .remarkNamesAccounts = false,
        .openingFlag = t.openingFlag,
        .openingCondition = ConditionKind::Outstanding,
        .menuConditions = {{"D1", t.open + t.caption + QStringLiteral(" &D"), ConditionKind::Outstanding},
                           {"L1", t.settled + t.caption + QStringLiteral(" &L"), ConditionKind::Settled},
                           {"A1", QStringLiteral("全部") + t.caption + QStringLiteral(" &A"), ConditionKind::All}},
        .filterCriteria = nameCriteria(t.partyLabel.chopped(1), false),
        .filterDateTitle = QStringLiteral("借债日期"),
        .hasAlerts = true,
        .plannable = true,
        .warnsMonthLimit = false,
        .remarkColumnWidth = 280,
        .settlement = t.settlement,
        .changes = t.changes,
        .deletesAll = false,
    };
}

// Investment, like debts, opens on outstanding entries and has a settlement (child table TTableR)
// and amount changes (TList). Unlike them, it counts use and takes money from the account (-1).
// Its settlement allows a zero amount and has a gain, with remarks for an income gain and an
// expense loss.
EntryKindInfo investmentKind()
{
    // title serves as the amount's label, field title and column title.
    const QString title = QStringLiteral("投资金额"), categoryTitle = QStringLiteral("投资类别");
    // trimsDecreaseRemark is true here and false for debt and claim; of the three kinds with
    // amount changes, only this one sets infoAmountLabel.
    return {
        .windowClass = "TfrmTZ",
        .filterClass = "TfrmTZ_Q",
        .caption = QStringLiteral("投资"),
        .filterCaption = QStringLiteral("投资查询"),
        .detailGroup = QStringLiteral("投资"),
        .table = "TTable",
        .fields = {{.role = EntryRole::Date, .label = QStringLiteral("投资日期："), .title = QStringLiteral("日期"),
                    .column = "TDate", .emptyMessage = QStringLiteral("请选择 投资日期！")},
                   {.role = EntryRole::Category, .label = categoryTitle + QStringLiteral("："), .title = categoryTitle,
                    .column = "TName", .names = NameList::Investment, .emptyMessage = QStringLiteral("请选择 投资类别！"),
                    .preset = &ProgramState::DefaultInvestmentCategory, .maxBytes = kNameBytes},
                   {.role = EntryRole::Amount, .label = title + QStringLiteral("："), .title = title, .column = "TMoney",
                    .emptyMessage = QStringLiteral("投资金额 不能为空！请重新录入！")},
                   accountField(), memberField(), remarkField()},
        .checkOrder = {EntryRole::Date, EntryRole::Category, EntryRole::Amount, EntryRole::Account, EntryRole::Member},
        .namesCreated = {EntryRole::Category, EntryRole::Member, EntryRole::Account},
        .sides = {{EntryRole::Account, -1}},
        .countsUse = true,
        .remarkNamesAccounts = false,
        .openingFlag = &ProgramState::OnlyOpenInvestments,
        .openingCondition = ConditionKind::Outstanding,
        .menuConditions = {{"D1", QStringLiteral("未收投资 &D"), ConditionKind::Outstanding},
                           {"L1", QStringLiteral("已收投资 &L"), ConditionKind::Settled},
                           {"A1", QStringLiteral("全部投资 &A"), ConditionKind::All}},
        .filterCriteria = nameCriteria(categoryTitle, false),
        .filterDateTitle = QStringLiteral("投资日期"),
        .hasAlerts = true,
        .plannable = true,
        .warnsMonthLimit = false,
        .remarkColumnWidth = 280,
        .settlement = Settlement{.childTable = "TTableR",
                                 .keyColumn = "TID",
                                 .outstandingColumn = "TMoney",
                                 .settledColumn = "RMoney",
                                 .removeRefusal = QStringLiteral("该 投资 已有收益记录，不能删除！"),
                                 .settledTitle = QStringLiteral("收益金额"),
                                 .direction = +1,
                                 .word = QStringLiteral("收回本金"),
                                 .amountTitle = QStringLiteral("收回本金"),
                                 .emptyMessage = QStringLiteral("收回本金 不能为空！"),
                                 .tooLargeMessage = QStringLiteral("收回本金 不能大于投资金额！"),
                                 .notPositiveMessage = QStringLiteral("收回本金 不能小于零！"),
                                 .allowsZero = true,
                                 .accountMessage = pickAccountMessage(),
                                 .dialogClass = "TfrmTZ_R",
                                 .dialogCaption = QStringLiteral("收益"),
                                 .dateLabel = QStringLiteral("收益日期："),
                                 .recordsClass = "TfrmTZ_V",
                                 .recordsCaption = QStringLiteral("收益记录"),
                                 .settleItem = QStringLiteral("收益 &R"),
                                 .recordsItem = QStringLiteral("收益记录 &V"),
                                 .hasGain = true,
                                 .gainWord = QStringLiteral("收益"),
                                 .gainTitle = QStringLiteral("收益金额"),
                                 .gainIncomeRemark = QStringLiteral("投资收益"),
                                 .lossExpenseRemark = QStringLiteral("投资亏损"),
                                 .undoRemark = QStringLiteral("删除投资记录"),
                                 .recordsDateTitle = QStringLiteral("收益日期"),
                                 .settledAfter = EntryRole::Amount},
        .changes = AmountChanges{.table = "TList",
                                 .keyColumn = "TID",
                                 .increaseWord = QStringLiteral("增加投资"),
                                 .decreaseWord = QStringLiteral("减少投资"),
                                 .dialogClass = "TfrmTZ_ZJ",
                                 .increaseItem = QStringLiteral("增加投资金额 &Z"),
                                 .decreaseItem = QStringLiteral("减少投资金额 &S"),
                                 .listItem = QStringLiteral("增减投资记录 &B"),
                                 .infoGroup = QStringLiteral("基本信息"),
                                 .trimsDecreaseRemark = true,
                                 .infoAmountLabel = amountLabel()},
        .deletesAll = false,
    };
}

// Transfer has two account fields and no category: the source is Account (-1) and the target is
// Target (+1). It is the only kind whose remark names accounts and the only one without alerts or
// plans.
EntryKindInfo transferKind()
{
    // Without a Category field, field(EntryRole::Category) gives nullptr and
    // column(EntryRole::Category) an empty string here. The filter offers only the member, without
    // type-ahead.
    return {
        .windowClass = "TfrmChangeT",
        .filterClass = "TfrmChangeT_Q",
        .caption = QStringLiteral("转账"),
        .filterCaption = QStringLiteral("帐户转账查询"),
        .detailGroup = QStringLiteral("账户转帐"),
        .table = "ChangeT",
        .fields = {{.role = EntryRole::Date, .label = QStringLiteral("转账日期："), .title = QStringLiteral("转账日期"),
                    .column = "CDate", .emptyMessage = QStringLiteral("请选择 转账日期！")},
                   {.role = EntryRole::Account, .label = QStringLiteral("原  账  户："), .title = QStringLiteral("原账户"),
                    .column = "OldN", .names = NameList::Account, .emptyMessage = QStringLiteral("请选择 原账户！"),
                    .maxBytes = kNameBytes},
                   {.role = EntryRole::Target, .label = QStringLiteral("到账账户："), .title = QStringLiteral("到账账户"),
                    .column = "NewN", .names = NameList::Account, .emptyMessage = QStringLiteral("请选择 到账账户！"),
                    .maxBytes = kNameBytes},
                   {.role = EntryRole::Amount, .label = amountLabel(), .title = QStringLiteral("金额"), .column = "CMoney",
                    .emptyMessage = amountEmptySpaced()},
                   memberField(), remarkField()},
        .checkOrder = {EntryRole::Date, EntryRole::Account, EntryRole::Target, EntryRole::Amount, EntryRole::Member},
        .namesCreated = {EntryRole::Member, EntryRole::Target, EntryRole::Account},
        .sides = {{EntryRole::Account, -1}, {EntryRole::Target, +1}},
        .journalWord = QStringLiteral("转账"),
        .countsUse = false,
        .sameAccountMessage = QStringLiteral("到账账户 不能与 原账户 一样！请重新选择！"),
        .remarkNamesAccounts = true,
        .openingFlag = &ProgramState::OnlyThisMonthTransfers,
        .openingCondition = ConditionKind::ThisMonth,
        .menuConditions = monthConditions(),
        .filterCriteria = {{EntryRole::Member, memberTitle(), false}},
        .filterDateTitle = QStringLiteral("转账日期"),
        .hasAlerts = false,
        .plannable = false,
        .warnsMonthLimit = false,
        .remarkColumnWidth = 405,
    };
}

// The array order must match EntryKind's numeric values, because entryKindInfo indexes it by
// static_cast<size_t>(kind); entryKinds lists the same six in the same order.
std::array<EntryKindInfo, 6> makeKinds()
{
    // Each twin's members are given in declaration order, as designated initializers require. Only
    // the claim's settlement has a write-off item and the three state words 未收, 已收, 坏账; the debt's
    // settlement has neither.
    return {{
        categoryKind({.windowClass = "TfrmInTable",
                      .filterClass = "TfrmInTable_Q",
                      .caption = QStringLiteral("收入"),
                      .table = "InTable",
                      .dateColumn = "IDate",
                      .nameColumn = "IName",
                      .amountColumn = "IMoney",
                      .list = NameList::Income,
                      .defaultCategory = &ProgramState::DefaultIncomeCategory,
                      .direction = +1,
                      .amountEmptyOnEdit = amountEmptyMessage(),
                      .openingFlag = &ProgramState::OnlyThisMonthIncome,
                      .warnsMonthLimit = false}),
        categoryKind({.windowClass = "TfrmOutTable",
                      .filterClass = "TfrmOutTable_Q",
                      .caption = QStringLiteral("支出"),
                      .table = "OutTable",
                      .dateColumn = "ODate",
                      .nameColumn = "OName",
                      .amountColumn = "OMoney",
                      .list = NameList::Expense,
                      .defaultCategory = &ProgramState::DefaultExpenseCategory,
                      .direction = -1,
                      .amountEmptyOnEdit = amountEmptySpaced(),
                      .openingFlag = &ProgramState::OnlyThisMonthExpense,
                      .warnsMonthLimit = true}),
        debtKind({.windowClass = "TfrmBorrow",
                  .filterClass = "TfrmBorrow_Q",
                  .caption = QStringLiteral("债务"),
                  .detailGroup = QStringLiteral("债务信息"),
                  .table = "Borrow",
                  .dateColumn = "BDate",
                  .partyColumn = "BPro",
                  .amountColumn = "BMoney",
                  .partyLabel = QStringLiteral("债  权  人："),
                  .partyTitle = QStringLiteral("债权人"),
                  .amountTitle = QStringLiteral("债务金额"),
                  .partyEmpty = QStringLiteral("债权人 不能为空！请重新录入！"),
                  .amountEmptyNew = amountEmptySpaced(),
                  .amountEmptyEdit = QStringLiteral("债务金额 不能为空！请重新录入！"),
                  .direction = +1,
                  .openingFlag = &ProgramState::OnlyOpenDebts,
                  .open = QStringLiteral("未还"),
                  .settled = QStringLiteral("已还"),
                  .settlement = {.childTable = "BorrowR",
                                 .keyColumn = "BID",
                                 .outstandingColumn = "BMoney",
                                 .settledColumn = "RMoney",
                                 .removeRefusal = QStringLiteral("该债务有 已还金额，不能删除；如要删除，请先删除 还债记录。"),
                                 .settledTitle = QStringLiteral("已还金额"),
                                 .direction = -1,
                                 .word = QStringLiteral("还债"),
                                 .amountTitle = QStringLiteral("还债金额"),
                                 .emptyMessage = QStringLiteral("还债金额 不能为空！"),
                                 .tooLargeMessage = QStringLiteral("还债金额 不能大于债务金额！"),
                                 .notPositiveMessage = QStringLiteral("还债金额 不能小于或等于零！"),
                                 .allowsZero = false,
                                 .accountMessage = QStringLiteral("请选择 帐户名称！"),
                                 .deleteRemark = QStringLiteral("还债 删除"),
                                 .dialogClass = "TfrmBorrow_R",
                                 .dialogCaption = QStringLiteral("还债"),
                                 .dateLabel = QStringLiteral("日        期："),
                                 .recordsClass = "TfrmBorrow_V",
                                 .recordsCaption = QStringLiteral("还债记录"),
                                 .settleItem = QStringLiteral("还债 &R"),
                                 .recordsItem = QStringLiteral("还债记录 &V")},
                  .changes = {.table = "BList",
                              .keyColumn = "BID",
                              .increaseWord = QStringLiteral("增加债务"),
                              .decreaseWord = QStringLiteral("减少债务"),
                              .dialogClass = "TfrmB_ZJ",
                              .increaseItem = QStringLiteral("增加债务金额 &Z"),
                              .decreaseItem = QStringLiteral("减少债务金额 &J"),
                              .listItem = QStringLiteral("增减债务记录 &B"),
                              .infoGroup = QStringLiteral("债务信息"),
                              .trimsDecreaseRemark = false}}),
        debtKind({.windowClass = "TfrmDebt",
                  .filterClass = "TfrmDebt_Q",
                  .caption = QStringLiteral("债权"),
                  .detailGroup = QStringLiteral("债权信息"),
                  .table = "Debt",
                  .dateColumn = "DDate",
                  .partyColumn = "DPro",
                  .amountColumn = "DMoney",
                  .partyLabel = QStringLiteral("债  务  人："),
                  .partyTitle = QStringLiteral("债务人"),
                  .amountTitle = QStringLiteral("债权金额"),
                  .partyEmpty = QStringLiteral("债务人 不能为空！请重新录入！"),
                  .amountEmptyNew = QStringLiteral("债权金额 不能为空！请重新录入！"),
                  .amountEmptyEdit = QStringLiteral("债权金额 不能为空！请重新录入！"),
                  .direction = -1,
                  .openingFlag = &ProgramState::OnlyOpenClaims,
                  .open = QStringLiteral("未收"),
                  .settled = QStringLiteral("已收"),
                  .settlement = {.childTable = "DebtR",
                                 .keyColumn = "DID",
                                 .outstandingColumn = "DMoney",
                                 .settledColumn = "RMoney",
                                 .removeRefusal = QStringLiteral("该债权有 已收金额，不能删除；如要删除，请先删除 收债记录。"),
                                 .settledTitle = QStringLiteral("已收金额"),
                                 .direction = +1,
                                 .word = QStringLiteral("收债"),
                                 .amountTitle = QStringLiteral("收债金额"),
                                 .emptyMessage = QStringLiteral("收债金额 不能为空！"),
                                 .tooLargeMessage = QStringLiteral("收债金额 不能大于债权金额！"),
                                 .notPositiveMessage = QStringLiteral("收债金额 不能小于或等于零！"),
                                 .allowsZero = false,
                                 .accountMessage = pickAccountMessage(),
                                 .deleteRemark = QStringLiteral("收债 删除"),
                                 .dialogClass = "TfrmDebt_R",
                                 .dialogCaption = QStringLiteral("收债"),
                                 .dateLabel = QStringLiteral("日        期："),
                                 .recordsClass = "TfrmDebt_V",
                                 .recordsCaption = QStringLiteral("收债记录"),
                                 .settleItem = QStringLiteral("收债 &R"),
                                 .recordsItem = QStringLiteral("收债记录 &V"),
                                 .writeOffItem = QStringLiteral("坏账 &H"),
                                 .writeOffQuestion = QStringLiteral("确认该债权为坏账吗？该操作将不可恢复！"),
                                 .stateTitle = QStringLiteral("状态"),
                                 .stateWords = {QStringLiteral("未收"), QStringLiteral("已收"), QStringLiteral("坏账")}},
                  .changes = {.table = "DList",
                              .keyColumn = "DID",
                              .increaseWord = QStringLiteral("增加债权"),
                              .decreaseWord = QStringLiteral("减少债权"),
                              .dialogClass = "TfrmD_ZJ",
                              .increaseItem = QStringLiteral("增加债权金额 &Z"),
                              .decreaseItem = QStringLiteral("减少债权金额 &J"),
                              .listItem = QStringLiteral("增减债权记录 &B"),
                              .infoGroup = QStringLiteral("债权信息"),
                              .trimsDecreaseRemark = false}}),
        investmentKind(),
        transferKind(),
    }};
}

// Kinds whose flag, named as a pointer to a bool member, is true, in entryKinds order.
std::vector<EntryKind> kindsWhere(bool EntryKindInfo::*flag)
{
    std::vector<EntryKind> out;
    for (EntryKind k : entryKinds())
        if (entryKindInfo(k).*flag)
            out.push_back(k);
    return out;
}

} // namespace

const EntryKindInfo& entryKindInfo(EntryKind kind)
{
    // A function-local static is built once, on the first call, and the language makes that
    // initialisation thread-safe.
    static const std::array<EntryKindInfo, 6> infos = makeKinds();
    return infos[static_cast<size_t>(kind)];
}

// maxBytes above zero overrides the remark field's own limit. The field is dereferenced without a
// check, which holds because every kind built here has a remark field.
std::optional<Refusal> remarkTooLong(const EntryKindInfo& kind, const QString& remark, int maxBytes)
{
    const EntryField& field = *kind.field(EntryRole::Remark);
    const int limit = maxBytes > 0 ? maxBytes : field.maxBytes;
    if (!tooManyBytes(remark, limit))
        return std::nullopt;
    // The refusal's message is built from the field title 备注 and the limit, and it points at the
    // remark field.
    return Refusal{tooLongMessage(field.title, limit), InputField::Remark};
}

// The order kindsWhere and entryKindOf walk; it matches makeKinds.
const std::vector<EntryKind>& entryKinds()
{
    static const std::vector<EntryKind> kinds{EntryKind::Income, EntryKind::Expense, EntryKind::Debt,
                                              EntryKind::Claim,  EntryKind::Investment, EntryKind::Transfer};
    return kinds;
}

const std::vector<EntryKind>& alertKinds()
{
    // Built once: the five kinds with hasAlerts, which leaves out transfer.
    static const std::vector<EntryKind> kinds = kindsWhere(&EntryKindInfo::hasAlerts);
    return kinds;
}

const std::vector<EntryKind>& planKinds()
{
    // Likewise the five plannable kinds, all but transfer.
    static const std::vector<EntryKind> kinds = kindsWhere(&EntryKindInfo::plannable);
    return kinds;
}

// Matches the exact caption, e.g. 支出 gives Expense. The six captions differ, so at most one
// matches, and any other word gives nullopt.
std::optional<EntryKind> entryKindOf(const QString& word)
{
    for (EntryKind k : entryKinds())
        if (entryKindInfo(k).caption == word)
            return k;
    return std::nullopt;
}

const EntryField* EntryKindInfo::field(EntryRole role) const
{
    // The first field with the role, or nullptr when the kind has none, e.g. Target on every kind
    // but transfer.
    for (const EntryField& f : fields)
        if (f.role == role)
            return &f;
    return nullptr;
}

QString EntryKindInfo::column(EntryRole role) const
{
    // The column name for the role, e.g. OMoney for expense's amount; empty when the kind has no
    // field of that role.
    const EntryField* f = field(role);
    return f ? l1(f->column) : QString();
}
