// account-web: the phone page without the desktop program, beside a server
// book (or a data file) on a household's always-on machine.
//
//   account-web SOURCE [options]          serves the page until stopped
//   account-web pair SOURCE [options]     prints a one-time pairing code, its address and QR code
//   account-web devices SOURCE            lists the paired phones
//   account-web revoke SOURCE ID          ends a phone at once
//
// SOURCE is a data file or a server address as account-tool takes it.

#include "program/program_folder.h"
#include "program/single_instance.h"
#include "program/version.h"
#include "data/database.h"
#include "web/web_server.h"

#include <QCoreApplication>
#include <QTimer>
#include <QUrl>

#include <csignal>
#include <cstdio>
#include <optional>

namespace {

// Printed on stdout for --help, and on stderr with exit 2 when the arguments cannot be parsed.
const char* const kUsage =
    "用法:\n"
    "  account-web SOURCE [--listen HOST[:PORT]] [--allow-public] [--data-folder DIR]\n"
    "                                 在本地网络上提供手机记账页面（HTTPS），直到收到 SIGTERM/SIGINT\n"
    "  account-web pair SOURCE [--listen HOST[:PORT]] [--data-folder DIR]\n"
    "                                 打印一次性配对码（5 分钟内有效）、地址和二维码\n"
    "  account-web devices SOURCE     列出已配对的手机\n"
    "  account-web revoke SOURCE ID   撤销一部手机，立即生效\n"
    "  account-web --version | --help\n"
    "\n"
    "SOURCE 是数据文件，或 postgresql://user@host:port/dbname 形式的服务器账簿地址。\n"
    "默认只在本机的本地网络地址上提供服务，端口 8765；公网地址须加 --allow-public。\n";

// Set only by onSignal and read by the timer in serve. A volatile sig_atomic_t is what a signal
// handler may write.
volatile std::sig_atomic_t stopRequested = 0;
void onSignal(int) { stopRequested = 1; }

void out(const QString& s) { std::fputs(qPrintable(s + u'\n'), stdout); std::fflush(stdout); }
void err(const QString& s) { std::fputs(qPrintable(QStringLiteral("account-web: ") + s + u'\n'), stderr); }

// An empty command means serving the page. id is filled only for revoke.
struct Options {
    QString command;   // "", "pair", "devices", "revoke"
    QString source;
    QString id;
    WebServerOptions web;
    QString dataFolder;
};

// Options may come anywhere. Only the first remaining word can be a command, then SOURCE, then ID
// for revoke. Any leftover or unknown word makes the result empty.
std::optional<Options> parse(const QStringList& args)
{
    Options o;
    QStringList rest;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == u"--allow-public") {
            o.web.allowPublic = true;
        } else if (a == u"--listen" && i + 1 < args.size()) {
            const QString v = args[++i];
            const int colon = v.lastIndexOf(u':');
            const bool bracketed = v.startsWith(u'[');
            if (colon > 0 && (!v.contains(u'[') ? v.count(u':') == 1 : v.indexOf(u']') < colon)) {
                bool ok = false;
                o.web.port = v.mid(colon + 1).toInt(&ok);
                // The range check lets 0 through.
                if (!ok || o.web.port < 0 || o.web.port > 65535)
                    return std::nullopt;
                o.web.host = v.left(colon);
            } else {
                o.web.host = v;
            }
            // The first and last characters are dropped, which removes the brackets of
            // "[fe80::1]".
            if (bracketed)
                o.web.host = o.web.host.mid(1, o.web.host.size() - 2);
        } else if (a == u"--data-folder" && i + 1 < args.size()) {
            o.dataFolder = args[++i];
        } else if (a.startsWith(u"--")) {
            return std::nullopt;
        } else {
            rest << a;
        }
    }
    if (!rest.isEmpty() && (rest[0] == u"pair" || rest[0] == u"devices" || rest[0] == u"revoke"))
        o.command = rest.takeFirst();
    if (rest.isEmpty())
        return std::nullopt;
    o.source = rest.takeFirst();
    if (o.command == u"revoke") {
        if (rest.isEmpty())
            return std::nullopt;
        o.id = rest.takeFirst();
    }
    if (!rest.isEmpty())
        return std::nullopt;
    return o;
}

// The QR code drawn with half-block characters: two rows of modules per line.
void printQr(const QrCode& qr)
{
    // A margin of two light modules on each side. dark() is false outside the code, so the margin
    // and any row past the bottom print as light.
    const int quiet = 2, w = qr.width + 2 * quiet;
    auto dark = [&](int x, int y) {
        x -= quiet;
        y -= quiet;
        return x >= 0 && y >= 0 && x < qr.width && y < qr.width && qr.dark(x, y);
    };
    // Each printed line covers two module rows, y and y + 1.
    for (int y = 0; y < w; y += 2) {
        QString line;
        for (int x = 0; x < w; ++x) {
            const bool top = dark(x, y), bottom = dark(x, y + 1);
            // Light text on a dark terminal: a light module is drawn, a dark one left blank.
            line += !top && !bottom ? u'█' : !top ? u'▀' : !bottom ? u'▄' : u' ';
        }
        out(line);
    }
}

