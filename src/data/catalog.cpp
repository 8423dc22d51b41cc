#include "data/catalog.h"

#include "data/program_state.h"

#include <array>

const NameListInfo& nameListInfo(NameList list)
{
    static const std::array<NameListInfo, 6> infos{{
        {"SFamily", "FName", false},
        {"SAccount", "AName", true},
        {"InD", "IName", true},
        {"OutD", "OName", true},
        {"TD", "TName", true},
        {"PD", "PName", true},
    }};
    return infos[static_cast<size_t>(list)];
}

const std::vector<const char*>& bookTables()
{
    // SBook last: a book goes after everything that belongs to it.
    static const std::vector<const char*> tables = {
        "InD", "OutD", "TD", "PD", "SFamily", "SAccount", "InTable", "OutTable", "ChangeT", "Borrow", "BorrowR", "BList",
        "Debt", "DebtR", "DList", "TTable", "TTableR", "TList", "UList", "UPlan", "UWarn", "UThing", "BillImport", "PhoneLogin", "PhoneEntry", "SMRB",
        "SMRX", "SBook"};
    return tables;
}

const std::vector<NameColumn>& nameColumns(NameList list)
{
    // Categories also name the journal rows of their records (the journal
    // kind) and plans of their kind; contacts name debts, claims and their plans.
    static const std::array<std::vector<NameColumn>, 6> columns{{
        // Family
        {{"BList", "FName"}, {"Borrow", "FName"}, {"BorrowR", "FName"}, {"Debt", "FName"}, {"DebtR", "FName"},
         {"DList", "FName"}, {"InTable", "FName"}, {"OutTable", "FName"}, {"SMRX", "FName"}, {"TList", "FName"},
         {"TTable", "FName"}, {"TTableR", "FName"}, {"UList", "FName"}, {"UPlan", "FName"}, {"ChangeT", "FName"},
         {"SAccount", "FName"}, {"UWarn", "FName"}, {"UThing", "FName"}, {"BillImport", "FName"}},
        // Account
        {{"BList", "AName"}, {"Borrow", "AName"}, {"BorrowR", "AName"}, {"Debt", "AName"}, {"DebtR", "AName"},
         {"DList", "AName"}, {"InTable", "AName"}, {"OutTable", "AName"}, {"SMRX", "AName"}, {"TList", "AName"},
         {"TTable", "AName"}, {"TTableR", "AName"}, {"UList", "AName"}, {"UPlan", "AName"}, {"ChangeT", "OldN"},
         {"ChangeT", "NewN"}, {"BillImport", "AName"}},
        // Income
        {{"InTable", "IName"}, {"UPlan", "PName", "PType", "收入"}, {"UList", "theType", "theT", "InTable"}, {"SMRX", "IName"},
         {"BillImport", "theType", "theT", "InTable"}, {"BillImport", "theType", "theT", "InD"}},
        // Expense
        {{"OutTable", "OName"}, {"UPlan", "PName", "PType", "支出"}, {"UList", "theType", "theT", "OutTable"}, {"SMRX", "OName"},
         {"BillImport", "theType", "theT", "OutTable"}, {"BillImport", "theType", "theT", "OutD"}},
        // Investment
        {{"TTable", "TName"}, {"UPlan", "PName", "PType", "投资"}, {"UList", "theType", "theT", "TTable"}, {"SMRX", "TName"}},
        // Contact
        {{"Debt", "DPro"}, {"Borrow", "BPro"}, {"UPlan", "PName", "PType", "债务"}, {"UPlan", "PName", "PType", "债权"},
         {"SMRX", "PName"}},
    }};
    return columns[static_cast<size_t>(list)];
}

const std::vector<PreferenceColumn>& preferenceColumns()
{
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
