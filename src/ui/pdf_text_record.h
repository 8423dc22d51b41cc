#pragma once
// What was printed into a PDF, and in which fonts, so that the written file
// can be mended to give back that text (see reports/pdf_text_map.h).

#include "output/pdf_text_map.h"

#include <QFont>
#include <QList>
#include <QSet>
#include <QString>

class PdfTextRecord {
public:
    void addText(const QString& text);
    void addFont(const QFont& font);

    // Which names Qt's PDF writer gives the glyphs of the printed characters
    // that are not those characters, read from the fonts themselves: the font
    // asked for and the fonts that stood in for characters it lacks.
    PdfTextMap::GlyphNames glyphNames() const;

    // Mends a file written with what was recorded; when it cannot, the file
    // stays as written and a warning says why.
    void mend(const QString& path) const;

private:
    QSet<char32_t> characters_;
    QList<QFont> fonts_;
};
