/*
 * Keeps the one open Database in db_ and changes it only through use, which announces the new
 * connection and hands the old one back still open. At start, openLastServer either opens the
 * server book last recorded in the connection list, with a keyring password or one asked for in
 * the connection dialog, or returns null so the caller opens the data file through openDataFile.
 * Each menu command first has the working windows closed, then opens, uploads or downloads through
 * the connection dialog and copyWithProgress. switchTo brackets each change with switching and
 * switched and records the new source for the next start.
 */
#include "app/data_source_controller.h"

#include "data/data_copy.h"
#include "data/database.h"
#include "data/file_modes.h"
#include "data/server_probe.h"
#include "ui/message_service.h"
#include "ui/off_thread.h"
#include "ui/secret_store.h"

#include <QDate>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <QStandardPaths>
#include <atomic>

namespace {

// The connection dialog's test: the real server.
ServerProbeResult probeTheServer(const ServerAddress& address, const QString& password)
{
    return probeServer(address, password);
}

} // namespace

DataSourceController::DataSourceController(const ProgramFiles& files, MessageService& messages, SecretStore* secrets,
                                           const QString& settingsFile, std::function<bool()> closeWindows, QWidget* window)
    : files_(files), messages_(messages), secrets_(secrets), connections_(settingsFile), closeWindows_(std::move(closeWindows)),
      window_(window)
{
}

DataSourceController::~DataSourceController() = default;

std::unique_ptr<Database> DataSourceController::openLastServer(bool* end)
{
    *end = false;
    const QString address = connections_.lastSource();
    // A last source that is not a server address, including an empty one, leaves the data file to
    // be opened.
    if (!Dialect::isServerAddress(address))
        return nullptr;
    const auto parts = ServerAddress::fromUri(address);
    // Without a parsable address or a keyring, no password is registered here before the open is
    // tried.
    if (parts && secrets_) {
        if (const auto password = secrets_->read(keyringKeyFor(*parts)))
            Database::setServerPassword(address, *password);
    }
    QString problem;
    try {
        return std::make_unique<Database>(address);
    } catch (const DbError& e) {
        problem = e.message();
    }
    // A password that is not kept anywhere is asked for in the connection
    // dialog, which starts on this server.
    if (const ServerFault fault = classifyConnectionError(problem);
        fault == ServerFault::PasswordNeeded || fault == ServerFault::PasswordWrong) {
        // If the dialog is cancelled or its server does not open, control falls to the end and the
        // server is dropped as the start source.
        if (auto db = askForServer())
            return db;
    } else {
        const QString name = parts ? parts->displayName() : address;
        // What is wrong in the user's words; the server's own text only when nothing known matches.
        const QString said = parts ? serverFaultMessage(fault, *parts, fault == ServerFault::Other ? problem : QString()) : problem;
        // Answering no ends the program; yes leads to the second question.
        if (!messages_.question(window_, QStringLiteral("连接服务器账簿"),
                                QStringLiteral("无法打开服务器账簿 %1：\n%2\n\n是否打开本机的数据文件？").arg(name, said))) {
            *end = true;
            return nullptr;
        }
        // The server may be back tomorrow: it stays the book opened at start unless the user says otherwise.
        if (messages_.question(window_, QStringLiteral("连接服务器账簿"),
                               QStringLiteral("以后启动时仍先连接服务器账簿 %1 吗？\n\n"
                                              "选“否”则以后启动时打开本机的数据文件（可随时用 账簿 → 连接服务器账簿… 再连接）。")
                                   .arg(name)))
            return nullptr;
    }
    // Reached after a password problem the dialog did not settle, or when the user chose the data
    // file for later starts; the next start then opens the data file.
    connections_.setLastSource(QString());
    return nullptr;
}

std::unique_ptr<Database> DataSourceController::openDataFile() const
{
    // Missing tables and indexes are added on every open, before any caller sees the connection; a
    // DbError from any of the three steps reaches the caller.
    auto db = std::make_unique<Database>(files_.database());
    db->addMissingTables();
    db->addMissingIndexes();
    return db;
}

std::unique_ptr<Database> DataSourceController::use(std::unique_ptr<Database> db)
{
    std::unique_ptr<Database> previous = std::exchange(db_, std::move(db));
    // The old connection's signals to this object are cut, so a late password refusal from it
    // cannot reach askNewServerPassword.
    if (previous)
        previous->disconnect(this);
    // Asked once the statement that met the refusal has ended.
    connect(db_.get(), &Database::serverPasswordRefused, this, &DataSourceController::askNewServerPassword, Qt::QueuedConnection);
    // Emitted while the previous connection still exists, so listeners can let go of what they
    // built on it before the caller drops it.
    emit databaseInUse(*db_);
    if (db_->onServer()) {
        try {
            // A failure here only brings a warning; the connection stays in use.
            db_->followOtherPrograms();
        } catch (const DbError& e) {
            messages_.warning(window_, QString(), e.message());
        }
    }
    emit captionChanged();
    return previous;
}

