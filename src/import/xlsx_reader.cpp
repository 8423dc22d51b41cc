/*
 * Reads one worksheet of an xlsx package into a SheetTable by streaming its XML parts through
 * expat. readArchive follows the package relationships to the workbook part, chooses the sheet by
 * name, and resolves the sheet part through the workbook's relationships. It parses the styles and
 * shared-strings parts before the sheet, because sheet cells refer to both by index. Each part has
 * a handler type with start, end and text methods that parsePart connects to expat, and a
 * handler's fail stops parsing while keeping the first message. SheetHandler turns each cell into
 * text for a SheetTableBuilder.
 */
#include "import/xlsx_reader.h"

#include "import/cell_text.h"
#include "import/zip_archive.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <charconv>
#include <cstring>
#include <expat.h>
#include <string>
#include <vector>

namespace {

// ---- expat plumbing -------------------------------------------------------

// Element and attribute names without any namespace prefix ("x:c" -> "c").
inline const char* localName(const char* name)
{
    // Cuts at the last colon; a name with no colon is returned unchanged.
    const char* colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

// Only the first argument loses its prefix, so want must be given without one.
inline bool is(const char* name, const char* want)
{
    return std::strcmp(localName(name), want) == 0;
}

// expat passes attributes as name/value pairs ending with a null name. The first one whose local
// name matches wins, so "r:id" is found by asking for "id".
const char* attr(const char** atts, const char* want)
{
    for (; *atts; atts += 2)
        if (is(atts[0], want))
            return atts[1];
    return nullptr;
}

// State shared by every part handler; parser is set only while parsePart runs.
struct Handler {
    XML_Parser parser = nullptr;
    QString error; // set when the content itself is refused

    // Only the first message is kept, so a later failure cannot hide the cause. Stopping makes the
    // current XML_Parse call fail, and parsePart reports error in preference to broken XML.
    void fail(const QString& message)
    {
        if (error.isEmpty())
            error = message;
        XML_StopParser(parser, XML_FALSE);
    }
};

template <class H>
void XMLCALL onStart(void* user, const XML_Char* name, const XML_Char** atts)
{
    // expat calls plain functions with the user-data pointer. Each function casts it back to the
    // handler type that parsePart registered and passes the element name without its prefix.
    static_cast<H*>(user)->start(localName(name), atts);
}

template <class H>
void XMLCALL onEnd(void* user, const XML_Char* name)
{
    static_cast<H*>(user)->end(localName(name));
}

template <class H>
void XMLCALL onText(void* user, const XML_Char* s, int len)
{
    static_cast<H*>(user)->text(s, len);
}

void XMLCALL onDoctype(void* user, const XML_Char*, const XML_Char*, const XML_Char*, int)
{
    // Package parts never carry a DTD; one here is a crafted file.
    static_cast<Handler*>(user)->fail(SheetMessages::damaged());
}

// Parses one part of the package. Returns an empty text on success, the
// message for the user otherwise.
template <class H>
QString parsePart(ZipArchive& zip, const QString& part, H& handler, bool required = true)
{
    XML_Parser p = XML_ParserCreate(nullptr);
    if (!p)
        return SheetMessages::tooLarge();
    handler.parser = p;
    XML_SetUserData(p, &handler);
    XML_SetElementHandler(p, &onStart<H>, &onEnd<H>);
    XML_SetCharacterDataHandler(p, &onText<H>);
    XML_SetStartDoctypeDeclHandler(p, &onDoctype);

    bool xmlBroken = false;
    ZipArchive::Status st = zip.read(part, [&](const char* data, size_t size) {
        // The callback returns false at the first XML error, and the final call below is skipped
        // after it.
        if (XML_Parse(p, data, int(size), XML_FALSE) != XML_STATUS_OK) {
            xmlBroken = true;
            return false;
        }
        return true;
    });
    // The closing call with isFinal set runs only after every chunk was read and parsed; it
    // catches a document that ends before its elements are closed.
    if (st == ZipArchive::Status::Ok && !xmlBroken && XML_Parse(p, "", 0, XML_TRUE) != XML_STATUS_OK)
        xmlBroken = true;
    // The line number is taken before the parser is freed, for the damaged-XML message.
    const qint64 line = qint64(XML_GetCurrentLineNumber(p));
    XML_ParserFree(p);
    handler.parser = nullptr;

    // The handler's own message is reported first, then the archive status, then broken XML. A
    // missing optional part returns an empty text, which means success with the handler left
    // empty.
    if (!handler.error.isEmpty())
        return handler.error;
    switch (st) {
    case ZipArchive::Status::Ok:
        break;
    case ZipArchive::Status::Missing:
        return required ? SheetMessages::damaged() : QString();
    case ZipArchive::Status::TooLarge:
        return SheetMessages::tooLarge();
    default:
        return SheetMessages::damaged();
    }
    if (xmlBroken)
        return SheetMessages::damagedXml(part, line);
    return {};
}

// "_x000D_" and friends: characters that XML cannot carry, escaped by the
// spreadsheet program.
QString decodeText(const std::string& s)
{
    QString t = QString::fromUtf8(s.data(), qsizetype(s.size()));
    // When the bytes contain no "_x" at all, the decoded text is returned as is.
    if (s.find("_x") == std::string::npos)
        return t;
    QString out;
    out.reserve(t.size());
    for (qsizetype i = 0; i < t.size(); ++i) {
        // Only "_x" followed by four hex digits and a closing underscore is replaced, so
        // "a_x0041_b" becomes "aAb". A sequence that does not parse as hex stays as written.
        if (t[i] == QLatin1Char('_') && i + 6 < t.size() && t[i + 1] == QLatin1Char('x') && t[i + 6] == QLatin1Char('_')) {
            bool ok = false;
            const uint code = QStringView(t).mid(i + 2, 4).toUInt(&ok, 16);
            if (ok) {
                out += QChar(char16_t(code));
                i += 6;
                continue;
            }
        }
        out += t[i];
    }
    return out;
}

// ---- package parts --------------------------------------------------------

struct Relationship {
    QString id, type, target;
    bool external = false;
};

struct RelsHandler : Handler {
    // Holds every Relationship element of one .rels part, in document order.
    std::vector<Relationship> rels;
    void start(const char* name, const char** atts)
    {
        if (std::strcmp(name, "Relationship") != 0)
            return;
        // A part with more than 100,000 relationships stops with the too-large message.
        if (rels.size() > 100000)
            return fail(SheetMessages::tooLarge());
        Relationship r;
        const char* v;
        if ((v = attr(atts, "Id")))
            r.id = QString::fromUtf8(v);
        if ((v = attr(atts, "Type")))
            r.type = QString::fromUtf8(v);
        if ((v = attr(atts, "Target")))
            r.target = QString::fromUtf8(v);
        // Any TargetMode other than "External" leaves the relationship internal.
        if ((v = attr(atts, "TargetMode")))
            r.external = std::strcmp(v, "External") == 0;
        rels.push_back(std::move(r));
    }
    void end(const char*) {}
    void text(const char*, int) {}

    // Matches the end of Type, so the namespace in front of the suffix does not matter. External
    // relationships are skipped, and the first match in document order wins.
    const Relationship* byType(const char* suffix) const
    {
        for (const auto& r : rels)
            if (!r.external && r.type.endsWith(QLatin1String(suffix)))
                return &r;
        return nullptr;
    }
    // External relationships are included; readArchive checks that flag itself.
    const Relationship* byId(const QString& id) const
    {
        for (const auto& r : rels)
            if (r.id == id)
                return &r;
        return nullptr;
    }
};

// The part a relationship points to, from the folder of the part that owns it.
QString resolve(const QString& ownerPart, const QString& target)
{
    // A target with a leading slash is taken from the package root, without the slash, because zip
    // entry names carry none.
    if (target.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(target).mid(1);
    const qsizetype slash = ownerPart.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QString() : ownerPart.left(slash + 1);
    // A relative target is resolved in the owner's folder. Leading "../" that would climb above
    // the root is dropped. For example, owner "xl/workbook.xml" with "worksheets/sheet1.xml" gives
    // "xl/worksheets/sheet1.xml", and "../../a.xml" cleans to "../a.xml" and then becomes "a.xml".
    QString path = QDir::cleanPath(folder + target);
    while (path.startsWith(QLatin1String("../")))
        path.remove(0, 3);
    if (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    return path;
}

QString relsPartOf(const QString& part)
{
    const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
    // For example, "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels". With no slash, slash is
    // -1 and "workbook.xml" gives "_rels/workbook.xml.rels".
    return part.left(slash + 1) + QLatin1String("_rels/") + part.mid(slash + 1) + QLatin1String(".rels");
}

struct WorkbookHandler : Handler {
    struct Sheet { QString name, rid; };
    // Sheets in document order, which is the workbook's sheet order.
    std::vector<Sheet> sheets;
    bool date1904 = false;

    void start(const char* name, const char** atts)
    {
        if (std::strcmp(name, "sheet") == 0) {
            if (sheets.size() > 100000)
                return fail(SheetMessages::tooLarge());
            const char* n = attr(atts, "name");
            const char* id = attr(atts, "id");
            // A missing name or id becomes an empty string rather than being skipped, so positions
            // in sheets still follow the document.
            sheets.push_back({QString::fromUtf8(n ? n : ""), QString::fromUtf8(id ? id : "")});
        } else if (std::strcmp(name, "workbookPr") == 0) {
            const char* v = attr(atts, "date1904");
            // Only "1" or "true" set the flag; a later workbookPr overwrites an earlier one.
            date1904 = v && (std::strcmp(v, "1") == 0 || std::strcmp(v, "true") == 0);
        }
    }
    void end(const char*) {}
    void text(const char*, int) {}
};

struct StylesHandler : Handler {
    QHash<int, bool> customIsDate;
    std::vector<int> xfNumFmt;
    // Depth counters make a numFmt count only inside numFmts and an xf count only inside cellXfs.
    // The xf elements of other lists are therefore not collected, and xfNumFmt index i is the cell
    // style number s = i.
    int numFmtsDepth = 0, cellXfsDepth = 0;

    void start(const char* name, const char** atts)
    {
        if (std::strcmp(name, "numFmts") == 0) {
            ++numFmtsDepth;
        } else if (std::strcmp(name, "cellXfs") == 0) {
            ++cellXfsDepth;
        } else if (numFmtsDepth && std::strcmp(name, "numFmt") == 0) {
            const char* id = attr(atts, "numFmtId");
            const char* code = attr(atts, "formatCode");
            // QHash::insert overwrites, so the last numFmt with a given id wins. Past 100,000
            // entries, further formats are dropped silently instead of failing.
            if (id && code && customIsDate.size() < 100000)
                customIsDate.insert(std::atoi(id), CellText::isDateFormatCode(code));
        } else if (cellXfsDepth && std::strcmp(name, "xf") == 0) {
            if (xfNumFmt.size() > 1000000)
                return fail(SheetMessages::tooLarge());
            const char* id = attr(atts, "numFmtId");
            xfNumFmt.push_back(id ? std::atoi(id) : 0);
        }
    }
    void end(const char* name)
    {
        if (std::strcmp(name, "numFmts") == 0)
            --numFmtsDepth;
        else if (std::strcmp(name, "cellXfs") == 0)
            --cellXfsDepth;
    }
    void text(const char*, int) {}

    // An id with its own custom format uses that verdict; any other id is decided by
    // CellText::isBuiltinDateFormat. An xf without numFmtId counts as id 0.
    std::vector<char> dateStyles() const
    {
        std::vector<char> out(xfNumFmt.size());
        for (size_t i = 0; i < xfNumFmt.size(); ++i) {
            const int id = xfNumFmt[i];
            const auto it = customIsDate.constFind(id);
            out[i] = it != customIsDate.constEnd() ? *it : CellText::isBuiltinDateFormat(id);
        }
        return out;
    }
};

// Text runs of a string item, without the phonetic guides (<rPh>); date
// texts already in their yyyy-mm-dd form.
struct SharedStringsHandler : Handler {
    // Indexed by the order of the si elements, which is the index that "s" cells refer to.
    QList<QString> strings;
    SheetDates dates = SheetDates::DayOnly;
    std::string cur;
    int inSi = 0, inT = 0, inRPh = 0;

    void start(const char* name, const char**)
    {
        if (std::strcmp(name, "si") == 0) {
            if (strings.size() >= SheetLimits::kMaxSharedStrings)
                return fail(SheetMessages::tooLarge());
            ++inSi;
            cur.clear();
        } else if (std::strcmp(name, "t") == 0) {
            ++inT;
        } else if (std::strcmp(name, "rPh") == 0) {
            ++inRPh;
        }
    }
    void end(const char* name)
    {
        if (std::strcmp(name, "si") == 0) {
            if (inSi) {
                --inSi;
                // Normalised once here rather than in every cell that uses it.
                strings.push_back(dates == SheetDates::DayOnly ? CellText::normalizeDate(decodeText(cur)) : decodeText(cur));
            }
        } else if (std::strcmp(name, "t") == 0) {
            if (inT)
                --inT;
        } else if (std::strcmp(name, "rPh") == 0) {
            if (inRPh)
                --inRPh;
        }
    }
    void text(const char* s, int len)
    {
        // Only text inside t and outside rPh is kept, and all runs of a rich-text item are joined.
        if (inSi && inT && !inRPh)
            cur.append(s, size_t(len));
    }
};

// ---- the worksheet --------------------------------------------------------

enum class CellType { Number, Shared, Inline, Formula, Boolean, Error, IsoDate };

struct SheetHandler : Handler {
    // Both pointers must be set before parsing, because endCell dereferences them for shared and
    // numeric cells; readArchive sets them.
    const QList<QString>* shared = nullptr;
    const std::vector<char>* dateStyle = nullptr;
    bool date1904 = false;
    SheetDates dates = SheetDates::DayOnly;
    SheetTableBuilder builder;

    int inSheetData = 0;
    bool inCell = false;
    int inV = 0, inIs = 0, inT = 0, inRPh = 0;
    int row = -1, col = -1;
    // The column of the previous cell in the current row; a cell without a reference takes the
    // next column.
    int lastCol = -1;
    int style = 0;
    CellType type = CellType::Number;
    std::string cur;

    // "B12" -> column 1, row 11. Returns false for a malformed reference.
    static bool parseRef(const char* s, int& r, int& c)
    {
        // Letters can be in either case. "AB3" gives column 1 × 26 + 2 = 28 and row 3, so c = 27
        // and r = 2. Values are clamped to one past the limit to avoid overflow and still fail the
        // caller's range check.
        long long cc = 0, rr = 0;
        const char* p = s;
        while ((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z')) {
            cc = cc * 26 + ((*p | 0x20) - 'a' + 1);
            if (cc > SheetLimits::kMaxColumns)
                cc = SheetLimits::kMaxColumns + 1;
            ++p;
        }
        if (p == s || !(*p >= '0' && *p <= '9'))
            return false;
        while (*p >= '0' && *p <= '9') {
            rr = rr * 10 + (*p - '0');
            if (rr > SheetLimits::kMaxRows)
                rr = SheetLimits::kMaxRows + 1;
            ++p;
        }
        if (*p)
            return false;
        r = int(rr) - 1;
        c = int(cc) - 1;
        return true;
    }

    void start(const char* name, const char** atts)
    {
        // Everything outside sheetData is ignored. The counter also follows a nested sheetData.
        if (!inSheetData) {
            if (std::strcmp(name, "sheetData") == 0)
                ++inSheetData;
            return;
        }
        // Switches on the first letter so that most elements need no full string comparison; c, v,
        // r and t must be single letters.
        switch (name[0]) {
        case 'c':
            if (name[1] == 0)
                return startCell(atts);
            break;
        case 'v':
            if (name[1] == 0 && inCell) {
                ++inV;
                cur.clear();
            }
            return;
        case 'r':
            // A run's text still reaches the value through its t element.
            if (name[1] == 0)
                return; // rich text run
            if (std::strcmp(name, "row") == 0)
                return startRow(atts);
            if (std::strcmp(name, "rPh") == 0)
                ++inRPh;
            return;
        case 'i':
            if (std::strcmp(name, "is") == 0 && inCell) {
                ++inIs;
                cur.clear();
            }
            return;
        case 't':
            if (name[1] == 0 && inIs)
                ++inT;
            return;
        default:
            break;
        }
    }

    void startRow(const char** atts)
    {
        const char* r = attr(atts, "r");
        if (r) {
            long long v = 0;
            const char* p = r;
            for (; *p >= '0' && *p <= '9'; ++p)
                if ((v = v * 10 + (*p - '0')) > SheetLimits::kMaxRows)
                    break;
            if (*p || p == r)
                return fail(SheetMessages::damaged());
            // A row number of 0 is out of range. The number is cut to 20 characters in the
            // message.
            if (v < 1 || v > SheetLimits::kMaxRows)
                return fail(SheetMessages::cellOutOfRange(QStringLiteral("第%1行").arg(QString::fromUtf8(r).left(20))));
            row = int(v) - 1;
        } else {
            // Without r, a row follows the previous row, and the first one is row 0.
            ++row;
            if (row >= SheetLimits::kMaxRows)
                return fail(SheetMessages::cellOutOfRange(QStringLiteral("第%1行").arg(row + 1)));
        }
        // Reset so that cells without a reference start again at column 0 in each row.
        lastCol = -1;
    }

    void startCell(const char** atts)
    {
        inCell = true;
        cur.clear();
        style = 0;
        type = CellType::Number;
        const char* r = nullptr;
        for (const char** a = atts; *a; a += 2) {
            const char* n = localName(a[0]);
            const char* v = a[1];
            // Only single-letter attributes are read: r, s and t. An unknown t value keeps the
            // Number default.
            if (n[1] != 0)
                continue;
            if (n[0] == 'r') {
                r = v;
            } else if (n[0] == 's') {
                // A non-numeric s gives 0, and style 0 is never read as a date style.
                style = std::atoi(v);
            } else if (n[0] == 't') {
                if (std::strcmp(v, "s") == 0)
                    type = CellType::Shared;
                else if (std::strcmp(v, "inlineStr") == 0)
                    type = CellType::Inline;
                else if (std::strcmp(v, "str") == 0)
                    type = CellType::Formula;
                else if (std::strcmp(v, "b") == 0)
                    type = CellType::Boolean;
                else if (std::strcmp(v, "e") == 0)
                    type = CellType::Error;
                else if (std::strcmp(v, "d") == 0)
                    type = CellType::IsoDate;
            }
        }
        // A given reference must be in range. Without one, the cell follows the previous cell, so
        // after "C5" an unreferenced cell gets row 4, column 3.
        if (r) {
            int rr = 0, cc = 0;
            if (!parseRef(r, rr, cc))
                return fail(SheetMessages::damaged());
            if (rr < 0 || cc < 0 || rr >= SheetLimits::kMaxRows || cc >= SheetLimits::kMaxColumns)
                return fail(SheetMessages::cellOutOfRange(QString::fromUtf8(r).left(20)));
            row = rr;
            col = cc;
        } else {
            col = lastCol + 1;
            // A cell before any row element lands in row 0.
            if (row < 0)
                row = 0;
            if (col >= SheetLimits::kMaxColumns)
                return fail(SheetMessages::cellOutOfRange(QStringLiteral("第%1行第%2列").arg(row + 1).arg(col + 1)));
        }
        lastCol = col;
    }

    void end(const char* name)
    {
        if (!inSheetData)
            return;
        switch (name[0]) {
        case 'c':
            // Counters only go down when positive, so stray end tags change nothing; endCell runs
            // only when a c element closes.
            if (name[1] == 0 && inCell) {
                inCell = false;
                endCell();
            }
            return;
        case 'v':
            if (name[1] == 0 && inV)
                --inV;
            return;
        case 'i':
            if (std::strcmp(name, "is") == 0 && inIs)
                --inIs;
            return;
        case 't':
            if (name[1] == 0 && inT)
                --inT;
            return;
        case 'r':
            if (std::strcmp(name, "rPh") == 0 && inRPh)
                --inRPh;
            return;
        case 's':
            if (std::strcmp(name, "sheetData") == 0)
                --inSheetData;
            return;
        default:
            return;
        }
    }

    void text(const char* s, int len)
    {
        // Text counts inside v, or inside an inline string's t but not its phonetic part.
        if (inV || (inIs && inT && !inRPh))
            cur.append(s, size_t(len));
    }

    void endCell()
    {
        // A cell with no value stores nothing, just as the builder ignores empty texts.
        if (cur.empty())
            return;
        QString value;
        switch (type) {
        case CellType::Number: {
            double d = 0;
            const char* b = cur.data();
            const char* e = b + cur.size();
            // Surrounding whitespace is trimmed, so " 42.5\n" parses as 42.5. A value that does
            // not parse completely as a number is kept as decoded text.
            while (b < e && (*b == ' ' || *b == '\t' || *b == '\n' || *b == '\r'))
                ++b;
            while (e > b && (e[-1] == ' ' || e[-1] == '\t' || e[-1] == '\n' || e[-1] == '\r'))
                --e;
            const auto res = std::from_chars(b, e, d);
            if (res.ec != std::errc() || res.ptr != e) {
                value = decodeText(cur);
                break;
            }
            // Only styles above 0 and within the style list are checked for a date format. An
            // empty conversion result falls back to the plain number text.
            if (style > 0 && size_t(style) < dateStyle->size() && (*dateStyle)[size_t(style)])
                value = dates == SheetDates::DayOnly ? CellText::dateFromSerial(d, date1904)
                                                     : CellText::dateTimeFromSerial(d, date1904);
            if (value.isEmpty())
                value = CellText::number(d);
            break;
        }
        case CellType::Shared: {
            long long index = -1;
            const auto res = std::from_chars(cur.data(), cur.data() + cur.size(), index);
            // A shared-string index that is not a number or falls outside the list stops the parse
            // as damaged.
            if (res.ec != std::errc() || index < 0 || index >= shared->size())
                return fail(SheetMessages::damaged());
            value = (*shared)[qsizetype(index)];
            break;
        }
        case CellType::Boolean:
            // "1" or "true" give TRUE, and any other value gives FALSE.
            value = cur == "1" || cur == "true" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            break;
        case CellType::Error:
            value = decodeText(cur);
            break;
        case CellType::Inline:
        case CellType::Formula:
        case CellType::IsoDate:
            // Inline, formula-string and ISO date cells are all text, date-normalised only in
            // DayOnly mode.
            value = dates == SheetDates::DayOnly ? CellText::normalizeDate(decodeText(cur)) : decodeText(cur);
            break;
        }
        // Exceeding the builder's limits stops the parse with the too-large message.
        if (!builder.set(row, col, std::move(value)))
            fail(SheetMessages::tooLarge());
    }
};

// The parts are parsed in an order the sheet needs. The package relationships (optional) give the
// workbook part, which defaults to xl/workbook.xml. The workbook and its relationships (required)
// come next, then styles and shared strings (optional), then the sheet (required).
SheetReadResult readArchive(ZipArchive& zip, const QString& sheetName, SheetDates dates)
{
    // The workbook part, found from the package relationships.
    QString workbookPart = QStringLiteral("xl/workbook.xml");
    {
        RelsHandler root;
        const QString err = parsePart(zip, QStringLiteral("_rels/.rels"), root, false);
        if (!err.isEmpty())
            return SheetReadResult::failure(err);
        if (const Relationship* r = root.byType("/officeDocument"))
            workbookPart = resolve(QString(), r->target);
    }
    // A zip without the workbook part is not a spreadsheet at all, rather than a damaged one.
    if (!zip.contains(workbookPart))
        return SheetReadResult::failure(SheetMessages::notASpreadsheet());

    WorkbookHandler workbook;
    if (QString err = parsePart(zip, workbookPart, workbook); !err.isEmpty())
        return SheetReadResult::failure(err);
    RelsHandler rels;
    if (QString err = parsePart(zip, relsPartOf(workbookPart), rels); !err.isEmpty())
        return SheetReadResult::failure(err);

    // An empty name takes the first sheet. A non-empty name looks for an exact match first and
    // then one that ignores case.
    const WorkbookHandler::Sheet* sheet = nullptr;
    if (sheetName.isEmpty() && !workbook.sheets.empty())
        sheet = &workbook.sheets.front();
    for (const auto& s : workbook.sheets)
        if (s.name == sheetName) {
            sheet = &s;
            break;
        }
    if (!sheet)
        for (const auto& s : workbook.sheets)
            if (s.name.compare(sheetName, Qt::CaseInsensitive) == 0) {
                sheet = &s;
                break;
            }
    if (!sheet && sheetName.isEmpty())
        return SheetReadResult::failure(SheetMessages::damaged());
    if (!sheet)
        return SheetReadResult::failure(SheetMessages::noSheet(sheetName));
    const Relationship* sheetRel = rels.byId(sheet->rid);
    // A missing or external relationship means a damaged workbook. An internal relationship of a
    // type other than worksheet means the named sheet is not a worksheet.
    if (!sheetRel || sheetRel->external || !sheetRel->type.endsWith(QLatin1String("/worksheet")))
        return SheetReadResult::failure(sheetRel && !sheetRel->external ? SheetMessages::noSheet(sheetName)
                                                                        : SheetMessages::damaged());
    const QString sheetPart = resolve(workbookPart, sheetRel->target);

    // Without a styles part, dateStyles stays empty and no numeric cell is read as a date.
    std::vector<char> dateStyles;
    if (const Relationship* r = rels.byType("/styles")) {
        StylesHandler styles;
        if (QString err = parsePart(zip, resolve(workbookPart, r->target), styles, false); !err.isEmpty())
            return SheetReadResult::failure(err);
        dateStyles = styles.dateStyles();
    }
    // Without a shared-strings part the list stays empty, so any shared-string cell in the sheet
    // fails as damaged.
    SharedStringsHandler strings;
    strings.dates = dates;
    if (const Relationship* r = rels.byType("/sharedStrings")) {
        if (QString err = parsePart(zip, resolve(workbookPart, r->target), strings, false); !err.isEmpty())
            return SheetReadResult::failure(err);
    }

    SheetHandler cells;
    cells.shared = &strings.strings;
    cells.dateStyle = &dateStyles;
    cells.date1904 = workbook.date1904;
    cells.dates = dates;
    if (QString err = parsePart(zip, sheetPart, cells); !err.isEmpty())
        return SheetReadResult::failure(err);
    SheetReadResult result;
    result.table = cells.builder.finish();
    return result;
}

// A file that starts like a zip but has no readable directory is a damaged
// workbook (cut short, for instance), not some other kind of file.
SheetReadResult openFailure(ZipArchive::Status st, const QByteArray& head)
{
    switch (st) {
    case ZipArchive::Status::NotZip:
        // Bytes that start like a zip but cannot be opened as one are a damaged workbook; anything
        // else is not a spreadsheet.
        return SheetReadResult::failure(head.startsWith("PK") ? SheetMessages::damaged() : SheetMessages::notASpreadsheet());
    case ZipArchive::Status::TooLarge:
        return SheetReadResult::failure(SheetMessages::tooLarge());
    default:
        return SheetReadResult::failure(SheetMessages::damaged());
    }
}

} // namespace

namespace XlsxReader {

SheetReadResult readSheet(const QString& path, const QString& sheetName, SheetDates dates)
{
    ZipArchive zip;
    // The first bytes are read only to choose the message for a file that cannot be opened.
    if (const auto st = zip.openFile(path); st != ZipArchive::Status::Ok) {
        QFile file(path);
        const QByteArray head = file.open(QIODevice::ReadOnly) ? file.read(4) : QByteArray();
        return openFailure(st, head);
    }
    return readArchive(zip, sheetName, dates);
}

SheetReadResult readSheetFromMemory(const QByteArray& bytes, const QString& sheetName, SheetDates dates)
{
    ZipArchive zip;
    // The same path as readSheet, from bytes already in memory; the message check uses the first
    // four bytes.
    if (const auto st = zip.openMemory(bytes); st != ZipArchive::Status::Ok)
        return openFailure(st, bytes.left(4));
    return readArchive(zip, sheetName, dates);
}

} // namespace XlsxReader
