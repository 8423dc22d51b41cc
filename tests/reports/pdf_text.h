#pragma once
// Reading back what a printed list put into a PDF, with poppler's pdftotext.

#include "ui/list_report.h"

#include <QFont>
#include <QHash>
#include <QProcess>
#include <QRawFont>
#include <QString>

// Qt's PDF writer names a glyph by the lowest code point that maps to it, so a
// CJK font whose radicals share glyphs with ideographs (入 and ⼊, 页 and ⻚)
// reads back with the radical.  Map those back to the ideograph of the same glyph.
inline QString undoSharedGlyphs(QString text)
{
    static const QHash<QChar, QChar> map = [] {
        QFont font;
        font.setFamilies(ListReportTemplate::defaultFontFamilies());
        const QRawFont raw = QRawFont::fromFont(font);
        QHash<quint32, QChar> ideographOfGlyph;
        for (char16_t u = 0x4E00; u <= 0x9FFF; ++u) {
            const auto g = raw.glyphIndexesForString(QString(QChar(u)));
            if (!g.isEmpty() && g[0] != 0 && !ideographOfGlyph.contains(g[0]))
                ideographOfGlyph.insert(g[0], QChar(u));
        }
        QHash<QChar, QChar> m;
        for (char16_t u = 0x2E80; u <= 0x2FDF; ++u) {
            const auto g = raw.glyphIndexesForString(QString(QChar(u)));
            if (!g.isEmpty() && g[0] != 0 && ideographOfGlyph.contains(g[0]))
                m.insert(QChar(u), ideographOfGlyph.value(g[0]));
        }
        return m;
    }();
    for (QChar& c : text)
        c = map.value(c, c);
    return text;
}

// The text of the PDF laid out as on paper; empty when pdftotext fails.
inline QString pdfLayoutText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QString();
    return undoSharedGlyphs(QString::fromUtf8(p.readAllStandardOutput()));
}
