#pragma once
// The monthly category cross tables have no window of their own: the menu
// item computes the table (with a progress dialog on a big book) and opens it
// as a workbook.

#include "reports/report_service.h"
#include "ui/app_context.h"

class QWidget;

// Returns the message shown to the user, empty when the workbook was opened.
QString runCrossTableReport(AppContext& ctx, const CrossTableInfo& info, QWidget* parent = nullptr);
