#include "ui/pdf_text_record.h"

#include <QDebug>
#include <QGlyphRun>
#include <QHash>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>

void PdfTextRecord::addText(const QString& text)
{
    for (const char32_t c : text.toUcs4())
        characters_.insert(c);
}

void PdfTextRecord::addFont(const QFont& font)
{
    if (!fonts_.contains(font))
        fonts_ << font;
}

namespace {

quint32 glyphOf(const QRawFont& font, char32_t c)
{
    const QList<quint32> g = font.glyphIndexesForString(QString::fromUcs4(&c, 1));
    return g.size() == 1 ? g[0] : 0;
}

// The glyph of every BMP code point, as the writer looks them up (surrogates
// stand alone in no text and get none).
QList<quint32> bmpGlyphs(const QRawFont& font)
{
    constexpr int kCount = 0x10000;
    QList<QChar> chars(kCount);
    for (int u = 0; u < kCount; ++u)
        chars[u] = QChar::isSurrogate(char32_t(u)) ? QChar() : QChar(char16_t(u));
    QList<quint32> glyphs(kCount, 0);
    int n = kCount;
    if (!font.glyphIndexesForChars(chars.constData(), kCount, glyphs.data(), &n) || n != kCount)
        return {};
    for (int u = 0xD800; u <= 0xDFFF; ++u)
        glyphs[u] = 0;
    return glyphs;
}

} // namespace

PdfTextMap::GlyphNames PdfTextRecord::glyphNames() const
{
    PdfTextMap::GlyphNames names;
    QList<char32_t> sorted(characters_.cbegin(), characters_.cend());
    std::sort(sorted.begin(), sorted.end());
    QString all;
    for (const char32_t c : sorted)
        all += QString::fromUcs4(&c, 1);

    for (const QFont& font : fonts_) {
        // The font itself first, then whatever stood in for it.
        QList<QRawFont> raws{QRawFont::fromFont(font)};
        QTextLayout layout(all, font);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
            line.setLineWidth(1e6);
        layout.endLayout();
        for (const QGlyphRun& run : layout.glyphRuns())
            if (run.rawFont().isValid() && !raws.contains(run.rawFont()))
                raws << run.rawFont();

        QList<char32_t> left = sorted;
        for (const QRawFont& raw : raws) {
            if (!raw.isValid())
                continue;
            QHash<quint32, QList<char32_t>> printedWith;  // glyph -> characters, ascending
            left.removeIf([&](char32_t c) {
                const quint32 g = glyphOf(raw, c);
                if (g != 0)
                    printedWith[g] << c;
                return g != 0;
            });
            if (printedWith.isEmpty())
                continue;
            // The writer names a glyph by the lowest BMP code point mapped to it.
            const QList<quint32> glyphs = bmpGlyphs(raw);
            QHash<quint32, char32_t> nameOf;
            for (int u = 0; u < glyphs.size(); ++u)
                if (glyphs[u] != 0 && printedWith.contains(glyphs[u]) && !nameOf.contains(glyphs[u]))
                    nameOf.insert(glyphs[u], char32_t(u));
            for (auto it = printedWith.cbegin(); it != printedWith.cend(); ++it) {
                const auto name = nameOf.constFind(it.key());
                if (name == nameOf.cend())
                    continue;  // no BMP name: the writer maps the glyph to no text
                // When the name itself was printed too, the other character
                // wins: one glyph cannot tell them apart.
                for (const char32_t c : *it)
                    if (c != *name) {
                        if (!names.contains(*name))
                            names.insert(*name, c);
                        break;
                    }
            }
        }
    }
    return names;
}

void PdfTextRecord::mend(const QString& path) const
{
    const QString error = PdfTextMap::mendFile(path, glyphNames());
    if (!error.isEmpty())
        qWarning().noquote() << "PDF text map of" << path << "left as written:" << error;
}
