#pragma once
// The values the program holds for the open book and for the run.  Set by
// log-in, the first-book wizard, closing the book, the backup dialog and the
// preference dialogs; read everywhere.

#include <QString>

struct ProgramState {
    QString CurrentBookName;            // empty when no book is open
    QString ListSortOrder = QStringLiteral("5");   // SBook.thePX, "1"-"5"
    QString EntrySortOrder = QStringLiteral("3");  // SBook.theJZPX, "1"-"4"
    QString TodayText;                  // the start day, yyyy-mm-dd
    QString AutoBackupOnExit = QStringLiteral("否");
    QString VersionText;

    QString DefaultFamilyMember;
    QString DefaultAccount;
    QString DefaultIncomeCategory;
    QString DefaultExpenseCategory;
    QString DefaultInvestmentCategory;
    QString DefaultContact;

    bool OnlyThisMonthIncome = false;
    bool OnlyThisMonthExpense = false;
    bool OnlyThisMonthTransfers = false;
    bool OnlyOpenDebts = false;
    bool OnlyOpenClaims = false;
    bool OnlyOpenInvestments = false;
    bool PlayPlanSound = true;
    bool ShowDuePlans = false;

    bool bookOpen() const { return !CurrentBookName.isEmpty(); }

    // Back to "no book": the book values are cleared, the run values stay.
    void closeBook()
    {
        const ProgramState fresh;
        const QString today = TodayText, backup = AutoBackupOnExit, version = VersionText;
        *this = fresh;
        TodayText = today;
        AutoBackupOnExit = backup;
        VersionText = version;
    }
};
