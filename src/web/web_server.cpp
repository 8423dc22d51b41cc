/*
 * Serves the phone booking page over HTTPS with cpp-httplib: the static files compiled into the
 * program, plus a JSON API for pairing, book log-in, the booking form, and listing, adding and
 * deleting bookings. Every request runs on one of the server's worker threads. WebRoutes checks
 * the device cookie, the CSRF header on writes, and whether the book is open and logged in, then
 * hands each PhoneService call to the WebServer object's thread through inDatabaseThread and waits
 * for it. FailureLimit slows, then blocks, repeated wrong pairing codes and book passwords. start
 * loads the certificate, installs the routes and listens on its own thread; stop keeps processing
 * events until the workers are done.
 */
#include <httplib.h>

#include "web/web_server.h"

#include "books/password.h"
#include "data/money.h"
#include "data/name_text.h"
#include "web/web_files.h"
#include "data/common_messages.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>
#include <QNetworkInterface>
#include <QCoreApplication>
#include <QThread>
#include <QUrlQuery>

#include <algorithm>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <sodium.h>

namespace {

QString badRequestMessage() { return QStringLiteral("请求格式错误！"); }
QString bookNotOpenMessage() { return QStringLiteral("电脑上没有打开该账簿！"); }
QString tooManyTriesMessage() { return QStringLiteral("尝试次数过多，请稍后再试！"); }

using Clock = std::chrono::steady_clock;
// Name of the cookie that pair sets and deviceToken reads back.
const char* const kCookie = "qv_device";
const char* const kJson = "application/json; charset=utf-8";

// Reads httplib's std::string data (headers, parameters, addresses) as UTF-8.
QString text(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// The device token from the request's cookies.
QString deviceToken(const httplib::Request& req)
{
    // The header is split on ';', and the value of the first cookie with the right name is taken:
    // "a=1; qv_device=XYZ" gives "XYZ". A missing cookie or an empty value gives an empty token,
    // which callers treat as not paired.
    const std::string cookies = req.get_header_value("Cookie");
    for (const QString& part : text(cookies).split(u';')) {
        const QString p = part.trimmed();
        if (p.startsWith(QLatin1String(kCookie) + u'='))
            return p.mid(int(qstrlen(kCookie)) + 1);
    }
    return {};
}

// Every JSON answer is marked no-store, so neither tokens nor bookings stay in a browser or proxy
// cache.
void reply(httplib::Response& res, int status, const QJsonObject& body)
{
    res.status = status;
    res.set_header("Cache-Control", "no-store");
    res.set_content(QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(), kJson);
}

// Answers {"error": message}, and adds "field" naming the input at fault only when one is given.
void refuse(httplib::Response& res, int status, const QString& message, const QString& field = {})
{
    QJsonObject o{{QStringLiteral("error"), message}};
    if (!field.isEmpty())
        o.insert(QStringLiteral("field"), field);
    reply(res, status, o);
}

// Maps a refusal's input to the JSON names the add request uses; any other field gives an empty
// name, which refuse then leaves out.
QString fieldName(InputField f)
{
    switch (f) {
    case InputField::Date: return QStringLiteral("date");
    case InputField::Category: return QStringLiteral("category");
    case InputField::Amount: return QStringLiteral("amount");
    case InputField::Account: return QStringLiteral("account");
    case InputField::Target: return QStringLiteral("target");
    case InputField::Member: return QStringLiteral("member");
    case InputField::Remark: return QStringLiteral("remark");
    case InputField::Password: return QStringLiteral("password");
    default: return {};
    }
}

// Each name becomes a two-element array [name, initials].
QJsonArray namesJson(const QList<PhoneName>& names)
{
    QJsonArray a;
    for (const PhoneName& n : names)
        a.append(QJsonArray{n.name, n.initials});
    return a;
}

// Failed codes and passwords per address, kept for a window of time.
class FailureLimit {
public:
    // Blocked when this address has kMaxFailures failures inside the window, or when all addresses
    // together have four times that many, which also caps guessing spread over many addresses.
    bool blocked(const std::string& address)
    {
        std::lock_guard lock(mutex_);
        return recent(address) >= WebServer::kMaxFailures || recent({}) >= 4 * WebServer::kMaxFailures;
    }
    // Records a failure and answers it slowly: each further failure waits longer.
    void failed(const std::string& address)
    {
        // The lock covers only the bookkeeping. The sleep runs outside it, so other requests are
        // not held up.
        int n = 0;
        {
            std::lock_guard lock(mutex_);
            failures_[address].push_back(Clock::now());
            failures_[{}].push_back(Clock::now());
            n = recent(address);
        }
        // 250 ms per recent failure of this address, the current one included, capped at 8: the
        // third failure waits 750 ms, the eighth and later ones 2 s.
        std::this_thread::sleep_for(std::chrono::milliseconds(250 * std::min(n, 8)));
    }

private:
    // Timestamps are pushed in time order, so dropping old ones from the front leaves just those
    // inside kFailureWindowSeconds. The caller must hold mutex_. Asking about an unseen address
    // creates an empty entry for it.
    int recent(const std::string& address)
    {
        auto& times = failures_[address];
        const auto since = Clock::now() - std::chrono::seconds(WebServer::kFailureWindowSeconds);
        while (!times.empty() && times.front() < since)
            times.pop_front();
        return int(times.size());
    }
    std::mutex mutex_;
    std::map<std::string, std::deque<Clock::time_point>> failures_;   // "" counts every address
};

// The JSON object of a request body: every field a string within the limit
// (or a whole number where asked); nothing when the body is malformed.
struct Body {
    // An empty error means the body was accepted; listed keys may still be absent, and str then
    // returns an empty string.
    QJsonObject object;
    QString error;
    QString str(const char* key) const { return object.value(QLatin1String(key)).toString(); }
};

// Rejects malformed JSON, non-objects, unlisted keys, strings over kMaxFieldChars and numbers with
// a fraction; only an over-long string gets its own message. Example: with "id" listed as a
// number, {"id": 3} passes and {"id": 3.5} fails. Presence is not checked here, so remove checks
// "id" itself.
Body parseBody(const httplib::Request& req, std::initializer_list<const char*> strings, std::initializer_list<const char*> numbers = {})
{
    Body b;
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(req.body), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject()) {
        b.error = badRequestMessage();
        return b;
    }
    b.object = doc.object();
    for (auto it = b.object.begin(); it != b.object.end(); ++it) {
        const QByteArray key = it.key().toLatin1();
        const bool isString = std::any_of(strings.begin(), strings.end(), [&](const char* k) { return key == k; });
        const bool isNumber = std::any_of(numbers.begin(), numbers.end(), [&](const char* k) { return key == k; });
        if (isString && it->isString() && it->toString().size() <= WebServer::kMaxFieldChars)
            continue;
        if (isNumber && it->isDouble() && it->toDouble() == double(qint64(it->toDouble())))
            continue;
        b.error = isString && it->isString() ? QStringLiteral("输入的内容过长！") : badRequestMessage();
        return b;
    }
    return b;
}

} // namespace

