// account-tool demo PATH: a new data file holding a demo book (members,
// accounts, categories and a year of bookings up to today) for trying the
// program.

#include "command.h"

#include "program/single_instance.h"
#include "data/database.h"
#include "datagen/sample_book.h"

#include <QDate>

namespace {

// Declared first so kDemo can name it.
int runDemo(const QStringList& args);

const ToolCommand kDemo{"demo", "demo PATH    create a new data file with a demo book", runDemo};
// Registers demo in toolCommands() during static initialisation.
const ToolCommandRegistrar kRegistrar(kDemo);

int runDemo(const QStringList& args)
{
    if (args.size() != 1)
        return toolUsageError(kDemo);
    std::unique_ptr<SingleInstance> lock;
    // The lock is held until return, across the create and the whole fill.
    if (!lockDataFile(args.first(), kDemo, lock))
        return ToolFailed;
    try {
        // Create makes the file with its schema, then it is opened to fill it.
        Database::create(args.first());
        Database db(args.first());
        SampleBookOptions options;
        options.book = QStringLiteral("我的家庭账簿");
        // 1200 bookings spread over one year ending today, plus household members and budgets.
        options.records = 1200;
        options.years = 1;
        options.lastDay = QDate::currentDate();
        options.household = true;
        options.budgets = true;
        const SampleBookCounts c = fillSampleBook(db, options);
        // Prints each count fillSampleBook reports, on one line.
        toolOut() << options.book << ": " << c.incomes << " incomes, " << c.expenses << " expenses, " << c.transfers
                  << " transfers, " << c.debts << " debts, " << c.claims << " claims, " << c.investments
                  << " investments, " << c.plans << " plans, " << c.journal << " journal rows, " << c.budgets << " budgets" << Qt::endl;
    } catch (const DbError& e) {
        toolErr() << "account-tool demo: " << e.message() << Qt::endl;
        return ToolFailed;
    }
    return ToolOk;
}

} // namespace
