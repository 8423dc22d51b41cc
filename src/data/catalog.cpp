/*
 * Holds the fixed tables that say where each name list, book table and preference column lives in
 * the data file; other code reads them and never builds table or column names itself. Each table
 * is a function-local static, made once on first use. The per-list tables are arrays indexed by
 * the value of `NameList`, so their entries must follow the enum's order: Family, Account, Income,
 * Expense, Investment, Contact. The preference functions all walk `preferenceColumns()` in the
 * same order, so a column list, its values and the state they set stay aligned.
 */
#include "data/catalog.h"

#include "data/program_state.h"
#include "data/schema.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <array>
#include <string_view>

// Looks up the entry by the enum's value, so the six entries must stay in the enum's order.
const NameListInfo& nameListInfo(NameList list)
{
    static const std::array<NameListInfo, 6> infos{{
        {"SFamily", "FName", false, "家庭成员"},
        {"SAccount", "AName", true, "账户"},
        {"InD", "IName", true, "收入类别"},
        {"OutD", "OName", true, "支出类别"},
        {"TD", "TName", true, "投资类别"},
        {"PD", "PName", true, "往来人员"},
    }};
    return infos[static_cast<size_t>(list)];
}

const std::vector<const char*>& bookTables()
{
    // SBook last: a book goes after everything that belongs to it.
    static const std::vector<const char*> tables = {
        "InD", "OutD", "TD", "PD", "SFamily", "SAccount", "InTable", "OutTable", "ChangeT", "Borrow", "BorrowR", "BList",
        "Debt", "DebtR", "DList", "TTable", "TTableR", "TList", "UList", "UPlan", "UWarn", "UThing", "BillImport", "Budget", "BudgetNotice", "PhoneLogin", "PhoneEntry", "SMRB",
        "SMRX", "SBook"};
    return tables;
}

// Compares the whole name with its case intact, so "intable" is not a booking table.
bool isBookingTable(const char* table)
{
    static const std::array<std::string_view, 12> bookings = {"InTable", "OutTable", "ChangeT", "Borrow", "BorrowR", "BList",
                                                              "Debt", "DebtR", "DList", "TTable", "TTableR", "TList"};
    return std::find(bookings.begin(), bookings.end(), std::string_view(table)) != bookings.end();
}

// A filtered entry only covers rows whose filter column holds the given value. For example,
// Income's {"UPlan", "PName", "PType", "收入"} touches UPlan rows only where PType is "收入", and
// leaves plans of other kinds alone. Account appears twice under ChangeT, once for OldN and once
// for NewN, because a transfer names two accounts.
const std::vector<NameColumn>& nameColumns(NameList list)
{
    // Categories also name the journal rows of their records (the journal
    // kind) and plans of their kind; contacts name debts, claims and their plans.
    static const std::array<std::vector<NameColumn>, 6> columns{{
        // Family
        {{"BList", "FName"}, {"Borrow", "FName"}, {"BorrowR", "FName"}, {"Debt", "FName"}, {"DebtR", "FName"},
         {"DList", "FName"}, {"InTable", "FName"}, {"OutTable", "FName"}, {"SMRX", "FName"}, {"TList", "FName"},
         {"TTable", "FName"}, {"TTableR", "FName"}, {"UList", "FName"}, {"UPlan", "FName"}, {"ChangeT", "FName"},
         {"SAccount", "FName"}, {"UWarn", "FName"}, {"UThing", "FName"}, {"BillImport", "FName"},
         {"Budget", "FName"}, {"BudgetNotice", "FName"}},
        // Account
        {{"BList", "AName"}, {"Borrow", "AName"}, {"BorrowR", "AName"}, {"Debt", "AName"}, {"DebtR", "AName"},
         {"DList", "AName"}, {"InTable", "AName"}, {"OutTable", "AName"}, {"SMRX", "AName"}, {"TList", "AName"},
         {"TTable", "AName"}, {"TTableR", "AName"}, {"UList", "AName"}, {"UPlan", "AName"}, {"ChangeT", "OldN"},
         {"ChangeT", "NewN"}, {"BillImport", "AName"}},
        // Income
        {{"InTable", "IName"}, {"UPlan", "PName", "PType", "收入"}, {"UList", "theType", "theT", "InTable"}, {"SMRX", "IName"},
         {"BillImport", "theType", "theT", "InTable"}, {"BillImport", "theType", "theT", "InD"},
         {"Budget", "theType", "theT", "InD"}, {"BudgetNotice", "theType", "theT", "InD"}},
        // Expense
        {{"OutTable", "OName"}, {"UPlan", "PName", "PType", "支出"}, {"UList", "theType", "theT", "OutTable"}, {"SMRX", "OName"},
         {"BillImport", "theType", "theT", "OutTable"}, {"BillImport", "theType", "theT", "OutD"},
         {"Budget", "theType", "theT", "OutD"}, {"BudgetNotice", "theType", "theT", "OutD"}},
        // Investment
        {{"TTable", "TName"}, {"UPlan", "PName", "PType", "投资"}, {"UList", "theType", "theT", "TTable"}, {"SMRX", "TName"}},
        // Contact
        {{"Debt", "DPro"}, {"Borrow", "BPro"}, {"UPlan", "PName", "PType", "债务"}, {"UPlan", "PName", "PType", "债权"},
         {"SMRX", "PName"}},
    }};
    return columns[static_cast<size_t>(list)];
}

