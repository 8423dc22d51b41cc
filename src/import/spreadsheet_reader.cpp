#include "import/spreadsheet_reader.h"

#include "import/xls_reader.h"
#include "import/xlsx_reader.h"

#include <QFile>
#include <QFileInfo>

namespace SpreadsheetReader {

SheetReadResult readSheet(const QString& path, const QString& sheetName)
{
    const QFileInfo info(path);
    if (!info.exists() || info.isDir())
        return SheetReadResult::failure(SheetMessages::cannotOpen(path));
    if (info.size() > SheetLimits::kMaxFileBytes)
        return SheetReadResult::failure(SheetMessages::tooLarge());

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return SheetReadResult::failure(SheetMessages::cannotOpen(path));
    const QByteArray head = file.read(8);
    file.close();

    static const char zipMagic[] = {'P', 'K', '\x03', '\x04'};
    static const char cfbMagic[] = {'\xD0', '\xCF', '\x11', '\xE0', '\xA1', '\xB1', '\x1A', '\xE1'};
    if (head.startsWith(QByteArray::fromRawData(zipMagic, 4)))
        return XlsxReader::readSheet(path, sheetName);
    if (head == QByteArray::fromRawData(cfbMagic, 8))
        return XlsReader::readSheet(path, sheetName);
    return SheetReadResult::failure(SheetMessages::notASpreadsheet());
}

} // namespace SpreadsheetReader
