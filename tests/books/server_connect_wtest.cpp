// 连接服务器账簿…: the fields a household fills in, the TLS mode that follows
// the host, the test that says what is wrong and points at the field, and the
// password that goes to the keyring only when one is there.

#include "books/server_connect_dialog.h"
#include "support/window_helpers.h"
#include "support/scripted_messages.h"
#include "ui/secret_store.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The prober the dialog is given: records what it was asked, answers as told.
struct Probe {
    QList<QPair<ServerAddress, QString>> asked;
    ServerProbeResult answer{ServerFault::None, QStringLiteral("连接成功")};
    ServerProber prober()
    {
        return [this](const ServerAddress& a, const QString& password) {
            asked << qMakePair(a, password);
            return answer;
        };
    }
};

// What a connection dialog is given: remembered connections in a settings
// file of its own, a keyring, recorded messages and the prober.
struct Setup {
    QTemporaryDir dir;
    QString ini = dir.filePath(QStringLiteral("s.ini"));
    ServerConnectionList list{ini};
    MemorySecretStore secrets;
    ScriptedMessageService messages;
    Probe probe;

    std::unique_ptr<ServerConnectDialog> dialog() { return std::make_unique<ServerConnectDialog>(messages, list, secrets, probe.prober()); }
};

// Fills in the connection as the user types it.
void fill(QWidget* dialog, const ServerAddress& a, const QString& password)
{
    type(dialog, "EdHost", a.host);
    child<QSpinBox>(dialog, QStringLiteral("EdPort"))->setValue(a.port);
    type(dialog, "EdDatabase", a.database);
    type(dialog, "EdUser", a.user);
    type(dialog, "EdPassword", password);
}

} // namespace

class ServerConnectTest : public QObject {
    Q_OBJECT

private slots:
    void tlsFollowsTheHostUntilChosen()
    {
        Setup s;
        auto dialog = s.dialog();
        auto* host = child<QLineEdit>(dialog.get(), QStringLiteral("EdHost"));
        auto* tls = child<QComboBox>(dialog.get(), QStringLiteral("CbTls"));
        typeInto(host, QStringLiteral("db.example.com"));
        QCOMPARE(tls->currentData().toString(), QStringLiteral("require"));
        host->clear();
        typeInto(host, QStringLiteral("192.168.1.10"));
        QCOMPARE(tls->currentData().toString(), QStringLiteral("prefer"));
        tls->setCurrentIndex(tls->findData(QStringLiteral("verify-full")));
        emit tls->activated(tls->currentIndex());
        host->clear();
        typeInto(host, QStringLiteral("nas"));
        QCOMPARE(tls->currentData().toString(), QStringLiteral("verify-full"));
    }

    // A server reached over the internet gets 必须加密 whatever was chosen or
    // remembered before; 新的连接 starts from empty fields.
    void anInternetHostIsAlwaysEncrypted()
    {
        Setup s;
        s.list.remember({"nas", 5432, "family", "mum", "prefer"});
        auto dialog = s.dialog();
        dialog->show();
        auto* host = child<QLineEdit>(dialog.get(), QStringLiteral("EdHost"));
        auto* tls = child<QComboBox>(dialog.get(), QStringLiteral("CbTls"));
        QCOMPARE(host->text(), QStringLiteral("nas"));
        QCOMPARE(tls->currentData().toString(), QStringLiteral("prefer"));

        // Over a remembered home connection.
        host->clear();
        typeInto(host, QStringLiteral("db.example.com"));
        QCOMPARE(tls->currentData().toString(), QStringLiteral("require"));

        // 新的连接.
        child<QComboBox>(dialog.get(), QStringLiteral("CbKnown"))->setCurrentIndex(0);
        for (const char* field : {"EdHost", "EdDatabase", "EdUser", "EdPassword"})
            QCOMPARE(text(dialog.get(), field), QString());
        typeInto(host, QStringLiteral("db.example.com"));
        QCOMPARE(tls->currentData().toString(), QStringLiteral("require"));
        type(dialog.get(), "EdDatabase", QStringLiteral("family"));
        type(dialog.get(), "EdUser", QStringLiteral("mum"));

        // Chosen weaker by hand: still encrypted when it connects; verify-full stays.
        tls->setCurrentIndex(tls->findData(QStringLiteral("prefer")));
        emit tls->activated(tls->currentIndex());
        click(dialog.get(), "ButTest");
        QCOMPARE(s.probe.asked.last().first.sslMode, QStringLiteral("require"));
        tls->setCurrentIndex(tls->findData(QStringLiteral("verify-full")));
        emit tls->activated(tls->currentIndex());
        click(dialog.get(), "ButTest");
        QCOMPARE(s.probe.asked.last().first.sslMode, QStringLiteral("verify-full"));
        // At home the choice is the user's.
        host->clear();
        typeInto(host, QStringLiteral("192.168.1.10"));
        tls->setCurrentIndex(tls->findData(QStringLiteral("disable")));
        emit tls->activated(tls->currentIndex());
        click(dialog.get(), "ButTest");
        QCOMPARE(s.probe.asked.last().first.sslMode, QStringLiteral("disable"));
    }

