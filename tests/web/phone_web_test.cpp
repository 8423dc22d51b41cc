// The phone page as a phone reaches it: the real account-web program serving
// a real book over HTTPS on loopback, asked by an HTTPS client (and by
// Debian's Chromium at a phone's size).  What a phone books must be in the
// book with its balance and journal row; everything a phone may not do is
// refused with nothing written.  On both engines.

#include "books/password.h"
#include "support/qstring_print.h"
#include "support/test_database.h"
#include "web/phone_service.h"
#include "web/web_server.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>
#include <httplib.h>

namespace {

// fillBook, every request body and every query in these tests address this one book by name.
const QString kBook = QStringLiteral("家庭账簿");
// fillBook stores only the hash of this password. login() sends it as plain text inside TLS, and
// the browser test passes it to its script.
const QString kPassword = QStringLiteral("Mima8");

// A book with a password and the names a phone picks from.
void fillBook(TestDatabase& t)
{
    // Runs before the transaction below opens, so login() has to send kPassword to pass.
    writeOnce(t.db(), QStringLiteral("UPDATE SBook SET BPass=? WHERE BName=?"), {Password::hash(kPassword), kBook});
    // The names are committed together at the end. This happens before SetUp starts the web
    // program, so the program reads a book that already holds them.
    Transaction tx(t.db());
    t.dm().NewFamily(QStringLiteral("爸爸"));
    t.dm().NewAccount(QStringLiteral("现金"), QStringLiteral("爸爸"));
    t.dm().NewAccount(QStringLiteral("银行卡"), QStringLiteral("爸爸"));
    t.dm().mySaveNew(NameList::Expense, QStringLiteral("餐饮"));
    t.dm().mySaveNew(NameList::Expense, QStringLiteral("车费"));
    t.dm().mySaveNew(NameList::Income, QStringLiteral("工资"));
    // Sets the book's SMRX row to the same member and account that expense() sends.
    t.db().run(QStringLiteral("UPDATE SMRX SET FName=?, AName=? WHERE BName=?"), {QStringLiteral("爸爸"), QStringLiteral("现金"), kBook});
    tx.commit();
}

// account-web serving the test's book on a free loopback port.
class WebProgram {
public:
    // Blocks for up to 30 seconds, reading stdout until the program prints its https address. If
    // the process exits or never prints one, port_ stays 0, and SetUp's ASSERT_GT reports that
    // together with the collected output.
    WebProgram(const QString& source, const QString& folder, const QStringList& extra = {})
    {
        process_.setProgram(QStringLiteral(ACCOUNT_PROGRAM_DIR "/account-web"));
        // Port 0 lets the program pick a free port. The real port is learned only from the printed
        // address.
        process_.setArguments(QStringList{source, QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                                          QStringLiteral("--data-folder"), folder} + extra);
        // Keeps stderr out of the stdout text that is scanned for the address.
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        process_.start();
        process_.waitForStarted();
        static const QRegularExpression url(QStringLiteral(R"(https://127\.0\.0\.1:(\d+)/)"));
        QString out;
        QElapsedTimer waited;
        waited.start();
        // Each waitForReadyRead waits at most one second, so a running but silent program is
        // polled about 30 times before giving up.
        while (process_.state() == QProcess::Running && waited.elapsed() < 30000) {
            process_.waitForReadyRead(1000);
            out += QString::fromUtf8(process_.readAllStandardOutput());
            if (const auto m = url.match(out); m.hasMatch()) {
                port_ = m.captured(1).toInt();
                break;
            }
            // This check comes after the read, so the last output of a program that has just
            // exited is still scanned once.
            if (process_.state() != QProcess::Running)
                break;
        }
        output_ = out;
        // Set whether or not a port was found. Phone trusts only this file.
        certificate_ = QDir(folder).filePath(QStringLiteral("Web/phone-cert.pem"));
    }
    // Asks the program to stop, then kills it after 10 seconds so a hung program cannot outlive
    // the test.
    ~WebProgram()
    {
        process_.terminate();
        if (!process_.waitForFinished(10000))
            process_.kill();
    }
    int port() const { return port_; }
    QString certificate() const { return certificate_; }
    QString output() const { return output_; }

private:
    QProcess process_;
    int port_ = 0;
    QString output_, certificate_;
};

// status 0 means no response at all. body is an empty object when the response is not a JSON
// object. cookie is the raw Set-Cookie header, attributes included.
struct Answer {
    int status = 0;
    QJsonObject body;
    std::string cookie;
};

// An HTTPS client that trusts exactly the program's own certificate.
class Phone {
public:
    Phone(const WebProgram& web) : client_("127.0.0.1", web.port())
    {
        client_.set_ca_cert_path(web.certificate().toLocal8Bit().constData());
        client_.enable_server_certificate_verification(true);
        client_.set_read_timeout(30, 0);
    }

