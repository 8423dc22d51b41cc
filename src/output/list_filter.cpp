/*
 * Describes each result list as data and turns a filled-in filter into SQL. Builder functions
 * return a ListDescriptor for income, expense, transfer, debt, claim, investment, the three record
 * lists and the journal. Each descriptor names the table or joined source, the date and name
 * filters, sort items, shown columns, totals, print layout and export layout. The descriptors are
 * built once and looked up by window class. ListFilter pairs a descriptor with the book and the
 * user's values: its constructor builds the condition and parameters once, and every query method
 * reuses them behind a leading BName = ?. The export helpers match list columns to export headers
 * by title.
 */
#include "output/list_filter.h"

#include "data/bare_statement.h"
#include "data/database.h"
#include "data/money.h"
#include "data/settlement_sql.h"
#include "output/sheet_layouts.h"

#include <QSqlError>
#include <QSqlQuery>

#include <array>

namespace {

ListColumnDesc col(const QString& title, const QString& expr) { return {title, expr}; }
// money sets the money flag that exportRow formats and moneyColumns styles.
ListColumnDesc money(const QString& title, const QString& expr) { return {title, expr, true}; }
const ListColumnDesc kId{QStringLiteral("ID"), QStringLiteral("ID"), false, true};

SortItemDesc byValue(const QString& caption, const QString& expr) { return {caption, expr, QString()}; }
// byName sorts with the GBK collation; byValue uses none.
SortItemDesc byName(const QString& caption, const QString& expr) { return {caption, expr, QStringLiteral("GBK")}; }

NameFilterDesc pick(const char* check, const QString& caption, const char* input, const QString& column, PickList list)
{
    // A fixed pick list never gets a type-ahead name list.
    return {check, caption, input, column, list, std::nullopt};
}

PrintColumnDesc text(const QString& title, const QString& field, double mm) { return {title, field, mm, false}; }
// cash sets both money and total, so printTotals sums it. The journal's balance column is money
// without total and is printed but not summed.
PrintColumnDesc cash(const QString& title, const QString& field, double mm) { return {title, field, mm, true, true}; }

using Page = ExportDesc::Page;

const QString kWrittenOffTitle = QStringLiteral("坏账金额");

// Each width list has one more entry than its headers, for 序号: seven widths for six headers, eight
// for seven.
const QList<double> kSevenWidths{4, 10, 12, 10, 12, 12, 56};
const QList<double> kEightWidths{4, 10, 12, 10, 12, 12, 10, 46};
const QList<double> kRecordWidths{4, 10, 10, 10, 10, 10, 20};

QString l1(const char* s) { return QString::fromLatin1(s); }

// A booking list's name criterion: the check box, the caption, the input box
// and the kind's field with its name list.
NameFilterDesc nameFilter(const char* check, const QString& caption, const char* input, const EntryKindInfo& k,
                          EntryRole role, bool typeAhead = false)
{
    // The field is dereferenced without a check, so the kind must have a field with a name list
    // for this role. Only typeAhead filters pass that list on as well.
    const EntryField& f = *k.field(role);
    return {check, caption, input, l1(f.column), *f.names, typeAhead ? f.names : std::nullopt};
}

// The caption of a field in a filter box: its detail label without the colon.
QString boxCaption(const EntryKindInfo& k, EntryRole role) { return k.field(role)->label.chopped(1); }

// The columns and titles of a kind's usual fields, read once.
struct KindFields {
    explicit KindFields(const EntryKindInfo& k)
        : date(k.column(EntryRole::Date)), name(k.column(EntryRole::Category)), amount(k.column(EntryRole::Amount)),
          account(k.column(EntryRole::Account)), member(k.column(EntryRole::Member)), remark(k.column(EntryRole::Remark)),
          nameTitle(title(k, EntryRole::Category)), amountTitle(title(k, EntryRole::Amount)),
          accountTitle(title(k, EntryRole::Account)), memberTitle(title(k, EntryRole::Member))
    {
    }
    // A role without a field gives an empty title.
    static QString title(const EntryKindInfo& k, EntryRole role) { return k.field(role) ? k.field(role)->title : QString(); }
    QString date, name, amount, account, member, remark;
    QString nameTitle, amountTitle, accountTitle, memberTitle;
};

// What an income or expense list has of its own beside its kind's descriptor.
struct CategoryList {
    const char* windowClass;
    QString printDocument;
    // Income passes 0 and expense -1. Amount and account positions add m while member and remark
    // subtract it, so expense puts the amount at 68 and the member at 117 - (-1), which is 118.
    double printShift;   // the expense report's columns sit a millimetre further left
};

// The income and expense lists differ only in their kind and print layout.
ListDescriptor incomeOrExpense(EntryKind kind, const CategoryList& l)
{
    const EntryKindInfo& k = entryKindInfo(kind);
    const KindFields f(k);
    // The binding follows KindFields' member declaration order, so reordering those members would
    // silently swap columns here.
    const auto& [date, name, amount, account, member, remark, nameTitle, amountTitle, accountTitle, memberTitle] = f;
    const double m = l.printShift;
    ListDescriptor d{l.windowClass};
    d.caption = k.filterCaption;
    d.table = d.source = l1(k.table);
    d.dateCaption = k.filterDateTitle;
    d.dateColumn = date;
    d.names = {nameFilter("CheckBox2", nameTitle, "ComboBox3", k, EntryRole::Category, true),
               nameFilter("CheckBox3", accountTitle, "ComboBox4", k, EntryRole::Account, true),
               nameFilter("CheckBox4", memberTitle, "ComboBox5", k, EntryRole::Member, true)};
    d.remarkColumn = remark;
    d.sorts = {byValue(QStringLiteral("日期"), date), byName(nameTitle, name), byValue(QStringLiteral("金额"), amount),
               byName(accountTitle, account), byName(memberTitle, member)};
    d.columns = {kId, col(QStringLiteral("日期"), date), col(nameTitle, name), money(QStringLiteral("金额"), amount),
                 col(accountTitle, account), col(memberTitle, member), col(QStringLiteral("备注"), remark)};
    // Export column 4 is 金额: 序号 is 1, 日期 2, the name 3, 金额 4.
    d.totals = {{QStringLiteral("合计金额"), amount, 4}};
    d.print = PrintDesc{k.caption + QStringLiteral("报表"), l.printDocument,
                        {text(k.filterDateTitle, date, 11), text(nameTitle, name, 35),
                         cash(k.caption + QStringLiteral("金额"), amount, 69 + m), text(accountTitle, account, 92 + m),
                         text(memberTitle, member, 117 - m), text(QStringLiteral("备注"), remark, 141 - m)}};
    // The braces fill titleWord, widths and headers; the count column and page keep their
    // defaults.
    d.exportDesc = {QStringLiteral("-") + k.caption + QStringLiteral("表"), kSevenWidths,
                    {QStringLiteral("日期"), nameTitle, QStringLiteral("金额"), accountTitle, memberTitle, QStringLiteral("备注")}};
    d.columnWidths = {{QStringLiteral("备注"), k.remarkColumnWidth}};
    return d;
}

// What a debt or claim list has of its own.
struct PartyList {
    const char* windowClass;
    QString printDocument;
    QString printPartyTitle;   // "债权人名"
};

// Debts and claims: the same list over their own kind.
ListDescriptor debtOrClaim(EntryKind kind, const PartyList& l)
{
    const EntryKindInfo& k = entryKindInfo(kind);
    const Settlement& s = *k.settlement;
    const KindFields f(k);
    // The category column is bound as who, the contact's name.
    const auto& [date, who, amount, account, member, remark, whoTitle, amountTitle, accountTitle, memberTitle] = f;
    const QString paid = l1(s.settledColumn);
    ListDescriptor d{l.windowClass};
    d.caption = k.filterCaption;
    d.table = d.source = l1(k.table);
    d.dateCaption = QStringLiteral("日        期");
    d.dateColumn = date;
    d.names = {nameFilter("CheckBox2", boxCaption(k, EntryRole::Category), "DBLookupComboBox3", k, EntryRole::Category),
               nameFilter("CheckBox3", accountTitle, "DBLookupComboBox1", k, EntryRole::Account),
               nameFilter("CheckBox4", memberTitle, "DBLookupComboBox2", k, EntryRole::Member)};
    d.remarkInput = "Edit2";
    d.remarkColumn = remark;
    d.sorts = {byValue(QStringLiteral("日期"), date), byName(whoTitle, who), byValue(QStringLiteral("金额"), amount),
               byName(accountTitle, account), byName(memberTitle, member)};
    d.columns = {kId, col(QStringLiteral("日期"), date), col(whoTitle, who), money(amountTitle, amount),
                 col(accountTitle, account), col(memberTitle, member), money(s.settledTitle, paid)};
    // A claim written off reads 0 outstanding like a collected one: its state
    // and the amount written off tell them apart.
    if (const QString state = settlementStateSql(k); !state.isEmpty())
        d.columns << money(kWrittenOffTitle, writtenOffSql(k)) << col(s.stateTitle, state);
    d.columns << col(QStringLiteral("备注"), remark);
    // Export column 4 is the amount: 日期 2, who 3, amount 4.
    d.totals = {{QStringLiteral("合计金额"), amount, 4}};
    // The detail lists the child rows whose keyColumn holds the selected ID; detailQuery orders
    // them newest first.
    d.detail = DetailDesc{l1(s.childTable), l1(s.keyColumn),
                          {kId, col(QStringLiteral("日期"), l1(s.childDateColumn)), money(s.amountTitle, l1(s.childAmountColumn)),
                           col(accountTitle, QStringLiteral("AName")), col(memberTitle, QStringLiteral("FName")),
                           col(QStringLiteral("备注"), QStringLiteral("Remark"))},
                          l1(s.childDateColumn)};
    d.print = PrintDesc{k.caption + QStringLiteral("报表"), l.printDocument,
                        {text(QStringLiteral("日期"), date, 11), text(l.printPartyTitle, who, 35), cash(amountTitle, amount, 59),
                         text(accountTitle, account, 83), text(memberTitle, member, 107), cash(s.settledTitle, paid, 131),
                         text(QStringLiteral("备注"), remark, 155)}};
    d.exportDesc = {QStringLiteral("-") + k.caption + QStringLiteral("表"), kEightWidths,
                    {QStringLiteral("日期"), whoTitle, amountTitle, accountTitle, memberTitle, s.settledTitle, QStringLiteral("备注")}};
    d.columnWidths = {{QStringLiteral("备注"), k.remarkColumnWidth}};
    return d;
}

// What a record list has of its own beside its kind's settlement.
struct RecordList {
    const char* windowClass;
    bool gains;                  // the list sums the gains of returns, not the amounts settled
    QString amountTitle;         // "还债金额"
    QString accountTitle;        // the account column's title
    QString accountSortCaption;  // the account's sort item
    std::array<const char*, 3> inputs;
    const char* remarkInput;
};

// The record lists: one movement per row with the contact or category of its parent.
ListDescriptor recordList(EntryKind kind, const RecordList& l)
{
    const EntryKindInfo& k = entryKindInfo(kind);
    const Settlement& s = *k.settlement;
    const QString table = l1(s.childTable), parent = l1(k.table), whoColumn = k.column(EntryRole::Category);
    const QString whoTitle = k.field(EntryRole::Category)->title;
    // gains switches the summed column from the settled amount to the return's gain.
    const QString amount = l1(l.gains ? s.childGainColumn : s.childAmountColumn), date = l1(s.childDateColumn);
    ListDescriptor d{l.windowClass};
    d.caption = s.recordsCaption + QStringLiteral("查询");
    d.table = table;
    // With child table C, parent P, category column W and key K this reads "(SELECT C.*, P.W AS W
    // FROM C INNER JOIN P ON C.K = P.ID) AS joined". Each child row thereby carries its parent's
    // name under W, which filters and sorts can name directly.
    d.source = QStringLiteral("(SELECT %1.*, %2.%3 AS %3 FROM %1 INNER JOIN %2 ON %1.%4 = %2.ID) AS joined")
                   .arg(table, parent, whoColumn, l1(s.keyColumn));
    d.dateCaption = QStringLiteral("日        期");
    d.dateColumn = date;
    const EntryField& who = *k.field(EntryRole::Category);
    // The first filter uses the category's own name list without type-ahead; account and member
    // use fixed pick lists.
    d.names = {{"CheckBox2", boxCaption(k, EntryRole::Category), l.inputs[0], whoColumn, *who.names, std::nullopt},
               pick("CheckBox3", l.accountTitle, l.inputs[1], QStringLiteral("AName"), PickList::Account),
               pick("CheckBox4", QStringLiteral("家庭成员"), l.inputs[2], QStringLiteral("FName"), PickList::Family)};
    d.remarkInput = l.remarkInput;
    d.remarkColumn = QStringLiteral("Remark");
    d.sorts = {byValue(QStringLiteral("日期"), date), byName(whoTitle, whoColumn), byValue(l.amountTitle, amount),
               byName(l.accountSortCaption, QStringLiteral("AName")), byName(QStringLiteral("家庭成员"), QStringLiteral("FName"))};
    d.columns = {kId, col(QStringLiteral("日期"), date), col(whoTitle, whoColumn), money(l.amountTitle, amount),
                 col(l.accountTitle, QStringLiteral("AName")), col(QStringLiteral("家庭成员"), QStringLiteral("FName")),
                 col(QStringLiteral("备注"), QStringLiteral("Remark"))};
    d.totals = {{QStringLiteral("合计金额"), amount, 4}};
    d.exportDesc = {QStringLiteral("-") + s.dialogCaption + QStringLiteral("表"), kRecordWidths,
                    {QStringLiteral("日期"), whoTitle, l.amountTitle, l.accountTitle, QStringLiteral("家庭成员"), QStringLiteral("备注")},
                    2, Page::BottomMarginAndFooter};
    return d;
}

ListDescriptor transferList()
{
    const EntryKindInfo& k = entryKindInfo(EntryKind::Transfer);
    const QString date = k.column(EntryRole::Date), from = k.column(EntryRole::Account), to = k.column(EntryRole::Target);
    const QString amount = k.column(EntryRole::Amount), member = k.column(EntryRole::Member), remark = k.column(EntryRole::Remark);
    const QString fromTitle = k.field(EntryRole::Account)->title, toTitle = k.field(EntryRole::Target)->title;
    const QString memberTitle = k.field(EntryRole::Member)->title, amountTitle = k.caption + QStringLiteral("金额");
    ListDescriptor a{"TfrmP_A"};
    a.caption = QStringLiteral("转帐查询");
    a.table = a.source = l1(k.table);
    a.dateCaption = k.filterDateTitle;
    a.dateColumn = date;
    a.names = {nameFilter("CheckBox4", memberTitle, "DBLookupComboBox1", k, EntryRole::Member)};
    a.remarkColumn = remark;
    // A fixed order overrides both the chosen sort item and direction, so this list is always
    // newest first.
    a.fixedOrder = byValue(QStringLiteral("日期"), date);
    a.fixedDescending = true;
    a.columns = {kId, col(QStringLiteral("日期"), date), col(fromTitle, from), col(toTitle, to), money(amountTitle, amount),
                 col(memberTitle, member), col(QStringLiteral("备注"), remark)};
    // Column 5 is the amount: 日期 2, from 3, to 4, amount 5.
    a.totals = {{QStringLiteral("合计金额"), amount, 5}};
    a.print = PrintDesc{k.caption + QStringLiteral("报表"), QStringLiteral("Print/theZZ.rf3"),
                        {text(QStringLiteral("转帐日期"), date, 11), text(QStringLiteral("原始帐户"), from, 35), text(toTitle, to, 59),
                         cash(amountTitle, amount, 83), text(memberTitle, member, 107), text(QStringLiteral("备注"), remark, 131)}};
    a.exportDesc = {QStringLiteral("-") + k.caption + QStringLiteral("表"), kSevenWidths,
                    {QStringLiteral("日期"), fromTitle, toTitle, amountTitle, memberTitle, QStringLiteral("备注")},
                    2, Page::LandscapeAndFooter};
    a.columnWidths = {{QStringLiteral("备注"), k.remarkColumnWidth}};
    return a;
}

ListDescriptor investmentList()
{
    const EntryKindInfo& k = entryKindInfo(EntryKind::Investment);
    const Settlement& s = *k.settlement;
    const KindFields f(k);
    const auto& [date, name, amount, account, member, remark, nameTitle, amountTitle, accountTitle, memberTitle] = f;
    const QString gains = l1(s.settledColumn);
    ListDescriptor t{"TfrmTZ_Qu"};
    t.caption = k.filterCaption;
    t.table = t.source = l1(k.table);
    t.dateCaption = QStringLiteral("日        期");
    t.dateColumn = date;
    t.names = {nameFilter("CheckBox2", nameTitle, "DBLookupComboBox1", k, EntryRole::Category),
               nameFilter("CheckBox3", accountTitle, "DBLookupComboBox2", k, EntryRole::Account),
               nameFilter("CheckBox4", memberTitle, "DBLookupComboBox3", k, EntryRole::Member)};
    t.remarkColumn = remark;
    t.sorts = {byValue(QStringLiteral("日期"), date), byName(nameTitle, name), byValue(amountTitle, amount),
               byValue(s.settledTitle, gains), byName(accountTitle, account), byName(memberTitle, member)};
    t.columns = {kId, col(QStringLiteral("日期"), date), col(nameTitle, name), money(amountTitle, amount),
                 money(s.settledTitle, gains), col(accountTitle, account), col(memberTitle, member),
                 col(QStringLiteral("备注"), remark)};
    // The two totals sit in columns 4 and 5, the amount and settled headers.
    t.totals = {{QStringLiteral("合计") + amountTitle, amount, 4}, {QStringLiteral("合计") + s.settledTitle, gains, 5}};
    t.detail = DetailDesc{l1(s.childTable), l1(s.keyColumn),
                          {kId, col(s.recordsDateTitle, l1(s.childDateColumn)), money(s.amountTitle, l1(s.childAmountColumn)),
                           money(s.gainTitle, l1(s.childGainColumn)), col(accountTitle, QStringLiteral("AName")),
                           col(memberTitle, QStringLiteral("FName")), col(QStringLiteral("备注"), QStringLiteral("Remark"))},
                          l1(s.childDateColumn)};
    t.print = PrintDesc{k.caption + QStringLiteral("报表"), QStringLiteral("Print/theTZ.rf3"),
                        {text(k.filterDateTitle, date, 11), text(nameTitle, name, 35), cash(amountTitle, amount, 59),
                         cash(s.settledTitle, gains, 83), text(QStringLiteral("帐户名称"), account, 107), text(memberTitle, member, 131),
                         text(QStringLiteral("备注"), remark, 155)}};
    t.exportDesc = {QStringLiteral("-") + k.caption + QStringLiteral("表"), {4, 10, 10, 10, 10, 10, 10, 10},
                    {QStringLiteral("日期"), nameTitle, amountTitle, s.settledTitle, accountTitle, memberTitle, QStringLiteral("备注")},
                    2, Page::BottomMarginAndFooter};
    t.columnWidths = {{QStringLiteral("备注"), k.remarkColumnWidth}};
    return t;
}

QList<ListDescriptor> makeDescriptors()
{
    // Window classes are unique, so resultListDescriptor finds exactly one descriptor per class.
    QList<ListDescriptor> all{incomeOrExpense(EntryKind::Income, {"TfrmP_In", QStringLiteral("Print/theSR.rf3"), 0}),
                              incomeOrExpense(EntryKind::Expense, {"TfrmP_Out", QStringLiteral("Print/theZC.rf3"), -1})};

    all << transferList() << debtOrClaim(EntryKind::Debt, {"TfrmP_B", QStringLiteral("Print/theZW.rf3"), QStringLiteral("债权人名")})
        << debtOrClaim(EntryKind::Claim, {"TfrmP_D", QStringLiteral("Print/theZQ.rf3"), QStringLiteral("债务人名")})
        << investmentList();

    all << recordList(EntryKind::Debt, {"TfrmBR_Q", false, QStringLiteral("还债金额"), QStringLiteral("账户名称"),
                                        QStringLiteral("账户名称"), {"DBLookupComboBox3", "DBLookupComboBox1", "DBLookupComboBox2"},
                                        "Edit2"});
    all << recordList(EntryKind::Claim, {"TfrmDR_Q", false, QStringLiteral("收债金额"), QStringLiteral("账户名称"),
                                         QStringLiteral("帐户名称"), {"DBLookupComboBox3", "DBLookupComboBox1", "DBLookupComboBox2"},
                                         "Edit2"});
    // Investment records pass their inputs in a different order than debt and claim records.
    all << recordList(EntryKind::Investment, {"TfrmTR_Q", true, QStringLiteral("收益金额"), QStringLiteral("帐户名称"),
                                              QStringLiteral("帐户名称"), {"DBLookupComboBox1", "DBLookupComboBox2", "DBLookupComboBox3"},
                                              "Edit1"});
    return all;
}

ListDescriptor makeJournal()
{
    ListDescriptor d{"TfrmPage3"};
    d.caption = QStringLiteral("资金流动日志");
    d.table = d.source = QStringLiteral("UList");
    d.dateCaption = QStringLiteral("日        期");
    d.dateColumn = QStringLiteral("theDate");
    d.dateTicked = false;
    d.sortByCheck = true;
    d.names = {pick("CheckBox2", QStringLiteral("账户名称"), "DBLookupComboBox1", QStringLiteral("AName"), PickList::Account),
               pick("CheckBox3", QStringLiteral("家庭成员"), "DBLookupComboBox2", QStringLiteral("FName"), PickList::Family),
               pick("CheckBox5", QStringLiteral("收支类别"), "DBLookupComboBox3", QStringLiteral("theType"), PickList::JournalTypes)};
    d.remarkCaption = QStringLiteral("摘        要");
    d.remarkColumn = QStringLiteral("Remark");
    d.sorts = {byValue(QStringLiteral("日期"), QStringLiteral("theDate")), byName(QStringLiteral("收支类别"), QStringLiteral("theType")),
               byName(QStringLiteral("账户名称"), QStringLiteral("AName")), byValue(QStringLiteral("本次余额"), QStringLiteral("AMoney")),
               byName(QStringLiteral("家庭成员"), QStringLiteral("FName"))};
    d.columns = {kId, col(QStringLiteral("日期"), QStringLiteral("theDate")), col(QStringLiteral("收支类别"), QStringLiteral("theType")),
                 col(QStringLiteral("摘要"), QStringLiteral("Remark")), money(QStringLiteral("收入"), QStringLiteral("theIn")),
                 money(QStringLiteral("支出"), QStringLiteral("theOut")), col(QStringLiteral("账户名称"), QStringLiteral("AName")),
                 money(QStringLiteral("本次余额"), QStringLiteral("AMoney")), col(QStringLiteral("家庭成员"), QStringLiteral("FName")),
                 col(QStringLiteral("事件"), QStringLiteral("theE"))};
    // Export columns 5 and 6 are 收入 and 支出, after 日期 2, 收支类别 3, 摘要 4.
    d.totals = {{QStringLiteral("收入合计"), QStringLiteral("theIn"), 5}, {QStringLiteral("支出合计"), QStringLiteral("theOut"), 6}};
    d.countLabel = QStringLiteral("记录：");
    d.print = PrintDesc{QStringLiteral("资金流动日志"), QStringLiteral("Print/thePage3.rf3"),
                        {text(QStringLiteral("日期"), QStringLiteral("theDate"), 11), text(QStringLiteral("收支类别"), QStringLiteral("theType"), 35),
                         text(QStringLiteral("摘要"), QStringLiteral("Remark"), 68), cash(QStringLiteral("收入"), QStringLiteral("theIn"), 152),
                         cash(QStringLiteral("支出"), QStringLiteral("theOut"), 177), text(QStringLiteral("账户名称"), QStringLiteral("AName"), 202),
                         {QStringLiteral("账户余额"), QStringLiteral("AMoney"), 228, true, false},
                         text(QStringLiteral("家庭成员"), QStringLiteral("FName"), 252)}};
    d.exportDesc = {QStringLiteral("-资金流动日志"), {4, 10, 12, 40, 10, 10, 12, 10, 12},
                    {QStringLiteral("日期"), QStringLiteral("收支类别"), QStringLiteral("摘要"), QStringLiteral("收入"), QStringLiteral("支出"),
                     QStringLiteral("账户名称"), QStringLiteral("本次余额"), QStringLiteral("家庭成员")},
                    0};
    d.columnWidths = {{QStringLiteral("收支类别"), 100}, {QStringLiteral("摘要"), 260}, {QStringLiteral("收入"), 100},
                      {QStringLiteral("支出"), 100}, {QStringLiteral("账户名称"), 100}, {QStringLiteral("本次余额"), 100},
                      {QStringLiteral("家庭成员"), 100}, {QStringLiteral("事件"), 40}};
    return d;
}

} // namespace

