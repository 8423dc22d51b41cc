/*
 * Runs a cross table from the menu. It asks for the file first, computes the table under a
 * window-modal progress dialog, builds the sheet and saves it. A database error closes the dialog,
 * shows the message and returns false without saving.
 */
#include "reports/cross_table_window.h"

#include "data/database.h"
#include "data/program_state.h"
#include "reports/report_sheets.h"
#include "ui/message_service.h"
#include "ui/export_file.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressDialog>

bool runCrossTableReport(AppContext& ctx, const CrossTableInfo& info, QWidget* parent)
{
    const QString book = ctx.state->CurrentBookName;
    // Where it goes first: a cancelled dialog costs no work.
    const QString path = ExportFile::ask(ctx, parent, book + QStringLiteral("-") + info.name);
    if (path.isEmpty())
        return false;
    QProgressDialog progress(info.name, QString(), 0, 1000, parent);
    progress.setObjectName(QStringLiteral("CrossTableProgress"));
    progress.setWindowModality(Qt::WindowModal);
    // The dialog appears only if the work lasts longer than 200 ms.
    progress.setMinimumDuration(200);
    // Without a cancel button, the computation cannot be stopped once started.
    progress.setCancelButton(nullptr);
    SheetDoc doc;
    try {
        const CrossTableReport report = crossTableReport(*ctx.db, book, info, [&](qint64 done, qint64 total) {
            // Progress is scaled to 0–1000: 131072 of 200000 rows gives 655, and with no rows
            // counted it shows 1000. processEvents repaints the dialog while excluding user input,
            // so the menu cannot start a second run meanwhile.
            progress.setValue(total > 0 ? int(done * 1000 / total) : 1000);
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
        progress.setValue(1000);
        doc = ReportSheets::crossTableSheet(book, info, report);
    } catch (const DbError& e) {
        progress.close();
        ctx.messages->error(parent, QString(), e.message());
        return false;
    }
    progress.close();
    return ExportFile::save(ctx, parent, doc, path);
}