    // The cookie is added once one is set, and the CSRF header only when withCsrf is true and a
    // token is held. Any method other than "GET" is sent as a JSON POST.
    Answer send(const char* method, const std::string& path, const std::string& body = {}, bool withCsrf = true)
    {
        httplib::Headers headers;
        if (!cookie.empty())
            headers.emplace("Cookie", cookie);
        if (withCsrf && !csrf.empty())
            headers.emplace("X-CSRF-Token", csrf);
        httplib::Result r = std::string(method) == "GET" ? client_.Get(path, headers)
                                                         : client_.Post(path, headers, body, "application/json");
        Answer a;
        if (!r)
            return a;
        a.status = r->status;
        // An empty or malformed body parses to an empty object, so value("error") then reads as an
        // empty string.
        a.body = QJsonDocument::fromJson(QByteArray::fromStdString(r->body)).object();
        // The attributes (HttpOnly, Secure, SameSite) stay in the raw header for the first test to
        // inspect; pair() keeps only the name=value part.
        a.cookie = r->get_header_value("Set-Cookie");
        return a;
    }
    Answer post(const std::string& path, const QJsonObject& body, bool withCsrf = true)
    {
        return send("POST", path, QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(), withCsrf);
    }

    // Pairs with `code`; keeps the device's cookie and CSRF token.
    Answer pair(const QString& code)
    {
        // No CSRF token is sent because none exists before pairing. On a refusal the previous
        // cookie and token stay, which are empty for a fresh Phone.
        Answer a = post("/api/pair", {{"code", code}, {"name", QStringLiteral("测试手机")}}, false);
        if (a.status == 200) {
            // Keeps everything before the first ';', e.g. "qv_device=…; HttpOnly" becomes
            // "qv_device=…".
            cookie = a.cookie.substr(0, a.cookie.find(';'));
            csrf = a.body.value(QStringLiteral("csrf")).toString().toStdString();
        }
        return a;
    }
    Answer login(const QString& password = kPassword) { return post("/api/login", {{"book", kBook}, {"password", password}}); }

    // Public so the refusal cases can forge a cookie or borrow another phone's token.
    std::string cookie, csrf;

private:
    httplib::SSLClient client_;
};

// The Chinese book name becomes UTF-8 %XX sequences that are safe in a query string.
std::string bookParam() { return QUrl::toPercentEncoding(kBook).toStdString(); }

// The amount is a string, and the account and member are names that fillBook creates, so only the
// argument under test decides the outcome.
QJsonObject expense(const QString& amount, const QString& category = QStringLiteral("餐饮"))
{
    return {{"book", kBook}, {"kind", "expense"}, {"date", QDate::currentDate().toString(Qt::ISODate)},
            {"category", category}, {"amount", amount}, {"account", QStringLiteral("现金")},
            {"member", QStringLiteral("爸爸")}, {"remark", QStringLiteral("早饭")}};
}

class PhoneWeb : public ::testing::Test {
protected:
    // Each test gets a fresh database, temporary folder and program. The book is filled first so
    // the program starts on the finished book.
    void SetUp() override
    {
        fillBook(t);
        web = std::make_unique<WebProgram>(t.path(), folder.path());
        ASSERT_GT(web->port(), 0) << web->output().toStdString();
    }
    // Written straight into the test's database rather than asked of the program. The program
    // accepts it through the shared data source.
    QString code() { return PhoneService(t.db()).newPairingCode(); }