const QList<ListDescriptor>& resultListDescriptors()
{
    // The function-local static is built on first use. The returned reference, and pointers from
    // resultListDescriptor, stay valid for the rest of the program.
    static const QList<ListDescriptor> all = makeDescriptors();
    return all;
}

const ListDescriptor* resultListDescriptor(const QString& windowClass)
{
    // A linear match on the window class returns nullptr for an unknown class; the journal is not
    // in this list.
    for (const ListDescriptor& d : resultListDescriptors())
        if (windowClass == QLatin1String(d.windowClass))
            return &d;
    return nullptr;
}

const ListDescriptor& journalDescriptor()
{
    static const ListDescriptor d = makeJournal();
    return d;
}

// Each backslash, % and _ gets a backslash and the result is wrapped in %, to match the ESCAPE
// '\\' clause. For example, 5%_a becomes %5\%\_a%.
QString likeAnywhere(const QString& text)
{
    QString escaped;
    for (QChar c : text) {
        if (c == u'\\' || c == u'%' || c == u'_')
            escaped += u'\\';
        escaped += c;
    }
    return u'%' + escaped + u'%';
}

ListFilter::ListFilter(const ListDescriptor& d, const QString& book, const ListFilterValues& v)
    : d_(d), book_(book), v_(v)
{
    // Each fragment is prefixed with " AND " and its values are appended in the same order, which
    // keeps placeholders and params_ aligned.
    auto add = [this](const QString& sql, const QVariantList& values) {
        condition_ += QStringLiteral(" AND ") + sql;
        params_ += values;
    };
    // The range is inclusive and compared as yyyy-MM-dd strings, so 2024-01-01 to 2024-01-31 keeps
    // both end days.
    if (v.dateTicked)
        add(QStringLiteral("%1 >= ? AND %1 <= ?").arg(d.dateColumn),
            {v.from.toString(QStringLiteral("yyyy-MM-dd")), v.to.toString(QStringLiteral("yyyy-MM-dd"))});
    // Only the shorter of the descriptor's and the values' name lists is read; an unset name adds
    // nothing.
    for (int i = 0; i < d.names.size() && i < v.names.size(); ++i)
        if (v.names[i])
            add(d.names[i].column + QStringLiteral(" = ?"), {*v.names[i]});
    if (v.remark)
        add(d.remarkColumn + QStringLiteral(" LIKE ? ESCAPE '\\'"), {likeAnywhere(*v.remark)});
}

