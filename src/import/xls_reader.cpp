/*
 * Reads one worksheet of a compound-document workbook through FreeXL into a SheetTable. FreeXL may
 * reject a workbook whose Workbook stream sits in the mini stream. In that case readSheet has
 * smallWorkbookStream pull the stream out of the raw file bytes, has compoundFileWith wrap it in a
 * new compound file written to a temporary file, and opens that file instead. It then chooses the
 * sheet by name, checks its dimensions against SheetLimits, and passes every cell, converted by
 * cellText, to a SheetTableBuilder. Handle closes the FreeXL handle on every return path.
 */
#include "import/xls_reader.h"

#include "import/cell_text.h"

#include <QFile>
#include <QTemporaryFile>
#include <algorithm>
#include <freexl.h>

namespace {

// Owns one FreeXL handle and closes it when it goes out of scope, so each early return releases
// it. Code that puts a new handle into h must close the old one first.
class Handle {
public:
    ~Handle()
    {
        if (h)
            freexl_close(h);
    }
    const void* h = nullptr;
};

// Turns one FreeXL cell into table text. Integers and doubles become number texts. Text cells are
// date-normalised only in DayOnly mode. Date-time cells keep only their first 10 characters (the
// day) in DayOnly mode. Time-only cells stay whole in both modes. Any other type, including empty
// cells, gives an empty text, which the builder does not store.
QString cellText(const FreeXL_CellValue& v, SheetDates dates)
{
    const bool day = dates == SheetDates::DayOnly;
    switch (v.type) {
    case FREEXL_CELL_INT:
        return QString::number(v.value.int_value);
    case FREEXL_CELL_DOUBLE:
        return CellText::number(v.value.double_value);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
        return day ? CellText::normalizeDate(QString::fromUtf8(v.value.text_value)) : QString::fromUtf8(v.value.text_value);
    case FREEXL_CELL_DATE:
        // Date cells are cut to their first 10 characters in both modes.
        return QString::fromUtf8(v.value.text_value).left(10);
    case FREEXL_CELL_DATETIME:
        // "yyyy-mm-dd hh:mm:ss".
        return day ? QString::fromUtf8(v.value.text_value).left(10) : QString::fromUtf8(v.value.text_value);
    case FREEXL_CELL_TIME:
        return QString::fromUtf8(v.value.text_value);
    default:
        return {};
    }
}

// ---- a workbook stream kept in the compound file's mini stream -------------
//
// A compound file keeps streams under 4096 bytes in its mini stream; writers
// of small workbooks put the whole Workbook stream there.  FreeXL refuses
// such files, so the stream is taken out here and written again into a
// compound file of its own with the stream in ordinary sectors (padded to
// the mini stream's limit; BIFF readers stop at the workbook's last EOF).

constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kFreeSector = 0xFFFFFFFF;
constexpr quint32 kFatSector = 0xFFFFFFFD;
constexpr quint32 kNoStream = 0xFFFFFFFF;
// Streams smaller than this live in the mini stream. compoundFileWith pads the copied stream to at
// least this size so that the new file keeps it in ordinary sectors.
constexpr int kMiniLimit = 4096;

// Little-endian read. An offset outside the buffer gives kEndOfChain, so a lookup past the end
// ends the chain that uses it instead of reading beyond the data.
quint32 u32(const QByteArray& b, qsizetype at)
{
    if (at < 0 || at + 4 > b.size())
        return kEndOfChain;
    const auto* p = reinterpret_cast<const uchar*>(b.constData() + at);
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}
// Outside the buffer this gives 0, which fails the sector-shift and mini-shift checks in
// smallWorkbookStream.
quint16 u16(const QByteArray& b, qsizetype at)
{
    if (at < 0 || at + 2 > b.size())
        return 0;
    const auto* p = reinterpret_cast<const uchar*>(b.constData() + at);
    return quint16(p[0] | p[1] << 8);
}
// Writes low byte first, without a bounds check; each caller sizes its buffer before writing.
void put32(QByteArray& b, qsizetype at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}
void put16(QByteArray& b, qsizetype at, quint16 v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}

// The small Workbook stream of a compound file; empty when the file has
// none, it is not in the mini stream, or the file does not hold together.
QByteArray smallWorkbookStream(const QByteArray& file)
{
    // The file needs at least a full 512-byte header and must start with the compound-document
    // signature.
    if (file.size() < 512 || !file.startsWith(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)))
        return {};
    // The sector size is 1 << shift, so only 512- and 4096-byte sectors are accepted. The mini
    // sector shift must be 6, giving the 64-byte mini sectors that the copy loop below assumes.
    const int shift = u16(file, 0x1E);
    if ((shift != 9 && shift != 12) || u16(file, 0x20) != 6)
        return {};
    const qsizetype sectorSize = qsizetype(1) << shift;
    // Counts the sectors after the 512-byte header and rounds a partial last one up. For example,
    // a 5,000-byte file with 512-byte sectors gives (4,488 + 511) / 512 = 9.
    const qsizetype sectors = (file.size() - 512 + sectorSize - 1) / sectorSize;
    // Sector n starts after the header, at (n + 1) << shift. With 512-byte sectors, sector 0
    // starts at offset 512.
    auto sectorAt = [&](quint32 sector) { return qsizetype(sector + 1) << shift; };

