#pragma once
// Read-only access to the entries of a zip file (an .xlsx is one), with a cap
// on what may be inflated so that a zip bomb is refused instead of filling
// memory.

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

struct zip;

class ZipArchive {
public:
    enum class Status { Ok, NotZip, Damaged, TooLarge, Missing };

    ZipArchive() = default;
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    Status openFile(const QString& path);
    // The bytes must outlive the archive.
    Status openMemory(const QByteArray& bytes);

    // Whether the entry exists (names compared without regard to case, as
    // package part names are).
    bool contains(const QString& name) const;

    // Inflates the entry and hands it to the sink piece by piece. The sink
    // returns false to stop early (the result is then Ok). Every entry read
    // counts against the archive's total inflation budget.
    Status read(const QString& name, const std::function<bool(const char*, size_t)>& sink);

    // The whole entry (for tests and small parts).
    std::optional<QByteArray> readAll(const QString& name);

    void setInflateBudget(qint64 bytes) { budget_ = bytes; }

private:
    Status finishOpen(int error);
    qint64 locate(const QString& name) const;

    zip* zip_ = nullptr;
    qint64 budget_ = 0;
};
