#pragma once
// Where an export goes: a save dialog that proposes the export's file name in
// the user's documents folder (later: the folder of the last export), then
// the written file is offered to be opened; when no program opens it the user
// is told where it is.

#include "output/sheet_doc.h"
#include "ui/app_context.h"

#include <QString>

class QWidget;

namespace ExportFile {

// The purpose of the file dialogs that open files to import (both import dialogs share it).
inline const QString kImportFolder = QStringLiteral("Import");

// The folder a file dialog for `purpose` ("Export", "Import") starts in: the
// folder of the file last chosen for it (kept in the user's settings), else
// the documents folder, else the home folder.
QString startFolder(const QString& purpose);
// Remembers the folder of `file` for the next dialog of `purpose`.
void rememberFolder(const QString& purpose, const QString& file);

// The save dialog for an export named after `caption`; the chosen path
// (ending in .xlsx), empty when cancelled.  The folder is remembered.
QString ask(const AppContext& ctx, QWidget* parent, const QString& caption);

// After an export was written to `path` (`failure` empty) or refused
// (`failure` says why): tells the failure, or offers to open the file.
void finish(const AppContext& ctx, QWidget* parent, const QString& path, const QString& failure);

// Writes `doc` to `path` and finishes as above; true when it was written.
bool save(const AppContext& ctx, QWidget* parent, const SheetDoc& doc, const QString& path);

// Asks, writes and offers: the whole export of a sheet.  True when written.
bool exportSheet(const AppContext& ctx, QWidget* parent, const SheetDoc& doc);

} // namespace ExportFile