struct WebRoutes;

// passwordCheck runs Password::matches one at a time across all worker threads; failures is shared
// by every connection.
struct WebServer::Impl {
    std::unique_ptr<httplib::SSLServer> server;
    std::unique_ptr<WebRoutes> routes;
    std::mutex passwordCheck;
    FailureLimit failures;
    // Random for each WebServer object, so the CSRF tokens of all devices change whenever one is
    // constructed.
    unsigned char csrfKey[crypto_generichash_KEYBYTES];
};

// The routes, with the server's state at hand.
struct WebRoutes {
    WebServer& s;
    WebServer::Impl& impl;

    // Runs `work` in the database's thread and waits for it; false with a
    // 500 answer when the data source failed.
    bool inDatabaseThread(httplib::Response& res, const std::function<void()>& work)
    {
        // failure stays empty on success. A data-source error, any other caught exception or a
        // stopped server fills it and answers 500; a desktop transaction in progress answers 503.
        QString failure;
        int status = 500;
        auto guarded = [&] {
            // A desktop action that waits for the user (or shows its progress)
            // keeps its transaction open: a phone's request must not become part of it.
            if (s.db_.inTransaction()) {
                failure = QStringLiteral("电脑上的程序正忙，请稍后再试。");
                status = 503;
                return;
            }
            try {
                work();
            } catch (const DbError& e) {
                failure = e.busy() ? dataFileBusyMessage() : e.message();
            } catch (const std::exception& e) {
                failure = QString::fromLocal8Bit(e.what());
            }
        };
        // Already on the object's thread, the work runs directly, because a blocking queued call
        // to the current thread would deadlock. Otherwise the worker waits until that thread has
        // run guarded, so the references the lambdas capture stay valid. Once running_ is false
        // nothing more is queued.
        if (QThread::currentThread() == s.thread())
            guarded();
        else if (!s.running_ || !QMetaObject::invokeMethod(&s, guarded, Qt::BlockingQueuedConnection))
            failure = QStringLiteral("服务已停止。");
        if (failure.isEmpty())
            return true;
        refuse(res, status, failure);
        return false;
    }

