// The phone page under load, on loopback only:
//  - 50 phones booking expenses at once for 60 s (ACCOUNT_BENCH_PHONES,
//    ACCOUNT_BENCH_SECONDS): afterwards every booking a phone was told was
//    saved is in the book exactly once, nothing else is, and the book check
//    is clean;
//  - one booking's round trip against its floor: the same booking through
//    EntryService on the same file plus a bare HTTPS request of the same size
//    to a server of the same library with the same certificate, which does
//    nothing ("ratio phone_booking <median>");
//  - the bytes of the page's first load (must stay under 100 KB).

#include "bench_support.h"
#include "books/book_check_service.h"
#include "books/password.h"
#include "bookkeeping/entry_service.h"
#include "data/database.h"
#include "web/web_files.h"
#include "web/web_server.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrl>
#include <httplib.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// The book every phone pairs into, logs into and books into; the count queries after the load run
// filter on the same name.
const QString kBook = QStringLiteral("家庭账簿");
// Stored only as Password::hash of this text, while the phones send the text itself to /api/login.
const QString kPassword = QStringLiteral("mima");
// Number of timed round-trip runs; the printed ratio is the median of this many per-run ratios.
constexpr int kRuns = 5;

// Creates, in one transaction, the SBook row with the hashed password, its SMRX row, member 爸爸,
// account 现金 held by 爸爸 and expense category 餐饮, the three names every booking body refers to.
void setUpBook(Database& db, ProgramState& state, TfrmDM& dm)
{
    Transaction tx(db);
    db.run(QStringLiteral("INSERT INTO SBook(BName,BPass,BDate,Remark,thePX,theJZPX) VALUES(?,?,'2024-01-01','',5,3)"),
           {kBook, Password::hash(kPassword)});
    db.run(QStringLiteral("INSERT INTO SMRX(BName) VALUES(?)"), {kBook});
    // dm was built over this same state, so the current book is set before the member, account and
    // category are added.
    state.CurrentBookName = kBook;
    dm.NewFamily(QStringLiteral("爸爸"));
    dm.NewAccount(QStringLiteral("现金"), QStringLiteral("爸爸"));
    dm.mySaveNew(NameList::Expense, QStringLiteral("餐饮"));
    tx.commit();
}

