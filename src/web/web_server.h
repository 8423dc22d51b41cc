#pragma once
// The phone page: an HTTPS server (cpp-httplib over OpenSSL) that serves the
// page's own static files and a small JSON interface over PhoneService.
// The server's threads only speak HTTP; every request's work is handed to the
// thread of the Database (the program's main thread), so a booking is one
// action of the program like any typed at the desktop, and the desktop's
// lists follow it through the connection's commit notice.
//
// Security: HTTPS only; a device exists only through a one-time pairing code;
// its token travels in an HttpOnly, Secure, SameSite=Strict cookie; every
// write carries a CSRF token; failed codes and passwords are slowed down and
// limited per address; bodies and fields have limits; nothing secret is
// logged; requests from outside the local network are refused unless allowed.

#include "web/phone_service.h"
#include "web/web_certificate.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

struct WebServerOptions {
    QString host;              // the address to listen on; empty: this machine's local network address
    int port = 8765;           // 0: any free port
    bool allowPublic = false;  // listen on (and answer) addresses beyond the local network
    QString certificateFolder;
    // When set, the only book a phone may use (the desktop's open book); empty
    // while no book is open.  Unset: every book of the database.
    std::function<QString()> openBook;
};

class WebServer : public QObject {
    Q_OBJECT
public:
    // Limits of a request.
    static constexpr size_t kMaxBody = 8 * 1024;
    static constexpr int kMaxFieldChars = 200;
    // Failed codes and passwords an address may make in kFailureWindowSeconds.
    static constexpr int kMaxFailures = 8;
    static constexpr int kFailureWindowSeconds = 15 * 60;

    WebServer(Database& db, WebServerOptions options, QObject* parent = nullptr);
    ~WebServer() override;

    // Makes the certificate when needed, binds and starts serving; false with
    // *error (in Chinese) when it cannot.
    bool start(QString* error);
    // Stops serving; requests under way are answered first.
    void stop();
    bool running() const { return running_; }

    QString host() const { return host_; }
    int port() const { return port_; }
    QString url() const;
    QString fingerprint() const { return certificate_.fingerprint; }
    // What a pairing QR code carries: the address, the code and the fingerprint.
    QString pairingUrl(const QString& code) const;

    PhoneService& service() { return service_; }

    // Whether an address belongs to this machine or the local network
    // (loopback, private, link-local, unique local).
    static bool localAddress(const QString& address);
    // The address the server listens on by default: this machine's first
    // local network address, else loopback.
    static QString defaultHost();

signals:
    // A phone booked or deleted something (after commit).
    void changed();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    Database& db_;
    WebServerOptions options_;
    PhoneService service_;
    WebCertificate certificate_;
    QString host_;
    int port_ = 0;
    std::thread thread_;
    std::atomic<bool> running_{false};

    friend struct WebRoutes;
};
