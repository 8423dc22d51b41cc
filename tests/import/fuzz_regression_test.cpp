// Every input the fuzzer keeps, read again by the ordinary build: a sound
// table or one of the readers' own messages with no table, the same answer
// each time, never a crash.

#include "import/fuzz/fuzz_input.h"
#include "import/xlsx_reader.h"
#include "support/qstring_print.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

TEST(XlsxFuzzInputs, EveryKeptInputGivesASoundTableOrAReadersMessage)
{
    const QDir dir(QStringLiteral(ACCOUNT_SOURCE_DIR "/tests/import/fuzz_corpus"));
    int tables = 0, messages = 0;
    for (const QString& name : dir.entryList(QDir::Files)) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        const QByteArray workbook = fuzzWorkbook(f.readAll());
        const SheetReadResult r = XlsxReader::readSheetFromMemory(workbook, QStringLiteral("Sheet1"));
        EXPECT_EQ(fuzzAnswerProblem(r), QString()) << name.toStdString();
        const SheetReadResult again = XlsxReader::readSheetFromMemory(workbook, QStringLiteral("Sheet1"));
        EXPECT_EQ(again.error, r.error) << name.toStdString();
        EXPECT_EQ(again.table.titles, r.table.titles) << name.toStdString();
        EXPECT_EQ(again.table.rows, r.table.rows) << name.toStdString();
        ++(r.ok() ? tables : messages);
    }
    // The corpus reaches both answers.
    EXPECT_GT(tables, 0) << "the corpus is missing";
    EXPECT_GT(messages, 0);
}

// The checker itself: each kind of unsound answer is named.
TEST(XlsxFuzzInputs, TheCheckNamesUnsoundAnswers)
{
    SheetReadResult both = SheetReadResult::failure(SheetMessages::damaged());
    both.table.titles = QStringList{QStringLiteral("日期")};
    EXPECT_NE(fuzzAnswerProblem(both), QString());
    EXPECT_NE(fuzzAnswerProblem(SheetReadResult::failure(QStringLiteral("Not a zip archive"))), QString());
    SheetReadResult rowsOnly;
    rowsOnly.table.rows = {QStringList{QStringLiteral("1")}};
    EXPECT_NE(fuzzAnswerProblem(rowsOnly), QString());
    EXPECT_EQ(fuzzAnswerProblem(SheetReadResult::failure(SheetMessages::damagedXml(QStringLiteral("xl/workbook.xml"), 3))), QString());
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
