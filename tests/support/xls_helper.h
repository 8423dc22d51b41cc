#pragma once
// Tests run from build/tests, where no account-tool lies next to them: .xls
// files are read by the account-tool of this build.

#include "import/spreadsheet_reader.h"

inline void useBuiltXlsHelper()
{
    SpreadsheetReader::setXlsHelper(QStringLiteral(ACCOUNT_PROGRAM_DIR "/account-tool"));
}
