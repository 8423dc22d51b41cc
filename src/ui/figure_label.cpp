/*
 * Draws a status-line label whose captions shrink to fit. fittedText splits the stored text on
 * blanks into caption and figure at the full-width colon. It then tries ever shorter captions
 * until the line fits, and paintEvent draws that result while text() keeps the full line.
 */
#include "ui/figure_label.h"

#include <QPainter>

FigureLabel::FigureLabel(QWidget* parent)
    : QLabel(parent)
{
}

QString FigureLabel::fittedText(int width) const
{
    const QString full = text();
    const QFontMetrics fm(font());
    if (fm.horizontalAdvance(full) <= width)
        return full;
    struct Piece { QString caption, figure; };
    QList<Piece> pieces;
    qsizetype longest = 0;
    for (const QString& part : full.split(u' ', Qt::SkipEmptyParts)) {
        const qsizetype colon = part.indexOf(u'：');
        if (colon < 0)
            pieces.append({QString(), part});
        else
            pieces.append({part.left(colon), part.mid(colon + 1)});
        longest = std::max(longest, pieces.last().caption.size());
    }
    // Captions cut to `keep` characters, fewer and fewer; the figures whole.
    QString candidate;
    // With a longest caption of 3 characters, keep tries 2, 1 and then 0; at 0 only the figures
    // remain. A piece without a colon always shows its figure alone.
    for (qsizetype keep = longest - 1; keep >= 0; --keep) {
        QStringList parts;
        for (const Piece& p : pieces)
            parts << (keep > 0 && !p.caption.isEmpty() ? p.caption.left(keep) + u'：' + p.figure : p.figure);
        candidate = parts.join(u' ');
        if (fm.horizontalAdvance(candidate) <= width)
            return candidate;
    }
    // The candidate is empty only when the loop never ran (no piece had a caption); then the full
    // text is drawn even if it overflows.
    return candidate.isEmpty() ? full : candidate;
}

QSize FigureLabel::minimumSizeHint() const
{
    // The line adapts to the room it gets; it never widens the window.
    return {fontMetrics().averageCharWidth() * 8, QLabel::minimumSizeHint().height()};
}

void FigureLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawFrame(&painter);
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(area, int(alignment()) | Qt::TextSingleLine, fittedText(area.width()));
}