    // The FAT, from the sectors the header and the DIFAT chain list.
    QList<quint32> fatSectors;
    // The header lists up to 109 FAT sector numbers starting at 0x4C. Entries that are not below
    // the sector count, free markers included, are skipped.
    for (int i = 0; i < 109; ++i)
        if (const quint32 s = u32(file, 0x4C + 4 * i); s < quint32(sectors))
            fatSectors << s;
    // More FAT sector numbers come from the DIFAT chain. Each DIFAT sector holds sectorSize / 4 -
    // 1 numbers and keeps the next DIFAT sector in its last four bytes. The counter n limits the
    // walk to the sector count, so a looping chain still ends.
    for (quint32 d = u32(file, 0x44), n = 0; d < quint32(sectors) && n < quint32(sectors); ++n) {
        for (qsizetype i = 0; i < sectorSize / 4 - 1; ++i)
            if (const quint32 s = u32(file, sectorAt(d) + 4 * i); s < quint32(sectors))
                fatSectors << s;
        d = u32(file, sectorAt(d) + sectorSize - 4);
    }
    // The FAT is those sectors joined and read as 32-bit entries; fat[s] is the sector that
    // follows s in its chain.
    QList<quint32> fat;
    for (quint32 s : fatSectors)
        for (qsizetype i = 0; i < sectorSize / 4; ++i)
            fat << u32(file, sectorAt(s) + 4 * i);
    // A chain of sectors as bytes, up to `limit`; a loop or a sector outside
    // the file ends it.
    auto chain = [&](quint32 start, qsizetype limit) {
        QByteArray out;
        // A sector must lie both inside the file and inside the FAT. The n <= sectors bound stops
        // a cyclic chain after at most sectors + 1 reads.
        for (qsizetype n = 0; start < quint32(sectors) && start < quint32(fat.size()) && n <= sectors && out.size() < limit; ++n) {
            out += file.mid(sectorAt(start), sectorSize);
            start = fat[start];
        }
        return out.left(limit);
    };
    // The directory chain starts at the sector given at header offset 0x30 and may be as long as
    // the whole file.
    const QByteArray directory = chain(u32(file, 0x30), sectors * sectorSize);
    // Fewer than 128 bytes cannot hold even one directory entry.
    if (directory.size() < 128)
        return {};
    quint32 start = kEndOfChain;
    qsizetype size = -1;
    // Each directory entry is 128 bytes long. Its UTF-16 name takes up to 64 bytes, and its stored
    // length counts the terminating null, so nameBytes / 2 - 1 characters are read. For example,
    // "Workbook" is stored as 18 bytes and yields 8 characters.
    for (qsizetype at = 0; at + 128 <= directory.size(); at += 128) {
        const int nameBytes = std::min<int>(u16(directory, at + 0x40), 64);
        const QString name = QString::fromUtf16(reinterpret_cast<const char16_t*>(directory.constData() + at),
                                                std::max(0, nameBytes / 2 - 1));
        // The entry must have type 2, the type compoundFileWith also gives its Workbook entry. The
        // first entry named Workbook or Book, in any letter case, supplies its first sector (at
        // 0x74) and its size (at 0x78).
        if (directory[at + 0x42] == 2 &&
            (name.compare(QLatin1String("Workbook"), Qt::CaseInsensitive) == 0 || name.compare(QLatin1String("Book"), Qt::CaseInsensitive) == 0)) {
            start = u32(directory, at + 0x74);
            size = u32(directory, at + 0x78);
            break;
        }
    }
    // The stream is used only if it is smaller than both the file's cutoff at header offset 0x38
    // and kMiniLimit. When no entry matched, size is still -1 and the result is empty.
    if (size <= 0 || size >= qsizetype(u32(file, 0x38)) || size >= kMiniLimit)
        return {};
    // The mini stream is the root entry's stream, cut in 64-byte sectors
    // that the mini FAT chains.
    const QByteArray mini = chain(u32(directory, 0x74), u32(directory, 0x78));
    // The mini FAT starts at the sector given at 0x3C and is as many sectors long as the count at
    // 0x40.
    const QByteArray miniFatBytes = chain(u32(file, 0x3C), qsizetype(u32(file, 0x40)) * sectorSize);
    QByteArray out;
    // Follows the mini FAT from the stream's first mini sector and copies 64 bytes per step. n
    // limits the steps to the number of mini sectors, so a loop still ends. A mini sector past the
    // end of the mini stream empties the whole result.
    for (qsizetype n = 0; out.size() < size && n <= mini.size() / 64; ++n) {
        if (qsizetype(start) * 64 + 64 > mini.size())
            return {};
        out += mini.mid(qsizetype(start) * 64, 64);
        start = u32(miniFatBytes, qsizetype(start) * 4);
    }
    // A chain that ended early gives an empty result; otherwise the padding of the last mini
    // sector is cut off. For example, a 1,000-byte stream takes 16 mini sectors (1,024 bytes) and
    // is trimmed to 1,000.
    return out.size() >= size ? out.left(size) : QByteArray();
}

