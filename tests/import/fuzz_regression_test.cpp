// Every input the fuzzer keeps, and every input that once broke the reader,
// read again by the ordinary build: a table or a message, never a crash.

#include "import/fuzz/fuzz_input.h"
#include "import/xlsx_reader.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

TEST(XlsxFuzzInputs, EveryKeptInputGivesATableOrAMessage)
{
    int read = 0;
    for (const char* folder : {"fuzz_corpus", "fuzz_crashers"}) {
        const QDir dir(QStringLiteral(ACCOUNT_SOURCE_DIR "/tests/import/") + QLatin1String(folder));
        for (const QString& name : dir.entryList(QDir::Files)) {
            QFile f(dir.filePath(name));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
            const SheetReadResult r = XlsxReader::readSheetFromMemory(fuzzWorkbook(f.readAll()), QStringLiteral("Sheet1"));
            EXPECT_NE(r.ok(), !r.error.isEmpty()) << name.toStdString();
            ++read;
        }
    }
    EXPECT_GT(read, 0) << "the corpus is missing";
}

// The seeds in both forms: a part list and the same parts zipped.
TEST(XlsxFuzzInputs, PartListsPackIntoReadableWorkbooks)
{
    const QString corpus = QStringLiteral(ACCOUNT_SOURCE_DIR "/tests/import/fuzz_corpus/");
    for (const char* seed : {"shared", "inline", "second"}) {
        QFile parts(corpus + QStringLiteral("parts_") + QLatin1String(seed));
        QFile zipped(corpus + QStringLiteral("zip_") + QLatin1String(seed) + QStringLiteral(".xlsx"));
        ASSERT_TRUE(parts.open(QIODevice::ReadOnly) && zipped.open(QIODevice::ReadOnly)) << seed;
        const SheetReadResult a = XlsxReader::readSheetFromMemory(fuzzWorkbook(parts.readAll()), QStringLiteral("Sheet1"));
        const SheetReadResult b = XlsxReader::readSheetFromMemory(zipped.readAll(), QStringLiteral("Sheet1"));
        ASSERT_TRUE(a.ok()) << seed << ": " << a.error.toStdString();
        EXPECT_FALSE(a.table.titles.isEmpty()) << seed;
        EXPECT_EQ(a.table.titles, b.table.titles) << seed;
        EXPECT_EQ(a.table.rows, b.table.rows) << seed;
    }
}

} // namespace
