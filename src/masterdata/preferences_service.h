#pragma once
// The book's preferences: the two sort orders and the default items and flags
// that entry windows start with.

#include "data/data_services.h"

struct BookDefaults {
    QString member, account, income, expense, investment, contact;
    bool onlyThisMonthIncome = false, onlyThisMonthExpense = false, onlyThisMonthTransfers = false;
    bool onlyOpenDebts = false, onlyOpenClaims = false, onlyOpenInvestments = false;
    bool playPlanSound = false, showDuePlans = false;
};

class PreferencesService {
public:
    explicit PreferencesService(TfrmDM& dm);

    // Stored codes of the open book: thePX 1-5, theJZPX 1-4 (0 when unknown).
    std::pair<int, int> sortOrders() const;
    // Stores both codes; they apply from the next log-in.
    void setSortOrders(int listOrder, int entryOrder);

    // Stored defaults of the open book; nullopt when the book has no preference row.
    std::optional<BookDefaults> defaults() const;
    // Stores the defaults and applies them to the open book at once.
    void setDefaults(const BookDefaults& d);

private:
    TfrmDM& dm_;
    Database& db_;
};
