#include "reports/cross_table_window.h"

#include "data/database.h"
#include "data/program_state.h"
#include "reports/report_sheets.h"
#include "ui/message_service.h"
#include "ui/sheet_opener.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressDialog>

QString runCrossTableReport(AppContext& ctx, const CrossTableInfo& info, QWidget* parent)
{
    const QString book = ctx.state->CurrentBookName;
    QProgressDialog progress(info.name, QString(), 0, 1000, parent);
    progress.setObjectName(QStringLiteral("CrossTableProgress"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(200);
    progress.setCancelButton(nullptr);
    QString message;
    try {
        const CrossTableReport report = crossTableReport(*ctx.db, book, info, [&](qint64 done, qint64 total) {
            progress.setValue(total > 0 ? int(done * 1000 / total) : 1000);
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
        progress.setValue(1000);
        message = SheetExport::runOnDesktop(ReportSheets::crossTableSheet(book, info, report), *ctx.desktop);
    } catch (const DbError& e) {
        message = e.message();
    }
    if (!message.isEmpty())
        ctx.messages->show(parent, message);
    return message;
}
