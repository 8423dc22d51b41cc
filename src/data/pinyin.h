#pragma once
// Pinyin initials of a name, stored beside it (thePY) for type-ahead: 工资 -> "GZ".

#include <QByteArray>
#include <QString>

// Option bits of PinyinInitials.
enum PinyinOption {
    PinyinWholeSyllable = 1, // a Chinese character gives its whole syllable, not its first letter
    PinyinUnknownMark = 2,   // a double-byte character without a reading gives "?"
    PinyinKeepAll = 4,       // every single-byte and full-width character passes, not only letters and digits
};

// Initials of GBK text: ASCII letters upper-cased, digits kept, Chinese characters
// by their reading, numbered symbols (①) by their number, Greek letters by their
// Latin letters; the result is cut to `limit` bytes.
QByteArray PinyinInitials(const QByteArray& gbkText, int options, int limit);

// The same for Unicode text; every name list uses the defaults.
QString PinyinInitials(const QString& text, int options = PinyinUnknownMark, int limit = 255);