    // Members are destroyed in reverse order, so web ends the program before folder and t are
    // removed.
    TestDatabase t;
    QTemporaryDir folder;
    std::unique_ptr<WebProgram> web;
};

} // namespace

TEST_F(PhoneWeb, APairedPhoneBooksAnExpenseWithItsBalanceAndJournalRow)
{
    Phone phone(*web);
    const Answer paired = phone.pair(code());
    ASSERT_EQ(paired.status, 200);
    // The device cookie has to carry all three attributes.
    for (const char* attribute : {"HttpOnly", "Secure", "SameSite=Strict"})
        EXPECT_NE(paired.cookie.find(attribute), std::string::npos) << paired.cookie;
    // Pairing alone does not open a book: form data needs a successful login.
    EXPECT_EQ(phone.send("GET", "/api/form?book=" + bookParam()).status, 403)
        << "the book's password comes first";
    ASSERT_EQ(phone.login().status, 200);

    // Amounts are stored in hundredths: "12.50" becomes 1250 in OMoney, and the cash balance goes
    // from 0 to -1250.
    const Answer saved = phone.post("/api/entries", expense(QStringLiteral("12.50")));
    ASSERT_EQ(saved.status, 200) << saved.body.value("error").toString().toStdString();
    // The budget key is present even though this book has no budget row.
    EXPECT_TRUE(saved.body.contains(QStringLiteral("budget")));
    const qint64 id = saved.body.value("id").toInteger();
    // Each column is cast to text and joined with '|' so the whole row is compared as one string.
    EXPECT_EQ(joinedRows(t.db(), QStringLiteral("SELECT CAST(OName AS TEXT) || '|' || CAST(OMoney AS TEXT) || '|' || CAST(AName AS TEXT) || '|' || CAST(FName AS TEXT) FROM OutTable WHERE ID=?"), {id}),
              QStringLiteral("餐饮|1250|现金|爸爸"));
    EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT AMoney FROM SAccount WHERE BName=? AND AName=?"), {kBook, QStringLiteral("现金")}).toLongLong(), -1250);
    // The journal row is tied to the booking by theT='OutTable' and theID=id, and carries the same
    // 1250.
    EXPECT_EQ(joinedRows(t.db(), QStringLiteral("SELECT CAST(theOut AS TEXT) FROM UList WHERE BName=? AND theT='OutTable' AND theID=?"), {kBook, id}),
              QStringLiteral("1250"));
    expectBalancesMatchJournal(t.db());

    // Today's list shows it with the total, as the phone's own.
    const Answer today = phone.send("GET", "/api/entries?range=today&book=" + bookParam());
    ASSERT_EQ(today.status, 200);
    // Today's expense total comes back as a two-decimal string.
    EXPECT_EQ(today.body.value("expense").toString(), QStringLiteral("12.50"));
    // Deleting it takes the balance back.
    ASSERT_EQ(phone.post("/api/entries/delete", {{"book", kBook}, {"kind", "expense"}, {"id", id}}).status, 200);
    // Deleting restores the cash balance to 0, the value it had before the booking.
    EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT AMoney FROM SAccount WHERE BName=? AND AName=?"), {kBook, QStringLiteral("现金")}).toLongLong(), 0);
    expectBalancesMatchJournal(t.db());
}

