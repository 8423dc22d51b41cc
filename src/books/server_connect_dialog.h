#pragma once
// 连接服务器账簿…: where the household's server book is (host, port, database,
// user, TLS), its password (kept in the keyring when there is one), a test that
// says what is wrong, and the connections used before.

#include "books/server_connections.h"
#include "data/server_probe.h"

#include <QDialog>
#include <functional>

class MessageService;
class SecretStore;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

using ServerProber = std::function<ServerProbeResult(const ServerAddress&, const QString& password)>;

class ServerConnectDialog : public QDialog {
    Q_OBJECT
public:
    // Opening a server book, or choosing the empty server database a data
    // file is uploaded to.
    enum class Purpose { Open, UploadTarget };

    ServerConnectDialog(MessageService& messages, ServerConnectionList& remembered, SecretStore& secrets,
                      ServerProber probe, QWidget* parent = nullptr, Purpose purpose = Purpose::Open);

    // The server refused the password of `address` while the program ran:
    // only a new password can be typed, and it is tried before the dialog closes.
    void askNewPassword(const ServerAddress& address);

    // What was connected to, once accepted.
    ServerAddress address() const;
    QString password() const;

public slots:
    void ButTestClick();
    void ButConnectClick();

private:
    void fillFrom(const ServerAddress& address);
    // 新的连接: empty fields, the TLS mode follows the host again.
    void clearFields();
    // The keyring box, disabled with the reason where no keyring answers.
    void showKeyring();
    void hostEdited();
    // A server reached over the internet: at least 必须加密.
    void requireTlsOverInternet();
    // Checks the fields, then probes the server off the window's thread.
    bool tryServer(bool connecting);

    MessageService& messages_;
    ServerConnectionList& remembered_;
    SecretStore& secrets_;
    ServerProber probe_;
    Purpose purpose_;
    QList<ServerAddress> known_;

    QComboBox* knownBox_ = nullptr;
    QLineEdit* host_ = nullptr;
    QSpinBox* port_ = nullptr;
    QLineEdit* database_ = nullptr;
    QLineEdit* user_ = nullptr;
    QLineEdit* password_ = nullptr;
    QCheckBox* keep_ = nullptr;
    QLabel* noKeyring_ = nullptr;
    QComboBox* tls_ = nullptr;
    QLabel* result_ = nullptr;
    QPushButton* test_ = nullptr;
    QPushButton* connect_ = nullptr;
    bool tlsChosen_ = false;   // the user picked a TLS mode: the host no longer changes it
};
