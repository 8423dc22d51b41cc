#pragma once
// Printing and exporting a filtered list: the rows are read through the
// list's filter with a progress dialog that can be cancelled, then handed to
// the list report (print preview, or a PDF) or written as a workbook.

#include "reports/list_filter.h"
#include "ui/list_report.h"

#include <functional>
#include <optional>

class DesktopService;
class QWidget;

// The list report template of a descriptor that prints.
ListReportTemplate listReportTemplate(const ListDescriptor& d);

// The print rows, read with progress; nullopt when the user cancelled.
std::optional<ReportTable> readPrintRows(Database& db, const ListFilter& filter, QWidget* parent);

// The export sheet, read with progress; nullopt when the user cancelled.
std::optional<SheetDoc> buildExportSheet(Database& db, const ListFilter& filter, QWidget* parent);

// What a window does with a prepared report: the preview by default; tests
// write a PDF instead.
using ReportSink = std::function<void(const ListReportTemplate&, const ReportTable&, QWidget*)>;
ReportSink previewSink();
