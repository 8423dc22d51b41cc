#pragma once
// Reading back what a printed list put into a PDF, with poppler's pdftotext.

#include <QProcess>
#include <QString>

// The text of the PDF laid out as on paper; empty when pdftotext fails.
inline QString pdfLayoutText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}
