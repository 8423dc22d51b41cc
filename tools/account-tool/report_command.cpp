// account-tool report KIND DATAFILE --book NAME [--from D --to D] [--xlsx FILE | --csv]:
// any report of a book, printed as text, as CSV, or written as the same
// workbook the program exports.

#include "command.h"

#include "data/file_modes.h"

#include "budgets/budget_sheet.h"
#include "data/database.h"
#include "data/program_state.h"
#include "reports/report_sheets.h"
#include "output/sheet_export.h"

#include <QDate>
#include <algorithm>
#include <functional>

namespace {

int runReport(const QStringList& args);

const ToolCommand kReport{
    "report",
    "report KIND DATAFILE --book NAME [--from yyyy-mm-dd --to yyyy-mm-dd] [--xlsx FILE | --csv]\n"
    "      KIND: monthly, yearly (收支月/年报表), statistics (收支统计表), debts (债务债权统计表),\n"
    "            income-analysis, expense-analysis (收入/支出分析), accounts (账户查询),\n"
    "            income-by-category, income-by-account, income-by-member,\n"
    "            expense-by-category, expense-by-account, expense-by-member (收入/支出月报表),\n"
    "            budget, income-budget (预算执行表 of expenses or income targets: the months\n"
    "            from..to, default this month)",
    runReport};
const ToolCommandRegistrar kRegistrar(kReport);

// from and to are both set or both empty, as runReport enforces. today is read once, so every
// default range in one run uses the same day.
struct Request {
    QString book;
    std::optional<QDate> from, to;
    QDate today = QDate::currentDate();
};

using Maker = std::function<SheetDoc(Database&, const Request&)>;

// A kind with takesDates false refuses --from and --to before its maker runs.
struct Kind {
    const char* name;
    bool takesDates;
    Maker make;
};

// Without dates, the ranges the windows open with.
QDate fromOr(const Request& r, const QDate& fallback) { return r.from ? *r.from : fallback; }
QDate toOr(const Request& r, const QDate& fallback) { return r.to ? *r.to : fallback; }

// Without dates the range is the default period for the kind around today. A reversed range throws
// DbError, which the catch in runReport prints.
SheetDoc periodDoc(Database& db, const Request& r, PeriodKind kind)
{
    const QDate from = fromOr(r, defaultPeriodFrom(kind, r.today));
    const QDate to = toOr(r, defaultPeriodTo(kind, r.today));
    if (from > to)
        throw DbError(periodRangeError());
    return ReportSheets::periodSheet(r.book, periodReport(db, r.book, kind, from, to));
}

// The whole months from..to (this month without dates).
SheetDoc budgetDoc(Database& db, const Request& r, EntryKind kind)
{
    // Without dates both ends are this month. Only year and month count: from 2024-11-20 to
    // 2025-02-03 gives (1 × 12) + 2 − 11 + 1 = 4 months, November to February.
    const QDate from = fromOr(r, r.today);
    const QDate to = toOr(r, r.from ? from : r.today);
    if (from > to)
        throw DbError(periodRangeError());
    // A fresh ProgramState names only the book, because BudgetService works through a TfrmDM.
    ProgramState state;
    state.CurrentBookName = r.book;
    TfrmDM dm(db, state);
    const int months = (to.year() - from.year()) * 12 + to.month() - from.month() + 1;
    return budgetSheet(r.book, BudgetService(dm).report(kind, from, months));
}

// With always true the filter is always ranged, defaulting to one month back through today. For
// example, today 2025-03-15 gives 2025-02-15..2025-03-15. With always false the filter stays open
// unless dates were given.
ReportFilter dated(const Request& r, bool always)
{
    ReportFilter f;
    if (r.from || always) {
        f.from = fromOr(r, r.today.addMonths(-1));
        f.to = toOr(r, r.today);
    }
    return f;
}

std::vector<Kind> kinds()
{
    std::vector<Kind> k = {
        {"monthly", true, [](Database& db, const Request& r) { return periodDoc(db, r, PeriodKind::Month); }},
        {"yearly", true, [](Database& db, const Request& r) { return periodDoc(db, r, PeriodKind::Year); }},
        {"statistics", true,
         [](Database& db, const Request& r) {
             // dated(r, true) always sets from and to, so the dereferences below have values.
             const ReportFilter f = dated(r, true);
             const StatisticsReport rep = statisticsReport(db, r.book, 0, StatisticsSort::AmountDesc, f);
             return ReportSheets::statisticsSheet(r.book, rep, 0, *f.from, *f.to, accountBalancesAt(db, r.book, *f.to));
         }},
        {"debts", true,
         [](Database& db, const Request& r) {
             const ReportFilter f = dated(r, true);
             return ReportSheets::debtsSheet(r.book, debtsReport(db, r.book, f), *f.from, *f.to);
         }},
        {"income-analysis", true,
         [](Database& db, const Request& r) {
             return ReportSheets::analysisSheet(
                 r.book, EntryKind::Income,
                 analysisReport(db, r.book, EntryKind::Income, kDefaultAnalysisGrouping, dated(r, false)));
         }},
        {"expense-analysis", true,
         [](Database& db, const Request& r) {
             return ReportSheets::analysisSheet(
                 r.book, EntryKind::Expense,
                 analysisReport(db, r.book, EntryKind::Expense, kDefaultAnalysisGrouping, dated(r, false)));
         }},
        {"budget", true, [](Database& db, const Request& r) { return budgetDoc(db, r, EntryKind::Expense); }},
        {"income-budget", true, [](Database& db, const Request& r) { return budgetDoc(db, r, EntryKind::Income); }},
        {"accounts", false,
         [](Database& db, const Request& r) {
             return ReportSheets::accountQuerySheet(r.book, accountQuery(db, r.book, {}));
         }},
    };
    // Names are matched to crossTables() by position, so this order must follow that list and
    // cover each of its entries.
    static const char* const crossNames[] = {"income-by-category", "income-by-account", "income-by-member",
                                             "expense-by-category", "expense-by-account", "expense-by-member"};
    for (size_t i = 0; i < crossTables().size(); ++i)
        k.push_back({crossNames[i], false, [i](Database& db, const Request& r) {
                         const CrossTableInfo& info = crossTables()[i];
                         return ReportSheets::crossTableSheet(r.book, info, crossTableReport(db, r.book, info));
                     }});
    return k;
}

std::optional<QDate> parseDay(const QString& text)
{
    // The explicit format accepts only yyyy-MM-dd and rejects days that do not exist.
    const QDate d = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        return std::nullopt;
    return d;
}

// KIND and DATAFILE come first by position. The options follow, each taking the next word as its
// value except --csv.
int runReport(const QStringList& argsIn)
{
    QStringList args = argsIn;
    if (args.size() < 2)
        return toolUsageError(kReport);
    const QString kindName = args.takeFirst();
    const QString file = args.takeFirst();
    Request r;
    QString xlsx;
    bool csv = false;
    while (!args.isEmpty()) {
        const QString opt = args.takeFirst();
        if (opt == QLatin1String("--csv")) {
            csv = true;
            continue;
        }
        // An option other than --csv given last, with no value, is a usage error.
        if (args.isEmpty())
            return toolUsageError(kReport);
        const QString value = args.takeFirst();
        if (opt == QLatin1String("--book")) {
            r.book = value;
        } else if (opt == QLatin1String("--xlsx")) {
            xlsx = value;
        } else if (opt == QLatin1String("--from") || opt == QLatin1String("--to")) {
            const auto d = parseDay(value);
            if (!d) {
                toolErr() << "account-tool report: not a date (yyyy-mm-dd): " << value << Qt::endl;
                return ToolUsage;
            }
            (opt == QLatin1String("--from") ? r.from : r.to) = d;
        } else {
            return toolUsageError(kReport);
        }
    }
    // --csv and --xlsx exclude each other, and --from needs --to (and the other way round).
    if (r.book.isEmpty() || (csv && !xlsx.isEmpty()) || (r.from.has_value() != r.to.has_value()))
        return toolUsageError(kReport);

    const std::vector<Kind> all = kinds();
    const auto kind = std::find_if(all.begin(), all.end(), [&](const Kind& k) { return kindName == QLatin1String(k.name); });
    if (kind == all.end()) {
        toolErr() << "account-tool report: unknown report \"" << kindName << "\"" << Qt::endl;
        return toolUsageError(kReport);
    }
    // Dates given to a whole-book report are refused rather than ignored.
    if (r.from && !kind->takesDates) {
        toolErr() << "account-tool report: " << kindName << " covers the whole book and takes no dates" << Qt::endl;
        return ToolUsage;
    }
    try {
        Database db(file);
        // The book is checked in SBook before any maker runs.
        if (!db.exists(QStringLiteral("SELECT 1 FROM SBook WHERE BName=?"), {r.book})) {
            toolErr() << "account-tool report: no book named " << r.book << Qt::endl;
            return ToolFailed;
        }
        const SheetDoc doc = kind->make(db, r);
        if (!xlsx.isEmpty()) {
            // An empty string means the workbook was written.
            const QString error = SheetExport::write(doc, xlsx);
            if (!error.isEmpty()) {
                toolErr() << "account-tool report: " << error << Qt::endl;
                return ToolFailed;
            }
            // As private as the data file it comes from.
            FileModes::setMode(xlsx, FileModes::modeOf(file));
            return ToolOk;
        }
        if (csv) {
            // The byte-order mark tells spreadsheet programs the text is UTF-8.
            toolOut() << QChar(0xFEFF) << ReportSheets::csvText(doc);
            return ToolOk;
        }
        // With neither --xlsx nor --csv, the rows are printed as tab-separated text.
        for (const QStringList& row : ReportSheets::sheetRows(doc, true))
            toolOut() << row.join(QLatin1Char('\t')) << '\n';
    } catch (const DbError& e) {
        toolErr() << "account-tool report: " << e.message() << Qt::endl;
        return ToolFailed;
    }
    return ToolOk;
}

} // namespace