    void missingFieldsAndServerFaultsPointAtTheField()
    {
        Setup s;
        auto dialog = s.dialog();
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        dialog->ButConnectClick();
        QCOMPARE(s.messages.last().text, QStringLiteral("请输入服务器地址！"));
        QCOMPARE(focused(dialog.get()), QStringLiteral("EdHost"));
        type(dialog.get(), "EdHost", QStringLiteral("nas"));
        type(dialog.get(), "EdDatabase", QStringLiteral("family"));
        dialog->ButConnectClick();
        QCOMPARE(s.messages.last().text, QStringLiteral("请输入用户名！"));
        QVERIFY(s.probe.asked.isEmpty());

        const ServerAddress a{"nas", 5432, "family", "mum", "prefer"};
        fill(dialog.get(), a, QStringLiteral("wrong"));
        s.probe.answer = {ServerFault::PasswordWrong, serverFaultMessage(ServerFault::PasswordWrong, a)};
        click(dialog.get(), "ButTest");
        QCOMPARE(s.probe.asked.size(), 1);
        QCOMPARE(s.probe.asked.last().first, a);
        QCOMPARE(s.probe.asked.last().second, QStringLiteral("wrong"));
        QVERIFY(label(dialog.get(), "LabResult").startsWith(QStringLiteral("用户名或密码错误")));
        QCOMPARE(focused(dialog.get()), QStringLiteral("EdPassword"));
        dialog->ButConnectClick();
        QVERIFY(dialog->isVisible());
        QVERIFY(s.messages.last().text.startsWith(QStringLiteral("用户名或密码错误")));
        QVERIFY(s.list.all().isEmpty());
        QVERIFY(!s.secrets.read(keyringKeyFor(a)).has_value());
    }

    void aConnectionIsRememberedAndItsPasswordKeptInTheKeyring()
    {
        Setup s;
        const ServerAddress a{"nas", 6000, "family", "mum", "prefer"};
        {
            auto dialog = s.dialog();
            dialog->show();
            fill(dialog.get(), a, QStringLiteral("s3cret"));
            QVERIFY(child<QCheckBox>(dialog.get(), QStringLiteral("ChkKeepPassword"))->isChecked());
            dialog->ButConnectClick();
            QCOMPARE(dialog->result(), int(QDialog::Accepted));
            QCOMPARE(dialog->address(), a);
            QCOMPARE(dialog->password(), QStringLiteral("s3cret"));
        }
        QCOMPARE(ServerConnectionList(s.ini).all(), QList<ServerAddress>{a});
        QCOMPARE(s.secrets.read(keyringKeyFor(a)).value_or(QString()), QStringLiteral("s3cret"));
        // The settings file holds the address, never the password.
        QFile file(s.ini);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains("s3cret"));

        // The next time the dialog starts filled in, password from the keyring.
        auto again = s.dialog();
        QCOMPARE(text(again.get(), "EdHost"), a.host);
        QCOMPARE(text(again.get(), "EdPassword"), QStringLiteral("s3cret"));
        QCOMPARE(again->address(), a);
    }

    void withoutAKeyringThePasswordIsAskedEachTime()
    {
        Setup s;
        s.secrets.setAvailable(false);
        auto dialog = s.dialog();
        dialog->show();
        auto* keep = child<QCheckBox>(dialog.get(), QStringLiteral("ChkKeepPassword"));
        QVERIFY(!keep->isChecked());
        // Not offered, and the reason is shown.
        QVERIFY(!keep->isEnabled());
        auto* reason = child<QLabel>(dialog.get(), QStringLiteral("LabNoKeyring"));
        QVERIFY(reason->isVisible());
        QVERIFY(reason->text().contains(QStringLiteral("没有可用的系统钥匙环")));
        fill(dialog.get(), {"nas", 5432, "family", "mum", "prefer"}, QStringLiteral("s3cret"));
        dialog->ButConnectClick();
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        s.secrets.setAvailable(true);
        QVERIFY(!s.secrets.read(keyringKeyFor(dialog->address())).has_value());
    }
};

QTEST_MAIN(ServerConnectTest)
#include "server_connect_wtest.moc"