// Account, Investment and Contact own no rows, so deleting one of those names removes nothing
// beyond its own list row.
const std::vector<NameColumn>& ownedRows(NameList list)
{
    // Budgets are settings of their category or member, not records of it:
    // they have no meaning without the name.
    static const std::array<std::vector<NameColumn>, 6> rows{{
        {{"Budget", "FName"}, {"BudgetNotice", "FName"}},
        {},
        {{"Budget", "theType", "theT", "InD"}, {"BudgetNotice", "theType", "theT", "InD"}},
        {{"Budget", "theType", "theT", "OutD"}, {"BudgetNotice", "theType", "theT", "OutD"}},
        {},
        {},
    }};
    return rows[static_cast<size_t>(list)];
}

const std::vector<PreferenceColumn>& preferenceColumns()
{
    // Each entry sets exactly one of `text` or `flag`: the first six are texts and the last eight
    // are flags. Reordering these entries changes the column order of every stored preference row.
    static const std::vector<PreferenceColumn> columns = {
        {"FName", &ProgramState::DefaultFamilyMember},
        {"AName", &ProgramState::DefaultAccount},
        {"IName", &ProgramState::DefaultIncomeCategory},
        {"OName", &ProgramState::DefaultExpenseCategory},
        {"TName", &ProgramState::DefaultInvestmentCategory},
        {"PName", &ProgramState::DefaultContact},
        {"D_I", nullptr, &ProgramState::OnlyThisMonthIncome},
        {"D_O", nullptr, &ProgramState::OnlyThisMonthExpense},
        {"D_C", nullptr, &ProgramState::OnlyThisMonthTransfers},
        {"D_B", nullptr, &ProgramState::OnlyOpenDebts},
        {"D_D", nullptr, &ProgramState::OnlyOpenClaims},
        {"D_T", nullptr, &ProgramState::OnlyOpenInvestments},
        {"TX_M", nullptr, &ProgramState::PlayPlanSound},
        {"TX_T", nullptr, &ProgramState::ShowDuePlans},
    };
    return columns;
}

QString preferenceColumnList()
{
    QStringList names;
    for (const PreferenceColumn& c : preferenceColumns())
        names << QString::fromLatin1(c.column);
    return names.join(QStringLiteral(", "));
}

QVariantList preferenceValues(const ProgramState& s)
{
    QVariantList values;
    for (const PreferenceColumn& c : preferenceColumns())
        values << (c.text ? QVariant(s.*c.text) : QVariant(s.*c.flag ? -1 : 0));
    return values;
}

void setPreferences(ProgramState& s, const QVariantList& stored)
{
    const auto& columns = preferenceColumns();
    // Stops at the shorter of the two lists. Extra stored values are ignored, and state fields
    // with no stored value keep what they held.
    for (size_t i = 0; i < columns.size() && i < size_t(stored.size()); ++i) {
        if (columns[i].text)
            s.*columns[i].text = stored[qsizetype(i)].toString();
        else
            s.*columns[i].flag = stored[qsizetype(i)].toInt() != 0;
    }
}

void copyPreferences(const ProgramState& from, ProgramState& to)
{
    for (const PreferenceColumn& c : preferenceColumns()) {
        if (c.text)
            to.*c.text = from.*c.text;
        else
            to.*c.flag = from.*c.flag;
    }
}

bool isNameColumn(const QString& column)
{
    // Built once, on the first call, from the schema text: every line that declares a column as
    // `TEXT COLLATE NOCASE` adds that column's name, lowercased.
    static const QSet<QString> names = [] {
        QSet<QString> out;
        static const QRegularExpression declared(QStringLiteral(R"(^\s*(\w+)\s+TEXT COLLATE NOCASE\b)"),
                                                 QRegularExpression::MultilineOption);
        for (auto it = declared.globalMatch(QString::fromUtf8(kSchemaSql)); it.hasNext();)
            out.insert(it.next().captured(1).toLower());
        return out;
    }();
    // Strips any alias prefix and the letter case before the lookup. For example, "a.FName "
    // becomes "fname". With no dot, lastIndexOf gives -1 and mid(0) keeps the whole name.
    const QString bare = column.mid(column.lastIndexOf(u'.') + 1).trimmed().toLower();
    return names.contains(bare);
}
