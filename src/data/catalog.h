#pragma once
// Where the data file keeps each fact about names, stated once: the tables
// whose rows belong to a book (they carry its name in BName), the columns of
// other tables that hold a name of each list (what a rename rewrites), and
// which SMRX preference column feeds which value of the program state.
// Book renames and deletes, name and account renames and the preference
// readers and writers are built from these tables.  Table and column names
// come only from here, never from input.

#include <QString>
#include <QVariantList>
#include <vector>

struct ProgramState;

// The name lists of a book.
enum class NameList { Family, Account, Income, Expense, Investment, Contact };

struct NameListInfo {
    const char* table;        // "InD"
    const char* nameColumn;   // "IName"
    bool hasStateAndCount;    // family members have neither state nor use count
    const char* word;         // what the list holds, in UTF-8: "支出类别", "账户"
};
const NameListInfo& nameListInfo(NameList list);

// Every table whose rows belong to one book.
const std::vector<const char*>& bookTables();
// Whether the table holds bookings (records of money moved, their
// repayments, returns and amount changes), as opposed to lists, plans,
// settings and the journal.
bool isBookingTable(const char* table);

// A column that holds a name of a list, optionally only on the rows whose
// `filterColumn` equals `filterValue` (plans of one kind, journal rows of one
// source table).
struct NameColumn {
    const char* table;
    const char* column;
    const char* filterColumn = nullptr;
    const char* filterValue = nullptr;   // UTF-8
};
// Every place outside the list's own table that holds a name of `list`, in
// the order a rename rewrites them.
const std::vector<NameColumn>& nameColumns(NameList list);

// The rows that go with a name when it is deleted (its budgets), where
// records that use a deleted name keep it.
const std::vector<NameColumn>& ownedRows(NameList list);

// Whether a column (a bare name, or "alias.name") holds names: the schema
// declares it as text that compares without the letter case of ASCII
// letters.  Such columns sort in GBK order wherever a list sorts by them.
bool isNameColumn(const QString& column);

// The preference columns of SMRX and the program-state values they set:
// six default names and eight flags (stored -1 for on, 0 for off).
struct PreferenceColumn {
    const char* column;
    QString ProgramState::*text = nullptr;
    bool ProgramState::*flag = nullptr;
};
const std::vector<PreferenceColumn>& preferenceColumns();

// "FName, AName, ..." in the order of preferenceColumns().
QString preferenceColumnList();
// The stored values of `s` in that order, for a statement's parameters.
QVariantList preferenceValues(const ProgramState& s);
// Sets the preference values of `s` from stored values in that order.
void setPreferences(ProgramState& s, const QVariantList& stored);
// Copies the preference values from one state to another.
void copyPreferences(const ProgramState& from, ProgramState& to);
