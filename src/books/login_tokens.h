#pragma once
// Where this machine keeps the tokens of remembered log-ins: outside the data
// file, per user, keyed by data file and book.  A copied or restored data file
// therefore never opens a book by itself.

#include <QString>

class LoginTokenStore {
public:
    virtual ~LoginTokenStore() = default;
    virtual QString token(const QString& dataFile, const QString& book) const = 0;
    virtual void setToken(const QString& dataFile, const QString& book, const QString& token) = 0;
    virtual void removeToken(const QString& dataFile, const QString& book) = 0;
};

// Tokens in a settings file: the user's own settings by default, or the given
// ini file (tests, portable installs).
class SettingsTokenStore : public LoginTokenStore {
public:
    explicit SettingsTokenStore(const QString& iniFile = QString());
    QString token(const QString& dataFile, const QString& book) const override;
    void setToken(const QString& dataFile, const QString& book, const QString& token) override;
    void removeToken(const QString& dataFile, const QString& book) override;

private:
    QString iniFile_;
};
