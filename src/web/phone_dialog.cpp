/*
 * Provides the phone-booking dialog and the helpers that find or make the program's single web
 * server, a child of the database object. The dialog starts the server as soon as it is built,
 * asks for a pairing code, and shows the address, the certificate fingerprint, a QR image of the
 * pairing URL and the code; a single-shot timer empties the code when it runs out. Each change of
 * state ends in showState, which asks the server whether it is running and rebuilds the labels and
 * buttons from that and from code_. The table of paired phones is read from the database when the
 * dialog is built, after a revoke and whenever the server reports a change.
 */
#include "web/phone_dialog.h"

#include "data/database.h"
#include "data/program_state.h"
#include "ui/app_context.h"
#include "ui/message_service.h"
#include "web/web_server.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Paints each dark module as a scale-by-scale black square inside a white border four modules wide
// on every side; a 25-module code at scale 4 gives a square of (25 + 8) * 4 = 132 pixels.
QPixmap qrPixmap(const QString& text, int scale)
{
    const QrCode qr = makeQrCode(text);
    const int quiet = 4, side = (qr.width + 2 * quiet) * scale;
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::white);
    QPainter p(&pixmap);
    for (int y = 0; y < qr.width; ++y)
        for (int x = 0; x < qr.width; ++x)
            if (qr.dark(x, y))
                p.fillRect((x + quiet) * scale, (y + quiet) * scale, scale, scale, Qt::black);
    return pixmap;
}

} // namespace

// Finds a direct WebServer child of the database object; with make false it never creates one, so
// callers that only look at the state get nullptr until some caller has made it.
WebServer* phoneServer(AppContext& ctx, bool make)
{
    // Kept with the connection, so it serves as long as the program runs.
    auto* server = ctx.db->findChild<WebServer*>(QString(), Qt::FindDirectChildrenOnly);
    if (!server && make) {
        WebServerOptions o;
        o.certificateFolder = webFolder(ctx.folder);
        // The options carry only the certificate folder here; makePhoneServer adds the open-book
        // rule.
        server = makePhoneServer(ctx, o);
    }
    return server;
}

WebServer* makePhoneServer(AppContext& ctx, WebServerOptions options)
{
    ProgramState* state = ctx.state;
    // The lambda reads CurrentBookName on each call, so a phone may use whichever book is open at
    // that moment, not the one open when the server was made.
    options.openBook = [state] { return state->CurrentBookName; };
    // Made a child of the database object, which is how phoneServer finds it again later.
    auto* server = new WebServer(*ctx.db, std::move(options), ctx.db);
    // A phone's booking reaches the open lists as another program's does:
    // they follow it, keeping their selection (the dashboard follows every commit).
    QObject::connect(server, &WebServer::changed, ctx.db, &Database::changedElsewhere);
    return server;
}