// A phone's booking answers with the category's budget as the desktop's
// status line shows it, and the threshold it crossed first, once.
TEST_F(PhoneWeb, ABookingAnswersWithItsBudget)
{
    {
        // A monthly budget of 10000 hundredths (100.00) for 餐饮 in the current 'yyyy-MM' month.
        Transaction tx(t.db());
        t.db().run(QStringLiteral("INSERT INTO Budget(BName,theT,theType,FName,theMonth,BMoney,EveryMonth) VALUES(?,'OutD',?,'',?,10000,1)"),
                   {kBook, QStringLiteral("餐饮"), QDate::currentDate().toString(QStringLiteral("yyyy-MM"))});
        tx.commit();
    }
    Phone phone(*web);
    ASSERT_EQ(phone.pair(code()).status, 200);
    ASSERT_EQ(phone.login().status, 200);
    const Answer under = phone.post("/api/entries", expense(QStringLiteral("50.00")));
    ASSERT_EQ(under.status, 200);
    // 50.00 of 100.00 is 50%, and no message comes with it.
    EXPECT_EQ(under.body.value("budget").toObject().value("status").toString(), QStringLiteral("餐饮：本月已用 50.00 / 100.00（50%）"));
    EXPECT_EQ(under.body.value("budget").toObject().value("message").toString(), QString());
    // 50.00 + 35.00 = 85.00, i.e. 85%. This crosses a threshold, so a message comes with it.
    const Answer crossed = phone.post("/api/entries", expense(QStringLiteral("35.00")));
    ASSERT_EQ(crossed.status, 200);
    EXPECT_EQ(crossed.body.value("budget").toObject().value("status").toString(), QStringLiteral("餐饮：本月已用 85.00 / 100.00（85%）"));
    EXPECT_FALSE(crossed.body.value("budget").toObject().value("message").toString().isEmpty());
    // 86% crosses no threshold that has not already been reported.
    const Answer again = phone.post("/api/entries", expense(QStringLiteral("1.00")));
    EXPECT_EQ(again.body.value("budget").toObject().value("message").toString(), QString()) << "told once per threshold";
}

