// account-tool lunar YYYY-MM-DD...: prints the lunar date text of each date.

#include "command.h"

#include "data/lunar_date.h"

#include <QRegularExpression>

namespace {

int runLunar(const QStringList& args);

const ToolCommand kLunar{"lunar", "lunar YYYY-MM-DD...", runLunar};
const ToolCommandRegistrar kRegistrar(kLunar);

int runLunar(const QStringList& args)
{
    if (args.isEmpty())
        return toolUsageError(kLunar);
    // The shape is checked first. fromString then rejects days that do not exist, such as
    // 2023-02-30, and both failures leave an invalid QDate.
    static const QRegularExpression shape(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
    int rc = ToolOk;
    for (const QString& arg : args) {
        const QDate date = shape.match(arg).hasMatch() ? QDate::fromString(arg, Qt::ISODate) : QDate();
        if (!date.isValid()) {
            toolErr() << "account-tool lunar: not a date (yyyy-mm-dd): " << arg << Qt::endl;
            // A bad argument makes the exit code fail, but the remaining dates are still printed.
            rc = ToolFailed;
            continue;
        }
        toolOut() << LunarDateText(date) << Qt::endl;
    }
    return rc;
}

} // namespace
