// account-tool init PATH / check PATH

#include "command.h"

#include "program/single_instance.h"
#include "books/book_check_service.h"
#include "data/data_file_check.h"
#include "data/database.h"

#include <QDir>

namespace {

// Declared first so the ToolCommand constants below can name the functions.
int runInit(const QStringList& args);
int runCheck(const QStringList& args);

const ToolCommand kInit{"init", "init PATH    create a new data file from the delivered schema", runInit};
const ToolCommand kCheck{"check", "check PATH   check a data file (integrity, version, schema) and its books; exit 1 with findings", runCheck};
// Built during static initialisation, these push both commands into toolCommands() before main
// runs.
const ToolCommandRegistrar initRegistrar(kInit);
const ToolCommandRegistrar checkRegistrar(kCheck);

int runInit(const QStringList& args)
{
    if (args.size() != 1)
        return toolUsageError(kInit);
    std::unique_ptr<SingleInstance> lock;
    // The lock lives in the unique_ptr until runInit returns, covering the whole create.
    if (!lockDataFile(args.first(), kInit, lock))
        return ToolFailed;
    try {
        Database::create(args.first());
    } catch (const DbError& e) {
        toolErr() << "account-tool init: " << e.message() << Qt::endl;
        return ToolFailed;
    }
    return ToolOk;
}

int runCheck(const QStringList& args)
{
    if (args.size() != 1)
        return toolUsageError(kCheck);
    // check runs without lockDataFile and looks at the file before opening any books.
    QStringList problems = checkDataFile(args.first());
    QStringList notes;
    // Books are checked only when the file itself has no findings. An error while opening becomes
    // a finding rather than an exit.
    if (problems.isEmpty()) {
        // The file is sound: now the books in it.
        try {
            Database db(args.first());
            problems = BookCheckService(db).check({}, &notes);
        } catch (const DbError& e) {
            problems << e.message();
        }
    }
    // "ok" or the findings first, then the notes, each marked as one.
    if (problems.isEmpty())
        toolOut() << "ok" << Qt::endl;
    for (const QString& p : problems)
        toolOut() << p << Qt::endl;
    for (const QString& n : notes)
        toolOut() << QStringLiteral("注：") << n << Qt::endl;
    // Notes never change the exit code; only findings give ToolFailed.
    return problems.isEmpty() ? ToolOk : ToolFailed;
}

} // namespace
