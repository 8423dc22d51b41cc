#pragma once
// The user actions the crash and fault trials repeat, each one action through
// the services as a window would run it, with its choices drawn from a seeded
// generator (so the same seed on the same book repeats the same action).

#include "bookkeeping/entry_service.h"
#include "data/data_services.h"

#include <functional>
#include <random>
#include <vector>

struct TrialAction {
    const char* name;          // with the kind of booking it works on, when it has one
    std::function<void(TfrmDM&, std::mt19937&)> run;
};

// The book the trials work on: members, accounts with opening amounts,
// categories and a few bookings of each kind.
void prepareTrialBook(TfrmDM& dm);

// Bookings, edits, deletes, delete-all, renames, adjustments, new accounts.
const std::vector<TrialAction>& trialActions();

// The fields of a new booking of `kind` as the trial actions draw them.
EntryFields trialFields(TfrmDM& dm, EntryKind kind, std::mt19937& rng);