PhoneDialog::PhoneDialog(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx)
{
    setObjectName(QStringLiteral("PhoneDialog"));
    setWindowTitle(QStringLiteral("手机记账"));
    auto* layout = new QVBoxLayout(this);
    address_ = new QLabel(this);
    address_->setObjectName(QStringLiteral("LabAddress"));
    address_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(address_);
    auto* pairing = new QHBoxLayout;
    qr_ = new QLabel(this);
    qr_->setObjectName(QStringLiteral("ImgQr"));
    qr_->setMinimumSize(220, 220);
    pairing->addWidget(qr_);
    auto* codeBox = new QVBoxLayout;
    codeBox->addWidget(new QLabel(QStringLiteral("用手机扫描二维码，或在手机上打开上面的地址并输入配对码："), this));
    code_label_ = new QLabel(this);
    code_label_->setObjectName(QStringLiteral("LabCode"));
    QFont big = code_label_->font();
    big.setPointSize(big.pointSize() * 2);
    big.setBold(true);
    code_label_->setFont(big);
    code_label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    codeBox->addWidget(code_label_);
    codeBox->addWidget(new QLabel(QStringLiteral("配对码 %1 分钟内有效，只能使用一次。").arg(kPairingMinutes), this));
    auto* again = new QPushButton(QStringLiteral("新配对码(&N)"), this);
    again->setObjectName(QStringLiteral("ButNewCode"));
    codeBox->addWidget(again);
    codeBox->addStretch();
    pairing->addLayout(codeBox, 1);
    layout->addLayout(pairing);
    fingerprint_ = new QLabel(this);
    fingerprint_->setObjectName(QStringLiteral("LabFingerprint"));
    fingerprint_->setWordWrap(true);
    fingerprint_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(fingerprint_);

    layout->addWidget(new QLabel(QStringLiteral("已配对的手机："), this));
    devices_ = new QTableWidget(0, 3, this);
    devices_->setObjectName(QStringLiteral("GridPhones"));
    devices_->setHorizontalHeaderLabels({QStringLiteral("名称"), QStringLiteral("配对时间"), QStringLiteral("最近使用")});
    devices_->setSelectionBehavior(QAbstractItemView::SelectRows);
    devices_->setSelectionMode(QAbstractItemView::SingleSelection);
    devices_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    devices_->horizontalHeader()->setStretchLastSection(true);
    devices_->verticalHeader()->hide();
    layout->addWidget(devices_);

    auto* buttons = new QHBoxLayout;
    revoke_ = new QPushButton(QStringLiteral("撤销(&R)"), this);
    revoke_->setObjectName(QStringLiteral("ButRevoke"));
    start_ = new QPushButton(QStringLiteral("开始服务(&S)"), this);
    start_->setObjectName(QStringLiteral("ButStart"));
    stop_ = new QPushButton(QStringLiteral("停止服务(&T)"), this);
    stop_->setObjectName(QStringLiteral("ButStop"));
    auto* close = new QPushButton(QStringLiteral("关闭(&C)"), this);
    close->setObjectName(QStringLiteral("ButClose"));
    buttons->addWidget(revoke_);
    buttons->addStretch();
    buttons->addWidget(start_);
    buttons->addWidget(stop_);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    // Single-shot: when the code's time is up it empties code_, and showState then shows the
    // expired text in place of the QR image. newCode starts it again, so only the latest code's
    // time counts.
    expiry_ = new QTimer(this);
    expiry_->setSingleShot(true);
    connect(expiry_, &QTimer::timeout, this, [this] {
        code_.clear();
        showState();
    });
    connect(again, &QPushButton::clicked, this, &PhoneDialog::newCode);
    connect(revoke_, &QPushButton::clicked, this, &PhoneDialog::revokeSelected);
    // A code is asked for only when the server runs; when it cannot start, startServer has already
    // warned.
    connect(start_, &QPushButton::clicked, this, [this] {
        if (startServer())
            newCode();
    });
    connect(stop_, &QPushButton::clicked, this, &PhoneDialog::stopServer);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    resize(560, 600);

    // Opening the dialog starts the server if it is off and always issues a fresh code while it
    // runs.
    if (startServer())
        newCode();
    // The phone list is filled whether or not the server could start, since it comes from the
    // database.
    refreshDevices();
}

// Creates the server if needed and calls start only when it is not already running; the error text
// it fills in is shown as a warning. Qt::UniqueConnection keeps repeated starts from connecting
// refreshDevices twice.
bool PhoneDialog::startServer()
{
    WebServer* server = phoneServer(ctx_, true);
    QString error;
    if (!server->running() && !server->start(&error)) {
        ctx_.messages->warning(this, QStringLiteral("手机记账"), error);
        showState();
        return false;
    }
    connect(server, &WebServer::changed, this, &PhoneDialog::refreshDevices, Qt::UniqueConnection);
    showState();
    return true;
}

void PhoneDialog::newCode()
{
    // Does nothing without a running server, so no code exists while the page is off.
    WebServer* server = phoneServer(ctx_, false);
    if (!server || !server->running())
        return;
    try {
        // On a database error code_ and the timer keep their earlier state.
        code_ = server->service().newPairingCode();
    } catch (const DbError& e) {
        ctx_.messages->error(this, QStringLiteral("手机记账"), e.message());
        return;
    }
    // Minutes to milliseconds: a 5-minute lifetime gives 5 * 60 * 1000 = 300000.
    expiry_->start(kPairingMinutes * 60 * 1000);
    showState();
}

