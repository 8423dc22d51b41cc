// Server addresses as the connection dialog writes them and libpq reads them,
// which hosts count as the household's own network, and what a failed
// connection is told apart by (the real libpq and server texts, in English and
// in the Chinese of Debian's translations).

#include "books/server_connections.h"
#include "data/server_address.h"
#include "data/server_probe.h"
#include "support/qstring_print.h"

#include <QTemporaryDir>
#include <QDir>
#include <gtest/gtest.h>

TEST(ServerAddress, RoundTripsThroughTheLibpqAddress)
{
    const struct {
        ServerAddress address;
        const char* uri;
    } cases[] = {
        {{"192.168.1.10", 5432, "family", "mum", "prefer"}, "postgresql://mum@192.168.1.10:5432/family?sslmode=prefer"},
        {{"db.example.com", 6543, "账本", "a@b", "require"},
         "postgresql://a%40b@db.example.com:6543/%E8%B4%A6%E6%9C%AC?sslmode=require"},
        {{"::1", 5432, "family", "dad", "disable"}, "postgresql://dad@[::1]:5432/family?sslmode=disable"},
        {{"/run/postgresql", 5432, "family", "dad", "prefer"},
         "postgresql://dad@:5432/family?host=/run/postgresql&sslmode=prefer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uri);
        EXPECT_EQ(c.address.uri(), QString::fromUtf8(c.uri));
        const auto back = ServerAddress::fromUri(QString::fromUtf8(c.uri));
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, c.address);
    }
}

TEST(ServerAddress, RefusesWhatIsNoServerOrCarriesAPassword)
{
    for (const char* text : {"/home/mum/Data/db.hlx", "postgresql://mum:secret@nas/family",
                             "postgresql://mum@nas/family?password=secret", "postgresql://mum@nas/family?sslmode=maybe",
                             "postgresql://mum@nas:70000/family"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(ServerAddress::fromUri(QString::fromUtf8(text)).has_value());
    }
    const auto shortForm = ServerAddress::fromUri(QStringLiteral("postgres://nas/family"));
    ASSERT_TRUE(shortForm.has_value());
    EXPECT_EQ(shortForm->host, QStringLiteral("nas"));
    EXPECT_EQ(shortForm->port, 5432);
    EXPECT_EQ(shortForm->sslMode, QStringLiteral("prefer"));
}

TEST(ServerAddress, EncryptionIsRequiredOutsideTheHomeNetwork)
{
    const struct {
        const char* host;
        bool local;
    } cases[] = {
        {"localhost", true},   {"127.0.0.1", true},      {"::1", true},           {"192.168.31.5", true},
        {"10.1.2.3", true},    {"172.20.0.9", true},     {"172.32.0.9", false},   {"169.254.1.1", true},
        {"fe80::1", true},     {"nas", true},            {"nas.local", true},     {"pi.home.arpa", true},
        {"8.8.8.8", false},    {"db.example.com", false}, {"2001:db8::1", false}, {"/run/postgresql", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(isLocalNetworkHost(QString::fromUtf8(c.host)), c.local);
        EXPECT_EQ(defaultSslMode(QString::fromUtf8(c.host)), c.local ? QStringLiteral("prefer") : QStringLiteral("require"));
    }
}

TEST(ServerAddress, ConnectionFailuresAreToldApart)
{
    const struct {
        const char* said;
        ServerFault fault;
    } cases[] = {
        {"connection to server at \"10.0.0.7\", port 5432 failed: Connection refused\n\tIs the server running on that host "
         "and accepting TCP/IP connections?",
         ServerFault::Unreachable},
        {"连接到\"10.0.0.7\"上的服务器，端口5432失败：拒绝连接", ServerFault::Unreachable},
        {"connection to server at \"10.0.0.7\", port 5432 failed: timeout expired", ServerFault::Unreachable},
        {"could not translate host name \"nas.example\" to address: Name or service not known", ServerFault::HostUnknown},
        {"无法解释主机名 \"nas.example\" 到地址: 未知的名称或服务", ServerFault::HostUnknown},
        {"connection to server at \"10.0.0.7\", port 5432 failed: FATAL:  password authentication failed for user \"mum\"",
         ServerFault::PasswordWrong},
        {"致命错误:  用户 \"mum\" Password 认证失败", ServerFault::PasswordWrong},
        {"connection to server at \"10.0.0.7\", port 5432 failed: fe_sendauth: no password supplied",
         ServerFault::PasswordNeeded},
        {"FATAL:  database \"famly\" does not exist", ServerFault::NoDatabase},
        {"致命错误:  数据库 \"famly\" 不存在", ServerFault::NoDatabase},
        {"FATAL:  role \"mom\" does not exist", ServerFault::NoAccess},
        {"FATAL:  no pg_hba.conf entry for host \"10.0.0.9\", user \"mum\", database \"family\", no encryption",
         ServerFault::NoAccess},
        {"server does not support SSL, but SSL was required", ServerFault::TlsRefused},
        {"connection to server at \"db.example.com\" (203.0.113.5), port 5432 failed: root certificate file "
         "\"/home/mum/.postgresql/root.crt\" does not exist\nEither provide the file or change sslmode to disable server "
         "certificate verification.",
         ServerFault::NoServerCertificate},
        {"something nobody has seen", ServerFault::Other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        EXPECT_EQ(classifyConnectionError(QString::fromUtf8(c.said)), c.fault);
    }
    // The user reads a sentence of their own first and the server's words below it.
    const ServerAddress a{"nas", 5432, "family", "mum", "prefer"};
    const QString text = serverFaultMessage(ServerFault::PasswordWrong, a, QStringLiteral("FATAL: password authentication failed"));
    EXPECT_TRUE(text.startsWith(QStringLiteral("用户名或密码错误"))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("FATAL: password authentication failed"))) << text.toStdString();

    // Verifying the server without its certificate: this computer lacks it, and where it goes.
    const QString noCertificate = serverFaultMessage(ServerFault::NoServerCertificate, a);
    EXPECT_TRUE(noCertificate.startsWith(QStringLiteral("此计算机上没有服务器的证书"))) << noCertificate.toStdString();
    EXPECT_TRUE(noCertificate.contains(QDir::toNativeSeparators(QDir::home().filePath(QStringLiteral(".postgresql/root.crt")))))
        << noCertificate.toStdString();
    EXPECT_FALSE(noCertificate.contains(QStringLiteral("服务器没有响应")));
}

TEST(ServerConnections, NewestFirstOnePerBookNoPasswords)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("settings.ini"));
    ServerConnectionList list(ini);
    const ServerAddress home{"nas", 5432, "family", "mum", "prefer"};
    const ServerAddress away{"db.example.com", 5432, "family", "mum", "require"};
    list.remember(home);
    list.remember(away);
    ServerAddress homeAgain = home;
    homeAgain.sslMode = QStringLiteral("require");
    list.remember(homeAgain);
    EXPECT_EQ(ServerConnectionList(ini).all(), (QList<ServerAddress>{homeAgain, away}));
    list.forget(away);
    EXPECT_EQ(ServerConnectionList(ini).all(), (QList<ServerAddress>{homeAgain}));
    for (int i = 0; i < ServerConnectionList::kMaxRemembered + 3; ++i)
        list.remember({QStringLiteral("host%1").arg(i), 5432, "family", "mum", "prefer"});
    EXPECT_EQ(list.all().size(), ServerConnectionList::kMaxRemembered);
}
