#pragma once
// The monthly category cross tables have no window of their own: the menu
// item asks where to save the workbook, computes the table (with a progress
// dialog on a big book), writes it and offers to open it.

#include "reports/report_service.h"
#include "ui/app_context.h"

class QWidget;

// True when the workbook was written.
bool runCrossTableReport(AppContext& ctx, const CrossTableInfo& info, QWidget* parent = nullptr);