// Every request a phone may not make is refused, and the book is as it was.
TEST_F(PhoneWeb, RefusedRequestsWriteNothing)
{
    // Two paired, logged-in phones. The other phone's booking supplies an id that this phone may
    // not delete.
    Phone phone(*web);
    ASSERT_EQ(phone.pair(code()).status, 200);
    ASSERT_EQ(phone.login().status, 200);
    // A booking of another device, which this phone may not delete.
    Phone other(*web);
    ASSERT_EQ(other.pair(code()).status, 200);
    ASSERT_EQ(other.login().status, 200);
    const Answer theirs = other.post("/api/entries", expense(QStringLiteral("3.00")));
    ASSERT_EQ(theirs.status, 200);

    // An amount of 20000 digits makes a body the program refuses as too large (413).
    const std::string tooBig = QJsonDocument(expense(QString(20000, u'1'))).toJson().toStdString();
    // The amount is replaced by the JSON number 12, so the refusal is about its type, not its
    // value.
    QJsonObject numberAmount = expense({});
    numberAmount.insert("amount", 12);
    QJsonObject arrayRemark = expense(QStringLiteral("1.00"));
    arrayRemark.insert("remark", QJsonArray{1, 2});
    // A category 300 characters long.
    QJsonObject longName = expense(QStringLiteral("1.00"), QString(300, u'餐'));

    struct Case {
        const char* name;
        std::function<Answer()> request;
        int status;
    };
    const std::vector<Case> cases = {
        {"no device token", [&] { Phone none(*web); return none.post("/api/entries", expense("5.00")); }, 401},
        {"a made-up token", [&] { Phone fake(*web); fake.cookie = "qv_device=" + std::string(64, 'a'); fake.csrf = phone.csrf;
                                    // A well-formed but unknown device cookie with a real CSRF
                                    // token is refused as unauthenticated (401).
                                    return fake.post("/api/entries", expense("5.00")); }, 401},
        {"missing CSRF token", [&] { return phone.post("/api/entries", expense("5.00"), false); }, 403},
        {"another device's CSRF token", [&] { Phone p(*web); p.cookie = phone.cookie; p.csrf = other.csrf;
                                               // This phone's own cookie paired with the other
                                               // device's token gives 403, so a token is valid only
                                               // with its own device.
                                               return p.post("/api/entries", expense("5.00")); }, 403},
        {"oversized body", [&] { return phone.send("POST", "/api/entries", tooBig); }, 413},
        {"not JSON", [&] { return phone.send("POST", "/api/entries", "{\"amount\": "); }, 400},
        {"amount as a number", [&] { return phone.post("/api/entries", numberAmount); }, 400},
        {"remark as a list", [&] { return phone.post("/api/entries", arrayRemark); }, 400},
        {"a field over its limit", [&] { return phone.post("/api/entries", longName); }, 400},
        {"an unknown kind", [&] { QJsonObject o = expense("5.00"); o.insert("kind", "debt"); return phone.post("/api/entries", o); }, 400},
        {"an amount that is no number", [&] { return phone.post("/api/entries", expense("1..2")); }, 422},
        {"a category the book lacks", [&] { return phone.post("/api/entries", expense("5.00", QStringLiteral("cy"))); }, 422},
        {"another device's booking", [&] { return phone.post("/api/entries/delete",
                                               {{"book", kBook}, {"kind", "expense"}, {"id", theirs.body.value("id")}}); }, 422},
        {"a wrong pairing code", [&] { Phone p(*web); return p.pair(QStringLiteral("00000000")); }, 403},
        {"a wrong password", [&] { Phone p(*web); p.pair(code()); return p.login(QStringLiteral("wrong")); }, 403},
    };
    // The cases run in order against the same paired phone. Each is compared on booking ids and
    // amounts, account balances, journal ids and PhoneEntry ids.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Pairing in the case itself makes a device: compare the book's tables only.
        const QString before = joinedRows(t.db(), QStringLiteral("SELECT CAST(ID AS TEXT) || '|' || CAST(OMoney AS TEXT) FROM OutTable")) +
                               joinedRows(t.db(), QStringLiteral("SELECT CAST(AName AS TEXT) || '|' || CAST(AMoney AS TEXT) FROM SAccount")) +
                               joinedRows(t.db(), QStringLiteral("SELECT CAST(ID AS TEXT) FROM UList")) +
                               joinedRows(t.db(), QStringLiteral("SELECT CAST(ID AS TEXT) FROM PhoneEntry"));
        const Answer a = c.request();
        EXPECT_EQ(a.status, c.status) << a.body.value("error").toString().toStdString();
        // Every refusal, 401 and 413 included, must still return a JSON body with a non-empty
        // error.
        EXPECT_FALSE(a.body.value("error").toString().isEmpty());
        EXPECT_EQ(joinedRows(t.db(), QStringLiteral("SELECT CAST(ID AS TEXT) || '|' || CAST(OMoney AS TEXT) FROM OutTable")) +
                      joinedRows(t.db(), QStringLiteral("SELECT CAST(AName AS TEXT) || '|' || CAST(AMoney AS TEXT) FROM SAccount")) +
                      joinedRows(t.db(), QStringLiteral("SELECT CAST(ID AS TEXT) FROM UList")) +
                      joinedRows(t.db(), QStringLiteral("SELECT CAST(ID AS TEXT) FROM PhoneEntry")),
                  before);
    }
    // The amount's refusal is the desktop's own message, naming the field.
    const Answer bad = phone.post("/api/entries", expense("1..2"));
    // The refusal reuses the desktop's own wording, and field names the input so the page can mark
    // it.
    EXPECT_TRUE(bad.body.value("error").toString().contains(QStringLiteral("格式错误！请重新录入！"))) << bad.body.value("error").toString().toStdString();
    EXPECT_EQ(bad.body.value("field").toString(), QStringLiteral("amount"));
}

