#include "books/login_tokens.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <memory>

namespace {

// Book names compare without letter case, so the key does too.
QString keyFor(const QString& dataFile, const QString& book)
{
    const QByteArray id = (QFileInfo(dataFile).absoluteFilePath() + u'\n' + book.toCaseFolded()).toUtf8();
    return QStringLiteral("RememberedLogins/") +
           QString::fromLatin1(QCryptographicHash::hash(id, QCryptographicHash::Sha256).toHex());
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
