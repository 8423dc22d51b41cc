/*
 * Describes every query-list window as a ListDescriptor and turns one descriptor plus the user's
 * filter values into SQL. The descriptors are built once, on first use, inside function-local
 * statics; resultListDescriptor looks one up by window class, and journalDescriptor serves the
 * journal on its own. ListFilter builds its extra WHERE fragments and their bound values once, in
 * the constructor. listQuery, totals, printSql and detailQuery all reuse those fragments, each
 * behind "BName = ?" for the book. The export helpers match the descriptor's export headers to
 * list columns by title, and sheet column 1 is the serial number.
 */
#include "reports/list_filter.h"

#include "data/bare_statement.h"

#include "data/database.h"
#include "data/money.h"
#include "reports/sheet_layouts.h"

#include <QSqlError>
#include <QSqlQuery>

#include <array>

namespace {

// A plain list column. The members after title and expression keep their defaults; money() sets
// only the third one, which marks the column as cents.
ListColumnDesc col(const QString& title, const QString& expr) { return {title, expr}; }
ListColumnDesc money(const QString& title, const QString& expr) { return {title, expr, true}; }
// Its expression equals its title, so listQuery emits it bare, with no "AS" alias.
const ListColumnDesc kId{QStringLiteral("ID"), QStringLiteral("ID"), false, true};

// Sorts by the raw value. The empty collation is handed on unchanged through order() into
// ListOrderTerm.
SortItemDesc byValue(const QString& caption, const QString& expr) { return {caption, expr, QString()}; }
// Sorts by name under the "GBK" collation, which order() passes into the ORDER BY term.
SortItemDesc byName(const QString& caption, const QString& expr) { return {caption, expr, QStringLiteral("GBK")}; }

// A name filter with no name-list entry. Only incomeOrExpense fills that sixth field, and it
// writes its filters out in full.
NameFilterDesc pick(const char* check, const QString& caption, const char* input, const QString& column, PickList list)
{
    return {check, caption, input, column, list, std::nullopt};
}

// Print column with its fourth field false. The mm argument places the column on the printed form.
PrintColumnDesc text(const QString& title, const QString& field, double mm) { return {title, field, mm, false}; }
// Print column with both trailing flags set. Only the journal's balance column sets the fourth
// flag without the fifth.
PrintColumnDesc cash(const QString& title, const QString& field, double mm) { return {title, field, mm, true, true}; }

using Page = ExportDesc::Page;

// Export widths start with the serial-number column, so each list has one more entry than export
// headers: 7 here for 6 headers. list_export reads widths.value(column - 1).
const QList<double> kSevenWidths{4, 10, 12, 10, 12, 12, 56};
// Eight widths: the serial column plus the seven headers of the debt and claim exports.
const QList<double> kEightWidths{4, 10, 12, 10, 12, 12, 10, 46};
// Seven widths for the six headers of the record lists, plus the serial column.
const QList<double> kRecordWidths{4, 10, 10, 10, 10, 10, 20};

// The income and expense lists differ only in their table and words.
ListDescriptor incomeOrExpense(bool income)
{
    // Only the table, its column names and the captions differ between the two lists; everything
    // below is shared.
    const QString t = income ? QStringLiteral("InTable") : QStringLiteral("OutTable");
    const QString date = income ? QStringLiteral("IDate") : QStringLiteral("ODate");
    const QString name = income ? QStringLiteral("IName") : QStringLiteral("OName");
    const QString amount = income ? QStringLiteral("IMoney") : QStringLiteral("OMoney");
    const QString kind = income ? QStringLiteral("收入类别") : QStringLiteral("支出类别");
    // The window class is the key resultListDescriptor matches against.
    ListDescriptor d{income ? "TfrmP_In" : "TfrmP_Out"};
    d.caption = income ? QStringLiteral("收入查询") : QStringLiteral("支出查询");
    // The query reads source and printSql reads table; for plain tables they are the same.
    d.table = d.source = t;
    d.dateCaption = income ? QStringLiteral("收入日期") : QStringLiteral("支出日期");
    d.dateColumn = date;
    d.names = {{"CheckBox2", kind, "ComboBox3", name, income ? PickList::Income : PickList::Expense,
                income ? NameList::Income : NameList::Expense},
               {"CheckBox3", QStringLiteral("账户名称"), "ComboBox4", QStringLiteral("AName"), PickList::Account, NameList::Account},
               {"CheckBox4", QStringLiteral("家庭成员"), "ComboBox5", QStringLiteral("FName"), PickList::Family, NameList::Family}};
    d.remarkColumn = QStringLiteral("Remark");
    d.sorts = {byValue(QStringLiteral("日期"), date), byName(kind, name), byValue(QStringLiteral("金额"), amount),
               byName(QStringLiteral("账户名称"), QStringLiteral("AName")), byName(QStringLiteral("家庭成员"), QStringLiteral("FName"))};
    d.columns = {kId, col(QStringLiteral("日期"), date), col(kind, name), money(QStringLiteral("金额"), amount),
                 col(QStringLiteral("账户名称"), QStringLiteral("AName")), col(QStringLiteral("家庭成员"), QStringLiteral("FName")),
                 col(QStringLiteral("备注"), QStringLiteral("Remark"))};
    // Caption, summed expression and sheet column. The amount is header 2 (counting from 0), and
    // headers start at sheet column 2 after the serial number, so it lands in column 4.
    d.totals = {{QStringLiteral("合计金额"), amount, 4}};
    const double m = income ? 0 : -1;   // the expense report sits a millimetre further left
    d.print = PrintDesc{income ? QStringLiteral("收入报表") : QStringLiteral("支出报表"),
                        income ? QStringLiteral("Print/theSR.rf3") : QStringLiteral("Print/theZC.rf3"),
                        {text(income ? QStringLiteral("收入日期") : QStringLiteral("支出日期"), date, 11),
                         text(kind, name, 35), cash(income ? QStringLiteral("收入金额") : QStringLiteral("支出金额"), amount, 69 + m),
                         text(QStringLiteral("账户名称"), QStringLiteral("AName"), 92 + m),
                         text(QStringLiteral("家庭成员"), QStringLiteral("FName"), income ? 117 : 118),
                         text(QStringLiteral("备注"), QStringLiteral("Remark"), income ? 141 : 142)}};
    // The title word is appended to the book name by exportTitle and exportCaption. The ID and no
    // other list column is left out of the export headers.
    d.exportDesc = {income ? QStringLiteral("-收入表") : QStringLiteral("-支出表"), kSevenWidths,
                    {QStringLiteral("日期"), kind, QStringLiteral("金额"), QStringLiteral("账户名称"), QStringLiteral("家庭成员"),
                     QStringLiteral("备注")}};
    d.columnWidths = {{QStringLiteral("备注"), 405}};
    return d;
}

// Debts and claims: the same list over their own table and words.
ListDescriptor debtOrClaim(bool debt)
{
    const QString t = debt ? QStringLiteral("Borrow") : QStringLiteral("Debt");
    const QString date = debt ? QStringLiteral("BDate") : QStringLiteral("DDate");
    const QString who = debt ? QStringLiteral("BPro") : QStringLiteral("DPro");
    const QString amount = debt ? QStringLiteral("BMoney") : QStringLiteral("DMoney");
    const QString whoTitle = debt ? QStringLiteral("债权人") : QStringLiteral("债务人");
    const QString amountTitle = debt ? QStringLiteral("债务金额") : QStringLiteral("债权金额");
    const QString paidTitle = debt ? QStringLiteral("已还金额") : QStringLiteral("已收金额");
    // Debts read Borrow (B-prefixed columns) and claims read Debt (D-prefixed columns); each keeps
    // its own window class.
    ListDescriptor d{debt ? "TfrmP_B" : "TfrmP_D"};
    d.caption = debt ? QStringLiteral("债务查询") : QStringLiteral("债权查询");
    d.table = d.source = t;
    d.dateCaption = QStringLiteral("日        期");
    d.dateColumn = date;
    // The spaced captions match the layout recordList builds for its own contact captions.
    d.names = {pick("CheckBox2", debt ? QStringLiteral("债  权  人") : QStringLiteral("债  务  人"), "DBLookupComboBox3", who,
                    PickList::Contact),
               pick("CheckBox3", QStringLiteral("账户名称"), "DBLookupComboBox1", QStringLiteral("AName"), PickList::Account),
               pick("CheckBox4", QStringLiteral("家庭成员"), "DBLookupComboBox2", QStringLiteral("FName"), PickList::Family)};
    d.remarkInput = "Edit2";
    d.remarkColumn = QStringLiteral("Remark");
    d.sorts = {byValue(QStringLiteral("日期"), date), byName(whoTitle, who), byValue(QStringLiteral("金额"), amount),
               byName(QStringLiteral("账户名称"), QStringLiteral("AName")), byName(QStringLiteral("家庭成员"), QStringLiteral("FName"))};
    // Two money columns: the amount and the paid-back RMoney. Both get the money number format on
    // export.
    d.columns = {kId, col(QStringLiteral("日期"), date), col(whoTitle, who), money(amountTitle, amount),
                 col(QStringLiteral("账户名称"), QStringLiteral("AName")), col(QStringLiteral("家庭成员"), QStringLiteral("FName")),
                 money(paidTitle, QStringLiteral("RMoney")), col(QStringLiteral("备注"), QStringLiteral("Remark"))};
    // Only the amount has a total, at sheet column 4. The paid column, header 5, sits at sheet
    // column 7 with no total.
    d.totals = {{QStringLiteral("合计金额"), amount, 4}};
    // The repayment table, its key column pointing back at this list's ID, its columns and its
    // date column. detailQuery fetches one entry's rows, newest first.
    d.detail = DetailDesc{debt ? QStringLiteral("BorrowR") : QStringLiteral("DebtR"), debt ? QStringLiteral("BID") : QStringLiteral("DID"),
                          {kId, col(QStringLiteral("日期"), QStringLiteral("RDate")),
                           money(debt ? QStringLiteral("还债金额") : QStringLiteral("收债金额"), QStringLiteral("RMoney")),
                           col(QStringLiteral("账户名称"), QStringLiteral("AName")), col(QStringLiteral("家庭成员"), QStringLiteral("FName")),
                           col(QStringLiteral("备注"), QStringLiteral("Remark"))},
                          QStringLiteral("RDate")};
    d.print = PrintDesc{debt ? QStringLiteral("债务报表") : QStringLiteral("债权报表"),
                        debt ? QStringLiteral("Print/theZW.rf3") : QStringLiteral("Print/theZQ.rf3"),
                        {text(QStringLiteral("日期"), date, 11), text(debt ? QStringLiteral("债权人名") : QStringLiteral("债务人名"), who, 35),
                         cash(amountTitle, amount, 59), text(QStringLiteral("账户名称"), QStringLiteral("AName"), 83),
                         text(QStringLiteral("家庭成员"), QStringLiteral("FName"), 107), cash(paidTitle, QStringLiteral("RMoney"), 131),
                         text(QStringLiteral("备注"), QStringLiteral("Remark"), 155)}};
    // Seven headers here, matching kEightWidths once the serial column is counted.
    d.exportDesc = {debt ? QStringLiteral("-债务表") : QStringLiteral("-债权表"), kEightWidths,
                    {QStringLiteral("日期"), whoTitle, amountTitle, QStringLiteral("账户名称"), QStringLiteral("家庭成员"), paidTitle,
                     QStringLiteral("备注")}};
    d.columnWidths = {{QStringLiteral("备注"), 280}};
    return d;
}

// The record lists: one movement per row with the contact or category of its parent.
ListDescriptor recordList(const char* cls, const QString& caption, const QString& table, const QString& parent,
                          const QString& key, const QString& whoColumn, const QString& whoTitle, const QString& amount,
                          const QString& amountTitle, const QString& accountTitle, const QString& titleWord,
                          std::array<const char*, 3> inputs, PickList whoList, const char* remarkInput)
{
    // A record list has no print or detail description, so printSql selects only ID and BName for
    // it.
    ListDescriptor d{cls};
    d.caption = caption;
    d.table = table;
    // Derived table that adds the parent's contact or category column to each movement row. For
    // BorrowR it becomes "(SELECT BorrowR.*, Borrow.BPro AS BPro FROM BorrowR INNER JOIN Borrow ON
    // BorrowR.BID = Borrow.ID) AS joined". BName therefore comes from the movement table, and the
    // inner join drops movements whose parent row is missing.
    d.source = QStringLiteral("(SELECT %1.*, %2.%3 AS %3 FROM %1 INNER JOIN %2 ON %1.%4 = %2.ID) AS joined")
                   .arg(table, parent, whoColumn, key);
    d.dateCaption = QStringLiteral("日        期");
    d.dateColumn = QStringLiteral("RDate");
    // Spreads a three-character title to match the other windows: "债权人" becomes "债权  人" after the
    // first insert and "债  权  人" after the second. "投资类别" is kept as it is.
    const QString whoCaption = whoTitle == QLatin1String("投资类别") ? whoTitle
                             : QString(whoTitle).insert(2, QStringLiteral("  ")).insert(1, QStringLiteral("  "));
    d.names = {pick("CheckBox2", whoCaption, inputs[0], whoColumn, whoList),
               pick("CheckBox3", accountTitle, inputs[1], QStringLiteral("AName"), PickList::Account),
               pick("CheckBox4", QStringLiteral("家庭成员"), inputs[2], QStringLiteral("FName"), PickList::Family)};
    d.remarkInput = remarkInput;
    d.remarkColumn = QStringLiteral("Remark");
    // The account sort caption is "帐户名称" for TfrmDR_Q and for TfrmTR_Q, whose account title is
    // that word. TfrmBR_Q gets "账户名称".
    d.sorts = {byValue(QStringLiteral("日期"), QStringLiteral("RDate")), byName(whoTitle, whoColumn), byValue(amountTitle, amount),
               byName(accountTitle == QLatin1String("帐户名称") || QLatin1String(cls) == QLatin1String("TfrmDR_Q") ? QStringLiteral("帐户名称")
                                                                                                : QStringLiteral("账户名称"),
                      QStringLiteral("AName")),
               byName(QStringLiteral("家庭成员"), QStringLiteral("FName"))};
    d.columns = {kId, col(QStringLiteral("日期"), QStringLiteral("RDate")), col(whoTitle, whoColumn), money(amountTitle, amount),
                 col(accountTitle, QStringLiteral("AName")), col(QStringLiteral("家庭成员"), QStringLiteral("FName")),
                 col(QStringLiteral("备注"), QStringLiteral("Remark"))};
    d.totals = {{QStringLiteral("合计金额"), amount, 4}};
    // Count column 2 puts the row count next to "合计" in the export's totals row. The amount,
    // header 2, lands in sheet column 4, matching the total.
    d.exportDesc = {titleWord, kRecordWidths,
                    {QStringLiteral("日期"), whoTitle, amountTitle, accountTitle, QStringLiteral("家庭成员"), QStringLiteral("备注")},
                    2, Page::BottomMarginAndFooter};
    return d;
}

// Nine lists in a fixed order: income, expense, transfer, debt, claim, investment and the three
// record lists. resultListDescriptor returns the first one whose class matches.
QList<ListDescriptor> makeDescriptors()
{
    QList<ListDescriptor> all{incomeOrExpense(true), incomeOrExpense(false)};

    ListDescriptor a{"TfrmP_A"};
    a.caption = QStringLiteral("转帐查询");
    a.table = a.source = QStringLiteral("ChangeT");
    a.dateCaption = QStringLiteral("转账日期");
    a.dateColumn = QStringLiteral("CDate");
    // The transfer list has a single name filter, tied to the CheckBox4 control.
    a.names = {pick("CheckBox4", QStringLiteral("家庭成员"), "DBLookupComboBox1", QStringLiteral("FName"), PickList::Family)};
    a.remarkColumn = QStringLiteral("Remark");
    // With a fixed order, order() ignores the user's sort choice and direction. Transfers always
    // come newest first, then by ID descending; the list defines no sorts.
    a.fixedOrder = byValue(QStringLiteral("日期"), QStringLiteral("CDate"));
    a.fixedDescending = true;
    a.columns = {kId, col(QStringLiteral("日期"), QStringLiteral("CDate")), col(QStringLiteral("原账户"), QStringLiteral("OldN")),
                 col(QStringLiteral("到账账户"), QStringLiteral("NewN")), money(QStringLiteral("转账金额"), QStringLiteral("CMoney")),
                 col(QStringLiteral("家庭成员"), QStringLiteral("FName")), col(QStringLiteral("备注"), QStringLiteral("Remark"))};
    // The transfer amount is header 3, so its total goes to sheet column 5.
    a.totals = {{QStringLiteral("合计金额"), QStringLiteral("CMoney"), 5}};
    a.print = PrintDesc{QStringLiteral("转账报表"), QStringLiteral("Print/theZZ.rf3"),
                        {text(QStringLiteral("转帐日期"), QStringLiteral("CDate"), 11), text(QStringLiteral("原始帐户"), QStringLiteral("OldN"), 35),
                         text(QStringLiteral("到账账户"), QStringLiteral("NewN"), 59), cash(QStringLiteral("转账金额"), QStringLiteral("CMoney"), 83),
                         text(QStringLiteral("家庭成员"), QStringLiteral("FName"), 107), text(QStringLiteral("备注"), QStringLiteral("Remark"), 131)}};
    // Landscape page with a footer; the row count goes in column 2.
    a.exportDesc = {QStringLiteral("-转账表"), kSevenWidths,
                    {QStringLiteral("日期"), QStringLiteral("原账户"), QStringLiteral("到账账户"), QStringLiteral("转账金额"),
                     QStringLiteral("家庭成员"), QStringLiteral("备注")},
                    2, Page::LandscapeAndFooter};
    a.columnWidths = {{QStringLiteral("备注"), 405}};
    all << a << debtOrClaim(true) << debtOrClaim(false);

    ListDescriptor t{"TfrmTZ_Qu"};
    t.caption = QStringLiteral("投资查询");
    t.table = t.source = QStringLiteral("TTable");
    t.dateCaption = QStringLiteral("日        期");
    t.dateColumn = QStringLiteral("TDate");
    t.names = {pick("CheckBox2", QStringLiteral("投资类别"), "DBLookupComboBox1", QStringLiteral("TName"), PickList::Investment),
               pick("CheckBox3", QStringLiteral("账户名称"), "DBLookupComboBox2", QStringLiteral("AName"), PickList::Account),
               pick("CheckBox4", QStringLiteral("家庭成员"), "DBLookupComboBox3", QStringLiteral("FName"), PickList::Family)};
    t.remarkColumn = QStringLiteral("Remark");
    t.sorts = {byValue(QStringLiteral("日期"), QStringLiteral("TDate")), byName(QStringLiteral("投资类别"), QStringLiteral("TName")),
               byValue(QStringLiteral("投资金额"), QStringLiteral("TMoney")), byValue(QStringLiteral("收益金额"), QStringLiteral("RMoney")),
               byName(QStringLiteral("账户名称"), QStringLiteral("AName")), byName(QStringLiteral("家庭成员"), QStringLiteral("FName"))};
    t.columns = {kId, col(QStringLiteral("日期"), QStringLiteral("TDate")), col(QStringLiteral("投资类别"), QStringLiteral("TName")),
                 money(QStringLiteral("投资金额"), QStringLiteral("TMoney")), money(QStringLiteral("收益金额"), QStringLiteral("RMoney")),
                 col(QStringLiteral("账户名称"), QStringLiteral("AName")), col(QStringLiteral("家庭成员"), QStringLiteral("FName")),
                 col(QStringLiteral("备注"), QStringLiteral("Remark"))};
    // Two totals: the invested amount (header 2 → column 4) and the return (header 3 → column 5).
    t.totals = {{QStringLiteral("合计投资金额"), QStringLiteral("TMoney"), 4}, {QStringLiteral("合计收益金额"), QStringLiteral("RMoney"), 5}};
    // Return entries live in TTableR and point to their investment through TID. Here RMoney is the
    // capital returned, and SMoney is the return itself.
    t.detail = DetailDesc{QStringLiteral("TTableR"), QStringLiteral("TID"),
                          {kId, col(QStringLiteral("收益日期"), QStringLiteral("RDate")), money(QStringLiteral("收回本金"), QStringLiteral("RMoney")),
                           money(QStringLiteral("收益金额"), QStringLiteral("SMoney")), col(QStringLiteral("账户名称"), QStringLiteral("AName")),
                           col(QStringLiteral("家庭成员"), QStringLiteral("FName")), col(QStringLiteral("备注"), QStringLiteral("Remark"))},
                          QStringLiteral("RDate")};
    t.print = PrintDesc{QStringLiteral("投资报表"), QStringLiteral("Print/theTZ.rf3"),
                        {text(QStringLiteral("投资日期"), QStringLiteral("TDate"), 11), text(QStringLiteral("投资类别"), QStringLiteral("TName"), 35),
                         cash(QStringLiteral("投资金额"), QStringLiteral("TMoney"), 59), cash(QStringLiteral("收益金额"), QStringLiteral("RMoney"), 83),
                         text(QStringLiteral("帐户名称"), QStringLiteral("AName"), 107), text(QStringLiteral("家庭成员"), QStringLiteral("FName"), 131),
                         text(QStringLiteral("备注"), QStringLiteral("Remark"), 155)}};
    // Eight widths for seven headers plus the serial column.
    t.exportDesc = {QStringLiteral("-投资表"), {4, 10, 10, 10, 10, 10, 10, 10},
                    {QStringLiteral("日期"), QStringLiteral("投资类别"), QStringLiteral("投资金额"), QStringLiteral("收益金额"),
                     QStringLiteral("账户名称"), QStringLiteral("家庭成员"), QStringLiteral("备注")},
                    2, Page::BottomMarginAndFooter};
    t.columnWidths = {{QStringLiteral("备注"), 280}};
    all << t;

    // The three control names fill the contact, account and family filters, in that order.
    all << recordList("TfrmBR_Q", QStringLiteral("还债记录查询"), QStringLiteral("BorrowR"), QStringLiteral("Borrow"),
                      QStringLiteral("BID"), QStringLiteral("BPro"), QStringLiteral("债权人"), QStringLiteral("RMoney"),
                      QStringLiteral("还债金额"), QStringLiteral("账户名称"), QStringLiteral("-还债表"),
                      {"DBLookupComboBox3", "DBLookupComboBox1", "DBLookupComboBox2"}, PickList::Contact, "Edit2");
    all << recordList("TfrmDR_Q", QStringLiteral("收债记录查询"), QStringLiteral("DebtR"), QStringLiteral("Debt"),
                      QStringLiteral("DID"), QStringLiteral("DPro"), QStringLiteral("债务人"), QStringLiteral("RMoney"),
                      QStringLiteral("收债金额"), QStringLiteral("账户名称"), QStringLiteral("-收债表"),
                      {"DBLookupComboBox3", "DBLookupComboBox1", "DBLookupComboBox2"}, PickList::Contact, "Edit2");
    // The return records total SMoney, not RMoney. Their controls run in a different order from
    // the two debt record lists.
    all << recordList("TfrmTR_Q", QStringLiteral("收益记录查询"), QStringLiteral("TTableR"), QStringLiteral("TTable"),
                      QStringLiteral("TID"), QStringLiteral("TName"), QStringLiteral("投资类别"), QStringLiteral("SMoney"),
                      QStringLiteral("收益金额"), QStringLiteral("帐户名称"), QStringLiteral("-收益表"),
                      {"DBLookupComboBox1", "DBLookupComboBox2", "DBLookupComboBox3"}, PickList::Investment, "Edit1");
    return all;
}

// The journal is not part of resultListDescriptors, so resultListDescriptor never returns it;
// journalDescriptor is the only way to reach it.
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
    // "事件" (theE) has no export header, so exportRow leaves it out. It is shown in the list only.
    d.columns = {kId, col(QStringLiteral("日期"), QStringLiteral("theDate")), col(QStringLiteral("收支类别"), QStringLiteral("theType")),
                 col(QStringLiteral("摘要"), QStringLiteral("Remark")), money(QStringLiteral("收入"), QStringLiteral("theIn")),
                 money(QStringLiteral("支出"), QStringLiteral("theOut")), col(QStringLiteral("账户名称"), QStringLiteral("AName")),
                 money(QStringLiteral("本次余额"), QStringLiteral("AMoney")), col(QStringLiteral("家庭成员"), QStringLiteral("FName")),
                 col(QStringLiteral("事件"), QStringLiteral("theE"))};
    // Income is header 3 and expense header 4, so their totals land in sheet columns 5 and 6.
    d.totals = {{QStringLiteral("收入合计"), QStringLiteral("theIn"), 5}, {QStringLiteral("支出合计"), QStringLiteral("theOut"), 6}};
    d.countLabel = QStringLiteral("记录：");
    d.print = PrintDesc{QStringLiteral("资金流动日志"), QStringLiteral("Print/thePage3.rf3"),
                        {text(QStringLiteral("日期"), QStringLiteral("theDate"), 11), text(QStringLiteral("收支类别"), QStringLiteral("theType"), 35),
                         text(QStringLiteral("摘要"), QStringLiteral("Remark"), 68), cash(QStringLiteral("收入"), QStringLiteral("theIn"), 152),
                         cash(QStringLiteral("支出"), QStringLiteral("theOut"), 177), text(QStringLiteral("账户名称"), QStringLiteral("AName"), 202),
                         {QStringLiteral("账户余额"), QStringLiteral("AMoney"), 228, true, false},
                         text(QStringLiteral("家庭成员"), QStringLiteral("FName"), 252)}};
    // Count column 0 means exportTotals writes no row count. Nine widths cover the eight headers
    // plus the serial column.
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

// Built on the first call; function-local statics in C++11 are initialised once, even with
// concurrent callers. The list is never changed afterwards, so pointers and references into it
// stay valid for the rest of the program.
const QList<ListDescriptor>& resultListDescriptors()
{
    static const QList<ListDescriptor> all = makeDescriptors();
    return all;
}

// Linear search on the class name. Gives nullptr when nothing matches, and for the journal's class
// too.
const ListDescriptor* resultListDescriptor(const QString& windowClass)
{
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

// Escapes the LIKE wildcards and the escape character itself with a backslash, then wraps the text
// in "%". For example, "50%_x" becomes "%50\%\_x%". It pairs with the ESCAPE clause the
// constructor writes.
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

// condition_ is a run of " AND …" fragments, and params_ holds their values in the same order.
// Every caller puts "BName = ?" and the book in front of them. Column names come from the
// descriptor; only the user's values are bound.
ListFilter::ListFilter(const ListDescriptor& d, const QString& book, const ListFilterValues& v)
    : d_(d), book_(book), v_(v)
{
    auto add = [this](const QString& sql, const QVariantList& values) {
        condition_ += QStringLiteral(" AND ") + sql;
        params_ += values;
    };
    // Both ends are inclusive, with the dates bound as yyyy-MM-dd text. A one-day range therefore
    // has from equal to to.
    if (v.dateTicked)
        add(QStringLiteral("%1 >= ? AND %1 <= ?").arg(d.dateColumn),
            {v.from.toString(QStringLiteral("yyyy-MM-dd")), v.to.toString(QStringLiteral("yyyy-MM-dd"))});
    // Only as many filters as both lists hold are checked; an empty optional adds no condition.
    for (int i = 0; i < d.names.size() && i < v.names.size(); ++i)
        if (v.names[i])
            add(d.names[i].column + QStringLiteral(" = ?"), {*v.names[i]});
    // Finds the remark text anywhere in the column, with its wildcard characters matched
    // literally.
    if (v.remark)
        add(d.remarkColumn + QStringLiteral(" LIKE ? ESCAPE '\\'"), {likeAnywhere(*v.remark)});
}

QString ListFilter::fromSql() const { return d_.source; }

// The fixed order wins over everything else. Otherwise an in-range sortItem is used with the
// user's direction. If there is neither, only the ID ascending term remains. ID always comes last
// as a tiebreaker, in the same direction. For example, income with sortItem 2, descending, gives
// IMoney DESC, ID DESC.
QList<ListOrderTerm> ListFilter::order() const
{
    std::optional<SortItemDesc> by = d_.fixedOrder;
    bool desc = d_.fixedOrder ? d_.fixedDescending : v_.descending;
    if (!d_.fixedOrder && v_.sortItem >= 0 && v_.sortItem < d_.sorts.size())
        by = d_.sorts[v_.sortItem];
    QList<ListOrderTerm> terms;
    if (by)
        terms << ListOrderTerm{by->expression, by->collation, desc};
    else
        desc = false;
    terms << ListOrderTerm{QStringLiteral("ID"), QString(), desc};
    return terms;
}

// Columns keep the descriptor's order and carry their titles as aliases. forEachRow's values[i]
// therefore matches d_.columns[i], which exportRow and moneyColumns rely on.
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

// Runs one aggregate query: the row count plus one sum per total. The count(%1)>0 guard makes a
// sum NULL when there are no non-null amounts, and that becomes nullopt rather than zero. If no
// row comes back, count and sums keep their defaults.
ListTotals ListFilter::totals(Database& db) const
{
    QStringList sums{QStringLiteral("count(*)")};
    for (const TotalDesc& t : d_.totals)
        sums << QStringLiteral("CASE WHEN count(%1)>0 THEN MONEYSUM(%1) END").arg(t.expression);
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
    // The query object belongs to db, so it is finished here before the next run reuses it.
    q.finish();
    return r;
}

// One values list is refilled for every row. A callback that keeps a row must copy it. Returns
// false as soon as the callback does; list_export relies on this to stop on an error or a cancel.
bool ListFilter::forEachRow(Database& db, const std::function<bool(const QVariantList&)>& row) const
{
    const ListQuery lq = listQuery();
    BareStatement q(db, lq.statement(), lq.params);
    const int n = int(lq.columns.size());
    QVariantList values(n);
    while (q.next()) {
        for (int i = 0; i < n; ++i)
            values[i] = q.value(i);
        if (!row(values))
            return false;
    }
    return true;
}

// Reads the bare table with the same condition and order as the list, so print rows follow the
// screen order. A descriptor without print selects only ID and BName.
QString ListFilter::printSql() const
{
    QStringList fields{QStringLiteral("ID"), QStringLiteral("BName")};
    if (d_.print)
        for (const PrintColumnDesc& c : d_.print->columns)
            fields << c.field;
    return QStringLiteral("SELECT %1 FROM %2 WHERE BName = ?%3 ORDER BY %4")
        .arg(fields.join(QStringLiteral(", ")), d_.table, condition_, orderSql(order()));
}

// Book first, then the filter values, matching the placeholders of printSql and listQuery.
QVariantList ListFilter::printParams() const { return QVariantList{book_} + params_; }

// Book name, then title word, then the date-range text built from the filter's from and to.
QString ListFilter::exportTitle() const
{
    return book_ + d_.exportDesc.titleWord + SheetLayouts::rangeText(v_.from, v_.to);
}

QString ListFilter::exportCaption() const { return book_ + d_.exportDesc.titleWord; }

// The serial column in front makes each descriptor header h sit at sheet column h + 2.
QStringList ListFilter::exportHeaders() const { return QStringList{QStringLiteral("序号")} + d_.exportDesc.headers; }

// For each export header, the first list column with the same title supplies the cell. Non-null
// money is cents shown in plain form, and a null gives an empty string.
QStringList ListFilter::exportRow(const QVariantList& row) const
{
    QStringList out;
    for (const QString& h : d_.exportDesc.headers) {
        for (int i = 0; i < d_.columns.size(); ++i) {
            if (d_.columns[i].title != h)
                continue;
            const QVariant& v = row.value(i);
            out << (d_.columns[i].money && !v.isNull() ? Money::fromCents(v.toLongLong()).toPlain() : v.toString());
            break;
        }
    }
    return out;
}

// Column 1 holds "合计". For a record list with 3 rows and a sum, the result is {1:"合计", 2:"3", 4:
// the sum in plain form}. A total with no sum leaves its cell empty.
QMap<int, QString> ListFilter::exportTotals(const ListTotals& t) const
{
    QMap<int, QString> cells{{1, QStringLiteral("合计")}};
    if (d_.exportDesc.countColumn > 0)
        cells[d_.exportDesc.countColumn] = QString::number(t.count);
    for (int i = 0; i < d_.totals.size(); ++i)
        cells[d_.totals[i].exportColumn] = i < t.sums.size() && t.sums[i] ? t.sums[i]->toPlain() : QString();
    return cells;
}

// Standard, and any value not named in the switch, both end at the standard page setup.
SheetPageSetup ListFilter::exportPage() const
{
    switch (d_.exportDesc.page) {
    case ExportDesc::Page::LandscapeAndFooter: return SheetPageSetup::landscapeAndFooter();
    case ExportDesc::Page::BottomMarginAndFooter: return SheetPageSetup::bottomMarginAndFooter();
    case ExportDesc::Page::Standard: break;
    }
    return SheetPageSetup::standard();
}

// Without a detail description the query stays empty. Otherwise it selects one entry's rows by the
// key column, newest date first, then by ID descending. It does not filter by book.
ListQuery ListFilter::detailQuery(qint64 id) const
{
    ListQuery q;
    if (!d_.detail)
        return q;
    for (const ListColumnDesc& c : d_.detail->columns)
        q.columns << (c.expression == c.title ? c.expression : c.expression + QStringLiteral(" AS ") + c.title);
    q.from = d_.detail->table;
    q.condition = d_.detail->keyColumn + QStringLiteral(" = ?");
    q.params = {id};
    q.order = {{d_.detail->dateColumn, QString(), true}, {QStringLiteral("ID"), QString(), true}};
    return q;
}
