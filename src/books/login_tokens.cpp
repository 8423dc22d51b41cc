#include "books/login_tokens.h"

#include <QCryptographicHash>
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

} // namespace

SettingsTokenStore::SettingsTokenStore(const QString& iniFile) : iniFile_(iniFile) {}

QString SettingsTokenStore::token(const QString& dataFile, const QString& book) const
{
    return open(iniFile_)->value(keyFor(dataFile, book)).toString();
}

void SettingsTokenStore::setToken(const QString& dataFile, const QString& book, const QString& token)
{
    auto s = open(iniFile_);
    s->setValue(keyFor(dataFile, book), token);
    s->sync();
}

void SettingsTokenStore::removeToken(const QString& dataFile, const QString& book)
{
    auto s = open(iniFile_);
    s->remove(keyFor(dataFile, book));
    s->sync();
}
