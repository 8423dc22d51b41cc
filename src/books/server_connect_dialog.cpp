/*
 * Lets the user give a server book's host, port, database, user, password and TLS mode, test the
 * connection and accept it. Picking a remembered connection fills the fields through fillFrom,
 * which reads the password from the SecretStore; the first combo entry clears them. The TLS mode
 * follows the host through defaultSslMode until the user picks one, and requireTlsOverInternet
 * raises it for hosts that are not local. Both buttons go through tryServer, which checks the
 * fields and runs the prober on a worker thread. Connect then remembers the address, writes or
 * removes the keyring password, and accepts.
 */
#include "books/server_connect_dialog.h"

#include "ui/dialog_buttons.h"
#include "ui/form_fields.h"
#include "ui/message_service.h"
#include "ui/secret_store.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QThread>
#include <QVBoxLayout>

namespace {

const QString kCaption = QStringLiteral("连接服务器账簿");

// The TLS modes in the words a household reads; the data are libpq's names.
const struct {
    const char* mode;
    const char* words;
} kTlsChoices[] = {
    {"prefer", "尽量加密（家庭网络）"},
    {"require", "必须加密"},
    {"verify-full", "必须加密并验证服务器证书"},
    {"disable", "不加密"},
};

} // namespace

ServerConnectDialog::ServerConnectDialog(MessageService& messages, ServerConnectionList& remembered, SecretStore& secrets,
                                     ServerProber probe, QWidget* parent, Purpose purpose)
    : QDialog(parent), messages_(messages), remembered_(remembered), secrets_(secrets), probe_(std::move(probe)),
      purpose_(purpose)
{
    const bool upload = purpose_ == Purpose::UploadTarget;
    setObjectName(QStringLiteral("ServerConnectDialog"));
    setWindowTitle(upload ? QStringLiteral("上传到服务器") : kCaption);

    auto* group = new QGroupBox(QStringLiteral("服务器账簿"), this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    auto* form = new QFormLayout(group);
    // Names the field and adds it to the form under a label linked to it.
    auto add = [&](const QString& caption, QWidget* field, const char* name) {
        field->setObjectName(QLatin1String(name));
        auto* label = new QLabel(caption, group);
        linkLabel(label, field);
        form->addRow(label, field);
    };

    knownBox_ = new QComboBox(group);
    // Read once: combo index i stands for known_[i - 1], because index 0 is the new-connection
    // entry.
    known_ = remembered_.all();
    knownBox_->addItem(QStringLiteral("（新的连接）"));
    for (const ServerAddress& a : known_)
        knownBox_->addItem(a.displayName());
    add(QStringLiteral("用过的连接(&K)："), knownBox_, "CbKnown");

    host_ = new QLineEdit(group);
    host_->setPlaceholderText(QStringLiteral("例如 192.168.1.10 或 nas"));
    add(QStringLiteral("服务器地址(&H)："), host_, "EdHost");
    port_ = new QSpinBox(group);
    // Valid TCP ports; 5432 is PostgreSQL's default port.
    port_->setRange(1, 65535);
    port_->setValue(5432);
    add(QStringLiteral("端口(&P)："), port_, "EdPort");
    database_ = new QLineEdit(group);
    add(QStringLiteral("数据库(&D)："), database_, "EdDatabase");
    user_ = new QLineEdit(group);
    add(QStringLiteral("用户名(&U)："), user_, "EdUser");
    password_ = new QLineEdit(group);
    password_->setEchoMode(QLineEdit::Password);
    add(QStringLiteral("密码(&W)："), password_, "EdPassword");
    keep_ = new QCheckBox(QStringLiteral("在系统钥匙环中保存密码(&S)"), group);
    keep_->setObjectName(QStringLiteral("ChkKeepPassword"));
    form->addRow(QString(), keep_);
    noKeyring_ = new QLabel(QStringLiteral("本机没有可用的系统钥匙环：密码不会被保存，每次连接时输入。"), group);
    noKeyring_->setObjectName(QStringLiteral("LabNoKeyring"));
    noKeyring_->setWordWrap(true);
    form->addRow(QString(), noKeyring_);
    tls_ = new QComboBox(group);
    for (const auto& c : kTlsChoices)
        tls_->addItem(QString::fromUtf8(c.words), QLatin1String(c.mode));
    add(QStringLiteral("加密连接(&T)："), tls_, "CbTls");

    result_ = new QLabel(group);
    result_->setObjectName(QStringLiteral("LabResult"));
    result_->setWordWrap(true);
    result_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(result_);

    test_ = new QPushButton(QStringLiteral("测试连接(&E)"), this);
    test_->setObjectName(QStringLiteral("ButTest"));
    connect(test_, &QPushButton::clicked, this, &ServerConnectDialog::ButTestClick);
    const DialogButtons buttons =
        addDialogButtons(this, {upload ? QStringLiteral("上传") : QStringLiteral("连接"), "ButConnect", "ButExit", QStringLiteral("取消")},
                         [this] { ButConnectClick(); });
    connect_ = buttons.action;
    buttons.row->insertWidget(0, test_);
    layOutGroupDialog(this, group, buttons.row);
    chainTabOrder({knownBox_, host_, port_, database_, user_, password_, keep_, tls_, test_, connect_, buttons.exit});

    // Index 1 is the newest remembered connection, since the list is kept newest first.
    connect(knownBox_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index > 0)
            fillFrom(known_.at(index - 1));
        else
            clearFields();
    });
    connect(host_, &QLineEdit::textEdited, this, [this] { hostEdited(); });
    // activated is emitted only for a user's choice, not for setCurrentIndex, so modes set by the
    // code never lock the TLS choice.
    connect(tls_, &QComboBox::activated, this, [this] { tlsChosen_ = true; });

    // The handler is connected above, so moving from index 0 to 1 runs fillFrom at once and fills
    // the fields.
    if (!known_.isEmpty())
        knownBox_->setCurrentIndex(1);
    else
        secrets_.read(QStringLiteral("(none)"));   // learns whether a keyring answers
    showKeyring();
    setMinimumWidth(460);
    (host_->text().isEmpty() ? host_ : password_)->setFocus();
}

