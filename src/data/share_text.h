#pragma once
// A part of a whole as a percentage, exact: the reports' shares and the
// budgets' share used.

#include "data/money.h"

#include <QString>

// part × 100 ÷ whole with two decimals, grouped, and "%"; "0.00%" when the whole is 0.
QString shareText(const MoneyTotal& part, const MoneyTotal& whole);
QString shareText(qint64 part, qint64 whole);
