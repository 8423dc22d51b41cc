/*
 * Shows the product name, the version and where the data lives. For a server book it shows the
 * server's display name plus a note on connection encryption; otherwise it shows the native path
 * of the local database file. The source is the open database's path, or the program folder's
 * default database when none is open.
 */
#include "app/about_dialog.h"

#include "app/main_window.h"
#include "program/program_folder.h"
#include "data/database.h"
#include "data/program_state.h"
#include "data/server_address.h"
#include "data/server_probe.h"
#include "ui/app_context.h"
#include "ui/dialog_buttons.h"

#include <QDir>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QVBoxLayout>

TfrmAbout::TfrmAbout(AppContext& context, QWidget* parent)
    : QDialog(parent ? parent : context.shellWidget())
{
    setObjectName(QStringLiteral("TfrmAbout"));
    setWindowTitle(QStringLiteral("关于..."));

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setPixmap(QIcon(QStringLiteral(":/icons/account.svg")).pixmap(64, 64));

    auto* name = new QLabel(QStringLiteral("产品名称：Quorvel记账软件"), this);
    name->setObjectName(QStringLiteral("Label1"));
    auto* version = new QLabel(QStringLiteral("产品版本：") + context.state->VersionText, this);
    version->setObjectName(QStringLiteral("Label2"));
    // Where the household's data lives, so a user can back it up or move it.
    const QString source = context.db ? context.db->path() : ProgramFiles{context.folder}.database();
    // fromUri yields a value only for a server address; a plain file path takes the 数据文件 branch.
    const auto server = ServerAddress::fromUri(source);
    QString encryption;
    // Encryption is asked about only over a live connection; with no database open, the server
    // line has no suffix.
    if (server && context.db) {
        try {
            encryption = encryptionWords(connectionEncrypted(*context.db));
        } catch (const DbError&) {
            encryption = QStringLiteral("（连接已断开）");
        }
    }
    auto* dataFile = new QLabel(server ? QStringLiteral("服务器账簿：") + server->displayName() + encryption
                                       : QStringLiteral("数据文件：") + QDir::toNativeSeparators(source),
                                this);
    dataFile->setObjectName(QStringLiteral("LabDataFile"));
    dataFile->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* texts = new QVBoxLayout;
    texts->addStretch();
    texts->addWidget(name);
    texts->addSpacing(8);
    texts->addWidget(version);
    texts->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(picture, 0, Qt::AlignTop);
    top->addSpacing(16);
    top->addLayout(texts, 1);
    const DialogButtons buttons = addDialogButtons(this, {QStringLiteral("确定"), "Button1"}, [this] { accept(); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->addLayout(top);
    layout->addSpacing(12);
    layout->addWidget(dataFile);
    layout->addSpacing(16);
    layout->addLayout(buttons.row);
    // Fixed at the layout's preferred size, but never smaller than 340 by 170, so a long data path
    // widens the dialog instead of being cut.
    setFixedSize(sizeHint().expandedTo(QSize(340, 170)));
}