void PhoneDialog::refreshDevices()
{
    QList<PhoneDeviceRow> rows;
    try {
        // Reads the list straight from the database, with a new PhoneService for this call.
        rows = PhoneService(*ctx_.db).devices();
    } catch (const DbError&) {
        // A file without the table yet (opened only to be looked at) has no phones.
    }
    // The table is rebuilt from scratch; an empty list leaves no rows.
    devices_->setRowCount(int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        const PhoneDeviceRow& d = rows[i];
        // Times are cut to their first 16 characters and the T becomes a space, so
        // yyyy-MM-ddTHH:mm:ss shows as yyyy-MM-dd HH:mm.
        const QStringList cells{d.name, d.created.left(16).replace(u'T', u' '), d.lastSeen.left(16).replace(u'T', u' ')};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            // Each cell carries the device id, though revokeSelected reads it only from column 0.
            item->setData(Qt::UserRole, d.id);
            devices_->setItem(i, c, item);
        }
    }
    // Revoke is enabled only while at least one phone is paired.
    revoke_->setEnabled(!rows.isEmpty());
}

void PhoneDialog::revokeSelected()
{
    // No current row, or an empty first cell, means nothing to revoke.
    const int row = devices_->currentRow();
    if (row < 0 || !devices_->item(row, 0))
        return;
    const qint64 id = devices_->item(row, 0)->data(Qt::UserRole).toLongLong();
    const QString name = devices_->item(row, 0)->text();
    if (!ctx_.messages->question(this, QStringLiteral("手机记账"),
                                 QStringLiteral("撤销“%1”后，这部手机立即不能再记账，要再用须重新配对。确认撤销吗？").arg(name), false))
        return;
    try {
        PhoneService(*ctx_.db).revoke(id);
    } catch (const DbError& e) {
        ctx_.messages->error(this, QStringLiteral("手机记账"), e.message());
    }
    // The table is read again whether the revoke worked or failed, so it shows what the database
    // holds.
    refreshDevices();
}

void PhoneDialog::stopServer()
{
    if (WebServer* server = phoneServer(ctx_, false))
        server->stop();
    // The code is dropped with the server because the page that takes it is gone; a later start
    // asks for a new one.
    code_.clear();
    showState();
}

void PhoneDialog::showState()
{
    WebServer* server = phoneServer(ctx_, false);
    // The running flag is asked for on every call rather than kept, so the buttons follow a server
    // stopped or started elsewhere.
    const bool on = server && server->running();
    start_->setEnabled(!on);
    stop_->setEnabled(on);
    // With the server off, only the address label keeps text; the QR, the code and the fingerprint
    // are cleared.
    if (!on) {
        address_->setText(QStringLiteral("手机记账服务未开启。"));
        qr_->clear();
        code_label_->clear();
        fingerprint_->clear();
        return;
    }
    address_->setText(QStringLiteral("正在 %1 提供手机记账页面（手机须与电脑在同一网络）。").arg(server->url()));
    fingerprint_->setText(QStringLiteral("证书指纹（SHA-256）：%1\n手机第一次打开时会提示证书不受信任，核对指纹一致后继续访问即可。")
                              .arg(server->fingerprint()));
    // An empty code_ (timed out, stopped or not yet made) shows the expired text and dashes in
    // place of the QR image.
    if (code_.isEmpty()) {
        qr_->clear();
        qr_->setText(QStringLiteral("配对码已过期"));
        code_label_->setText(QStringLiteral("--------"));
    } else {
        // The QR encodes the server's pairing URL for this code, drawn at four pixels per module.
        qr_->setPixmap(qrPixmap(server->pairingUrl(code_), 4));
        code_label_->setText(code_);
    }
}
