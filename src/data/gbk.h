#pragma once
// Text as the program measures it: code page 936 (GBK) bytes.  Every input limit
// counts these bytes (ASCII 1, a Chinese character 2), and a cut never splits a
// character.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace Gbk {

// GBK bytes of the text.  A character GBK cannot hold becomes "?".
QByteArray encode(const QString& text);

// Unicode text of GBK bytes.  Invalid sequences become U+FFFD.
QString decode(const QByteArray& bytes);

// Number of GBK bytes the text takes.
int byteLength(const QString& text);

// The longest prefix of the text that fits into maxBytes GBK bytes.
QString truncateToBytes(const QString& text, int maxBytes);

} // namespace Gbk

// Orders text as GBK bytes: Chinese names sort by pinyin for common characters.
// Registered as the collation "GBK" on every connection to a data file.
int compareGbk(const QString& a, const QString& b);
// The same for two UTF-8 texts.
int compareGbkBytes(QByteArrayView utf8A, QByteArrayView utf8B);