void ServerConnectDialog::fillFrom(const ServerAddress& a)
{
    host_->setText(a.host);
    port_->setValue(a.port);
    database_->setText(a.database);
    user_->setText(a.user);
    // A remembered mode missing from the table falls back to the first choice;
    // requireTlsOverInternet below may still raise it.
    tls_->setCurrentIndex(std::max(0, tls_->findData(a.sslMode)));
    // A remembered connection's mode counts as chosen, so later host edits no longer change it.
    tlsChosen_ = true;
    // Without a keyring entry the password field is left empty.
    password_->setText(secrets_.read(keyringKeyFor(a)).value_or(QString()));
    showKeyring();
    requireTlsOverInternet();
    result_->clear();
}

void ServerConnectDialog::askNewPassword(const ServerAddress& address)
{
    setWindowTitle(QStringLiteral("服务器密码"));
    // fillFrom may put the old keyring password in the field; it is cleared at once so only a new
    // one is typed.
    fillFrom(address);
    password_->clear();
    // Everything that names the server is locked; only the password and the keyring box stay
    // editable.
    for (QWidget* fixed : std::initializer_list<QWidget*>{knownBox_, host_, port_, database_, user_, tls_})
        fixed->setEnabled(false);
    result_->setText(QStringLiteral("服务器拒绝了密码：服务器上用户“%1”的密码可能已经改了。请输入新的密码。").arg(address.user));
    password_->setFocus();
}

void ServerConnectDialog::clearFields()
{
    for (QLineEdit* field : {host_, database_, user_, password_})
        field->clear();
    port_->setValue(5432);
    // Cleared so the next host typed sets the TLS mode again.
    tlsChosen_ = false;
    hostEdited();
    showKeyring();
    result_->clear();
    host_->setFocus();
}

void ServerConnectDialog::showKeyring()
{
    const bool keyring = secrets_.available();
    keep_->setEnabled(keyring);
    // The box is checked whenever a keyring is available, so each refresh drops an earlier untick.
    keep_->setChecked(keyring);
    noKeyring_->setVisible(!keyring);
}

void ServerConnectDialog::hostEdited()
{
    if (!tlsChosen_)
        tls_->setCurrentIndex(std::max(0, tls_->findData(defaultSslMode(host_->text()))));
    requireTlsOverInternet();
}

void ServerConnectDialog::requireTlsOverInternet()
{
    // Over the internet a password and the book never travel in clear text,
    // whatever was chosen or remembered before.
    const QString mode = tls_->currentData().toString();
    // Only prefer and disable are raised to require; require and verify-full stay. A remembered
    // prefer for a non-local host therefore becomes require.
    if (!isLocalNetworkHost(host_->text()) && (mode == u"prefer" || mode == u"disable"))
        tls_->setCurrentIndex(std::max(0, tls_->findData(QStringLiteral("require"))));
}

