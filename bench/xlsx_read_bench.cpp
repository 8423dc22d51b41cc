// Reading a 100,000-row, six-column .xlsx (written here with libxlsxwriter,
// the way a spreadsheet program stores it: shared strings, a date style)
// against merely unzipping and parsing the same XML parts with expat. The
// reader should take at most twice the bare work.

#include "bench_support.h"
#include "import/spreadsheet_reader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <expat.h>
#include <zip.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

constexpr int kRows = 100000;
QString g_path;

void BM_Reader(benchmark::State& state)
{
    for (auto _ : state) {
        const SheetReadResult r = SpreadsheetReader::readSheet1(g_path);
        if (!r.ok() || r.table.rows.size() != kRows || r.table.rows[0].size() != 6) {
            state.SkipWithError("the reader did not give 100,000 rows of six columns");
            return;
        }
        benchmark::DoNotOptimize(r.table.rows.data());
    }
}

// The parts the reader reads, inflated and parsed without any handler.
void BM_BareUnzipAndParse(benchmark::State& state)
{
    static const char* parts[] = {"_rels/.rels", "xl/workbook.xml", "xl/_rels/workbook.xml.rels",
                                  "xl/styles.xml", "xl/sharedStrings.xml", "xl/worksheets/sheet1.xml"};
    std::vector<char> buf(256 * 1024);
    for (auto _ : state) {
        int err = 0;
        zip_t* z = zip_open(QFile::encodeName(g_path).constData(), ZIP_RDONLY, &err);
        if (!z) {
            state.SkipWithError("cannot open the workbook");
            return;
        }
        for (const char* part : parts) {
            zip_file_t* f = zip_fopen(z, part, 0);
            if (!f) {
                state.SkipWithError("part missing");
                break;
            }
            XML_Parser p = XML_ParserCreate(nullptr);
            zip_int64_t n;
            while ((n = zip_fread(f, buf.data(), buf.size())) > 0)
                XML_Parse(p, buf.data(), int(n), XML_FALSE);
            XML_Parse(p, "", 0, XML_TRUE);
            XML_ParserFree(p);
            zip_fclose(f);
        }
        zip_discard(z);
    }
}

BENCHMARK(BM_Reader)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_BareUnzipAndParse)->Unit(benchmark::kMillisecond)->MinTime(3);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (!run.error_occurred)
                cpu[run.run_name.function_name] = run.GetAdjustedCPUTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> cpu;
};

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir dir;
    g_path = dir.filePath(QStringLiteral("expenses.xlsx"));
    const ExpenseSheetNames names{{"餐饮", "交通", "房租", "水电", "通讯", "服装", "医疗", "教育"},
                                  {"现金", "工商银行", "建设银行", "支付宝", "微信"},
                                  {"爸爸", "妈妈", "儿子"}};
    if (!writeExpenseWorkbook(g_path, kRows, names, 45000, 700, 1)) {
        std::fprintf(stderr, "cannot write the benchmark workbook\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // Both run on one thread; CPU time keeps the ratio steady on a busy machine.
    const auto reader = reporter.cpu.find("BM_Reader");
    const auto bare = reporter.cpu.find("BM_BareUnzipAndParse");
    if (reader == reporter.cpu.end() || bare == reporter.cpu.end())
        return reporter.cpu.empty() ? 1 : 0; // a filtered run
    std::printf("reader / bare unzip+parse (CPU time): %.2f (target: at most 2.00)\n", reader->second / bare->second);
    return 0;
}
