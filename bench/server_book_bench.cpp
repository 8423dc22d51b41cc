// A million-record book on a server.  Copying it there from a data file (what
// `account-tool copy` does: the rows, the key counters, the check that reads
// every table back) against the bare work of the same result in the same run
// (libpq's COPY of every row of the file, then every row read back by COPY),
// with the copy's peak memory; and a one-month export of the income list of
// the server book against the same export of the file book, each read in a
// session of its own as the list window does.  Prints "ratio server-copy
// <median>" (target at most 2), "peak copy <MB>" (target under 150) and
// "ratio server-month-export <median>" (target at most 2).
// ACCOUNT_BENCH_ROWS sets the records (1,000,000), ACCOUNT_BENCH_RUNS the runs (3);
// --account-server=ADDRESS works on that server instead of one of its own.

#include "bench_support.h"
#include "data/data_copy.h"
#include "data/database.h"
#include "data/read_session.h"
#include "datagen/sample_book.h"
#include "output/list_export.h"
#include "output/list_filter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdio>
#include <stdexcept>
#include <string>

namespace {

void pgCheck(PGconn* conn, PGresult* r, ExecStatusType expected)
{
    const bool ok = PQresultStatus(r) == expected;
    PQclear(r);
    if (!ok)
        throw std::runtime_error(PQerrorMessage(conn));
}

// The floor of the copy: every row of every table of the file sent by COPY
// into the empty server database `address` in one transaction, then every
// row read back by COPY.  Nanoseconds.
double bareCopy(const QString& file, const QString& address)
{
    QElapsedTimer timer;
    timer.start();
    sqlite3* in = nullptr;
    check(sqlite3_open_v2(QFile::encodeName(file).constData(), &in, SQLITE_OPEN_READONLY, nullptr), in);
    PGconn* conn = PQconnectdb(address.toUtf8().constData());
    if (PQstatus(conn) != CONNECTION_OK)
        throw std::runtime_error(PQerrorMessage(conn));
    pgCheck(conn, PQexec(conn, "BEGIN"), PGRES_COMMAND_OK);
    std::vector<std::string> tables;
    {
        sqlite3_stmt* s = nullptr;
        check(sqlite3_prepare_v2(in, "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%'", -1, &s, nullptr), in);
        while (sqlite3_step(s) == SQLITE_ROW)
            tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
        sqlite3_finalize(s);
    }
    std::string buffer;
    for (const std::string& table : tables) {
        // The schema's reference rows make way for the file's.
        pgCheck(conn, PQexec(conn, ("DELETE FROM " + table).c_str()), PGRES_COMMAND_OK);
        sqlite3_stmt* s = nullptr;
        check(sqlite3_prepare_v2(in, ("SELECT * FROM " + table + " ORDER BY ID").c_str(), -1, &s, nullptr), in);
        std::string columns;
        for (int c = 0; c < sqlite3_column_count(s); ++c)
            columns += (c ? "," : "") + std::string(sqlite3_column_name(s, c));
        pgCheck(conn, PQexec(conn, ("COPY " + table + "(" + columns + ") FROM STDIN").c_str()), PGRES_COPY_IN);
        while (sqlite3_step(s) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(s); ++c) {
                if (c)
                    buffer += '\t';
                switch (sqlite3_column_type(s, c)) {
                case SQLITE_NULL:
                    buffer += "\\N";
                    break;
                case SQLITE_INTEGER:
                    buffer += std::to_string(sqlite3_column_int64(s, c));
                    break;
                default:
                    for (const char* p = reinterpret_cast<const char*>(sqlite3_column_text(s, c)); *p; ++p)
                        switch (*p) {
                        case '\\': buffer += "\\\\"; break;
                        case '\t': buffer += "\\t"; break;
                        case '\n': buffer += "\\n"; break;
                        case '\r': buffer += "\\r"; break;
                        default: buffer += *p;
                        }
                }
            }
            buffer += '\n';
            if (buffer.size() >= (1 << 20)) {
                PQputCopyData(conn, buffer.data(), int(buffer.size()));
                buffer.clear();
            }
        }
        sqlite3_finalize(s);
        PQputCopyData(conn, buffer.data(), int(buffer.size()));
        buffer.clear();
        PQputCopyEnd(conn, nullptr);
        pgCheck(conn, PQgetResult(conn), PGRES_COMMAND_OK);
    }
    std::size_t bytes = 0;
    for (const std::string& table : tables) {
        pgCheck(conn, PQexec(conn, ("COPY (SELECT * FROM " + table + " ORDER BY ID) TO STDOUT").c_str()), PGRES_COPY_OUT);
        char* line = nullptr;
        int n = 0;
        while ((n = PQgetCopyData(conn, &line, 0)) > 0) {
            bytes += std::size_t(n);
            PQfreemem(line);
        }
        pgCheck(conn, PQgetResult(conn), PGRES_COMMAND_OK);
    }
    pgCheck(conn, PQexec(conn, "COMMIT"), PGRES_COMMAND_OK);
    PQfinish(conn);
    sqlite3_close(in);
    if (bytes == 0)
        throw std::runtime_error("nothing read back");
    return double(timer.nsecsElapsed());
}

