#pragma once
// The book's preferences: the two sort orders and the default items and flags
// that entry windows start with.

#include "data/data_services.h"
#include "data/program_state.h"

// The stored preferences of a book: the default names and flags of a program
// state (its other values are not stored with the book).
using BookDefaults = ProgramState;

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
