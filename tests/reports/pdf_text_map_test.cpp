// The text-map mending on a small hand-written PDF, read back with qpdf:
// every form a ToUnicode map may take, and a file that stays sound.

#include "output/pdf_text_map.h"
#include "support/qstring_print.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A PDF with a classic cross-reference table whose offsets are counted here.
QByteArray pdfWith(const QByteArray& cmap)
{
    // Objects are numbered from 1 in list order: 1 is the catalog, 2 the page tree, 4 the font
    // whose ToUnicode points at 6, 6 the map stream, and 7 a plain string placed after the map so
    // that its offset moves whenever the map's length changes.
    const QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /Font << /F1 4 0 R >> >> >>",
        "<< /Type /Font /Subtype /Type0 /BaseFont /X /Encoding /Identity-H /DescendantFonts [5 0 R]\n/ToUnicode 6 0 R>>",
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /X\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /DW 1000 >>",
        "<< /Length " + QByteArray::number(cmap.size()) + " >>\nstream\n" + cmap + "\nendstream",
        "(after the map)",
    };
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    // Each offset is taken before its "N 0 obj" header is appended, which is the byte position the
    // cross-reference entry must hold.
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    // Entry 0 heads the free list, so seven objects make a table of 8 entries; every entry is
    // exactly 20 bytes (ten-digit offset, space, five-digit generation, space, type letter, space,
    // newline).
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype o : offsets)
        pdf += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
    // startxref carries the offset of the "xref" keyword, taken before the table was appended.
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
         + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// Both entry forms appear twice: bfchar pairs, a bfrange that counts up from one destination
// (0010..0013 from 2F00), and a bfrange that lists one destination per code in an array.
const QByteArray kCMap = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                         "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                         "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                         "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n"
                         "2 beginbfchar\n<0001> <0009>\n<0002> <0041>\nendbfchar\n"
                         "2 beginbfrange\n<0010> <0013> <2F00>\n<0020> <0021> [<2F0A> <0042>]\nendbfrange\n"
                         "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";

// Runs qpdf with a 30-second limit and merges stdout with stderr, so a --check report keeps its
// warnings; the exit code is handed back only when a pointer is given.
QString qpdf(const QStringList& args, int* exitCode = nullptr)
{
    QProcess p;
    p.start(QStringLiteral("qpdf"), args);
    EXPECT_TRUE(p.waitForFinished(30000));
    if (exitCode)
        *exitCode = p.exitCode();
    return QString::fromLatin1(p.readAllStandardOutput() + p.readAllStandardError());
}

// "code=text" of every entry of the map in object 6, as qpdf reads the file.
QString mapOf(const QString& path)
{
    QStringList out;
    QString data = qpdf({QStringLiteral("--show-object=6"), QStringLiteral("--filtered-stream-data"), path});
    // Everything before endcodespacerange is dropped, because the codespace line has the same
    // two-field shape and would otherwise be read as an entry.
    data.remove(0, data.indexOf(QStringLiteral("endcodespacerange")));
    // Only lines with exactly two hex fields match, so a surviving three-field bfrange line would
    // not be listed; the expected text below therefore shows each range rewritten as one line per
    // code.
    static const QRegularExpression pair(QStringLiteral("^<([0-9A-F]{4})> <([0-9A-F]+)>$"),
                                         QRegularExpression::MultilineOption);
    for (auto it = pair.globalMatch(data); it.hasNext();) {
        const auto m = it.next();
        out << m.captured(1) + u'=' + m.captured(2);
    }
    return out.join(u' ');
}

TEST(PdfTextMap, RenamesEveryFormOfEntryAndKeepsTheFileSound)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("m.pdf"));
    const QByteArray original = pdfWith(kCMap);
    {
        // The file is closed when this block ends, so all the bytes are on disk before qpdf opens
        // the path.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(original);
    }
    int code = -1;
    qpdf({QStringLiteral("--check"), path}, &code);
    // Checking the untouched fixture first means that any later --check failure comes from the
    // mending.
    ASSERT_EQ(code, 0) << "the fixture itself is sound";

    // Keys are current destinations: 0x09 hits a bfchar, 0x2F00 and 0x2F02 the first and third
    // codes of the counting range, and 0x2F0A the first array element; 0x2F01 and 0x2F03 have no
    // key and so keep their values.
    const PdfTextMap::GlyphNames names = {{0x09, 0x20}, {0x2F00, 0x4E00}, {0x2F02, 0x4E36}, {0x2F0A, 0x5165}};
    // An empty string from mendFile means success.
    EXPECT_EQ(PdfTextMap::mendFile(path, names), QString());
    const QString report = qpdf({QStringLiteral("--check"), path}, &code);
    EXPECT_EQ(code, 0) << report.toStdString();
    // Object 7 lies past the rewritten map, so this read only works if its cross-reference offset
    // was moved by the change in length.
    EXPECT_TRUE(qpdf({QStringLiteral("--show-object=7"), path}).contains(QStringLiteral("(after the map)")))
        << "objects after the map are found at their new places";

    EXPECT_EQ(mapOf(path).toStdString(),
              "0001=0020 0002=0041 "                      // single characters
              "0010=4E00 0011=2F01 0012=4E36 0013=2F03 "  // a counting range
              "0020=5165 0021=0042");                     // a range of listed names

    // Nothing to rename, or a file of another structure: the bytes stay as they are.
    const PdfTextMap::Result none = PdfTextMap::mend(original, {{0x3000, 0x4E00}});
    // No key matches any destination, so no map is counted and the returned bytes equal the input.
    EXPECT_EQ(none.mendedMaps, 0);
    EXPECT_EQ(none.pdf, original);
    QByteArray updated = original;
    // A /Prev key in the trailer marks an incrementally updated file; mend gives an error for it
    // and returns the bytes it was given.
    updated.replace("/Root 1 0 R", "/Root 1 0 R /Prev 9");
    const PdfTextMap::Result refused = PdfTextMap::mend(updated, names);
    EXPECT_FALSE(refused.error.isEmpty());
    EXPECT_EQ(refused.pdf, updated);
}

} // namespace
