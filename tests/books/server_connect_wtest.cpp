// 连接服务器账簿…: the fields a household fills in, the TLS mode that follows
// the host, the test that says what is wrong and points at the field, and the
// password that goes to the keyring only when one is there.

#include "books/server_connect_dialog.h"
#include "support/window_helpers.h"
#include "ui/scripted_messages.h"
#include "ui/secret_store.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

class ServerConnectTest : public QObject {
    Q_OBJECT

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

private slots:
    void tlsFollowsTheHostUntilChosen()
    {
        QTemporaryDir dir;
        ServerConnectionList list(dir.filePath(QStringLiteral("s.ini")));
        MemorySecretStore secrets;
        ScriptedMessageService messages;
        Probe probe;
        TfrmServerConnect dialog(messages, list, secrets, probe.prober());
        auto* host = child<QLineEdit>(&dialog, QStringLiteral("EdHost"));
        auto* tls = child<QComboBox>(&dialog, QStringLiteral("CbTls"));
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

    void missingFieldsAndServerFaultsPointAtTheField()
    {
        QTemporaryDir dir;
        ServerConnectionList list(dir.filePath(QStringLiteral("s.ini")));
        MemorySecretStore secrets;
        ScriptedMessageService messages;
        Probe probe;
        TfrmServerConnect dialog(messages, list, secrets, probe.prober());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.ButConnectClick();
        QCOMPARE(messages.last().text, QStringLiteral("请输入服务器地址！"));
        QCOMPARE(focused(&dialog), QStringLiteral("EdHost"));
        type(&dialog, "EdHost", QStringLiteral("nas"));
        type(&dialog, "EdDatabase", QStringLiteral("family"));
        dialog.ButConnectClick();
        QCOMPARE(messages.last().text, QStringLiteral("请输入用户名！"));
        QVERIFY(probe.asked.isEmpty());

        type(&dialog, "EdUser", QStringLiteral("mum"));
        type(&dialog, "EdPassword", QStringLiteral("wrong"));
        const ServerAddress a{"nas", 5432, "family", "mum", "prefer"};
        probe.answer = {ServerFault::PasswordWrong, serverFaultMessage(ServerFault::PasswordWrong, a)};
        click(&dialog, "ButTest");
        QCOMPARE(probe.asked.size(), 1);
        QCOMPARE(probe.asked.last().first, a);
        QCOMPARE(probe.asked.last().second, QStringLiteral("wrong"));
        QVERIFY(label(&dialog, "LabResult").startsWith(QStringLiteral("用户名或密码错误")));
        QCOMPARE(focused(&dialog), QStringLiteral("EdPassword"));
        dialog.ButConnectClick();
        QVERIFY(dialog.isVisible());
        QVERIFY(messages.last().text.startsWith(QStringLiteral("用户名或密码错误")));
        QVERIFY(list.all().isEmpty());
        QVERIFY(!secrets.read(keyringKeyFor(a)).has_value());
    }

    void aConnectionIsRememberedAndItsPasswordKeptInTheKeyring()
    {
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("s.ini"));
        ServerConnectionList list(ini);
        MemorySecretStore secrets;
        ScriptedMessageService messages;
        Probe probe;
        const ServerAddress a{"nas", 6000, "family", "mum", "prefer"};
        {
            TfrmServerConnect dialog(messages, list, secrets, probe.prober());
            dialog.show();
            type(&dialog, "EdHost", a.host);
            child<QSpinBox>(&dialog, QStringLiteral("EdPort"))->setValue(a.port);
            type(&dialog, "EdDatabase", a.database);
            type(&dialog, "EdUser", a.user);
            type(&dialog, "EdPassword", QStringLiteral("s3cret"));
            QVERIFY(child<QCheckBox>(&dialog, QStringLiteral("ChkKeepPassword"))->isChecked());
            dialog.ButConnectClick();
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QCOMPARE(dialog.address(), a);
            QCOMPARE(dialog.password(), QStringLiteral("s3cret"));
        }
        QCOMPARE(ServerConnectionList(ini).all(), QList<ServerAddress>{a});
        QCOMPARE(secrets.read(keyringKeyFor(a)).value_or(QString()), QStringLiteral("s3cret"));
        // The settings file holds the address, never the password.
        QFile file(ini);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains("s3cret"));

        // The next time the dialog starts filled in, password from the keyring.
        TfrmServerConnect again(messages, list, secrets, probe.prober());
        QCOMPARE(text(&again, "EdHost"), a.host);
        QCOMPARE(text(&again, "EdPassword"), QStringLiteral("s3cret"));
        QCOMPARE(again.address(), a);
    }

    void withoutAKeyringThePasswordIsAskedEachTime()
    {
        QTemporaryDir dir;
        ServerConnectionList list(dir.filePath(QStringLiteral("s.ini")));
        MemorySecretStore secrets;
        secrets.setAvailable(false);
        ScriptedMessageService messages;
        Probe probe;
        TfrmServerConnect dialog(messages, list, secrets, probe.prober());
        dialog.show();
        QVERIFY(!child<QCheckBox>(&dialog, QStringLiteral("ChkKeepPassword"))->isChecked());
        type(&dialog, "EdHost", QStringLiteral("nas"));
        type(&dialog, "EdDatabase", QStringLiteral("family"));
        type(&dialog, "EdUser", QStringLiteral("mum"));
        type(&dialog, "EdPassword", QStringLiteral("s3cret"));
        dialog.ButConnectClick();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        secrets.setAvailable(true);
        QVERIFY(!secrets.read(keyringKeyFor(dialog.address())).has_value());
    }
};

QTEST_MAIN(ServerConnectTest)
#include "server_connect_wtest.moc"