    // The CSRF token is a keyed BLAKE2b hash of the device token, as 64 hex characters; it is
    // recomputed on each request and never stored.
    QString csrfFor(const QString& token) const
    {
        const QByteArray t = token.toLatin1();
        unsigned char mac[32];
        crypto_generichash(mac, sizeof mac, reinterpret_cast<const unsigned char*>(t.constData()), size_t(t.size()),
                           impl.csrfKey, sizeof impl.csrfKey);
        return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(mac), sizeof mac).toHex());
    }

    // The device of the request, or an answer refusing it.  A write must
    // carry the device's CSRF token.
    std::optional<qint64> device(const httplib::Request& req, httplib::Response& res, bool write)
    {
        // An empty token skips the lookup and ends at the 401 refusal; when the lookup itself
        // fails, inDatabaseThread has already answered.
        const QString token = deviceToken(req);
        std::optional<qint64> id;
        if (!token.isEmpty() && !inDatabaseThread(res, [&] { id = s.service_.device(token); }))
            return std::nullopt;
        if (!id) {
            refuse(res, 401, QStringLiteral("本机尚未配对或已被撤销，请重新配对。"));
            return std::nullopt;
        }
        if (write) {
            const QByteArray sent = QByteArray::fromStdString(req.get_header_value("X-CSRF-Token"));
            const QByteArray expected = csrfFor(token).toLatin1();
            // The lengths are compared first, then the contents in constant time, so timing does
            // not show how much of a guessed token matched.
            if (sent.size() != expected.size() || sodium_memcmp(sent.constData(), expected.constData(), size_t(sent.size())) != 0) {
                refuse(res, 403, QStringLiteral("请求无效，请刷新页面后重试。"));
                return std::nullopt;
            }
        }
        return id;
    }

    // The book a request names, when the device may use it.  The desktop's
    // open book is read in its own thread.
    std::optional<QString> book(const QString& name, qint64 device, httplib::Response& res)
    {
        // open stays true without an openBook callback, so any book the device logged into is then
        // accepted.
        bool open = true, in = false;
        if (!inDatabaseThread(res, [&] {
                if (s.options_.openBook) {
                    const QString current = s.options_.openBook();
                    open = !current.isEmpty() && NameText::same(current, name);
                }
                in = open && s.service_.loggedIn(device, name);
            }))
            return std::nullopt;
        // A book not open on the desktop (409) is answered before a device not logged in (403,
        // pointing at the password field).
        if (!open) {
            refuse(res, 409, bookNotOpenMessage());
            return std::nullopt;
        }
        if (!in) {
            refuse(res, 403, QStringLiteral("请输入账簿密码。"), QStringLiteral("password"));
            return std::nullopt;
        }
        return name;
    }

    // The books a phone may choose from.
    QStringList offeredBooks(httplib::Response& res, bool* ok)
    {
        // With an openBook callback, only the book open on the desktop is offered (names compared
        // with NameText::same), and none when nothing is open; without it every book is offered.
        // *ok is false when the database call failed, and res then already holds the answer.
        QStringList books;
        *ok = inDatabaseThread(res, [&] {
            books = s.service_.books();
            if (s.options_.openBook) {
                const QString current = s.options_.openBook();
                books.removeIf([&](const QString& b) { return current.isEmpty() || !NameText::same(b, current); });
            }
        });
        return books;
    }

    void session(const httplib::Request& req, httplib::Response& res)
    {
        // Always 200 with the fingerprint; only a known token adds paired true, its CSRF token,
        // and each offered book with whether this device is logged into it.
        QJsonObject o{{QStringLiteral("fingerprint"), s.fingerprint()}, {QStringLiteral("paired"), false}};
        const QString token = deviceToken(req);
        std::optional<qint64> id;
        if (!token.isEmpty() && !inDatabaseThread(res, [&] { id = s.service_.device(token); }))
            return;
        if (id) {
            bool ok = false;
            const QStringList books = offeredBooks(res, &ok);
            if (!ok)
                return;
            QJsonArray list;
            if (!inDatabaseThread(res, [&] {
                    for (const QString& b : books)
                        list.append(QJsonObject{{QStringLiteral("name"), b},
                                                {QStringLiteral("open"), s.service_.loggedIn(*id, b)}});
                }))
                return;
            o.insert(QStringLiteral("paired"), true);
            o.insert(QStringLiteral("csrf"), csrfFor(token));
            o.insert(QStringLiteral("books"), list);
        }
        reply(res, 200, o);
    }

    void pair(const httplib::Request& req, httplib::Response& res)
    {
        // The block check comes before parsing, so a blocked address tries no code at all. Only a
        // wrong code counts as a failure; a malformed body does not.
        if (impl.failures.blocked(req.remote_addr))
            return refuse(res, 429, tooManyTriesMessage());
        const Body b = parseBody(req, {"code", "name"});
        if (!b.error.isEmpty())
            return refuse(res, 400, b.error);
        std::optional<QString> token;
        if (!inDatabaseThread(res, [&] { token = s.service_.pair(b.str("code").trimmed(), b.str("name").trimmed()); }))
            return;
        if (!token) {
            impl.failures.failed(req.remote_addr);
            return refuse(res, 403, QStringLiteral("配对码错误或已过期，请在电脑上重新生成。"), QStringLiteral("code"));
        }
        // The cookie lasts ten years (315360000 s), is hidden from scripts, and is sent only over
        // HTTPS and only from this site. The CSRF token goes back in the body, since device()
        // expects it in X-CSRF-Token.
        res.set_header("Set-Cookie", QStringLiteral("%1=%2; Path=/; Max-Age=315360000; HttpOnly; Secure; SameSite=Strict")
                                         .arg(QLatin1String(kCookie), *token).toStdString());
        reply(res, 200, {{QStringLiteral("csrf"), csrfFor(*token)}});
    }

    void login(const httplib::Request& req, httplib::Response& res)
    {
        // The device and CSRF checks come first, so only paired devices reach the password check;
        // an unpaired request is not counted in FailureLimit.
        const std::optional<qint64> id = device(req, res, true);
        if (!id)
            return;
        if (impl.failures.blocked(req.remote_addr))
            return refuse(res, 429, tooManyTriesMessage());
        const Body b = parseBody(req, {"book", "password"});
        if (!b.error.isEmpty())
            return refuse(res, 400, b.error);
        bool ok = false;
        const QStringList offered = offeredBooks(res, &ok);
        // When the database call failed, offered is empty and res already holds its error, so only
        // a real mismatch gets the 409.
        if (std::none_of(offered.begin(), offered.end(), [&](const QString& o) { return NameText::same(o, b.str("book")); })) {
            if (ok)
                refuse(res, 409, bookNotOpenMessage());
            return;
        }
        // stored holds the book's exact stored name and its hash; admit is given that stored name,
        // not the one typed.
        std::optional<std::pair<QString, QString>> stored;
        if (!inDatabaseThread(res, [&] { stored = s.service_.storedPassword(b.str("book")); }))
            return;
        // The slow hash is checked here, not in the program's own thread, and
        // one at a time: each check takes much memory, and many phones may ask at once.
        bool matches = false;
        // A book with no stored password falls through as a wrong password, with the same delay
        // and 403.
        if (stored) {
            std::lock_guard one(impl.passwordCheck);
            matches = Password::matches(stored->second, b.str("password"));
        }
        if (!matches) {
            impl.failures.failed(req.remote_addr);
            return refuse(res, 403, kWrongBookPassword, QStringLiteral("password"));
        }
        if (!inDatabaseThread(res, [&] { s.service_.admit(*id, stored->first); }))
            return;
        reply(res, 200, {{QStringLiteral("ok"), true}});
    }

    // The device and the book of a request that reads (the book in the address).
    std::optional<std::pair<qint64, QString>> reader(const httplib::Request& req, httplib::Response& res)
    {
        const std::optional<qint64> id = device(req, res, false);
        if (!id)
            return std::nullopt;
        // Reads carry no CSRF check, and take the book from the query parameter "book".
        const std::optional<QString> name = book(text(req.get_param_value("book")), *id, res);
        if (!name)
            return std::nullopt;
        return std::pair{*id, *name};
    }

    void form(const httplib::Request& req, httplib::Response& res)
    {
        const auto who = reader(req, res);
        if (!who)
            return;
        PhoneForm f;
        // The form is built for the server's local date.
        if (!inDatabaseThread(res, [&] { f = s.service_.form(who->second, QDate::currentDate()); }))
            return;
        reply(res, 200, {{QStringLiteral("income"), namesJson(f.incomeCategories)},
                         {QStringLiteral("expense"), namesJson(f.expenseCategories)},
                         {QStringLiteral("accounts"), namesJson(f.accounts)},
                         {QStringLiteral("members"), namesJson(f.members)},
                         {QStringLiteral("defaultMember"), f.defaultMember},
                         {QStringLiteral("defaultAccount"), f.defaultAccount},
                         {QStringLiteral("defaultIncome"), f.defaultIncome},
                         {QStringLiteral("defaultExpense"), f.defaultExpense},
                         {QStringLiteral("today"), f.today}});
    }

    void add(const httplib::Request& req, httplib::Response& res)
    {
        const std::optional<qint64> id = device(req, res, true);
        if (!id)
            return;
        const Body b = parseBody(req, {"book", "kind", "date", "category", "amount", "account", "target", "member", "remark"});
        if (!b.error.isEmpty())
            return refuse(res, 400, b.error);
        // The kind is checked before the book, so a bad kind answers 400 without a database call.
        const std::optional<EntryKind> kind = phoneKind(b.str("kind"));
        if (!kind)
            return refuse(res, 400, badRequestMessage());
        const std::optional<QString> name = book(b.str("book"), *id, res);
        if (!name)
            return;
        const EntryFields fields{b.str("date"), b.str("category"), b.str("amount"), b.str("account"),
                                 b.str("target"), b.str("member"), b.str("remark")};
        PhoneSaved saved;
        if (!inDatabaseThread(res, [&] { saved = s.service_.add(*id, *name, *kind, fields, QDate::currentDate()); }))
            return;
        // A refusal from the entry checks answers 422 with its input field. Success emits changed
        // from this worker thread, so receivers on other threads get it queued.
        if (saved.refusal)
            return refuse(res, 422, saved.refusal->message, fieldName(saved.refusal->field));
        emit s.changed();
        // budget is null when there is neither a budget status nor a crossed threshold message.
        reply(res, 200, {{QStringLiteral("id"), saved.id},
                         {QStringLiteral("balances"), QJsonArray::fromStringList(saved.balances)},
                         {QStringLiteral("warning"), saved.warning},
                         {QStringLiteral("alerts"), QJsonArray::fromStringList(saved.alerts)},
                         {QStringLiteral("budget"), saved.budgetStatus.isEmpty() && saved.budgetMessage.isEmpty()
                                                        ? QJsonValue(QJsonValue::Null)
                                                        : QJsonValue(QJsonObject{{QStringLiteral("status"), saved.budgetStatus},
                                                                                 {QStringLiteral("message"), saved.budgetMessage}})}});
    }

    void entries(const httplib::Request& req, httplib::Response& res)
    {
        const auto who = reader(req, res);
        if (!who)
            return;
        const QDate today = QDate::currentDate();
        // Any range other than "month" means today, given as today and the following day in
        // yyyy-MM-dd form.
        const bool month = req.get_param_value("range") == "month";
        const std::pair<QString, QString> dates =
            month ? monthRange(today)
                  : std::pair{today.toString(QStringLiteral("yyyy-MM-dd")), today.addDays(1).toString(QStringLiteral("yyyy-MM-dd"))};
        PhoneList list;
        if (!inDatabaseThread(res, [&] { list = s.service_.list(who->first, who->second, dates); }))
            return;
        QJsonArray rows;
        for (const PhoneEntryRow& r : list.rows)
            rows.append(QJsonObject{{QStringLiteral("kind"), r.kind}, {QStringLiteral("id"), r.id},
                                    {QStringLiteral("date"), r.date}, {QStringLiteral("category"), r.category},
                                    {QStringLiteral("amount"), r.amount.toDisplay()}, {QStringLiteral("account"), r.account},
                                    {QStringLiteral("target"), r.target}, {QStringLiteral("member"), r.member},
                                    {QStringLiteral("remark"), r.remark}, {QStringLiteral("own"), r.own}});
        reply(res, 200, {{QStringLiteral("rows"), rows},
                         {QStringLiteral("income"), list.income.toDisplay()},
                         {QStringLiteral("expense"), list.expense.toDisplay()}});
    }

    void remove(const httplib::Request& req, httplib::Response& res)
    {
        const std::optional<qint64> id = device(req, res, true);
        if (!id)
            return;
        const Body b = parseBody(req, {"book", "kind"}, {"id"});
        if (!b.error.isEmpty())
            return refuse(res, 400, b.error);
        const std::optional<EntryKind> kind = phoneKind(b.str("kind"));
        // parseBody lets keys be absent, so this isDouble test is what rejects a body without
        // "id".
        if (!kind || !b.object.value(QStringLiteral("id")).isDouble())
            return refuse(res, 400, badRequestMessage());
        const std::optional<QString> name = book(b.str("book"), *id, res);
        if (!name)
            return;
        std::optional<Refusal> refusal;
        // A whole JSON number converts exactly up to 2^53. Whether the device may delete the
        // booking is decided by PhoneService::remove.
        const qint64 record = qint64(b.object.value(QStringLiteral("id")).toDouble());
        if (!inDatabaseThread(res, [&] { refusal = s.service_.remove(*id, *name, *kind, record); }))
            return;
        if (refusal)
            return refuse(res, 422, refusal->message);
        emit s.changed();
        reply(res, 200, {{QStringLiteral("ok"), true}});
    }

    void install()
    {
        httplib::SSLServer& srv = *impl.server;
        // A household's phones may all keep a connection open: one worker each.
        srv.new_task_queue = [] { return new httplib::ThreadPool(64); };
        // Larger bodies are refused with 413, which the error handler below turns into JSON.
        srv.set_payload_max_length(WebServer::kMaxBody);
        // Small answers go out at once instead of waiting for the phone's acknowledgement.
        srv.set_tcp_nodelay(true);
        // A read or write stalled for 10 s ends the connection and frees its worker.
        srv.set_read_timeout(10, 0);
        srv.set_write_timeout(10, 0);
        srv.set_keep_alive_max_count(100);
        // Runs before every route, static files included. Without allowPublic only local-network
        // peers are served; every other answer gets the security headers, and Unhandled lets
        // routing go on.
        srv.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
            if (!s.options_.allowPublic && !WebServer::localAddress(text(req.remote_addr))) {
                refuse(res, 403, QStringLiteral("只接受本地网络的访问。"));
                return httplib::Server::HandlerResponse::Handled;
            }
            res.set_header("X-Content-Type-Options", "nosniff");
            res.set_header("Referrer-Policy", "no-referrer");
            res.set_header("X-Frame-Options", "DENY");
            res.set_header("Strict-Transport-Security", "max-age=31536000");
            res.set_header("Content-Security-Policy",
                           "default-src 'self'; img-src 'self' data:; frame-ancestors 'none'; base-uri 'none'; form-action 'self'");
            return httplib::Server::HandlerResponse::Unhandled;
        });
        // Error statuses that carry no body, such as unknown paths or the 413 above, get the same
        // JSON shape as the handlers' refusals.
        srv.set_error_handler([](const httplib::Request&, httplib::Response& res) {
            if (res.body.empty())
                refuse(res, res.status, res.status == 413 ? QStringLiteral("请求内容过大！") : QStringLiteral("请求无效。"));
        });
        // Each compiled-in file gets a GET route, and /index.html is served at "/" instead of its
        // own path. no-cache makes the browser revalidate on every visit. f is captured by value.
        for (const WebFile& f : webFiles()) {
            const std::string path = f.path;
            srv.Get(path == "/index.html" ? "/" : path, [f](const httplib::Request&, httplib::Response& res) {
                res.set_header("Cache-Control", "no-cache");
                res.set_content(f.data, f.size, f.type);
            });
        }
        // session, form and the entry list are reads; pair, login, add and delete are POSTs, and
        // all of these but pair require the CSRF header.
        srv.Get("/api/session", [this](const auto& req, auto& res) { session(req, res); });
        srv.Post("/api/pair", [this](const auto& req, auto& res) { pair(req, res); });
        srv.Post("/api/login", [this](const auto& req, auto& res) { login(req, res); });
        srv.Get("/api/form", [this](const auto& req, auto& res) { form(req, res); });
        srv.Get("/api/entries", [this](const auto& req, auto& res) { entries(req, res); });
        srv.Post("/api/entries", [this](const auto& req, auto& res) { add(req, res); });
        srv.Post("/api/entries/delete", [this](const auto& req, auto& res) { remove(req, res); });
    }
};

