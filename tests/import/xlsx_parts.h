/*
 * Assembles a minimal package from raw XML fragments and writes it with libzip. MiniXlsx::parts
 * produces, in order, the content types, the package relationships, one worksheet part per sheet,
 * an optional shared strings part, the workbook, its relationships and a styles part; writeZip
 * turns each name/bytes pair into one zip entry. A sheet's position in the list, counted from 1,
 * is the number that links its sheet element, its relationship id and its part name, so reordering
 * sheets renames their parts.
 */
#pragma once
// Builds small .xlsx packages by hand, part by part, the way other
// spreadsheet programs lay them out, so that the reader meets what it will
// meet in users' files.

#include <QByteArray>
#include <QString>
#include <utility>
#include <vector>
#include <zip.h>

using ZipParts = std::vector<std::pair<QString, QByteArray>>;

// Writes the parts as a zip file; false when libzip refuses.
inline bool writeZip(const QString& path, const ZipParts& parts, bool store = false)
{
    int err = 0;
    zip_t* z = zip_open(path.toUtf8().constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z)
        return false;
    for (const auto& [name, data] : parts) {
        // With freep 0, libzip does not free the buffer, and it reads the bytes only when
        // zip_close runs; the caller's parts vector stays alive across this whole call, so its
        // bytes are still valid then.
        zip_source_t* src = zip_source_buffer(z, data.constData(), zip_uint64_t(data.size()), 0);
        const zip_int64_t i = zip_file_add(z, name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8);
        // When zip_file_add fails it has not taken the source, so the source must be freed here;
        // zip_discard then drops the archive without writing it.
        if (i < 0) {
            zip_source_free(src);
            zip_discard(z);
            return false;
        }
        // Fastest deflate: the tests care about the content, not the size.
        zip_set_file_compression(z, zip_uint64_t(i), store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, store ? 0 : 1);
    }
    // zip_close is where entries are compressed and written, so read or write errors show up only
    // here, as a nonzero result.
    return zip_close(z) == 0;
}

struct MiniXlsx {
    struct Sheet {
        QString name;
        QByteArray sheetData; // the content of <sheetData>
    };
    std::vector<Sheet> sheets;
    QByteArray sharedStrings; // the <si> items; empty: no shared strings part
    QByteArray numFmts;       // <numFmt> items
    QByteArray cellXfs;       // <xf> items; empty: one default
    bool date1904 = false;

    // Each call rebuilds every part from the current fields, so a test can change fields or edit
    // the returned parts before passing them to writeZip.
    ZipParts parts() const
    {
        // The r prefix is declared because each sheet element refers to its relationship through
        // r:id.
        static const QByteArray ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                                     "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
        static const QByteArray relNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
        ZipParts p;
        // The content types declare only a default for the .xml extension, with no per-part
        // overrides.
        p.push_back({"[Content_Types].xml",
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                     "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>"});
        p.push_back({"_rels/.rels",
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                     "<Relationship Id=\"rId1\" Type=\"" + relNs + "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"});
        QByteArray wb = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook " + ns + ">";
        if (date1904)
            wb += "<workbookPr date1904=\"1\"/>";
        wb += "<sheets>";
        QByteArray rels = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
        for (size_t i = 0; i < sheets.size(); ++i) {
            // For the first sheet n is "1": the sheet gets sheetId 1 and r:id rIdS1, and that
            // relationship points to worksheets/sheet1.xml, which resolves against xl/ to the part
            // added below.
            const QByteArray n = QByteArray::number(qulonglong(i + 1));
            wb += "<sheet name=\"" + sheets[i].name.toUtf8() + "\" sheetId=\"" + n + "\" r:id=\"rIdS" + n + "\"/>";
            rels += "<Relationship Id=\"rIdS" + n + "\" Type=\"" + relNs + "worksheet\" Target=\"worksheets/sheet" + n + ".xml\"/>";
            p.push_back({"xl/worksheets/sheet" + QString::number(i + 1) + ".xml",
                         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet " + ns + "><sheetData>" + sheets[i].sheetData
                             + "</sheetData></worksheet>"});
        }
        wb += "</sheets></workbook>";
        // The styles relationship and styles part are always written, even when numFmts and
        // cellXfs are empty.
        rels += "<Relationship Id=\"rIdSt\" Type=\"" + relNs + "styles\" Target=\"styles.xml\"/>";
        if (!sharedStrings.isEmpty()) {
            // This target is a path from the package root, while every other target here is
            // relative to xl/, so both forms reach the reader.
            rels += "<Relationship Id=\"rIdSS\" Type=\"" + relNs + "sharedStrings\" Target=\"/xl/sharedStrings.xml\"/>";
            p.push_back({"xl/sharedStrings.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst " + ns + ">" + sharedStrings + "</sst>"});
        }
        rels += "</Relationships>";
        p.push_back({"xl/workbook.xml", wb});
        p.push_back({"xl/_rels/workbook.xml.rels", rels});
        // An empty cellXfs becomes a single general xf, so style index 0 always exists; numFmts is
        // emitted even when empty.
        p.push_back({"xl/styles.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><styleSheet " + ns + "><numFmts>" + numFmts
                                          + "</numFmts><cellXfs>" + (cellXfs.isEmpty() ? QByteArray("<xf numFmtId=\"0\"/>") : cellXfs)
                                          + "</cellXfs></styleSheet>"});
        return p;
    }
};