QString ListFilter::fromSql() const { return d_.source; }

QList<ListOrderTerm> ListFilter::order() const
{
    // A fixed order wins over the user's item and direction. An out-of-range sortItem gives no
    // sort term, and then ID sorts ascending.
    std::optional<SortItemDesc> by = d_.fixedOrder;
    bool desc = d_.fixedOrder ? d_.fixedDescending : v_.descending;
    if (!d_.fixedOrder && v_.sortItem >= 0 && v_.sortItem < d_.sorts.size())
        by = d_.sorts[v_.sortItem];
    QList<ListOrderTerm> terms;
    if (by)
        terms << ListOrderTerm{by->expression, by->collation, desc};
    else
        desc = false;
    // ID always comes last as a tie-breaker in the same direction as the main term.
    terms << ListOrderTerm{QStringLiteral("ID"), QString(), desc};
    return terms;
}

ListQuery ListFilter::listQuery() const
{
    ListQuery q;
    for (const ListColumnDesc& c : d_.columns)
        q.columns << (c.expression == c.title ? c.expression : c.expression + QStringLiteral(" AS ") + c.title);
    q.from = fromSql();
    q.condition = QStringLiteral("BName = ?") + condition_;
    q.params = QVariantList{book_} + params_;
    q.order = order();
    return q;
}

