#pragma once
// 手机记账: starts the phone page while the program runs and shows its
// address, the QR code of a one-time pairing code (address, code and the
// certificate's fingerprint), the code itself, and the paired phones with
// 撤销.  The server stays on when the dialog is closed, until 停止服务 or
// the end of the program; a phone books into the open book, and the open
// lists follow through the connection's commit notice.

#include <QDialog>

struct AppContext;
class QLabel;
class QPushButton;
class QTableWidget;
class QTimer;
class WebServer;

struct WebServerOptions;

// The program's phone page server (made on first use, kept with the
// connection); nullptr until then.
WebServer* phoneServer(AppContext& ctx, bool make);
// Makes the program's server with these options (not started): the open
// book is the only one a phone may use, and its bookings reach the open lists.
WebServer* makePhoneServer(AppContext& ctx, WebServerOptions options);

class PhoneDialog : public QDialog {
    Q_OBJECT
public:
    explicit PhoneDialog(AppContext& ctx, QWidget* parent = nullptr);

    // Starts the server when it is off; false (with a message) when it cannot.
    bool startServer();
    void newCode();
    void refreshDevices();
    void revokeSelected();
    void stopServer();
    QString code() const { return code_; }

private:
    void showState();

    AppContext& ctx_;
    QLabel* address_ = nullptr;
    QLabel* qr_ = nullptr;
    QLabel* code_label_ = nullptr;
    QLabel* fingerprint_ = nullptr;
    QTableWidget* devices_ = nullptr;
    QPushButton* revoke_ = nullptr;
    QPushButton* start_ = nullptr;
    QPushButton* stop_ = nullptr;
    QTimer* expiry_ = nullptr;
    QString code_;
};
