// 手机记账 in the running program: the dialog's pairing code pairs a phone,
// the phone's booking shows in the open expense list within a second, and
// 撤销 ends the phone at once.  The phone is an HTTPS client on loopback.

#include "bookkeeping/entry_window.h"
#include "support/window_helpers.h"
#include "web/phone_dialog.h"
#include "web/web_server.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTableWidget>
#include <QUrl>
#include <future>
#include <optional>
#include <httplib.h>

namespace {

const QString kBook = QStringLiteral("家庭账簿");

struct PhoneClient {
    httplib::SSLClient client;
    httplib::Headers headers;

    PhoneClient(int port, const QString& ca) : client("127.0.0.1", port)
    {
        client.set_ca_cert_path(ca.toLocal8Bit().constData());
        client.enable_server_certificate_verification(true);
    }
    int post(const char* path, const QJsonObject& body)
    {
        const auto r = client.Post(path, headers, QJsonDocument(body).toJson().toStdString(), "application/json");
        if (!r)
            return 0;
        if (std::string(path) == "/api/pair" && r->status == 200) {
            const std::string cookie = r->get_header_value("Set-Cookie");
            headers = {{"Cookie", cookie.substr(0, cookie.find(';'))},
                       {"X-CSRF-Token", QJsonDocument::fromJson(QByteArray::fromStdString(r->body)).object().value("csrf").toString().toStdString()}};
        }
        return r->status;
    }
    int expense(const char* amount)
    {
        return post("/api/entries", {{"book", kBook}, {"kind", "expense"}, {"date", QDate::currentDate().toString(Qt::ISODate)},
                                     {"category", QStringLiteral("餐饮")}, {"amount", amount}, {"account", QStringLiteral("现金")},
                                     {"member", QStringLiteral("爸爸")}, {"remark", ""}});
    }
};

// Runs a phone's requests on their own thread while the program's event loop
// answers them; their statuses in order.
std::vector<int> onPhone(const std::function<std::vector<int>()>& requests)
{
    auto done = std::async(std::launch::async, requests);
    [&] { QTRY_VERIFY_WITH_TIMEOUT(done.wait_for(std::chrono::seconds(0)) == std::future_status::ready, 30000); }();
    return done.get();
}

} // namespace

class PhoneDialogTest : public QObject {
    Q_OBJECT
private slots:
    void aPhonesBookingShowsInTheOpenListAndRevokeEndsIt()
    {
        ProgramWindow p;
        p.addBook(kBook, [](TfrmDM& dm) {
            dm.NewFamily(QStringLiteral("爸爸"));
            dm.NewAccount(QStringLiteral("现金"), QStringLiteral("爸爸"));
            dm.mySaveNew(NameList::Expense, QStringLiteral("餐饮"));
        });
        p.startOn(kBook);
        // Loopback only: the program's server, made before the dialog finds it.
        WebServerOptions options;
        options.host = QStringLiteral("127.0.0.1");
        options.port = 0;
        options.certificateFolder = webFolder(p.dir.path());
        WebServer* server = makePhoneServer(p.ctx(), options);
        auto* list = qobject_cast<EntryWindow*>(p.open("ActExpense", "TfrmOutTable"));
        QVERIFY(list);
        QCOMPARE(list->model()->rowCount(), 0);

        PhoneDialog dialog(p.ctx(), p.main.get());
        dialog.show();
        QVERIFY(server->running());
        QVERIFY(child<QLabel>(&dialog, QStringLiteral("LabAddress"))->text().contains(server->url()));
        QVERIFY(!child<QLabel>(&dialog, QStringLiteral("ImgQr"))->pixmap().isNull());
        const QString code = child<QLabel>(&dialog, QStringLiteral("LabCode"))->text();
        QCOMPARE(code.size(), 8);
        QCOMPARE(code, dialog.code());

        const QString ca = QDir(options.certificateFolder).filePath(QStringLiteral("phone-cert.pem"));
        PhoneClient phone(server->port(), ca);
        const std::vector<int> statuses = onPhone([&] {
            return std::vector<int>{phone.post("/api/pair", {{"code", code}, {"name", QStringLiteral("妈妈的手机")}}),
                                    phone.post("/api/login", {{"book", kBook}, {"password", ""}}), phone.expense("12.50")};
        });
        QCOMPARE(statuses, (std::vector<int>{200, 200, 200}));
        // The open list follows within a second, as for another program's booking.
        QTRY_COMPARE_WITH_TIMEOUT(list->model()->rowCount(), 1, 1000);
        QCOMPARE(p.balance("现金"), QStringLiteral("-12.5"));

        // While a desktop action holds its transaction open (a question, a
        // progress bar), a phone's booking waits outside it: refused, not joined.
        {
            std::optional<Transaction> open(std::in_place, p.db());
            QCOMPARE(onPhone([&] { return std::vector<int>{phone.expense("7.00")}; }), std::vector<int>{503});
            open.reset();
        }
        QCOMPARE(p.balance("现金"), QStringLiteral("-12.5"));
        QCOMPARE(p.db().scalar(QStringLiteral("SELECT COUNT(*) FROM OutTable")).toInt(), 1);

        // 撤销 asks, then the phone is refused at once.
        auto* phones = child<QTableWidget>(&dialog, QStringLiteral("GridPhones"));
        QTRY_COMPARE(phones->rowCount(), 1);
        QCOMPARE(phones->item(0, 0)->text(), QStringLiteral("妈妈的手机"));
        phones->selectRow(0);
        p.messages.answer(true);
        click(&dialog, "ButRevoke");
        QCOMPARE(p.messages.pendingAnswers(), 0);
        QCOMPARE(phones->rowCount(), 0);
        QCOMPARE(onPhone([&] { return std::vector<int>{phone.expense("1.00")}; }), std::vector<int>{401});
        QCOMPARE(list->model()->rowCount(), 1);

        click(&dialog, "ButStop");
        QVERIFY(!server->running());
    }
};

QTEST_MAIN(PhoneDialogTest)
#include "phone_dialog_wtest.moc"