// The month's income list exported from `source` as the list window does it.
double monthExport(const QString& source, const ListFilter& filter, const QString& path)
{
    QElapsedTimer timer;
    timer.start();
    ReadSession session(source);
    session.call([&](Database& db) {
        const ListExport::Outcome out = ListExport::write(db, filter, path, {});
        if (!out.error.isEmpty())
            throw std::runtime_error("the export failed: " + out.error.toStdString());
    });
    return double(timer.nsecsElapsed());
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    try {
        const BenchServer server(argc, argv);
        const int runs = envOr("ACCOUNT_BENCH_RUNS", 3);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("db.hlx"));
        SampleBookOptions options;
        options.records = envOr("ACCOUNT_BENCH_ROWS", 1000000);
        {
            Database::create(file);
            Database db(file);
            const SampleBookCounts c = fillSampleBook(db, options);
            std::printf("book: %d records, %d incomes, %d journal rows\n", options.records, c.incomes, c.journal);
        }
        const QString prefix = QStringLiteral("bench%1_").arg(QCoreApplication::applicationPid());
        std::vector<double> copyNs, floorNs, copyRatios;
        double peak = 0;
        QString book;   // the last copy, for the export
        qint64 copied = 0;
        for (int run = 0; run < runs; ++run) {
            const QString name = prefix + QStringLiteral("copy%1").arg(run);
            const QString address = server.createDatabase(name);
            resetPeakMemory();
            QElapsedTimer timer;
            timer.start();
            copied = copyDataSource(file, address).rows;
            copyNs.push_back(double(timer.nsecsElapsed()));
            peak = std::max(peak, peakMemoryMb());
            const QString floorName = prefix + QStringLiteral("floor%1").arg(run);
            const QString floorAddress = server.createDatabase(floorName);
            Database::create(floorAddress);
            floorNs.push_back(bareCopy(file, floorAddress));
            server.dropDatabase(floorName);
            copyRatios.push_back(copyNs.back() / floorNs.back());
            if (!book.isEmpty())
                server.dropDatabase(prefix + QStringLiteral("copy%1").arg(run - 1));
            book = address;
        }
        std::printf("copy of %lld rows to the server: bare COPY and read-back %.1f s, account-tool copy %.1f s\n",
                    copied, median(floorNs) / 1e9, median(copyNs) / 1e9);
        std::printf("ratio server-copy %.2f\n", median(copyRatios));
        std::printf("peak copy %.0f\n", peak);

        const ListDescriptor& d = *resultListDescriptor(QStringLiteral("TfrmP_In"));
        ListFilterValues v;
        v.from = QDate(2021, 6, 1);
        v.to = QDate(2021, 6, 30);
        v.dateTicked = true;
        v.names = QList<std::optional<QString>>(d.names.size());
        const ListFilter filter(d, options.book, v);
        std::vector<double> fileNs, serverNs, exportRatios;
        for (int run = 0; run < std::max(runs, 5); ++run) {
            fileNs.push_back(monthExport(file, filter, dir.filePath(QStringLiteral("file.xlsx"))));
            serverNs.push_back(monthExport(book, filter, dir.filePath(QStringLiteral("server.xlsx"))));
            exportRatios.push_back(serverNs.back() / fileNs.back());
        }
        std::printf("one month's incomes exported: file book %.1f ms, server book %.1f ms\n", median(fileNs) / 1e6,
                    median(serverNs) / 1e6);
        std::printf("ratio server-month-export %.2f\n", median(exportRatios));
        server.dropDatabase(prefix + QStringLiteral("copy%1").arg(runs - 1));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "server_book_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