ListTotals ListFilter::totals(Database& db) const
{
    QStringList sums{QStringLiteral("count(*)")};
    for (const TotalDesc& t : d_.totals)
        sums << QStringLiteral("CASE WHEN count(%1)>0 THEN MONEYSUM(%1) END").arg(t.expression);
    // condition_ already starts with " AND ", so it attaches directly after BName = ?.
    QSqlQuery& q = db.run(QStringLiteral("SELECT %1 FROM %2 WHERE BName = ?%3").arg(sums.join(u','), fromSql(), condition_),
                          QVariantList{book_} + params_);
    ListTotals r;
    if (q.next()) {
        r.count = q.value(0).toLongLong();
        for (int i = 0; i < d_.totals.size(); ++i) {
            const QVariant v = q.value(i + 1);
            r.sums << (v.isNull() ? std::nullopt : std::optional<MoneyTotal>(MoneyTotal::fromSql(v)));
        }
    }
    q.finish();
    return r;
}

bool ListFilter::forEachRow(Database& db, const std::function<bool(const QVariantList&)>& row) const
{
    const ListQuery lq = listQuery();
    BareStatement q(db, lq.statement(), lq.params);
    const int n = int(lq.columns.size());
    // One list is refilled for every row; a callback that keeps a row has to copy it. A false
    // return from the callback stops the loop, and forEachRow returns false.
    QVariantList values(n);
    while (q.next()) {
        for (int i = 0; i < n; ++i)
            values[i] = q.value(i);
        if (!row(values))
            return false;
    }
    return true;
}