QString DataSourceController::sourceCaption() const
{
    if (!db_ || !db_->onServer())
        return QString();
    // When the path does not parse as a server address, the raw path is shown instead.
    const auto address = ServerAddress::fromUri(db_->path());
    return QStringLiteral("服务器账簿 ") + (address ? address->displayName() : db_->path());
}

std::optional<DataSourceController::ServerChoice> DataSourceController::askConnection(ServerConnectDialog::Purpose purpose,
                                                                                    const std::optional<ServerAddress>& newPasswordOf)
{
    MemorySecretStore none;
    // Without a keyring, the dialog gets a store that lives only for this call, so nothing it
    // keeps outlasts the dialog.
    SecretStore& secrets = secrets_ ? *secrets_ : static_cast<SecretStore&>(none);
    ServerConnectDialog dialog(messages_, connections_, secrets, probeTheServer, window_, purpose);
    // Puts the dialog into asking for a new password for that server.
    if (newPasswordOf)
        dialog.askNewPassword(*newPasswordOf);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return ServerChoice{dialog.address(), dialog.password()};
}

std::unique_ptr<Database> DataSourceController::askForServer()
{
    const auto chosen = askConnection(ServerConnectDialog::Purpose::Open);
    if (!chosen)
        return nullptr;
    const QString address = chosen->address.uri();
    // The password is registered under the address before the connection is made, so the open can
    // use it.
    Database::setServerPassword(address, chosen->password);
    try {
        return std::make_unique<Database>(address);
    } catch (const DbError& e) {
        messages_.error(window_, QStringLiteral("连接服务器账簿"), e.message());
        return nullptr;
    }
}

void DataSourceController::askNewServerPassword()
{
    // The signal is queued, so by the time this runs db_ may be another connection or the refusal
    // may already be dealt with; either case returns quietly.
    if (!db_ || !db_->passwordRefused())
        return;
    const auto address = ServerAddress::fromUri(db_->path());
    if (!address)
        return;
    if (const auto chosen = askConnection(ServerConnectDialog::Purpose::Open, address))
        db_->reconnectWith(chosen->password);
    emit captionChanged();
}

void DataSourceController::connectServerBook()
{
    // If a working window refuses to close, nothing changes.
    if (!closeWindows_())
        return;
    if (auto db = askForServer())
        switchTo(std::move(db));
}

void DataSourceController::openLocalDataFile()
{
    // With no connection or the local data file already open, the user is only told its path.
    if (!db_ || !db_->onServer()) {
        messages_.show(window_, QStringLiteral("本机数据文件已经打开：") + QDir::toNativeSeparators(files_.database()));
        return;
    }
    if (!closeWindows_())
        return;
    try {
        // openDataFile can throw before switchTo runs, in which case the current source stays in
        // use.
        switchTo(openDataFile());
    } catch (const DbError& e) {
        messages_.error(window_, QString(), e.message());
    }
}

QString DataSourceController::copyWithProgress(const QString& caption, const QString& from, const QString& to)
{
    // Progress runs over the number of tables in the open connection, advanced once per callback
    // from copyDataSource.
    const QStringList tables = db_->tables();
    QProgressDialog progress(QStringLiteral("正在复制……"), QStringLiteral("取消"), 0, int(tables.size()), window_);
    progress.setObjectName(QStringLiteral("CopyProgress"));
    progress.setWindowTitle(caption);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    // These are atomic because the worker thread writes done and reads cancelled while the
    // window's thread does the opposite.
    std::atomic<bool> cancelled = false;
    std::atomic<int> done = 0;
    QString failure;
    // The cancel button only sets the flag; copying stops at the next callback.
    connect(&progress, &QProgressDialog::canceled, &progress, [&] { cancelled = true; });
    runOffThread([&] {
        try {
            copyDataSource(from, to, [&](const QString&) {
                // Abandoning the copy rolls its one transaction back: nothing of it stays.
                if (cancelled)
                    throw DbError(QStringLiteral("已取消，没有复制任何数据。"));
                ++done;
            });
        } catch (const DbError& e) {
            failure = e.message();
        } catch (const std::exception& e) {
            failure = QString::fromLocal8Bit(e.what());
        }
    }, [&] {
        // Progress is kept below the maximum because a QProgressDialog that reaches its maximum
        // resets and hides by default; with 12 tables the bar stops at 11 until the copy returns.
        progress.setValue(std::min(done.load(), progress.maximum() - 1));
        progress.setLabelText(QStringLiteral("正在复制数据表（%1/%2）……").arg(done.load()).arg(tables.size()));
    });
    // An empty result means the copy finished.
    return failure;
}