// A compound file of 512-byte sectors holding the stream as "Workbook" in
// ordinary sectors: a FAT sector, a directory sector, the stream.
QByteArray compoundFileWith(const QByteArray& stream)
{
    QByteArray data = stream;
    // Pads to whole 512-byte sectors and to at least kMiniLimit bytes. For example, a 1,000-byte
    // stream becomes 4,096 bytes, which is 8 sectors.
    data.append(QByteArray(std::max<qsizetype>(kMiniLimit, (data.size() + 511) / 512 * 512) - data.size(), '\0'));
    const quint32 dataSectors = quint32(data.size() / 512);
    QByteArray header(512, '\0');
    header.replace(0, 8, QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    put16(header, 0x18, 0x3E);
    put16(header, 0x1A, 3);
    put16(header, 0x1C, 0xFFFE);
    // Uses 512-byte sectors and 64-byte mini sectors, the values smallWorkbookStream accepts. The
    // FAT is one sector at sector 0, the directory sits at sector 1, and the cutoff is kMiniLimit.
    put16(header, 0x1E, 9);
    put16(header, 0x20, 6);
    put32(header, 0x2C, 1);           // FAT sectors
    put32(header, 0x30, 1);           // the directory
    put32(header, 0x38, kMiniLimit);
    put32(header, 0x3C, kEndOfChain); // no mini FAT
    put32(header, 0x44, kEndOfChain); // no DIFAT sectors
    // Only the first header FAT slot is used, pointing at sector 0; the rest are marked free.
    for (int i = 0; i < 109; ++i)
        put32(header, 0x4C + 4 * i, i == 0 ? 0 : kFreeSector);
    // Entry 0 marks sector 0 as the FAT itself and entry 1 ends the directory's one-sector chain.
    // Data sectors run from sector 2, each pointing to the next. With 8 data sectors, entries 2 to
    // 8 hold 3 to 9 and entry 9 ends the chain. The single FAT sector has room for 126 data
    // sectors, and entries it does not use stay free.
    QByteArray fat(512, '\xFF');
    put32(fat, 0, kFatSector);
    put32(fat, 4, kEndOfChain);
    for (quint32 i = 0; i < dataSectors; ++i)
        put32(fat, 4 * (2 + i), i + 1 == dataSectors ? kEndOfChain : 3 + i);
    QByteArray directory(512, '\0');
    // Names are written as UTF-16, and the length counts a terminating null, which the zero-filled
    // buffer already holds. Both sibling links are set to none and only the child link is given.
    auto entry = [&](int index, const QString& name, char type, quint32 child, quint32 first, quint32 size) {
        const qsizetype at = index * 128;
        for (qsizetype i = 0; i < name.size(); ++i)
            put16(directory, at + 2 * i, name[i].unicode());
        put16(directory, at + 0x40, name.isEmpty() ? 0 : quint16(2 * (name.size() + 1)));
        directory[at + 0x42] = type;
        directory[at + 0x43] = 1;    // black
        put32(directory, at + 0x44, kNoStream);
        put32(directory, at + 0x48, kNoStream);
        put32(directory, at + 0x4C, child);
        put32(directory, at + 0x74, first);
        put32(directory, at + 0x78, size);
    };
    // The root entry has no stream of its own and holds the Workbook entry as its only child. The
    // Workbook stream starts at sector 2 with its padded size, which is at least kMiniLimit, so
    // readers look for it in ordinary sectors. Entries 2 and 3 are left empty to fill the 512-byte
    // directory sector.
    entry(0, QStringLiteral("Root Entry"), 5, 1, kEndOfChain, 0);
    entry(1, QStringLiteral("Workbook"), 2, kNoStream, 2, quint32(data.size()));
    entry(2, QString(), 0, kNoStream, 0, 0);
    entry(3, QString(), 0, kNoStream, 0, 0);
    // The order matches the sector numbers used above: the header, then the FAT at sector 0, the
    // directory at sector 1 and the data from sector 2 on.
    return header + fat + directory + data;
}

} // namespace

