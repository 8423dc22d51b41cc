/*
 * Wraps libzip for read-only access to zip entries, with a cap on how many bytes may be inflated.
 * openFile and openMemory each reset the inflation budget to SheetLimits::kMaxInflatedBytes and
 * share finishOpen, which turns a failed open or an excessive entry count into a Status. read
 * finds an entry by exact name first and then ignoring case, refuses it early if its declared size
 * exceeds the budget, and then streams it to a sink in 256 KiB chunks. budget_ shrinks by the
 * bytes actually inflated and carries over between reads until the next open or setInflateBudget.
 * readAll gathers those chunks into one buffer.
 */
#include "import/zip_archive.h"

#include "import/sheet_table.h"

#include <QFile>
#include <zip.h>

ZipArchive::~ZipArchive()
{
    if (zip_)
        zip_discard(zip_);
}

ZipArchive::Status ZipArchive::openFile(const QString& path)
{
    // Reset on each open, so the cap covers the total of every entry read from this archive
    // afterwards, not each entry on its own.
    budget_ = SheetLimits::kMaxInflatedBytes;
    int error = 0;
    zip_ = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    return finishOpen(error);
}

ZipArchive::Status ZipArchive::openMemory(const QByteArray& bytes)
{
    budget_ = SheetLimits::kMaxInflatedBytes;
    zip_error_t err;
    zip_error_init(&err);
    // The last flag 0 tells libzip not to free the buffer, so the bytes stay owned by the caller
    // and must outlive the archive.
    zip_source_t* src = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &err);
    if (!src) {
        zip_error_fini(&err);
        return Status::Damaged;
    }
    zip_ = zip_open_from_source(src, ZIP_RDONLY, &err);
    const int code = zip_error_code_zip(&err);
    zip_error_fini(&err);
    // When opening from a source fails, libzip leaves the source with the caller, so it is freed
    // here; once the open succeeds, the archive owns it.
    if (!zip_)
        zip_source_free(src);
    return finishOpen(code);
}

ZipArchive::Status ZipArchive::finishOpen(int error)
{
    if (!zip_)
        return error == ZIP_ER_NOZIP ? Status::NotZip : Status::Damaged;
    const zip_int64_t n = zip_get_num_entries(zip_, 0);
    if (n < 0)
        return Status::Damaged;
    if (n > SheetLimits::kMaxZipEntries)
        return Status::TooLarge;
    return Status::Ok;
}

qint64 ZipArchive::locate(const QString& name) const
{
    if (!zip_)
        return -1;
    QByteArray n = name.toUtf8();
    // An absolute part name such as "/xl/workbook.xml" then matches the entry "xl/workbook.xml".
    if (n.startsWith('/'))
        n.remove(0, 1);
    zip_int64_t i = zip_name_locate(zip_, n.constData(), 0);
    if (i < 0)
        i = zip_name_locate(zip_, n.constData(), ZIP_FL_NOCASE);
    return i;
}

bool ZipArchive::contains(const QString& name) const
{
    return locate(name) >= 0;
}

ZipArchive::Status ZipArchive::read(const QString& name, const std::function<bool(const char*, size_t)>& sink)
{
    const qint64 index = locate(name);
    if (index < 0)
        return Status::Missing;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(zip_, zip_uint64_t(index), 0, &st) != 0)
        return Status::Damaged;
    // This early refusal is made only when the archive records a size; the loop below still counts
    // the real output.
    if ((st.valid & ZIP_STAT_SIZE) && st.size > zip_uint64_t(budget_))
        return Status::TooLarge;

    zip_file_t* f = zip_fopen_index(zip_, zip_uint64_t(index), 0);
    if (!f)
        return Status::Damaged;
    // The declared size may lie; what counts is what actually comes out.
    static constexpr size_t kChunk = 256 * 1024;
    QByteArray buffer(kChunk, Qt::Uninitialized);
    Status status = Status::Ok;
    for (;;) {
        const zip_int64_t got = zip_fread(f, buffer.data(), kChunk);
        if (got < 0) {
            status = Status::Damaged;
            break;
        }
        if (got == 0)
            break;
        // Example: with 1 MiB left and an entry that inflates to 1.25 MiB, four chunks bring the
        // budget to exactly 0 and the fifth takes it to -256 KiB. The result is TooLarge, and that
        // fifth chunk never reaches the sink.
        budget_ -= got;
        if (budget_ < 0) {
            status = Status::TooLarge;
            break;
        }
        // A sink that returns false ends the read with status still Ok.
        if (!sink(buffer.constData(), size_t(got)))
            break;
    }
    zip_fclose(f);
    return status;
}

std::optional<QByteArray> ZipArchive::readAll(const QString& name)
{
    QByteArray all;
    const Status s = read(name, [&all](const char* data, size_t size) {
        all.append(data, qsizetype(size));
        return true;
    });
    // Any status other than Ok yields nullopt, and partly gathered data is dropped.
    if (s != Status::Ok)
        return std::nullopt;
    return all;
}
