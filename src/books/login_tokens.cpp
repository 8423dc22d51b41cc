#include "books/login_tokens.h"

#include "books/server_connections.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <memory>

namespace {

// A server book by its server, database and user (not by how the address
// was spelt, nor by the folder the program started in); a data file by its path.
QString sourceKey(const QString& source)
{
    if (const auto server = ServerAddress::fromUri(source))
        return keyringKeyFor(*server);
    return QFileInfo(source).absoluteFilePath();
}

QString hashed(const QString& group, const QString& id)
{
    return group + u'/' + QString::fromLatin1(QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Book names compare without letter case, so the key does too.
QString keyFor(const QString& dataFile, const QString& book)
{
    return hashed(QStringLiteral("RememberedLogins"), sourceKey(dataFile) + u'\n' + book.toCaseFolded());
}

std::unique_ptr<QSettings> open(const QString& iniFile)
{
    if (iniFile.isEmpty())
        return std::make_unique<QSettings>(QStringLiteral("Quorvel"), QStringLiteral("Account"));
    return std::make_unique<QSettings>(iniFile, QSettings::IniFormat);
}

// A token opens a book without its password: only the user may read the file.
// It is created private before anything is written to it, and kept so.
void makePrivate(const QSettings& s)
{
    constexpr auto owner = QFile::ReadOwner | QFile::WriteOwner;
    if (!QFileInfo::exists(s.fileName())) {
        QDir().mkpath(QFileInfo(s.fileName()).absolutePath());
        QFile f(s.fileName());
        f.open(QIODevice::WriteOnly, owner);
    }
    QFile::setPermissions(s.fileName(), owner);
}

} // namespace

SettingsTokenStore::SettingsTokenStore(const QString& iniFile) : iniFile_(iniFile) {}

QString SettingsTokenStore::token(const QString& dataFile, const QString& book) const
{
    return open(iniFile_)->value(keyFor(dataFile, book)).toString();
}

void SettingsTokenStore::setToken(const QString& dataFile, const QString& book, const QString& token)
{
    auto s = open(iniFile_);
    makePrivate(*s);
    s->setValue(keyFor(dataFile, book), token);
    s->sync();
    makePrivate(*s);
}

void SettingsTokenStore::removeToken(const QString& dataFile, const QString& book)
{
    auto s = open(iniFile_);
    s->remove(keyFor(dataFile, book));
    s->sync();
    makePrivate(*s);
}

QString SettingsTokenStore::rememberedBook(const QString& source) const
{
    return open(iniFile_)->value(hashed(QStringLiteral("RememberedBooks"), sourceKey(source))).toString();
}

void SettingsTokenStore::setRememberedBook(const QString& source, const QString& book)
{
    auto s = open(iniFile_);
    const QString key = hashed(QStringLiteral("RememberedBooks"), sourceKey(source));
    if (book.isEmpty())
        s->remove(key);
    else
        s->setValue(key, book);
    s->sync();
    makePrivate(*s);
}
