/*
 * Opens a written .xlsx as a zip archive and turns one worksheet, the shared string table, the
 * document title and the cell formats into plain values that tests can compare. inspectXlsx reads
 * the sheet XML in a single pass and fills an InspectedSheet. It then walks styles.xml and
 * resolves each cellXfs entry against the fonts, borders and custom number formats listed before
 * it. The result is one InspectedStyle per format index. The helpers on InspectedSheet answer
 * per-cell questions: a missing cell reads as empty text, not a number, and style 0.
 */
#pragma once
// Looks inside a written .xlsx the way a spreadsheet program would: the
// worksheet's cells, merges, column widths, row heights, margins, orientation and footer,
// and the resolved font, alignment, border and number format of each cell.

#include "import/zip_archive.h"

#include <QHash>
#include <QMap>
#include <QString>
#include <QXmlStreamReader>
#include <optional>

// One entry per xf of cellXfs, kept in file order, so a cell's style index selects its entry; the
// defaults stand wherever the font, border or alignment leaves a field unset.
struct InspectedStyle {
    QString fontName;
    double fontSize = 11;
    bool bold = false;
    QString hAlign, vAlign;
    // True only when every left, right, top and bottom element of the referenced border has style
    // "thin"; a borderId past the border list gives false.
    bool thinBorderAllSides = false;
    QString numberFormat; // format code, "" for General
    bool wrap = false;
};

struct InspectedCell {
    QString type; // "s" shared string, "n" number, "inlineStr" ...
    QString value;
    // Index into InspectedSheet::styles; a <c> without an s attribute reads as 0.
    int style = 0;
};

struct InspectedSheet {
    QMap<QString, InspectedCell> cells; // by reference, "A1"
    QStringList merges;
    QMap<int, double> widths; // column (1-based) -> width as stored
    QMap<int, double> rowHeights; // row (1-based) -> height in points, rows with a height of their own
    QHash<QString, double> margins; // left, right, top, bottom (inches)
    QString orientation;
    QString paperSize;
    QString fitToWidth;   // pages across when the sheet is fitted to pages ("" when it is not)
    QString fitToHeight;
    bool fitToPage = false;
    QString footer;
    QList<InspectedStyle> styles;
    QStringList sharedStrings;
    QString title; // document title property

    // A missing reference, a typed cell such as "s" or "inlineStr", or a cell with no <v> (an
    // empty <c/>) all give false.
    bool isNumber(const QString& ref) const
    {
        const auto it = cells.constFind(ref);
        return it != cells.constEnd() && (it->type.isEmpty() || it->type == QLatin1String("n")) && !it->value.isEmpty();
    }
    QString text(const QString& ref) const
    {
        const auto it = cells.constFind(ref);
        if (it == cells.constEnd())
            return {};
        // For shared strings the value is the table index; an index past the table gives an empty
        // string.
        if (it->type == QLatin1String("s"))
            return sharedStrings.value(it->value.toInt());
        return it->value;
    }
    InspectedStyle style(const QString& ref) const
    {
        const auto it = cells.constFind(ref);
        // A missing cell falls back to style 0, and an index past the list gives a
        // default-constructed InspectedStyle.
        return styles.value(it == cells.constEnd() ? 0 : it->style);
    }
    // Excel's stored width for a width typed in characters (Calibri 11).
    static double storedWidth(double characters)
    {
        // Truncates to whole 256ths as the stored value does: for 10 characters, (70+5)/7 =
        // 10.714…, times 256 = 2742.86, truncated to 2742, and 2742/256 = 10.7109375.
        return double(int((characters * 7 + 5) / 7 * 256)) / 256;
    }
};