namespace XlsReader {

// First tries FreeXL on the file itself and falls back to the rewritten copy. Every FreeXL error
// code is then mapped to a user message, the sheet is located, and the cells are read row by row.
SheetReadResult readSheet(const QString& path, const QString& sheetName, SheetDates dates)
{
    Handle xls;
    int rc = freexl_open(QFile::encodeName(path).constData(), &xls.h);
    // Declared at function scope so that the temporary file still exists while FreeXL reads from
    // it in this function.
    QTemporaryFile plain;
    // Only these two FreeXL errors start the rewrite. If the stream cannot be extracted or
    // written, rc keeps the first error and the mapping below reports it as damaged.
    if (rc == FREEXL_INVALID_MINI_STREAM || rc == FREEXL_CFBF_ILLEGAL_MINI_FAT_ENTRY) {
        // A small workbook in the mini stream: read from a copy that holds it
        // in ordinary sectors.
        QFile file(path);
        const QByteArray stream = file.open(QIODevice::ReadOnly) ? smallWorkbookStream(file.readAll()) : QByteArray();
        if (!stream.isEmpty() && plain.open() && plain.write(compoundFileWith(stream)) > 0 && plain.flush()) {
            // A handle left by the first attempt is closed here because Handle only closes
            // whatever h holds at the end.
            if (xls.h)
                freexl_close(xls.h);
            xls.h = nullptr;
            rc = freexl_open(QFile::encodeName(plain.fileName()).constData(), &xls.h);
        }
    }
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

    // An empty name picks sheet 0 at once. Otherwise pass 0 looks for an exact match and pass 1
    // ignores case, so "sheet1" only matches "Sheet1" when no sheet is named exactly "sheet1". The
    // i < 65535 bound keeps the index within unsigned short.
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
    // An empty name with no sheets at all means a damaged workbook rather than a missing sheet.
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
    // The limits are checked before any cell is read, and the message gives the size as
    // rows×columns.
    if (rows > unsigned(SheetLimits::kMaxRows) || columns > SheetLimits::kMaxColumns)
        return SheetReadResult::failure(SheetMessages::cellOutOfRange(QStringLiteral("%1×%2").arg(rows).arg(columns)));

    SheetTableBuilder builder;
    // Every cell of the dimension rectangle is queried, empty ones included. The builder drops
    // empty texts and enforces the cell-slot limit, and a FreeXL error on any single cell fails
    // the whole read.
    for (unsigned int r = 0; r < rows; ++r)
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(xls.h, r, c, &v) != FREEXL_OK)
                return SheetReadResult::failure(SheetMessages::damaged());
            if (!builder.set(int(r), int(c), cellText(v, dates)))
                return SheetReadResult::failure(SheetMessages::tooLarge());
        }
    SheetReadResult result;
    result.table = builder.finish();
    return result;
}

} // namespace XlsReader
