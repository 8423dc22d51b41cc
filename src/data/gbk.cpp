#include "data/gbk.h"

#include <iconv.h>
#include <algorithm>
#include <cstring>

#include <cerrno>
#include <stdexcept>

namespace {

// One iconv conversion descriptor per direction, opened once.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from))
    {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts in; on an unconvertible or invalid sequence writes `replacement`
    // and skips `skip` input bytes (the width of one input unit).
    QByteArray convert(const QByteArray& in, const QByteArray& replacement, bool utf8Input) const
    {
        QByteArray out;
        out.reserve(in.size() * 2 + 8);
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* src = const_cast<char*>(in.constData());
        size_t srcLeft = static_cast<size_t>(in.size());
        char buf[4096];
        while (srcLeft > 0) {
            char* dst = buf;
            size_t dstLeft = sizeof buf;
            const size_t rc = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
            out.append(buf, static_cast<qsizetype>(dst - buf));
            if (rc != static_cast<size_t>(-1))
                continue;
            if (errno == E2BIG)
                continue;
            // EILSEQ or EINVAL: replace one input character and go on.
            out.append(replacement);
            size_t skip = 1;
            if (utf8Input) {
                const auto lead = static_cast<unsigned char>(*src);
                skip = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
            } else if (static_cast<unsigned char>(*src) >= 0x81 && srcLeft >= 2) {
                skip = 2;
            }
            skip = std::min(skip, srcLeft);
            src += skip;
            srcLeft -= skip;
        }
        return out;
    }

private:
    iconv_t cd_;
};

const Converter& toGbk()
{
    thread_local const Converter c("GBK", "UTF-8");
    return c;
}

const Converter& fromGbk()
{
    thread_local const Converter c("UTF-8", "GBK");
    return c;
}

// GBK width of one code point without a conversion: ASCII takes one byte,
// everything else two (a character outside GBK is stored as "?": one byte).
int widthOf(char32_t cp)
{
    if (cp < 0x80)
        return 1;
    const QString s = QString::fromUcs4(&cp, 1);
    return Gbk::encode(s) == "?" ? 1 : 2;
}

} // namespace

namespace Gbk {

QByteArray encode(const QString& text)
{
    if (text.isEmpty())
        return {};
    return toGbk().convert(text.toUtf8(), "?", true);
}

QString decode(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return {};
    return QString::fromUtf8(fromGbk().convert(bytes, "\xEF\xBF\xBD", false));
}

int byteLength(const QString& text)
{
    // ASCII takes one byte and each of the common ideographs (U+4E00 to
    // U+9FA5, all in GBK) two: the usual names are counted without a
    // conversion; any other character sends the text through the converter.
    int bytes = 0;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80)
            bytes += 1;
        else if (u >= 0x4E00 && u <= 0x9FA5)
            bytes += 2;
        else
            return static_cast<int>(encode(text).size());
    }
    return bytes;
}

QString truncateToBytes(const QString& text, int maxBytes)
{
    if (maxBytes <= 0)
        return {};
    int used = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        char32_t cp = text.at(i).unicode();
        qsizetype units = 1;
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            units = 2;
        }
        const int w = widthOf(cp);
        if (used + w > maxBytes)
            break;
        used += w;
        i += units;
    }
    return text.left(i);
}

} // namespace Gbk

int compareGbkBytes(QByteArrayView utf8A, QByteArrayView utf8B)
{
    const QByteArray ga = Gbk::encode(QString::fromUtf8(utf8A));
    const QByteArray gb = Gbk::encode(QString::fromUtf8(utf8B));
    const int n = int(std::min(ga.size(), gb.size()));
    const int c = std::memcmp(ga.constData(), gb.constData(), size_t(n));
    if (c != 0)
        return c;
    return ga.size() < gb.size() ? -1 : ga.size() > gb.size() ? 1 : 0;
}

int compareGbk(const QString& a, const QString& b)
{
    return compareGbkBytes(a.toUtf8(), b.toUtf8());
}
