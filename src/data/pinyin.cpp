/*
 * Turns code-page-936 bytes into upper-case pinyin initials, or into whole syllables with
 * PinyinWholeSyllable, walking one single-byte or double-byte character at a time. Numbered
 * symbols become their numbers, full-width ASCII becomes plain ASCII, and Greek letters become
 * Latin spellings. Other double-byte characters are looked up in PinyinTable. The QString overload
 * encodes, converts and decodes back.
 */
#include "data/pinyin.h"

#include "data/gbk.h"
#include "data/pinyin_table.h"

namespace {

// Row 0xA2 (numbered symbols), trail 0xA1-0xFE: the number a symbol stands for,
// 0 for the unassigned gaps.
constexpr unsigned char kNumberedSymbols[94] = {
    1, 2, 3, 4, 5, 6, 7, 8, 9, 10,                                          // A1-AA small Roman numerals
    0, 0, 0, 0, 0, 0,                                                       // AB-B0
    1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,  // B1-C4 1. to 20.
    1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,  // C5-D8 (1) to (20)
    1, 2, 3, 4, 5, 6, 7, 8, 9, 10,                                          // D9-E2 circled
    0, 0,                                                                   // E3-E4
    1, 2, 3, 4, 5, 6, 7, 8, 9, 10,                                          // E5-EE parenthesised Chinese numerals
    0, 0,                                                                   // EF-F0
    1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12,                                  // F1-FC Roman numerals
    0, 0,                                                                   // FD-FE
};
// Guarantees the table has one entry for every trail byte from 0xA1 to 0xFE.
static_assert(sizeof kNumberedSymbols == 0xFE - 0xA1 + 1);

// Row 0xA6: the Greek alphabet from alpha to omega, capitals at 0xA1-0xB8 and
// small letters at 0xC1-0xD8.
constexpr const char* kGreek[24] = {
    "A", "B", "G", "D", "E", "Z", "E", "TH", "I", "K", "L", "M",
    "N", "X", "O", "P", "R", "S", "T", "U", "PH", "KH", "PS", "O",
};

bool isAsciiAlnum(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char asciiUpper(unsigned char c)
{
    return static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
}

// Writes one or two digits, enough for the table's values.
void appendNumber(QByteArray& out, int n)
{
    if (n >= 10)
        out.append(static_cast<char>('0' + n / 10));
    out.append(static_cast<char>('0' + n % 10));
}

} // namespace

QByteArray PinyinInitials(const QByteArray& gbkText, int options, int limit)
{
    const bool wholeSyllable = options & PinyinWholeSyllable;
    const bool markUnknown = options & PinyinUnknownMark;
    const bool keepAll = options & PinyinKeepAll;

    const auto* text = reinterpret_cast<const unsigned char*>(gbkText.constData());
    const qsizetype size = gbkText.size();
    QByteArray out;
    out.reserve(size);

    qsizetype i = 0;
    while (i < size) {
        const unsigned char lead = text[i];
        const unsigned char trail = i + 1 < size ? text[i + 1] : 0;

        // A byte below 0x81 is taken alone, and so is one followed by a byte below 0x40, including
        // the last byte, whose trail reads as 0. Non-alphanumeric bytes are dropped unless
        // PinyinKeepAll is set.
        if (lead < 0x81 || trail < 0x40) {
            if (keepAll || isAsciiAlnum(lead))
                out.append(asciiUpper(lead));
            ++i;
            continue;
        }
        i += 2;

        bool known = true;
        // Symbols in this row with no number are dropped but still count as known, so they get no
        // '?' mark.
        if (lead == 0xA2 && trail >= 0xA1) {
            if (trail <= 0xFE && kNumberedSymbols[trail - 0xA1])
                appendNumber(out, kNumberedSymbols[trail - 0xA1]);
        } else if (lead == 0xA2) {
            known = false;
        } else if (lead == 0xA3) {
            // Full-width ASCII keeps its case.
            if (trail >= 0xA0 && trail <= 0xFE) {
                // Subtracting 0x80 maps full-width to ASCII: trail 0xC1 gives 'A'. Case is kept
                // here, unlike single bytes, which are upper-cased.
                const unsigned char c = trail - 0x80;
                if (keepAll || isAsciiAlnum(c))
                    out.append(static_cast<char>(c));
            } else {
                known = false;
            }
        } else if (lead == 0xA6 && ((trail >= 0xA1 && trail <= 0xB8) || (trail >= 0xC1 && trail <= 0xD8))) {
            // A capital and its small letter share one index, so both give the same spelling.
            out.append(kGreek[trail >= 0xC1 ? trail - 0xC1 : trail - 0xA1]);
        } else {
            // A lead or trail of 0xFF never reaches the table and counts as unknown.
            const int n = lead <= 0xFE && trail <= 0xFE ? PinyinTable::kReadings[PinyinTable::readingIndex(lead, trail)] : 0;
            if (n) {
                const char* syllable = PinyinTable::kSyllables[n];
                // Without PinyinWholeSyllable only the first letter is copied; with it, at most
                // six.
                for (int k = 0; syllable[k] && k < (wholeSyllable ? 6 : 1); ++k)
                    out.append(asciiUpper(static_cast<unsigned char>(syllable[k])));
            } else {
                known = false;
            }
        }
        // PinyinUnknownMark adds one '?' for each character that is not recognised.
        if (!known && markUnknown)
            out.append('?');
    }

    // The limit counts bytes after conversion, and any negative limit empties the result.
    if (out.size() > limit)
        out.truncate(qMax(limit, 0));
    return out;
}

QString PinyinInitials(const QString& text, int options, int limit)
{
    return Gbk::decode(PinyinInitials(Gbk::encode(text), options, limit));
}