void DataSourceController::uploadToServer()
{
    if (!closeWindows_())
        return;
    // Uploading starts only from the local data file.
    if (db_->onServer()) {
        messages_.show(window_, QStringLiteral("当前打开的是服务器账簿。请先“打开本机数据文件”，再把它上传到服务器。"));
        return;
    }
    const auto chosen = askConnection(ServerConnectDialog::Purpose::UploadTarget);
    if (!chosen)
        return;
    const ServerAddress& target = chosen->address;
    // The target's password is registered before the copy so the copy can connect with it.
    Database::setServerPassword(target.uri(), chosen->password);
    const QString failure = copyWithProgress(QStringLiteral("上传到服务器"), db_->path(), target.uri());
    if (!failure.isEmpty()) {
        messages_.error(window_, QStringLiteral("上传到服务器"), QStringLiteral("上传失败：") + failure);
        return;
    }
    if (!messages_.question(window_, QStringLiteral("上传到服务器"),
                            QStringLiteral("数据文件的全部账簿已上传到服务器账簿 %1，并已核对无误。\n\n"
                                           "是否现在改用服务器账簿？（本机数据文件保持不变）")
                                .arg(target.displayName())))
        return;
    // The switch happens only after a yes; if it fails, the data file stays in use.
    try {
        switchTo(std::make_unique<Database>(target.uri()));
    } catch (const DbError& e) {
        messages_.error(window_, QString(), e.message());
    }
}

void DataSourceController::downloadToFile()
{
    if (!closeWindows_())
        return;
    if (!db_->onServer()) {
        messages_.show(window_, QStringLiteral("当前打开的是本机数据文件。先“连接服务器账簿…”，再把服务器账簿下载到数据文件。"));
        return;
    }
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The proposed file goes in Documents, or in the home folder when there is none, named with
    // today's date in yyyyMMdd form and the .hlx extension.
    const QString proposed = QDir(documents.isEmpty() ? QDir::homePath() : documents)
                                 .filePath(QStringLiteral("服务器账簿%1.hlx").arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))));
    const QString target = messages_.saveFile(window_, QStringLiteral("下载到数据文件"), QStringLiteral("数据文件|*.hlx"), proposed);
    if (target.isEmpty())
        return;
    // The program's own data file is refused, compared by absolute path.
    if (QFileInfo(target).absoluteFilePath() == QFileInfo(files_.database()).absoluteFilePath()) {
        messages_.show(window_, QStringLiteral("不能下载到本程序自己的数据文件，请另选文件名。"));
        return;
    }
    // A new data file only: what the user chose to replace goes once the copy is whole.
    const QString partial = target + QStringLiteral(".writing");
    // A stale partial file from an earlier attempt is removed so the copy starts on an empty
    // target.
    QFile::remove(partial);
    const QString failure = copyWithProgress(QStringLiteral("下载到数据文件"), db_->path(), partial);
    // After a good copy, the chosen file is removed if present and the partial file renamed to it;
    // if either step fails, the partial is removed and an error shown, while a failed copy is
    // handled below.
    if (failure.isEmpty() && ((QFile::exists(target) && !QFile::remove(target)) || !QFile::rename(partial, target))) {
        QFile::remove(partial);
        messages_.error(window_, QStringLiteral("下载到数据文件"), QStringLiteral("无法写入文件：") + QDir::toNativeSeparators(target));
        return;
    }
    if (!failure.isEmpty()) {
        QFile::remove(partial);
        messages_.error(window_, QStringLiteral("下载到数据文件"), QStringLiteral("下载失败：") + failure);
        return;
    }
    // The finished file gets the private file mode.
    FileModes::setMode(target, FileModes::kPrivateFile);
    messages_.information(window_, QStringLiteral("下载到数据文件"),
                          QStringLiteral("服务器账簿的全部账簿已下载到数据文件，并已核对无误：\n") + QDir::toNativeSeparators(target));
}

void DataSourceController::switchTo(std::unique_ptr<Database> db)
{
    // switching goes out while the old connection is still the one in use, so the open book closes
    // on it.
    emit switching();
    use(std::move(db));
    // A server is recorded by its path, and the data file by an empty string; the old connection
    // handed back by use is released at the end of the statement above.
    connections_.setLastSource(db_->onServer() ? db_->path() : QString());
    emit switched();
}
