// libFuzzer target for the .xlsx reader.
//
// An input that starts with "PK" is taken as the workbook file itself. Any
// other input is a list of package parts, "@@name\n" followed by the part's
// content, packed into a zip here; that way mutations reach the XML handlers
// instead of dying on the zip's checksums.

#include "import/xlsx_reader.h"

#include <QByteArray>
#include <QList>
#include <cstdint>
#include <zip.h>

namespace {

QByteArray packParts(const QByteArray& input)
{
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &err);
    if (!src)
        return {};
    zip_t* z = zip_open_from_source(src, ZIP_TRUNCATE, &err);
    if (!z) {
        zip_source_free(src);
        return {};
    }
    zip_source_keep(src);
    const QList<QByteArray> pieces = input.split('@');
    // Parts are "@@name\ncontent": after splitting on '@', a part starts
    // after an empty piece.
    QByteArray name, content;
    std::vector<QByteArray> keep;
    auto flush = [&] {
        if (name.isEmpty())
            return;
        keep.push_back(content);
        zip_source_t* s = zip_source_buffer(z, keep.back().constData(), zip_uint64_t(keep.back().size()), 0);
        const zip_int64_t i = zip_file_add(z, name.constData(), s, ZIP_FL_OVERWRITE);
        if (i < 0)
            zip_source_free(s);
        else
            zip_set_file_compression(z, zip_uint64_t(i), ZIP_CM_STORE, 0);
    };
    keep.reserve(size_t(pieces.size()));
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (pieces[i].isEmpty() && i + 1 < pieces.size()) {
            flush();
            const QByteArray& head = pieces[++i];
            const qsizetype nl = head.indexOf('\n');
            name = nl < 0 ? head : head.left(nl);
            content = nl < 0 ? QByteArray() : head.mid(nl + 1);
        } else if (!name.isEmpty()) {
            content += '@' + pieces[i];
        }
    }
    flush();
    QByteArray out;
    if (zip_close(z) != 0) {
        zip_discard(z);
    } else if (zip_source_open(src) == 0) {
        char buf[65536];
        zip_int64_t n;
        while ((n = zip_source_read(src, buf, sizeof buf)) > 0)
            out.append(buf, qsizetype(n));
        zip_source_close(src);
    }
    zip_source_free(src);
    zip_error_fini(&err);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const QByteArray workbook = input.startsWith("PK") ? input : packParts(input);
    const SheetReadResult r = XlsxReader::readSheetFromMemory(workbook, QStringLiteral("Sheet1"));
    // Either a table or a message, never both and never neither.
    if (r.ok() == !r.error.isEmpty())
        __builtin_trap();
    return 0;
}