ServerAddress ServerConnectDialog::address() const
{
    ServerAddress a;
    // The text fields are trimmed; the password is returned exactly as typed.
    a.host = host_->text().trimmed();
    a.port = port_->value();
    a.database = database_->text().trimmed();
    a.user = user_->text().trimmed();
    a.sslMode = tls_->currentData().toString();
    return a;
}

QString ServerConnectDialog::password() const
{
    return password_->text();
}

bool ServerConnectDialog::tryServer(bool connecting)
{
    const struct {
        QLineEdit* field;
        const char* message;
    } required[] = {
        {host_, "请输入服务器地址！"},
        {database_, "请输入数据库名！"},
        {user_, "请输入用户名！"},
    };
    // The first empty field, in the order host, database, user, stops the check and gets focus; an
    // empty password is allowed.
    for (const auto& r : required) {
        if (r.field->text().trimmed().isEmpty()) {
            messages_.show(this, QString::fromUtf8(r.message));
            r.field->setFocus();
            return false;
        }
    }
    // Applied again just before reading the address, so the probe never uses prefer or disable for
    // a non-local host.
    requireTlsOverInternet();
    const ServerAddress a = address();
    const QString secret = password();
    result_->setText(QStringLiteral("正在连接 %1 ……").arg(a.displayName()));
    setEnabled(false);
    setCursor(Qt::WaitCursor);
    ServerProbeResult probed;
    {
        // The prober runs off the window's thread, so it must not touch widgets. probed is written
        // there and read only after wait(), when the thread has ended. The local loop keeps
        // repainting but drops user input while the window is disabled.
        std::unique_ptr<QThread> worker(QThread::create([&] { probed = probe_(a, secret); }));
        QEventLoop wait;
        QObject::connect(worker.get(), &QThread::finished, &wait, &QEventLoop::quit);
        worker->start();
        wait.exec(QEventLoop::ExcludeUserInputEvents);
        // The thread has finished before the unique_ptr deletes it.
        worker->wait();
    }
    unsetCursor();
    setEnabled(true);
    // For an upload, NotOurData means a database without this program's tables, which is the
    // success case; a reachable book is turned into a failure so nothing is overwritten.
    if (purpose_ == Purpose::UploadTarget) {
        // An upload goes into an empty database only: one that holds books is never overwritten.
        if (probed.fault == ServerFault::NotOurData) {
            result_->setText(QStringLiteral("连接成功：数据库“%1”是空的，可以上传。").arg(a.database));
            return true;
        }
        if (probed.ok())
            probed = {ServerFault::Other,
                      QStringLiteral("服务器上的数据库“%1”已有账簿，不会覆盖。请在服务器上新建一个空数据库。").arg(a.database)};
    }
    // The probe's message is shown on success too.
    result_->setText(probed.message);
    if (probed.ok())
        return true;
    QWidget* field = nullptr;
    // Focus goes to the field most likely at fault; any other fault goes to the host.
    switch (probed.fault) {
    case ServerFault::PasswordNeeded:
    case ServerFault::PasswordWrong:
        field = password_;
        break;
    case ServerFault::NoDatabase:
    case ServerFault::NotOurData:
    case ServerFault::OtherVersion:
        field = database_;
        break;
    case ServerFault::NoAccess:
        field = user_;
        break;
    case ServerFault::TlsRefused:
        field = tls_;
        break;
    default:
        field = host_;
        break;
    }
    // Test only fills the result label; Connect also shows a warning box.
    if (connecting)
        messages_.warning(this, kCaption, probed.message);
    field->setFocus();
    return false;
}

void ServerConnectDialog::ButTestClick()
{
    tryServer(false);
}

void ServerConnectDialog::ButConnectClick()
{
    if (!tryServer(true))
        return;
    const ServerAddress a = address();
    // Moves this address to the front of the remembered list.
    remembered_.remember(a);
    // An unticked box or an empty password removes any password stored earlier under this
    // address's key.
    if (keep_->isChecked() && !password().isEmpty()) {
        // A failed write only warns: the dialog still accepts and the connection is used.
        if (!secrets_.write(keyringKeyFor(a), password()))
            messages_.warning(this, kCaption, QStringLiteral("系统钥匙环没有回应，密码没有保存：下次连接时需要重新输入。"));
    } else {
        secrets_.remove(keyringKeyFor(a));
    }
    accept();
}