// The workbook's sheet `sheet` (1 for the first).
inline std::optional<InspectedSheet> inspectXlsx(const QString& path, int sheet = 1)
{
    // Yields nullopt when the archive will not open or when either the sheet or styles.xml is
    // absent; shared strings and core properties are optional.
    ZipArchive zip;
    if (zip.openFile(path) != ZipArchive::Status::Ok)
        return std::nullopt;
    const auto sheetXml = zip.readAll(QStringLiteral("xl/worksheets/sheet%1.xml").arg(sheet));
    const auto stylesXml = zip.readAll(QStringLiteral("xl/styles.xml"));
    if (!sheetXml || !stylesXml)
        return std::nullopt;
    InspectedSheet s;

    // Every <t> is appended in document order, so a string's position in the list is the index
    // that "s" cells store.
    if (const auto sst = zip.readAll(QStringLiteral("xl/sharedStrings.xml"))) {
        QXmlStreamReader x(*sst);
        while (!x.atEnd())
            if (x.readNext() == QXmlStreamReader::StartElement && x.name() == QLatin1String("t"))
                s.sharedStrings << x.readElementText();
    }
    if (const auto core = zip.readAll(QStringLiteral("docProps/core.xml"))) {
        QXmlStreamReader x(*core);
        while (!x.atEnd())
            if (x.readNext() == QXmlStreamReader::StartElement && x.name() == QLatin1String("title"))
                s.title = x.readElementText();
    }

    {
        QXmlStreamReader x(*sheetXml);
        // Holds the reference of the last <c> opened, so the <v> or inline <t> that follows is
        // stored on that cell.
        QString ref;
        while (!x.atEnd()) {
            if (x.readNext() != QXmlStreamReader::StartElement)
                continue;
            const auto a = x.attributes();
            const auto n = x.name();
            if (n == QLatin1String("c")) {
                ref = a.value(QLatin1String("r")).toString();
                // Each <c> replaces its entry with an empty value; a cell that has no <v> or <t>
                // keeps that empty value.
                s.cells[ref] = {a.value(QLatin1String("t")).toString(), QString(), a.value(QLatin1String("s")).toInt()};
            } else if (n == QLatin1String("v") || n == QLatin1String("t")) { // <t> of an inline string
                s.cells[ref].value = x.readElementText();
            } else if (n == QLatin1String("row") && a.hasAttribute(QLatin1String("ht"))) {
                // Rows without an ht attribute are not recorded, so only rows with a height of
                // their own appear.
                s.rowHeights[a.value(QLatin1String("r")).toInt()] = a.value(QLatin1String("ht")).toDouble();
            } else if (n == QLatin1String("mergeCell")) {
                s.merges << a.value(QLatin1String("ref")).toString();
            } else if (n == QLatin1String("col")) {
                // The range is inclusive: min 2 and max 4 give columns 2, 3 and 4 the same width.
                for (int c = a.value(QLatin1String("min")).toInt(); c <= a.value(QLatin1String("max")).toInt(); ++c)
                    s.widths[c] = a.value(QLatin1String("width")).toDouble();
            } else if (n == QLatin1String("pageMargins")) {
                // A side missing from <pageMargins> is stored as 0.
                for (const char* side : {"left", "right", "top", "bottom"})
                    s.margins[QLatin1String(side)] = a.value(QLatin1String(side)).toDouble();
            } else if (n == QLatin1String("pageSetup")) {
                s.orientation = a.value(QLatin1String("orientation")).toString();
                s.paperSize = a.value(QLatin1String("paperSize")).toString();
                s.fitToWidth = a.value(QLatin1String("fitToWidth")).toString();
                s.fitToHeight = a.value(QLatin1String("fitToHeight")).toString();
            } else if (n == QLatin1String("pageSetUpPr")) {
                s.fitToPage = a.value(QLatin1String("fitToPage")).toString() == QLatin1String("1");
            } else if (n == QLatin1String("oddFooter")) {
                s.footer = x.readElementText();
            }
        }
    }

    // Fonts and borders are kept in file order because fontId and borderId in each xf are
    // positions in these lists.
    struct Font { QString name; double size = 11; bool bold = false; };
    QList<Font> fonts;
    QList<bool> borders;
    QHash<int, QString> numFmts;
    QXmlStreamReader x(*stylesXml);
    // Names the enclosing list, so font, b, border or xf elements outside fonts, borders and
    // cellXfs (for example in cellStyleXfs) are ignored; it is cleared at that list's end element.
    QString section;
    while (!x.atEnd()) {
        const auto t = x.readNext();
        if (t == QXmlStreamReader::EndElement && (x.name() == QLatin1String("fonts") || x.name() == QLatin1String("borders")
                                                   || x.name() == QLatin1String("cellXfs")))
            section.clear();
        if (t != QXmlStreamReader::StartElement)
            continue;
        const auto a = x.attributes();
        const auto n = x.name();
        if (n == QLatin1String("fonts") || n == QLatin1String("borders") || n == QLatin1String("cellXfs"))
            section = n.toString();
        else if (n == QLatin1String("numFmt"))
            numFmts[a.value(QLatin1String("numFmtId")).toInt()] = a.value(QLatin1String("formatCode")).toString();
        else if (section == QLatin1String("fonts") && n == QLatin1String("font"))
            fonts << Font{};
        else if (section == QLatin1String("fonts") && n == QLatin1String("b"))
            fonts.last().bold = true;
        else if (section == QLatin1String("fonts") && n == QLatin1String("sz"))
            fonts.last().size = a.value(QLatin1String("val")).toDouble();
        else if (section == QLatin1String("fonts") && n == QLatin1String("name"))
            fonts.last().name = a.value(QLatin1String("val")).toString();
        else if (section == QLatin1String("borders") && n == QLatin1String("border"))
            borders << true;
        else if (section == QLatin1String("borders")
                 && (n == QLatin1String("left") || n == QLatin1String("right") || n == QLatin1String("top") || n == QLatin1String("bottom")))
            borders.last() = borders.last() && a.value(QLatin1String("style")) == QLatin1String("thin");
        else if (section == QLatin1String("cellXfs") && n == QLatin1String("xf")) {
            InspectedStyle st;
            // A fontId past the list gives a default Font: empty name, size 11, not bold.
            const Font f = fonts.value(a.value(QLatin1String("fontId")).toInt());
            st.fontName = f.name;
            st.fontSize = f.size;
            st.bold = f.bold;
            st.thinBorderAllSides = borders.value(a.value(QLatin1String("borderId")).toInt());
            const int fmt = a.value(QLatin1String("numFmtId")).toInt();
            // Id 0 is General and gives ""; a custom id gives its formatCode; any other id gives
            // "builtin N", for example "builtin 14".
            st.numberFormat = fmt == 0 ? QString() : numFmts.value(fmt, QStringLiteral("builtin %1").arg(fmt));
            s.styles << st;
        } else if (section == QLatin1String("cellXfs") && n == QLatin1String("alignment")) {
            // An <alignment> belongs to the xf opened just before it, which is the last entry in
            // styles.
            s.styles.last().hAlign = a.value(QLatin1String("horizontal")).toString();
            s.styles.last().vAlign = a.value(QLatin1String("vertical")).toString();
            s.styles.last().wrap = a.value(QLatin1String("wrapText")) == QLatin1String("1");
        }
    }
    return s;
}
