#pragma once
// Turns a fuzz input into workbook bytes. An input that starts with "PK" is
// the workbook file itself. Any other input is a list of package parts,
// "@@name\n" followed by the part's content, packed into a zip here, so that
// mutations reach the XML handlers instead of dying on the zip's checksums.

#include "import/sheet_table.h"

#include <QByteArray>
#include <QString>
#include <vector>
#include <zip.h>

inline QByteArray packParts(const QByteArray& input)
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
    // Parts are "@@name\ncontent", one after the other.
    std::vector<QByteArray> keep; // the sources point into these until zip_close
    for (qsizetype pos = input.indexOf("@@"); pos >= 0;) {
        const qsizetype next = input.indexOf("@@", pos + 2);
        const QByteArray chunk = input.mid(pos + 2, next < 0 ? -1 : next - pos - 2);
        pos = next;
        const qsizetype nl = chunk.indexOf('\n');
        const QByteArray name = nl < 0 ? chunk : chunk.left(nl);
        if (name.isEmpty())
            continue;
        keep.push_back(nl < 0 ? QByteArray() : chunk.mid(nl + 1));
        zip_source_t* s = zip_source_buffer(z, keep.back().constData(), zip_uint64_t(keep.back().size()), 0);
        const zip_int64_t i = zip_file_add(z, name.constData(), s, ZIP_FL_OVERWRITE);
        if (i < 0)
            zip_source_free(s);
        else
            zip_set_file_compression(z, zip_uint64_t(i), ZIP_CM_STORE, 0);
    }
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

inline QByteArray fuzzWorkbook(const QByteArray& input)
{
    return input.startsWith("PK") ? input : packParts(input);
}

// What is wrong with a reader's answer to a fuzz input, or "" when it is
// sound: a failure carries one of the readers' own messages and no table
// (never a library's raw text, never rows); a table stays within the limits.
inline QString fuzzAnswerProblem(const SheetReadResult& r)
{
    if (!r.ok()) {
        if (!r.table.titles.isEmpty() || !r.table.rows.isEmpty())
            return QStringLiteral("a message with a table");
        const QString& e = r.error;
        const QString damagedWithPlace = SheetMessages::damaged() + QStringLiteral("（");
        if (e != SheetMessages::notASpreadsheet() && e != SheetMessages::noSheet(QStringLiteral("Sheet1"))
            && e != SheetMessages::damaged() && e != SheetMessages::tooLarge() && e != SheetMessages::passwordProtected()
            && !e.startsWith(damagedWithPlace))
            return QStringLiteral("a message of no reader: ") + e;
        return {};
    }
    if (r.table.titles.size() > SheetLimits::kMaxColumns || r.table.rows.size() > SheetLimits::kMaxRows)
        return QStringLiteral("a table beyond the limits");
    if (r.table.titles.isEmpty() && !r.table.rows.isEmpty())
        return QStringLiteral("rows without a title row");
    for (const QStringList& row : r.table.rows)
        if (row.size() > SheetLimits::kMaxColumns)
            return QStringLiteral("a row beyond the limits");
    return {};
}
