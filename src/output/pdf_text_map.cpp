/*
 * Rewrites the ToUnicode CMaps of a PDF that has a classic cross-reference table, so each glyph
 * maps to the character the caller's GlyphNames gives for it. mend reads the table and trailer
 * with readXref and finds every object referenced as /ToUnicode. It reads each one as an
 * unfiltered stream, parses its bfchar and bfrange sections into a code-to-text map, renames the
 * entries and writes the map back as bfchar sections between the program's original head and tail.
 * The new streams are spliced into a copy of the bytes before the old table. A new table follows,
 * with each in-use offset shifted by the size change of the replacements before it, and then the
 * old trailer with a new startxref number.
 */
#include "output/pdf_text_map.h"

#include <QFile>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSaveFile>

#include <algorithm>
#include <cctype>
#include <optional>

namespace PdfTextMap {

namespace {

bool isWhite(char c)
{
    // The six PDF white-space bytes, NUL included.
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

bool isDelimiter(char c)
{
    // Delimiters end a word or number; '%' is among them so a comment right after a word ends the
    // word.
    return isWhite(c) || c == '<' || c == '>' || c == '[' || c == ']' || c == '(' || c == ')' || c == '/'
        || c == '{' || c == '}' || c == '%';
}

qsizetype skipWhite(const QByteArray& d, qsizetype i)
{
    // Returns d.size() when only white space remains.
    while (i < d.size() && isWhite(d[i]))
        ++i;
    return i;
}

// An unsigned integer at i (after white space); i moves past it.
std::optional<qint64> readNumber(const QByteArray& d, qsizetype& i)
{
    qsizetype j = skipWhite(d, i);
    const qsizetype start = j;
    qint64 v = 0;
    // At most 18 digits are read so v stays within qint64 (10^18 < 2^63); a longer run stops
    // there. i moves only on success, so a failed read leaves the caller's position as it was.
    while (j < d.size() && d[j] >= '0' && d[j] <= '9' && j - start < 18)
        v = v * 10 + (d[j++] - '0');
    if (j == start)
        return std::nullopt;
    i = j;
    return v;
}

bool readKeyword(const QByteArray& d, qsizetype& i, const char* word)
{
    const qsizetype j = skipWhite(d, i);
    const QByteArray w(word);
    // Matches only a whole token: after white space, the word must be followed by a delimiter or
    // the end of the data, so "streamx" does not match "stream". i moves only on a match.
    if (d.mid(j, w.size()) != w || (j + w.size() < d.size() && !isDelimiter(d[j + w.size()])))
        return false;
    i = j + w.size();
    return true;
}

// ---- the CMap -------------------------------------------------------------

struct Token {
    // Hex is <...>, Word covers names, numbers and operators, and Open/Close are brackets. Other
    // marks "<<", ">>" and literal strings, whose text is not kept.
    enum Kind { Hex, Word, Open, Close, Other } kind = Other;
    QByteArray text;  // the hex digits or the word
    // Byte offsets into the program; parseCMap uses them to cut out the head and tail it keeps
    // verbatim.
    qsizetype start = 0, end = 0;
};

// The tokens of a CMap program, literal strings and dictionaries passed over.
QList<Token> tokenize(const QByteArray& d)
{
    QList<Token> out;
    qsizetype i = 0;
    while ((i = skipWhite(d, i)) < d.size()) {
        Token t;
        t.start = i;
        const char c = d[i];
        if (c == '%') {
            // A comment runs to the end of the line and yields no token.
            while (i < d.size() && d[i] != '\n' && d[i] != '\r')
                ++i;
            continue;
        }
        if (c == '<' && i + 1 < d.size() && d[i + 1] == '<') {
            i += 2;
        } else if (c == '>' && i + 1 < d.size() && d[i + 1] == '>') {
            i += 2;
        } else if (c == '<') {
            t.kind = Token::Hex;
            ++i;
            // White space inside a hex string is dropped, so "<00 41>" gives the text "0041"; the
            // ++i below steps over the closing '>'.
            while (i < d.size() && d[i] != '>') {
                if (!isWhite(d[i]))
                    t.text += d[i];
                ++i;
            }
            ++i;
        } else if (c == '(') {
            // depth counts nested parentheses, and a backslash skips the byte after it. The loop
            // stops on the ')' that brings depth back to 0, and ++i then steps past it.
            int depth = 0;
            for (; i < d.size(); ++i) {
                if (d[i] == '\\')
                    ++i;
                else if (d[i] == '(')
                    ++depth;
                else if (d[i] == ')' && --depth == 0)
                    break;
            }
            ++i;
        } else if (c == '[' || c == ']') {
            t.kind = c == '[' ? Token::Open : Token::Close;
            ++i;
        } else {
            t.kind = Token::Word;
            // A leading '/' or brace belongs to the word although it is a delimiter, so "/CIDInit"
            // is one Word. A stray '>' or ')' becomes a one-byte word, so i always advances.
            if (c == '/' || c == '{' || c == '}' || c == '>' || c == ')')
                t.text += d[i++];
            while (i < d.size() && !isDelimiter(d[i]))
                t.text += d[i++];
        }
        // Clamped because the hex and string branches step one past the data when their closing
        // byte is missing.
        t.end = std::min(i, d.size());
        out << t;
    }
    return out;
}

std::optional<QByteArray> hexBytes(const QByteArray& hex)
{
    QByteArray digits = hex;
    // An odd digit count is padded with '0', so "4" gives byte 0x40; any non-hex digit fails the
    // whole string.
    if (digits.size() % 2)
        digits += '0';
    for (const char c : digits)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
    return QByteArray::fromHex(digits);
}

QString utf16be(const QByteArray& bytes)
{
    QString s;
    // Pairs bytes big-endian into UTF-16 units; an odd final byte is dropped, and surrogate pairs
    // pass through as two units.
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        s += QChar(char16_t((uchar(bytes[i]) << 8) | uchar(bytes[i + 1])));
    return s;
}

QByteArray hexOf(const QString& text)
{
    QByteArray out;
    // The inverse of utf16be: four upper-case hex digits per UTF-16 unit, so "A" becomes "0041".
    for (const QChar c : text)
        out += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return out;
}

struct CMapEntry {
    // The source code's width in bytes, kept so writeCMap pads the code back: code 0x41 read from
    // "<0041>" is written as "<0041>", not "<41>".
    int codeBytes = 2;
    QString text;
};

struct CMap {
    QByteArray head, tail;        // the program before the first and after the last bf section
    // QMap keeps codes sorted, so writeCMap emits them in ascending order, and a later mapping of
    // the same code replaces an earlier one.
    QMap<quint32, CMapEntry> map; // source code -> text
};

std::optional<quint32> codeOf(const Token& t, int* bytes)
{
    const auto b = hexBytes(t.text);
    // Source codes are 1 to 4 bytes, read big-endian; *bytes is set only on success.
    if (t.kind != Token::Hex || !b || b->isEmpty() || b->size() > 4)
        return std::nullopt;
    quint32 v = 0;
    for (const char c : *b)
        v = (v << 8) | uchar(c);
    *bytes = int(b->size());
    return v;
}

std::optional<CMap> parseCMap(const QByteArray& data)
{
    // Every section must be well formed and the sections contiguous, because writeCMap replaces
    // the whole span from the first section's count to the last end word. Any malformed entry, or
    // no section at all, yields nullopt.
    const QList<Token> tokens = tokenize(data);
    CMap cmap;
    qsizetype firstStart = -1, lastEnd = -1;
    for (qsizetype k = 0; k < tokens.size(); ++k) {
        const Token& t = tokens[k];
        const bool chars = t.kind == Token::Word && t.text == "beginbfchar";
        const bool ranges = t.kind == Token::Word && t.text == "beginbfrange";
        if (!chars && !ranges)
            continue;
        // "n beginbf...": the count belongs to the section.
        const qsizetype sectionStart = k > 0 && tokens[k - 1].kind == Token::Word ? tokens[k - 1].start : t.start;
        // Only white space may stand between two sections: anything else would be lost.
        if (lastEnd >= 0 && !data.mid(lastEnd, sectionStart - lastEnd).trimmed().isEmpty())
            return std::nullopt;
        if (firstStart < 0)
            firstStart = sectionStart;
        const QByteArray endWord = chars ? "endbfchar" : "endbfrange";
        ++k;
        while (k < tokens.size() && !(tokens[k].kind == Token::Word && tokens[k].text == endWord)) {
            int bytes = 2;
            const auto lo = codeOf(tokens[k], &bytes);
            if (!lo)
                return std::nullopt;
            if (chars) {
                const auto dst = k + 1 < tokens.size() && tokens[k + 1].kind == Token::Hex ? hexBytes(tokens[k + 1].text)
                                                                                            : std::nullopt;
                if (!dst)
                    return std::nullopt;
                // "<03> <0041>" maps code 3 to "A".
                cmap.map[*lo] = {bytes, utf16be(*dst)};
                k += 2;
                continue;
            }
            int hiBytes = 2;
            const auto hi = k + 1 < tokens.size() ? codeOf(tokens[k + 1], &hiBytes) : std::nullopt;
            // A range with hi below lo, or one spanning more than 65536 codes, is refused.
            if (!hi || *hi < *lo || *hi - *lo > 0xFFFF || k + 2 >= tokens.size())
                return std::nullopt;
            const Token& dst = tokens[k + 2];
            if (dst.kind == Token::Hex) {
                // One destination for the range: its last unit counts up with the code.
                const auto b = hexBytes(dst.text);
                if (!b || b->size() < 2)
                    return std::nullopt;
                const QString first = utf16be(*b);
                for (quint32 c = *lo; c <= *hi; ++c) {
                    QString text = first;
                    // "<10> <12> <0041>" maps 0x10, 0x11 and 0x12 to "A", "B" and "C". Every code
                    // in the range takes lo's byte width.
                    text[text.size() - 1] = QChar(char16_t(text.back().unicode() + (c - *lo)));
                    cmap.map[c] = {bytes, text};
                }
                k += 3;
            } else if (dst.kind == Token::Open) {
                k += 3;
                quint32 c = *lo;
                // Each hex string in the array maps the next code. More strings than codes in the
                // range fails; fewer leaves the remaining codes unmapped.
                for (; k < tokens.size() && tokens[k].kind == Token::Hex; ++k, ++c) {
                    const auto b = hexBytes(tokens[k].text);
                    if (!b || c > *hi)
                        return std::nullopt;
                    cmap.map[c] = {bytes, utf16be(*b)};
                }
                if (k >= tokens.size() || tokens[k].kind != Token::Close)
                    return std::nullopt;
                ++k;
            } else {
                return std::nullopt;
            }
        }
        // Tokens ran out before the end word.
        if (k >= tokens.size())
            return std::nullopt;
        // Just past the end word; the next section or the tail starts from here.
        lastEnd = tokens[k].end;
    }
    if (firstStart < 0)
        return std::nullopt;
    // head ends where the first section's count begins, and tail starts right after the last end
    // word.
    cmap.head = data.left(firstStart);
    cmap.tail = data.mid(lastEnd);
    return cmap;
}

QByteArray writeCMap(const CMap& cmap)
{
    QByteArray out = cmap.head;
    // Every range is written back expanded into bfchar entries. For example, 250 entries give
    // sections of 100, 100 and 50, separated by newlines.
    constexpr int kPerSection = 100;  // the most a bf section may hold
    QList<QByteArray> lines;
    for (auto it = cmap.map.constBegin(); it != cmap.map.constEnd(); ++it)
        lines << '<' + QByteArray::number(it.key(), 16).rightJustified(it->codeBytes * 2, '0').toUpper() + "> <"
                     + hexOf(it->text) + ">\n";
    for (qsizetype i = 0; i < lines.size(); i += kPerSection) {
        const qsizetype n = std::min<qsizetype>(kPerSection, lines.size() - i);
        if (i > 0)
            out += '\n';
        out += QByteArray::number(n) + " beginbfchar\n";
        for (qsizetype j = i; j < i + n; ++j)
            out += lines[j];
        out += "endbfchar";
    }
    out += cmap.tail;
    return out;
}

bool rename(CMap& cmap, const GlyphNames& names)
{
    bool changed = false;
    // Only entries whose text is a single code point are renamed. A name absent from names, or
    // mapped to itself, stays. The return value tells mend whether the map needs rewriting at all.
    for (CMapEntry& e : cmap.map) {
        const QList<uint> ucs = e.text.toUcs4();
        if (ucs.size() != 1)
            continue;
        const auto it = names.constFind(ucs[0]);
        if (it == names.constEnd() || *it == ucs[0])
            continue;
        // fromUcs4 writes a character beyond the BMP as a surrogate pair.
        e.text = QString::fromUcs4(&*it, 1);
        changed = true;
    }
    return changed;
}

// ---- the file -------------------------------------------------------------

struct XrefEntry {
    qint64 offset = 0;
    int generation = 0;
    // 'n' for an object in use, 'f' for a free entry.
    char type = 'n';
};

struct Xref {
    // Byte offsets in the file.
    qsizetype start = 0;         // "xref"
    qsizetype trailer = 0;       // "trailer"
    // The span of the digits after "startxref", so mend replaces only the number.
    qsizetype startxrefNumber = 0, startxrefNumberEnd = 0;
    // Each subsection's first object number with its entries; an entry's object number is first
    // plus its index.
    QList<std::pair<qint64, QList<XrefEntry>>> sections;  // first object number, entries
};

std::optional<Xref> readXref(const QByteArray& d, QString* error)
{
    Xref x;
    // The last startxref is used. Each entry is read as two numbers and a type letter, with any
    // white space in between.
    const qsizetype sx = d.lastIndexOf("startxref");
    if (sx < 0) {
        *error = QStringLiteral("no startxref");
        return std::nullopt;
    }
    // 9 is the length of "startxref".
    qsizetype i = sx + 9;
    x.startxrefNumber = skipWhite(d, i);
    const auto at = readNumber(d, i);
    x.startxrefNumberEnd = i;
    if (!at || *at >= d.size()) {
        *error = QStringLiteral("bad startxref");
        return std::nullopt;
    }
    x.start = *at;
    i = x.start;
    if (!readKeyword(d, i, "xref")) {
        *error = QStringLiteral("no classic cross-reference table");
        return std::nullopt;
    }
    while (true) {
        // Subsection headers "first count" repeat until the trailer keyword.
        const qsizetype here = skipWhite(d, i);
        qsizetype probe = i;
        if (readKeyword(d, probe, "trailer")) {
            x.trailer = here;
            break;
        }
        const auto first = readNumber(d, i);
        const auto count = readNumber(d, i);
        if (!first || !count) {
            *error = QStringLiteral("bad cross-reference section");
            return std::nullopt;
        }
        QList<XrefEntry> entries;
        for (qint64 k = 0; k < *count; ++k) {
            const auto offset = readNumber(d, i);
            const auto gen = readNumber(d, i);
            i = skipWhite(d, i);
            if (!offset || !gen || i >= d.size() || (d[i] != 'n' && d[i] != 'f')) {
                *error = QStringLiteral("bad cross-reference entry");
                return std::nullopt;
            }
            entries << XrefEntry{*offset, int(*gen), d[i]};
            ++i;
        }
        x.sections << std::pair{*first, entries};
    }
    const QByteArray trailer = d.mid(x.trailer, sx - x.trailer);
    // Files with /Prev or /XRefStm list objects in more than this one table, and only this table
    // would be rewritten, so they are refused.
    if (trailer.contains("/Prev") || trailer.contains("/XRefStm")) {
        *error = QStringLiteral("updated file");
        return std::nullopt;
    }
    return x;
}

// bytes takes the place of the old bytes [start, end).
struct Replacement {
    qsizetype start = 0, end = 0;
    QByteArray bytes;
};

// The stream object at an offset: the span from its dictionary to the end of
// "endstream" and its data; nullopt for anything but a plain stream with a
// direct length and no filter.
struct StreamObject {
    // dictStart is the opening "<<"; end is just past "endstream".
    qsizetype dictStart = 0, end = 0;
    QByteArray data;
};

std::optional<StreamObject> readStream(const QByteArray& d, qsizetype i)
{
    // "n g obj" must come first; the dictionary's end is found by counting nested "<<" and ">>".
    if (!readNumber(d, i) || !readNumber(d, i) || !readKeyword(d, i, "obj"))
        return std::nullopt;
    i = skipWhite(d, i);
    if (d.mid(i, 2) != "<<")
        return std::nullopt;
    StreamObject s;
    s.dictStart = i;
    int depth = 0;
    qsizetype dictEnd = -1;
    for (qsizetype j = i; j + 1 < d.size(); ++j) {
        if (d[j] == '<' && d[j + 1] == '<') {
            ++depth;
            ++j;
        } else if (d[j] == '>' && d[j + 1] == '>') {
            ++j;
            if (--depth == 0) {
                dictEnd = j + 1;
                break;
            }
        }
    }
    if (dictEnd < 0)
        return std::nullopt;
    const QByteArray dict = d.mid(s.dictStart, dictEnd - s.dictStart);
    // Filtered data would need decoding before it could be parsed, so such streams are refused.
    if (dict.contains("/Filter") || dict.contains("/DecodeParms"))
        return std::nullopt;
    qsizetype l = dict.indexOf("/Length");
    if (l < 0)
        return std::nullopt;
    l += 7;
    const auto length = readNumber(dict, l);
    qsizetype after = l;
    // The length must be a single integer; a second number means an indirect reference.
    if (!length || readNumber(dict, after))  // "/Length 12 0 R": indirect
        return std::nullopt;
    i = dictEnd;
    if (!readKeyword(d, i, "stream"))
        return std::nullopt;
    // The end of line after "stream" must be CRLF or LF.
    if (d.mid(i, 2) == "\r\n")
        i += 2;
    else if (i < d.size() && d[i] == '\n')
        ++i;
    else
        return std::nullopt;
    if (i + *length > d.size())
        return std::nullopt;
    s.data = d.mid(i, *length);
    i += *length;
    if (!readKeyword(d, i, "endstream"))
        return std::nullopt;
    s.end = i;
    return s;
}

// Object numbers named as /ToUnicode n g R.
QList<qint64> toUnicodeObjects(const QByteArray& d)
{
    QList<qint64> out;
    // Scans every byte of the file, stream data included. Each object number is listed once; mend
    // skips any that the table lacks or that is not a plain stream.
    for (qsizetype at = d.indexOf("/ToUnicode"); at >= 0; at = d.indexOf("/ToUnicode", at + 1)) {
        qsizetype i = at + 10;
        const auto n = readNumber(d, i);
        if (n && readNumber(d, i) && readKeyword(d, i, "R") && !out.contains(*n))
            out << *n;
    }
    return out;
}

} // namespace

Result mend(const QByteArray& pdf, const GlyphNames& names)
{
    Result r;
    r.pdf = pdf;
    const auto xref = readXref(pdf, &r.error);
    if (!xref)
        return r;
    // Object number to offset for in-use entries only.
    QHash<qint64, qint64> offsets;
    for (const auto& [first, entries] : xref->sections)
        for (qsizetype k = 0; k < entries.size(); ++k)
            if (entries[k].type == 'n')
                offsets.insert(first + k, entries[k].offset);

    QList<Replacement> replacements;
    for (const qint64 object : toUnicodeObjects(pdf)) {
        const auto at = offsets.constFind(object);
        if (at == offsets.constEnd())
            continue;
        const auto stream = readStream(pdf, *at);
        // Only bytes before the old table are copied into the output, so a stream that ends past
        // it is skipped.
        if (!stream || stream->end > xref->start)
            continue;
        auto cmap = parseCMap(stream->data);
        // Maps that do not parse, or that rename changes nothing in, stay as they were.
        if (!cmap || !rename(*cmap, names))
            continue;
        const QByteArray data = writeCMap(*cmap);
        // The new dictionary holds only /Length; any other key of the old dictionary is not
        // carried over.
        replacements << Replacement{stream->dictStart, stream->end,
                                    "<< /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data
                                        + "\nendstream"};
    }
    if (replacements.isEmpty())
        return r;
    // Sorted by start, so the splicing loop copies the file front to back.
    std::sort(replacements.begin(), replacements.end(),
              [](const Replacement& a, const Replacement& b) { return a.start < b.start; });

    // Where a byte of the old file lands in the new one.
    auto moved = [&replacements](qint64 offset) {
        // shift sums the size change of every replacement starting before offset. If 300 bytes at
        // 1000 become 350, an object at 5000 moves to 5050, while one at 900 stays put.
        qint64 shift = 0;
        for (const Replacement& rep : replacements)
            if (rep.start < offset)
                shift += rep.bytes.size() - (rep.end - rep.start);
        return offset + shift;
    };

    QByteArray out;
    out.reserve(pdf.size() + pdf.size() / 8);
    qsizetype from = 0;
    for (const Replacement& rep : replacements) {
        out += pdf.mid(from, rep.start - from);
        out += rep.bytes;
        from = rep.end;
    }
    // Everything from the old table on is regenerated rather than copied.
    out += pdf.mid(from, xref->start - from);

    const qint64 newXref = out.size();
    out += "xref\n";
    for (const auto& [first, entries] : xref->sections) {
        out += QByteArray::number(first) + ' ' + QByteArray::number(entries.size()) + '\n';
        for (const XrefEntry& e : entries)
            out += QByteArray::number(e.type == 'n' ? moved(e.offset) : e.offset).rightJustified(10, '0') + ' '
                 + QByteArray::number(e.generation).rightJustified(5, '0') + ' ' + e.type + " \n";
    }
    // Copies the trailer dictionary and the "startxref" keyword, then the new number, then
    // whatever followed the old number.
    out += pdf.mid(xref->trailer, xref->startxrefNumber - xref->trailer);
    out += QByteArray::number(newXref);
    out += pdf.mid(xref->startxrefNumberEnd);

    r.pdf = out;
    r.mendedMaps = int(replacements.size());
    return r;
}

QString mendFile(const QString& path, const GlyphNames& names)
{
    // If nothing was mended the file is not written. QSaveFile writes to a temporary file and
    // replaces the target only on commit, so a failed write leaves the original intact.
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return in.errorString();
    const Result r = mend(in.readAll(), names);
    in.close();
    if (!r.error.isEmpty())
        return r.error;
    if (r.mendedMaps == 0)
        return QString();
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(r.pdf) != r.pdf.size() || !out.commit())
        return out.errorString();
    return QString();
}

} // namespace PdfTextMap
