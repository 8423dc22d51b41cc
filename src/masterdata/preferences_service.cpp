#include "masterdata/preferences_service.h"

#include "data/program_state.h"

PreferencesService::PreferencesService(TfrmDM& dm) : dm_(dm), db_(dm.db()) {}

std::pair<int, int> PreferencesService::sortOrders() const
{
    QSqlQuery& q = db_.run(QStringLiteral("SELECT thePX, theJZPX FROM SBook WHERE BName=?"), {dm_.book()});
    std::pair<int, int> codes{0, 0};
    if (q.next())
        codes = {q.value(0).toInt(), q.value(1).toInt()};
    q.finish();
    return codes;
}

void PreferencesService::setSortOrders(int listOrder, int entryOrder)
{
    Transaction tx(db_);
    db_.run(QStringLiteral("UPDATE SBook SET thePX=?, theJZPX=? WHERE BName=?"), {listOrder, entryOrder, dm_.book()});
    tx.commit();
}

std::optional<BookDefaults> PreferencesService::defaults() const
{
    QSqlQuery& q = db_.run(QStringLiteral("SELECT FName, AName, IName, OName, TName, PName, D_I, D_O, D_C, D_B, D_D, D_T,"
                                          " TX_M, TX_T FROM SMRX WHERE BName=?"),
                           {dm_.book()});
    std::optional<BookDefaults> found;
    if (q.next()) {
        BookDefaults d;
        QString* names[] = {&d.member, &d.account, &d.income, &d.expense, &d.investment, &d.contact};
        for (int i = 0; i < 6; ++i)
            *names[i] = q.value(i).toString();
        bool* flags[] = {&d.onlyThisMonthIncome, &d.onlyThisMonthExpense, &d.onlyThisMonthTransfers, &d.onlyOpenDebts,
                         &d.onlyOpenClaims, &d.onlyOpenInvestments, &d.playPlanSound, &d.showDuePlans};
        for (int i = 0; i < 8; ++i)
            *flags[i] = q.value(6 + i).toInt() != 0;
        found = d;
    }
    q.finish();
    return found;
}

void PreferencesService::setDefaults(const BookDefaults& d)
{
    auto flag = [](bool b) { return b ? -1 : 0; };
    Transaction tx(db_);
    db_.run(QStringLiteral("UPDATE SMRX SET FName=?, AName=?, IName=?, OName=?, TName=?, PName=?, D_I=?, D_O=?, D_C=?,"
                           " D_B=?, D_D=?, D_T=?, TX_M=?, TX_T=? WHERE BName=?"),
            {d.member, d.account, d.income, d.expense, d.investment, d.contact, flag(d.onlyThisMonthIncome),
             flag(d.onlyThisMonthExpense), flag(d.onlyThisMonthTransfers), flag(d.onlyOpenDebts), flag(d.onlyOpenClaims),
             flag(d.onlyOpenInvestments), flag(d.playPlanSound), flag(d.showDuePlans), dm_.book()});
    tx.commit();
    ProgramState& s = dm_.state();
    s.DefaultFamilyMember = d.member;
    s.DefaultAccount = d.account;
    s.DefaultIncomeCategory = d.income;
    s.DefaultExpenseCategory = d.expense;
    s.DefaultInvestmentCategory = d.investment;
    s.DefaultContact = d.contact;
    s.OnlyThisMonthIncome = d.onlyThisMonthIncome;
    s.OnlyThisMonthExpense = d.onlyThisMonthExpense;
    s.OnlyThisMonthTransfers = d.onlyThisMonthTransfers;
    s.OnlyOpenDebts = d.onlyOpenDebts;
    s.OnlyOpenClaims = d.onlyOpenClaims;
    s.OnlyOpenInvestments = d.onlyOpenInvestments;
    s.PlayPlanSound = d.playPlanSound;
    s.ShowDuePlans = d.showDuePlans;
}