// Compact JSON of one expense in kBook dated today; the remark is what later tells the stored
// bookings apart.
std::string body(const QString& remark, const QString& amount)
{
    const QJsonObject o{{"book", kBook}, {"kind", "expense"}, {"date", QDate::currentDate().toString(Qt::ISODate)},
                        {"category", QStringLiteral("餐饮")}, {"amount", amount}, {"account", QStringLiteral("现金")},
                        {"member", QStringLiteral("爸爸")}, {"remark", remark}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString();
}

// A phone: its own connection, cookie and CSRF token.
struct Phone {
    // Each phone owns its client, so fifty phones mean fifty separate TLS connections.
    std::unique_ptr<httplib::SSLClient> client;
    httplib::Headers headers;
    QString why;   // the last refusal

    // Verifies the server against the certificate file at ca and keeps the connection alive, so a
    // phone pays the handshake once rather than per booking; the 60 s read timeout lets a slow
    // answer under load arrive instead of becoming a refusal.
    Phone(int port, const std::string& ca)
        : client(std::make_unique<httplib::SSLClient>("127.0.0.1", port))
    {
        client->set_ca_cert_path(ca.c_str());
        client->enable_server_certificate_verification(true);
        client->set_keep_alive(true);
        client->set_tcp_nodelay(true);
        client->set_read_timeout(60, 0);
    }
    // Pairs with a one-time code, then logs into kBook; true only when both answer 200, otherwise
    // why holds the status and body, or the transport error when no response came.
    bool pair(const QString& code)
    {
        const auto r = client->Post("/api/pair", QJsonDocument(QJsonObject{{"code", code}, {"name", "bench"}}).toJson().toStdString(),
                                    "application/json");
        if (!r || r->status != 200) {
            why = r ? QStringLiteral("pair %1 %2").arg(r->status).arg(QString::fromStdString(r->body))
                    : QString::fromStdString(httplib::to_string(r.error()));
            return false;
        }
        // Only the name=value part before the first ';' is replayed, so a header like "s=abc;
        // HttpOnly" becomes "s=abc"; the CSRF token comes from the pairing answer's "csrf" field
        // and goes with every later request.
        const std::string cookie = r->get_header_value("Set-Cookie");
        headers = {{"Cookie", cookie.substr(0, cookie.find(';'))},
                   {"X-CSRF-Token", QJsonDocument::fromJson(QByteArray::fromStdString(r->body)).object().value("csrf").toString().toStdString()}};
        const auto l = client->Post("/api/login", headers,
                                    QJsonDocument(QJsonObject{{"book", kBook}, {"password", kPassword}}).toJson().toStdString(),
                                    "application/json");
        if (!l || l->status != 200)
            why = l ? QStringLiteral("login %1 %2").arg(l->status).arg(QString::fromStdString(l->body))
                    : QString::fromStdString(httplib::to_string(l.error()));
        return l && l->status == 200;
    }
    // The booking's key, or 0 when it was not saved.
    qint64 book(const QString& remark, const QString& amount)
    {
        const auto r = client->Post("/api/entries", headers, body(remark, amount), "application/json");
        if (!r || r->status != 200) {
            why = r ? QStringLiteral("%1 %2").arg(r->status).arg(QString::fromStdString(r->body))
                    : QString::fromStdString(httplib::to_string(r.error()));
            return 0;
        }
        // A 200 whose body has no numeric "id" also gives 0, since toInteger falls back to 0, so
        // it is counted as refused.
        return QJsonDocument::fromJson(QByteArray::fromStdString(r->body)).object().value("id").toInteger();
    }
};

// Runs `work` on its own thread while this thread serves the server's requests.
void whileServing(const std::function<void()>& work)
{
    // Set by the worker as its last step; until then this thread pumps events in slices of at most
    // 5 ms so the server can answer the worker's requests.
    std::atomic<bool> done{false};
    std::thread t([&] { work(); done = true; });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    t.join();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Defaults of 50 phones, 60 s of booking and 200 bookings per timed round-trip run, each
    // overridable from the environment.
    const int phones = envOr("ACCOUNT_BENCH_PHONES", 50);
    const int seconds = envOr("ACCOUNT_BENCH_SECONDS", 60);
    const int samples = envOr("ACCOUNT_BENCH_ACTIONS", 200);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("db.hlx"));
    Database::create(path);
    Database db(path);
    ProgramState state;
    TfrmDM dm(db, state);
    setUpBook(db, state, dm);

    WebServerOptions options;
    options.host = QStringLiteral("127.0.0.1");
    // Port 0 leaves the choice to the server; the phones read the port actually used from
    // server.port().
    options.port = 0;
    options.certificateFolder = dir.filePath(QStringLiteral("Web"));
    WebServer server(db, options);
    QString error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    // Read only after start, so each phone verifies the server with the certificate found in that
    // folder.
    const std::string ca = QDir(options.certificateFolder).filePath(QStringLiteral("phone-cert.pem")).toStdString();

    // The page's first load: the page and what it names.
    qint64 pageBytes = 0;
    // Sums the size of every served web file; the bench fails at 102400 bytes or more.
    for (const WebFile& f : webFiles())
        pageBytes += qint64(f.size);
    std::printf("page first load %lld bytes (limit 102400)\n", static_cast<long long>(pageBytes));

    // 50 phones at once.
    std::vector<QString> codes;
    for (int i = 0; i < phones; ++i)
        codes.push_back(server.service().newPairingCode());
    // One vector per phone, written only by that phone's thread, so the saved keys need no lock.
    std::vector<std::vector<qint64>> saved(static_cast<size_t>(phones));
    std::atomic<int> refused{0}, unpaired{0};
    std::mutex printing;
    // The phone threads are started and joined inside the worker, keeping this thread free to
    // serve them.
    whileServing([&] {
        std::vector<std::thread> threads;
        // One deadline shared by all phones; time spent pairing counts against it.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        for (int p = 0; p < phones; ++p)
            threads.emplace_back([&, p] {
                Phone phone(server.port(), ca);
                if (!phone.pair(codes[size_t(p)])) {
                    // Only the first failure of each kind is printed, under the mutex so lines
                    // from different threads don't mix; later ones are only counted.
                    if (++unpaired == 1) {
                        std::lock_guard lock(printing);
                        std::printf("first phone not paired: %s\n", qPrintable(phone.why));
                    }
                    return;
                }
                for (int n = 0; std::chrono::steady_clock::now() < end; ++n) {
                    // Remarks like P3-17 are unique per phone and booking, and amounts cycle
                    // through 100 to 999 cents: n = 905 gives 100 + 5 = 105, that is 1.05.
                    const qint64 id = phone.book(QStringLiteral("P%1-%2").arg(p).arg(n), Money::fromCents(100 + n % 900).toPlain());
                    if (id) {
                        saved[size_t(p)].push_back(id);
                    } else if (++refused == 1) {
                        std::lock_guard lock(printing);
                        std::printf("first refusal: %s\n", qPrintable(phone.why));
                    }
                }
            });
        for (std::thread& t : threads)
            t.join();
    });
    qint64 reported = 0;
    for (const auto& ids : saved)
        reported += qint64(ids.size());
    const qint64 stored = db.scalar(QStringLiteral("SELECT COUNT(*) FROM OutTable WHERE BName=?"), {kBook}).toLongLong();
    // Taken before the round-trip runs below add their own bookings; distinct remarks equal to the
    // row count means no booking was stored twice.
    const qint64 distinct = db.scalar(QStringLiteral("SELECT COUNT(DISTINCT Remark) FROM OutTable WHERE BName=?"), {kBook}).toLongLong();
    const qint64 sum = db.scalar(QStringLiteral("SELECT COALESCE(SUM(OMoney),0) FROM OutTable WHERE BName=?"), {kBook}).toLongLong();
    const qint64 balance = db.scalar(QStringLiteral("SELECT AMoney FROM SAccount WHERE BName=? AND AName=?"), {kBook, QStringLiteral("现金")}).toLongLong();
    BookCheckService check(db);
    const QStringList findings = check.check();
    std::printf("phones %d for %d s: %lld bookings saved (%.1f a second), %d refused, %d not paired; "
                "in the book %lld, distinct %lld, balance %s, book check %s\n",
                phones, seconds, static_cast<long long>(reported), double(reported) / seconds, refused.load(), unpaired.load(),
                static_cast<long long>(stored), static_cast<long long>(distinct), balance == -sum ? "matches" : "WRONG",
                findings.isEmpty() ? "clean" : qPrintable(findings.join(u"; ")));
    // Refusals alone don't fail the bench, but any unpaired phone, duplicate, count mismatch,
    // balance other than minus the summed OMoney, or book-check finding does.
    const bool sound = reported == stored && distinct == stored && balance == -sum && findings.isEmpty() && unpaired == 0;

    // One booking's round trip against the service call plus a bare TLS request.
    std::vector<double> trip, service, floorTls;
    {
        // Paired outside the load run; its cookie and token are copied to the bare client so both
        // send headers of the same size.
        Phone phone(server.port(), ca);
        const QString code = server.service().newPairingCode();
        bool paired = false;
        whileServing([&] { paired = phone.pair(code); });
        EntryService expenses(dm, EntryKind::Expense);
        // The bare server loads the same certificate and key and answers every booking with a
        // fixed body, so its time is TLS and HTTP with no work behind it.
        httplib::SSLServer bare(QDir(options.certificateFolder).filePath(QStringLiteral("phone-cert.pem")).toLocal8Bit().constData(),
                                QDir(options.certificateFolder).filePath(QStringLiteral("phone-key.pem")).toLocal8Bit().constData());
        bare.Post("/api/entries", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("{\"id\":1,\"balances\":[\"现金 余额 -1.00\"],\"warning\":\"\",\"alerts\":[],\"budget\":null}", "application/json");
        });
        bare.set_tcp_nodelay(true);
        // Binds a free loopback port first, then listens on its own thread; the poll waits until
        // it runs before the client connects.
        const int barePort = bare.bind_to_any_port("127.0.0.1");
        std::thread bareThread([&] { bare.listen_after_bind(); });
        while (!bare.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        Phone bareClient(barePort, ca);
        bareClient.headers = phone.headers;
        // A failed pairing skips every run and leaves trip empty, which is reported only after
        // both servers stop.
        for (int run = 0; run < kRuns && paired; ++run) {
            QElapsedTimer t;
            whileServing([&] {
                t.start();
                for (int i = 0; i < samples; ++i)
                    phone.book(QStringLiteral("R%1-%2").arg(run).arg(i), QStringLiteral("1.00"));
            });
            // Microseconds per booking: 200 bookings taking 180,000,000 ns give 180,000,000 / 200
            // / 1000 = 900 us.
            trip.push_back(double(t.nsecsElapsed()) / samples / 1000.0);
            t.start();
            for (int i = 0; i < samples; ++i)
                expenses.add({QDate::currentDate().toString(Qt::ISODate), QStringLiteral("餐饮"), QStringLiteral("1.00"),
                              QStringLiteral("现金"), {}, QStringLiteral("爸爸"), QStringLiteral("S%1-%2").arg(run).arg(i)});
            service.push_back(double(t.nsecsElapsed()) / samples / 1000.0);
            t.start();
            for (int i = 0; i < samples; ++i)
                bareClient.client->Post("/api/entries", bareClient.headers, body(QStringLiteral("B"), QStringLiteral("1.00")), "application/json");
            floorTls.push_back(double(t.nsecsElapsed()) / samples / 1000.0);
        }
        // stop ends listen_after_bind so its thread can be joined before bare is destroyed with
        // the block.
        bare.stop();
        bareThread.join();
    }
    server.stop();
    if (trip.empty()) {
        std::fprintf(stderr, "the round-trip phone could not pair\n");
        return 1;
    }
    std::vector<double> ratios;
    // Each run's ratio uses that run's three means: a 900 us trip against 300 us of service and
    // 200 us of bare TLS gives 900 / 500 = 1.8.
    for (size_t i = 0; i < trip.size(); ++i)
        ratios.push_back(trip[i] / (service[i] + floorTls[i]));
    std::printf("booking round trip %.0f us, service call %.0f us, bare TLS request %.0f us (medians of %d runs of %d)\n",
                median(trip), median(service), median(floorTls), kRuns, samples);
    std::printf("ratio phone_booking %.2f\n", median(ratios));
    // Checked only after the timings are printed, so a failing run still reports them.
    if (pageBytes >= 102400 || !sound) {
        std::fprintf(stderr, "phone bench failed: %s\n", pageBytes >= 102400 ? "the page is too large" : "the book does not hold what the phones were told");
        return 1;
    }
    return 0;
}
