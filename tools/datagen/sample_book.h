#pragma once
// A generated household book for tests, benchmarks and the demo: members,
// accounts with opening amounts, the usual categories and contacts, and any
// number of records over several years (incomes, expenses, transfers, debts
// and claims with repayments, investments with returns, plans, notes), each
// with its journal rows.  Every account balance equals its opening amount
// plus its journal, exactly as the program keeps it.

#include <QDate>
#include <QString>
#include <QStringList>

class Database;

struct SampleBookOptions {
    QString book = QStringLiteral("我的家庭账簿");
    int records = 1000;            // bookings in all (repayments and returns included)
    int years = 10;                // spread over this many years up to lastDay
    QDate lastDay = QDate(2026, 12, 12);
    unsigned seed = 20261212;
    // A household's habits, for the demo: income arrives on the cards and
    // accounts, the credit card is spent on and repaid in part (so it owes
    // money), debts and claims are settled in instalments.  Off, every
    // booking picks any account and settles in one go (what tests expect).
    bool household = false;
    // Monthly expense budgets from the first month on, as a household would
    // set them after looking at its spending: most categories a little above
    // what they take, the one spent most on this month below it (over budget).
    bool budgets = false;
};

struct SampleBookCounts {
    int incomes = 0, expenses = 0, transfers = 0, debts = 0, debtRepayments = 0, claims = 0,
        claimCollections = 0, investments = 0, investmentReturns = 0, plans = 0, notes = 0, journal = 0, budgets = 0;
};

// Writes the book in one transaction.  The book must not exist yet.
SampleBookCounts fillSampleBook(Database& db, const SampleBookOptions& options = {});

// Realistic names used by the generator, also handy for benchmarks.
QStringList sampleIncomeCategories();
QStringList sampleExpenseCategories();
QStringList sampleInvestmentCategories();
QStringList sampleMembers();
QStringList sampleContacts();
QStringList sampleAccounts();
// n person-like Chinese names (surname + given name), deterministic for a seed.
QStringList samplePersonNames(int n, unsigned seed = 1);