// The signal handlers are installed only after the server has started. The handler can only set a
// flag, so a 200 ms timer checks it and quits the event loop; the server is stopped once exec
// returns.
int serve(Database& db, const Options& o)
{
    WebServer server(db, o.web);
    QString error;
    if (!server.start(&error)) {
        err(error);
        return 1;
    }
    out(QStringLiteral("正在 %1 提供手机记账页面").arg(server.url()));
    out(QStringLiteral("证书指纹 SHA-256 %1").arg(server.fingerprint()));
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [] {
        if (stopRequested)
            QCoreApplication::quit();
    });
    poll.start(200);
    const int rc = QCoreApplication::exec();
    server.stop();
    return rc;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    // --help and --version win wherever they appear, before any other parsing.
    if (args.contains(QStringLiteral("--help"))) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (args.contains(QStringLiteral("--version"))) {
        out(QStringLiteral("account-web %1").arg(programVersion()));
        return 0;
    }
    const std::optional<Options> parsed = parse(args);
    if (!parsed) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    Options o = *parsed;
    QString folderError;
    // --data-folder overrides the program folder. When programFolder gives nothing, folderError
    // holds the reason.
    const QString folder = o.dataFolder.isEmpty() ? programFolder(&folderError) : o.dataFolder;
    if (folder.isEmpty()) {
        err(folderError);
        return 1;
    }
    // Pairing and serving read certificates from the same folder, so the fingerprint printed by
    // pair matches the one the server shows.
    o.web.certificateFolder = webFolder(folder);

    // A data file is worked on by one program at a time; a pairing code is
    // one row that SQLite's own locking keeps safe beside the running server.
    std::optional<SingleInstance> lock;
    if (o.command.isEmpty() && !Dialect::isServerAddress(o.source)) {
        lock.emplace(SingleInstance::lockPathFor(o.source));
        if (!lock->tryLock()) {
            err(SingleInstance::heldMessage());
            return 1;
        }
    }
    try {
        Database db(o.source);
        // Run before PhoneService so its tables exist in an older file.
        db.addMissingTables();
        PhoneService phones(db);
        if (o.command == u"pair") {
            QString error;
            const std::optional<WebCertificate> cert = loadOrMakeCertificate(o.web.certificateFolder, &error);
            if (!cert) {
                err(error);
                return 1;
            }
            const QString code = phones.newPairingCode();
            const QString host = o.web.host.isEmpty() ? WebServer::defaultHost() : o.web.host;
            // A host containing ':' is an IPv6 address and is bracketed in the address.
            const QString address = QStringLiteral("https://%1:%2/").arg(host.contains(u':') ? u'[' + host + u']' : host).arg(o.web.port);
            // The fingerprint goes into the fragment without its colons.
            const QString url = address + QStringLiteral("#pair=%1&fp=%2").arg(code, QString(cert->fingerprint).remove(u':'));
            out(QStringLiteral("配对码 %1（%2 分钟内有效，只能使用一次）").arg(code).arg(kPairingMinutes));
            out(QStringLiteral("地址 %1").arg(address));
            out(QStringLiteral("证书指纹 SHA-256 %1").arg(cert->fingerprint));
            printQr(makeQrCode(url));
            return 0;
        }
        if (o.command == u"devices") {
            for (const PhoneDeviceRow& d : phones.devices())
                out(QStringLiteral("%1\t%2\t配对于 %3\t最近使用 %4").arg(d.id).arg(d.name, d.created, d.lastSeen));
            return 0;
        }
        if (o.command == u"revoke") {
            bool ok = false;
            const qint64 id = o.id.toLongLong(&ok);
            const auto devices = phones.devices();
            // The ID must parse as a number and belong to a listed device; otherwise nothing is
            // revoked and the exit code is 1.
            if (!ok || std::none_of(devices.begin(), devices.end(), [&](const PhoneDeviceRow& d) { return d.id == id; })) {
                err(QStringLiteral("没有编号为 %1 的手机。").arg(o.id));
                return 1;
            }
            phones.revoke(id);
            out(QStringLiteral("已撤销 %1").arg(id));
            return 0;
        }
        // With no command word, the page is served until a signal stops it.
        return serve(db, o);
    } catch (const DbError& e) {
        err(e.message());
        return 1;
    }
}
