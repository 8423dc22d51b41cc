#pragma once
// 预算执行表 as an exported sheet, made from the budget report: the window
// exports it and account-tool writes it.

#include "budgets/budget_service.h"
#include "output/sheet_doc.h"

// Per month, category and member the budget, the actual amount, the
// difference and the share used.
SheetDoc budgetSheet(const QString& book, const BudgetReport& report);