ListQuery ListFilter::printQuery() const
{
    ListQuery q;
    // Print rows start with ID and BName, then one field per print column, read from the plain
    // table and not the joined source.
    q.columns = QStringList{QStringLiteral("ID"), QStringLiteral("BName")};
    if (d_.print)
        for (const PrintColumnDesc& c : d_.print->columns)
            q.columns << c.field;
    q.from = d_.table;
    q.condition = QStringLiteral("BName = ?") + condition_;
    q.params = printParams();
    q.order = order();
    return q;
}

QString ListFilter::printSql() const { return printQuery().statement(); }

ListTotals ListFilter::printTotals(Database& db) const
{
    QStringList sums{QStringLiteral("count(*)")};
    const QList<PrintColumnDesc> columns = d_.print ? d_.print->columns : QList<PrintColumnDesc>();
    // Each print column adds one value, either a sum or NULL, so sums[i] lines up with print
    // column i.
    for (const PrintColumnDesc& c : columns)
        sums << (c.money && c.total ? QStringLiteral("MONEYSUM(%1)").arg(c.field) : QStringLiteral("NULL"));
    const ListQuery print = printQuery();
    QSqlQuery& q = db.run(QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(sums.join(u','), print.from, print.condition),
                          print.params);
    ListTotals r;
    if (q.next()) {
        r.count = q.value(0).toLongLong();
        for (int i = 0; i < columns.size(); ++i) {
            const QVariant v = q.value(i + 1);
            r.sums << (v.isNull() ? std::nullopt : std::optional<MoneyTotal>(MoneyTotal::fromSql(v)));
        }
    }
    q.finish();
    return r;
}

