#pragma once
// Makes the text copied or searched in a PDF the program wrote equal the
// text it printed.
//
// Qt's PDF writer gives each embedded font a ToUnicode map that names every
// glyph by the lowest code point the font maps to it.  CJK fonts draw a Kangxi
// radical or a CJK radical supplement character with the very glyph of an
// ideograph (⼊ U+2F0A and 入 U+5165, ⻚ U+2EDA and 页 U+9875, ⼾ U+2F3E and 户
// in a simplified Chinese font), and a tab with the space glyph, so every 入
// printed reads back as ⼊, a space as a tab, and a search for 收入 finds
// nothing.
//
// The rule that mends it: a glyph is named by the character that was printed
// with it.  The caller, who knows the fonts, says which names stand for which
// printed characters (see GlyphNames); a name that was itself printed with
// its glyph is kept unless another character was printed with the same glyph
// (入 and ⼊ both printed read back as 入: the glyph cannot tell them apart).

#include <QByteArray>
#include <QHash>
#include <QString>

namespace PdfTextMap {

// The name Qt's writer gives a glyph -> the character printed with that glyph.
using GlyphNames = QHash<char32_t, char32_t>;

struct Result {
    QByteArray pdf;     // the mended file; the input as it was when nothing changed or on error
    int mendedMaps = 0; // ToUnicode maps rewritten
    QString error;      // empty unless the file's structure was not understood
};

// Renames the glyphs of every ToUnicode map.  The file keeps its objects;
// stream lengths, the cross-reference table and its start are written anew.
Result mend(const QByteArray& pdf, const GlyphNames& names);

// Mends a file in place (replaced whole, never half-written).  Empty on
// success or when there was nothing to mend, otherwise what went wrong.
QString mendFile(const QString& path, const GlyphNames& names);

} // namespace PdfTextMap
