// libFuzzer target for the .xlsx reader; fuzz_input.h tells how an input
// becomes a workbook.

#include "import/fuzz/fuzz_input.h"
#include "import/xlsx_reader.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const SheetReadResult r = XlsxReader::readSheetFromMemory(fuzzWorkbook(input), QStringLiteral("Sheet1"));
    if (!fuzzAnswerProblem(r).isEmpty())
        __builtin_trap();
    return 0;
}