QVariantList ListFilter::printParams() const { return QVariantList{book_} + params_; }

QString ListFilter::exportTitle() const
{
    // The range uses the user's dates whether or not the date criterion is ticked.
    return book_ + d_.exportDesc.titleWord + SheetLayouts::rangeText(v_.from, v_.to);
}

QString ListFilter::exportCaption() const { return book_ + d_.exportDesc.titleWord; }

QStringList ListFilter::exportHeaders() const { return QStringList{QStringLiteral("序号")} + d_.exportDesc.headers; }

QStringList ListFilter::exportRow(const QVariantList& row) const
{
    QStringList out;
    for (const QString& h : d_.exportDesc.headers) {
        for (int i = 0; i < d_.columns.size(); ++i) {
            // Each header takes the first list column with the same title; a header that matches
            // no column adds no cell. Money is stored as cents and written as plain text via
            // Money.
            if (d_.columns[i].title != h)
                continue;
            const QVariant& v = row.value(i);
            out << (d_.columns[i].money && !v.isNull() ? Money::fromCents(v.toLongLong()).toPlain() : v.toString());
            break;
        }
    }
    return out;
}

QMap<int, QString> ListFilter::exportTotals(const ListTotals& t) const
{
    // Cells are keyed by sheet column, and column 1 always reads 合计.
    QMap<int, QString> cells{{1, QStringLiteral("合计")}};
    if (d_.exportDesc.countColumn > 0)
        cells[d_.exportDesc.countColumn] = QString::number(t.count);
    for (int i = 0; i < d_.totals.size(); ++i)
        cells[d_.totals[i].exportColumn] = i < t.sums.size() && t.sums[i] ? t.sums[i]->toPlain() : QString();
    return cells;
}

SheetPageSetup ListFilter::exportPage() const
{
    switch (d_.exportDesc.page) {
    case ExportDesc::Page::LandscapeAndFooter: return SheetPageSetup::landscapeAndFooter();
    case ExportDesc::Page::BottomMarginAndFooter: return SheetPageSetup::bottomMarginAndFooter();
    case ExportDesc::Page::Standard: break;
    }
    // Standard, like any value not listed above, falls through to the standard page.
    return SheetPageSetup::standard();
}

ListQuery ListFilter::detailQuery(qint64 id) const
{
    ListQuery q;
    // A list without detail returns an empty ListQuery.
    if (!d_.detail)
        return q;
    for (const ListColumnDesc& c : d_.detail->columns)
        q.columns << (c.expression == c.title ? c.expression : c.expression + QStringLiteral(" AS ") + c.title);
    q.from = d_.detail->table;
    q.condition = d_.detail->keyColumn + QStringLiteral(" = ?");
    q.params = {id};
    // Child rows come newest first by date, then by ID descending.
    q.order = {{d_.detail->dateColumn, QString(), true}, {QStringLiteral("ID"), QString(), true}};
    return q;
}
