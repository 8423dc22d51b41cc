#include "import/xls_reader.h"

#include "import/cell_text.h"

#include <QFile>
#include <freexl.h>

namespace {

class Handle {
public:
    ~Handle()
    {
        if (h)
            freexl_close(h);
    }
    const void* h = nullptr;
};

QString cellText(const FreeXL_CellValue& v)
{
    switch (v.type) {
    case FREEXL_CELL_INT:
        return QString::number(v.value.int_value);
    case FREEXL_CELL_DOUBLE:
        return CellText::number(v.value.double_value);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
        return CellText::normalizeDate(QString::fromUtf8(v.value.text_value));
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
        // "yyyy-mm-dd" or "yyyy-mm-dd hh:mm:ss": the day only.
        return QString::fromUtf8(v.value.text_value).left(10);
    case FREEXL_CELL_TIME:
        return QString::fromUtf8(v.value.text_value);
    default:
        return {};
    }
}

} // namespace

namespace XlsReader {

SheetReadResult readSheet(const QString& path, const QString& sheetName)
{
    Handle xls;
    const int rc = freexl_open(QFile::encodeName(path).constData(), &xls.h);
    if (rc != FREEXL_OK) {
        if (rc == FREEXL_FILE_NOT_FOUND)
            return SheetReadResult::failure(SheetMessages::cannotOpen(path));
        if (rc == FREEXL_INSUFFICIENT_MEMORY)
            return SheetReadResult::failure(SheetMessages::tooLarge());
        if (rc == FREEXL_INVALID_CFBF_HEADER)
            return SheetReadResult::failure(SheetMessages::notASpreadsheet());
        return SheetReadResult::failure(SheetMessages::damaged());
    }
    unsigned int info = 0;
    if (freexl_get_info(xls.h, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
        return SheetReadResult::failure(SheetMessages::passwordProtected());
    unsigned int sheets = 0;
    if (freexl_get_info(xls.h, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK)
        return SheetReadResult::failure(SheetMessages::damaged());

    int found = sheetName.isEmpty() && sheets > 0 ? 0 : -1;
    for (int pass = 0; pass < 2 && found < 0; ++pass)
        for (unsigned int i = 0; i < sheets && i < 65535; ++i) {
            const char* name = nullptr;
            if (freexl_get_worksheet_name(xls.h, (unsigned short)i, &name) != FREEXL_OK || !name)
                continue;
            const QString n = QString::fromUtf8(name);
            if (pass == 0 ? n == sheetName : n.compare(sheetName, Qt::CaseInsensitive) == 0) {
                found = int(i);
                break;
            }
        }
    if (found < 0 && sheetName.isEmpty())
        return SheetReadResult::failure(SheetMessages::damaged());
    if (found < 0)
        return SheetReadResult::failure(SheetMessages::noSheet(sheetName));
    if (freexl_select_active_worksheet(xls.h, (unsigned short)found) != FREEXL_OK)
        return SheetReadResult::failure(SheetMessages::damaged());

    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_worksheet_dimensions(xls.h, &rows, &columns) != FREEXL_OK)
        return SheetReadResult::failure(SheetMessages::damaged());
    if (rows > unsigned(SheetLimits::kMaxRows) || columns > SheetLimits::kMaxColumns)
        return SheetReadResult::failure(SheetMessages::cellOutOfRange(QStringLiteral("%1×%2").arg(rows).arg(columns)));

    SheetTableBuilder builder;
    for (unsigned int r = 0; r < rows; ++r)
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(xls.h, r, c, &v) != FREEXL_OK)
                return SheetReadResult::failure(SheetMessages::damaged());
            if (!builder.set(int(r), int(c), cellText(v)))
                return SheetReadResult::failure(SheetMessages::tooLarge());
        }
    SheetReadResult result;
    result.table = builder.finish();
    return result;
}

} // namespace XlsReader