TEST_F(PhoneWeb, ACodeWorksOnceAndNotAfterItsFiveMinutes)
{
    const QString once = code();
    Phone first(*web), second(*web), late(*web);
    EXPECT_EQ(first.pair(once).status, 200);
    EXPECT_EQ(second.pair(once).status, 403) << "a code is used up";
    // The code's creation time is set one second past its lifetime: with kPairingMinutes at 5,
    // that is 301 seconds ago.
    const QString expired = PhoneService(t.db()).newPairingCode(QDateTime::currentDateTimeUtc().addSecs(-(kPairingMinutes * 60 + 1)));
    EXPECT_EQ(late.pair(expired).status, 403);
    // Only the first pairing created a device.
    EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM PhoneDevice")).toInt(), 1);
}

TEST_F(PhoneWeb, ARevokedPhoneIsRefusedAtOnce)
{
    Phone phone(*web);
    ASSERT_EQ(phone.pair(code()).status, 200);
    ASSERT_EQ(phone.login().status, 200);
    ASSERT_EQ(phone.post("/api/entries", expense("1.00")).status, 200);
    // The device is revoked in the database directly, not through the program, which learns of it
    // only through the shared data source.
    PhoneService service(t.db());
    ASSERT_EQ(service.devices().size(), 1);
    service.revoke(service.devices().front().id);
    // Counted after the revoke, so the refused post below must leave the count unchanged.
    const qint64 rows = t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM OutTable")).toLongLong();
    EXPECT_EQ(phone.post("/api/entries", expense("2.00")).status, 401);
    // Reading is refused as well as writing.
    EXPECT_EQ(phone.send("GET", "/api/entries?range=month&book=" + bookParam()).status, 401);
    EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM OutTable")).toLongLong(), rows);
}

TEST_F(PhoneWeb, PlainHttpGetsNoAnswer)
{
    // Plain HTTP to the TLS port: either no answer at all or an error status.
    httplib::Client plain("127.0.0.1", web->port());
    plain.set_read_timeout(5, 0);
    const httplib::Result r = plain.Get("/api/session");
    EXPECT_TRUE(!r || r->status >= 400) << "the port speaks TLS only";
    const std::string body = r ? r->body : std::string();
    // Even an error body must not contain the certificate fingerprint.
    EXPECT_EQ(body.find("fingerprint"), std::string::npos);
}

TEST_F(PhoneWeb, RepeatedWrongCodesAreStoppedEvenBeforeTheRightOne)
{
    // Eight wrong codes, 12345670 to 12345677, each sent from a fresh client connection.
    for (int i = 0; i < 8; ++i) {
        Phone p(*web);
        ASSERT_EQ(p.pair(QStringLiteral("1234567%1").arg(i)).status, 403);
    }
    Phone p(*web);
    // The correct code is then refused with 429, so the limit is not tied to one client object.
    EXPECT_EQ(p.pair(code()).status, 429);
    // No device was created by any of the nine attempts.
    EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM PhoneDevice")).toInt(), 0);
}

TEST(PhoneWebStart, RefusesAnAddressBeyondTheLocalNetwork)
{
    // Needed before QProcess is used outside a Qt test runner.
    ensureQtApp();
    TestDatabase t;
    QTemporaryDir folder;
    QProcess p;
    // A documentation address: refused before anything is bound.
    p.start(QStringLiteral(ACCOUNT_PROGRAM_DIR "/account-web"),
            {t.path(), QStringLiteral("--listen"), QStringLiteral("203.0.113.7:8765"), QStringLiteral("--data-folder"), folder.path()});
    // The program must exit by itself within 20 seconds, with code 1 and its Chinese message on
    // stderr.
    ASSERT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError()).contains(QStringLiteral("不是本地网络的地址")));
}

