#include "program/single_instance.h"

#include "data/private_copy.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// One message a connection: this line, the file's absolute path, a newline.
const QByteArray kOpen = QByteArrayLiteral("quorvel-open\n");
constexpr qsizetype kLongestMessage = 16 * 1024;
constexpr int kAnswerWithinMs = 5000;

bool ownPrivateFolder(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & 077) == 0;
}

// The user's runtime folder when the desktop provides one (it is the user's
// alone); otherwise a folder of the user's own in the temporary folder.
// Empty when neither is private.
QString privateRuntimeFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && ownPrivateFolder(runtime))
        return runtime;
    const QString own = QDir(QDir::tempPath()).filePath(QStringLiteral("quorvel-%1").arg(::getuid()));
    ::mkdir(QFile::encodeName(own).constData(), 0700);
    return ownPrivateFolder(own) ? own : QString();
}

} // namespace

SingleInstance::SingleInstance(const QString& dataFile, QObject* parent)
    : QObject(parent), lock_(lockPathFor(dataFile))
{
    // A lock left by a copy that died is recognised by its process id; a
    // long-running copy never loses its lock by age.
    lock_.setStaleLockTime(0);
    const QString runtime = privateRuntimeFolder();
    if (runtime.isEmpty())
        return;
    const QByteArray key = QCryptographicHash::hash(lockPathFor(dataFile).toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
    socketName_ = QDir(runtime).filePath(QStringLiteral("quorvel-%1.socket").arg(QLatin1String(key)));
    struct stat st {};
    if (::stat(QFile::encodeName(dataFile).constData(), &st) == 0) {
        identity_ = std::make_unique<QLockFile>(
            QDir(runtime).filePath(QStringLiteral("quorvel-%1-%2.lock").arg(quint64(st.st_dev), 0, 16).arg(quint64(st.st_ino), 0, 16)));
        identity_->setStaleLockTime(0);
    }
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::tryLock()
{
    heldElsewhere_ = false;
    if (!lock_.isLocked() && !lock_.tryLock(0)) {
        heldElsewhere_ = lock_.error() == QLockFile::LockFailedError;
        return false;
    }
    if (identity_ && !identity_->isLocked() && !identity_->tryLock(0)) {
        if (identity_->error() == QLockFile::LockFailedError) {
            lock_.unlock();
            heldElsewhere_ = true;
            return false;
        }
        // The runtime folder cannot be written: the lock beside the file serves alone.
        identity_.reset();
    }
    return true;
}

QString SingleInstance::lockPathFor(const QString& dataFile)
{
    QFileInfo file(dataFile);
    // A link that leads nowhere yet: the file will be made where it points.
    for (int hops = 0; hops < 40 && file.isSymLink() && !file.exists(); ++hops)
        file = QFileInfo(file.symLinkTarget());
    QString real = file.canonicalFilePath();
    if (real.isEmpty()) {
        const QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
        real = folder.isEmpty() ? file.absoluteFilePath() : QDir(folder).filePath(file.fileName());
    }
    return real + QStringLiteral(".lock");
}

bool SingleInstance::listen()
{
    if (socketName_.isEmpty() || !lock_.isLocked())
        return false;
    if (!server_) {
        server_ = new QLocalServer(this);
        connect(server_, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket* socket = server_->nextPendingConnection())
                serve(socket);
        });
    }
    if (server_->isListening())
        return true;
    if (!server_->listen(socketName_)) {
        // Left by a program that died: only the holder of the lock listens here.
        QLocalServer::removeServer(socketName_);
        if (!server_->listen(socketName_))
            return false;
    }
    QFile::setPermissions(socketName_, QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

void SingleInstance::serve(QLocalSocket* socket)
{
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    // A peer that says nothing is not waited for.
    QTimer::singleShot(kAnswerWithinMs, socket, [socket] { socket->abort(); });
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        if (socket->property("answered").toBool()) {
            socket->readAll();
            return;
        }
        QByteArray message = socket->property("received").toByteArray() + socket->readAll();
        socket->setProperty("received", message);
        const qsizetype end = message.indexOf('\n', kOpen.size());
        const bool wellFormed = message.startsWith(kOpen.left(message.size()));
        if (wellFormed && end < 0 && message.size() <= kLongestMessage)
            return;   // more to come
        QString file;
        if (wellFormed && message.startsWith(kOpen) && end == message.size() - 1)
            file = QString::fromUtf8(message.mid(kOpen.size(), end - kOpen.size()));
        const QFileInfo info(file);
        // Only an existing file by its full path that is a database is acted on.
        const bool taken = !file.isEmpty() && info.isAbsolute() && info.isFile() && info.isReadable() && looksLikeDataFile(file);
        socket->setProperty("answered", true);
        socket->write(taken ? "ok\n" : "no\n");
        socket->flush();
        socket->disconnectFromServer();
        if (taken)
            QMetaObject::invokeMethod(this, [this, file] { emit fileHandedOver(file); }, Qt::QueuedConnection);
    });
}

SingleInstance::HandOver SingleInstance::handOver(const QString& file) const
{
    const QString path = QFileInfo(file).absoluteFilePath();
    if (socketName_.isEmpty() || path.contains(u'\n'))
        return HandOver::NoAnswer;
    QLocalSocket socket;
    socket.connectToServer(socketName_);
    if (!socket.waitForConnected(kAnswerWithinMs))
        return HandOver::NoAnswer;
    socket.write(kOpen + path.toUtf8() + '\n');
    if (!socket.waitForBytesWritten(kAnswerWithinMs))
        return HandOver::NoAnswer;
    QByteArray answer;
    while (!answer.contains('\n') && socket.waitForReadyRead(kAnswerWithinMs))
        answer += socket.readAll();
    if (answer.startsWith("ok\n"))
        return HandOver::Taken;
    return answer.startsWith("no\n") ? HandOver::Refused : HandOver::NoAnswer;
}