WebServer::WebServer(Database& db, WebServerOptions options, QObject* parent)
    : QObject(parent), impl_(std::make_unique<Impl>()), db_(db), options_(std::move(options)), service_(db)
{
    // libsodium must be initialised before keygen and sodium_memcmp are used; failure throws out
    // of the constructor.
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium");
    crypto_generichash_keygen(impl_->csrfKey);
}

WebServer::~WebServer() { stop(); }

bool WebServer::start(QString* error)
{
    // A second start while running does nothing. `error` must be non-null, since every failure
    // path below writes through it.
    if (running_)
        return true;
    host_ = options_.host.isEmpty() ? defaultHost() : options_.host;
    // A host outside the local network is refused before any certificate work unless allowPublic
    // is set.
    if (!options_.allowPublic && !localAddress(host_)) {
        *error = QStringLiteral("%1 不是本地网络的地址；要在其它地址上提供服务，请明确允许。").arg(host_);
        return false;
    }
    const std::optional<WebCertificate> cert = loadOrMakeCertificate(options_.certificateFolder, error);
    if (!cert)
        return false;
    certificate_ = *cert;
    // Paths are passed in the local 8-bit encoding; is_valid is false when the PEM files cannot be
    // loaded as a certificate and key.
    impl_->server = std::make_unique<httplib::SSLServer>(certificate_.certificateFile.toLocal8Bit().constData(),
                                                         certificate_.keyFile.toLocal8Bit().constData());
    if (!impl_->server->is_valid()) {
        *error = certificateUnreadableMessage(certificate_.certificateFile);
        return false;
    }
    impl_->routes = std::make_unique<WebRoutes>(WebRoutes{*this, *impl_});
    impl_->routes->install();
    const std::string host = host_.toStdString();
    // Port 0 binds any free port and records which one; a fixed port that cannot be bound gives
    // -1. On failure the server is dropped, and running_ stays false.
    if (options_.port == 0) {
        port_ = impl_->server->bind_to_any_port(host);
    } else {
        port_ = impl_->server->bind_to_port(host, options_.port) ? options_.port : -1;
    }
    if (port_ <= 0) {
        *error = QStringLiteral("无法在 %1:%2 上提供服务（端口已被占用或地址不属于本机）。").arg(host_).arg(options_.port);
        impl_->server.reset();
        return false;
    }
    // running_ is set before the listen thread starts, so inDatabaseThread accepts requests from
    // the first one onwards.
    running_ = true;
    thread_ = std::thread([this] { impl_->server->listen_after_bind(); });
    // Serving before this returns, so that a stop right after it finds a server to stop.
    while (!impl_->server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

void WebServer::stop()
{
    if (!running_)
        return;
    // Cleared first, so requests arriving now answer "service stopped" instead of queuing onto
    // this object's thread.
    running_ = false;
    impl_->server->stop();
    // Requests under way may wait for this thread: keep answering them until
    // the server's workers are done.
    while (impl_->server->is_running())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Joining directly could block while a worker still waits on a queued call into the calling
    // thread. A helper thread joins instead, and the caller keeps processing events until the join
    // is done.
    if (thread_.joinable()) {
        std::atomic<bool> joined{false};
        std::thread joiner([&] { thread_.join(); joined = true; });
        while (!joined)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        joiner.join();
    }
    impl_->server.reset();
}

// An IPv6 host is put in brackets, as a URL needs; the port is the one actually bound.
QString WebServer::url() const
{
    const QHostAddress a(host_);
    const QString h = a.protocol() == QAbstractSocket::IPv6Protocol ? u'[' + host_ + u']' : host_;
    return QStringLiteral("https://%1:%2/").arg(h).arg(port_);
}

// The fingerprint goes into the fragment without colons (64 hex digits); browsers do not send the
// fragment to the server.
QString WebServer::pairingUrl(const QString& code) const
{
    return url() + QStringLiteral("#pair=%1&fp=%2").arg(code, QString(certificate_.fingerprint).remove(u':'));
}

bool WebServer::localAddress(const QString& address)
{
    // A string that does not parse as an address is never local.
    QHostAddress a(address);
    if (a.isNull())
        return false;
    // An IPv4-mapped IPv6 peer is unwrapped first, so it meets the same IPv4 checks below.
    bool mapped = false;
    const quint32 v4 = a.toIPv4Address(&mapped);
    if (mapped)
        a = QHostAddress(v4);
    if (a.isLoopback() || a.isLinkLocal() || a.isUniqueLocalUnicast() || a.isSiteLocal())
        return true;
    if (a.protocol() == QAbstractSocket::IPv4Protocol) {
        for (const auto& [net, bits] : {std::pair{"10.0.0.0", 8}, std::pair{"172.16.0.0", 12}, std::pair{"192.168.0.0", 16}})
            if (a.isInSubnet(QHostAddress(QLatin1String(net)), bits))
                return true;
    }
    return false;
}

QString WebServer::defaultHost()
{
    // Takes the first non-loopback IPv4 address that counts as local, in interface order, and
    // falls back to loopback.
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback() && localAddress(a.toString()))
            return a.toString();
    return QStringLiteral("127.0.0.1");
}