// Debian's Chromium at a phone's size: pair by the QR code's address, book an
// expense with type-ahead, see it in today's list; the book holds it.
TEST_F(PhoneWeb, ChromiumAtPhoneSizePairsAndBooks)
{
    // The pair sub-command runs on the same book and data folder as the running program, with the
    // same listen address, and prints a code and the certificate fingerprint.
    QProcess pair;
    pair.start(QStringLiteral(ACCOUNT_PROGRAM_DIR "/account-web"),
               {QStringLiteral("pair"), t.path(), QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(web->port()),
                QStringLiteral("--data-folder"), folder.path()});
    ASSERT_TRUE(pair.waitForFinished(20000));
    ASSERT_EQ(pair.exitCode(), 0) << pair.readAllStandardError().toStdString();
    const QString printed = QString::fromUtf8(pair.readAllStandardOutput());
    // An empty capture leaves code empty, and the size check below catches that with the printed
    // text.
    const QString code = QRegularExpression(QStringLiteral(R"(配对码 (\d{8}))")).match(printed).captured(1);
    const QString fingerprint = QRegularExpression(QStringLiteral(R"(SHA-256 ([0-9A-F:]+))")).match(printed).captured(1);
    ASSERT_EQ(code.size(), 8) << printed.toStdString();

    QProcess node;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString shots = qEnvironmentVariable("ACCOUNT_PHONE_SCREENSHOTS");
    if (!shots.isEmpty())
        env.insert(QStringLiteral("ACCOUNT_PHONE_SCREENSHOTS"), shots);
    node.setProcessEnvironment(env);
    // Both streams go into one log so a failure shows everything the script printed.
    node.setProcessChannelMode(QProcess::MergedChannels);
    // The fingerprint goes into the fragment without colons, e.g. "AB:CD" becomes "ABCD".
    const QString url = QStringLiteral("https://127.0.0.1:%1/#pair=%2&fp=%3").arg(web->port()).arg(code, QString(fingerprint).remove(u':'));
    node.start(QStringLiteral("node"), {QStringLiteral(ACCOUNT_SOURCE_DIR "/tests/web/phone_page.js"), url, kPassword});
    // Gives the browser script up to two minutes.
    ASSERT_TRUE(node.waitForFinished(120000));
    const QString log = QString::fromUtf8(node.readAll());
    ASSERT_EQ(node.exitCode(), 0) << log.toStdString();
    // The page has to report that the fingerprint matched the one the computer shows.
    EXPECT_TRUE(log.contains(QStringLiteral("证书指纹与电脑上显示的一致"))) << log.toStdString();

    // Exactly one expense row exists: 2350 hundredths, i.e. 23.50, booked on 现金 for 爸爸.
    EXPECT_EQ(joinedRows(t.db(), QStringLiteral("SELECT CAST(OName AS TEXT) || '|' || CAST(OMoney AS TEXT) || '|' || CAST(AName AS TEXT) || '|' || CAST(FName AS TEXT) FROM OutTable")),
              QStringLiteral("餐饮|2350|现金|爸爸"));
    EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT AMoney FROM SAccount WHERE BName=? AND AName=?"), {kBook, QStringLiteral("现金")}).toLongLong(), -2350);
    EXPECT_EQ(joinedRows(t.db(), QStringLiteral("SELECT CAST(theType AS TEXT) || '|' || CAST(theOut AS TEXT) FROM UList WHERE theT='OutTable'")), QStringLiteral("餐饮|2350"));
    expectBalancesMatchJournal(t.db());
}

// Which peers and listening addresses count as the local network.
TEST(PhoneWebStart, LocalAddressesAreLoopbackPrivateAndLinkLocalOnly)
{
    const std::vector<std::pair<const char*, bool>> cases = {
        {"127.0.0.1", true}, {"::1", true}, {"192.168.1.5", true}, {"10.1.2.3", true}, {"172.16.0.1", true},
        {"172.31.255.254", true}, {"169.254.10.1", true}, {"fe80::1", true}, {"fd12:3456::1", true},
        {"::ffff:192.168.0.7", true},
        {"172.32.0.1", false}, {"8.8.8.8", false}, {"203.0.113.7", false}, {"2001:db8::1", false},
        {"::ffff:8.8.8.8", false}, {"0.0.0.0", false}, {"::", false}, {"", false}, {"localhost.example", false},
    };
    for (const auto& [address, local] : cases)
        EXPECT_EQ(WebServer::localAddress(QString::fromLatin1(address)), local) << address;
}
