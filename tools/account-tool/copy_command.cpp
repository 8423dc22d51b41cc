// account-tool copy SOURCE TARGET: every book of one data source (a data file
// or a postgresql:// address) into an empty other one, checked on arrival.

#include "command.h"

#include "program/single_instance.h"
#include "data/data_copy.h"
#include "data/database.h"

namespace {

int runCopy(const QStringList& args);

const ToolCommand kCopy{"copy", "copy SOURCE TARGET\n"
                                "             copy every book of a data file or server database into an empty other one",
                        runCopy};
const ToolCommandRegistrar kRegistrar(kCopy);

int runCopy(const QStringList& args)
{
    if (args.size() != 2)
        return toolUsageError(kCopy);
    // The source is only read (in one read transaction), so a program may
    // have it open; the target is written and must be nobody's.
    std::unique_ptr<SingleInstance> targetLock;
    if (!lockDataFile(args[1], kCopy, targetLock))
        return ToolFailed;
    try {
        const DataCopyResult r = copyDataSource(args[0], args[1], [](const QString& table) {
            toolOut() << table << Qt::endl;
        });
        toolOut() << r.tables.size() << " tables, " << r.rows << " rows copied and checked" << Qt::endl;
    } catch (const DbError& e) {
        toolErr() << "account-tool copy: " << e.message() << Qt::endl;
        return ToolFailed;
    }
    return ToolOk;
}

} // namespace
