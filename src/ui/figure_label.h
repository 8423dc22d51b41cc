#pragma once
// A one-line label of "caption：figure" pieces separated by blanks (the status
// line's totals).  When the line does not fit, the captions are shortened,
// down to the figures alone; a figure is never cut.  text() stays the whole line.

#include <QLabel>

class FigureLabel : public QLabel {
    Q_OBJECT
public:
    explicit FigureLabel(QWidget* parent = nullptr);

    // The text drawn at the given width.
    QString fittedText(int width) const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
