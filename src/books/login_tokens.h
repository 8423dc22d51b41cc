#pragma once
// Where this machine keeps the tokens of remembered log-ins: outside the data
// file, per user, keyed by data file and book.  A copied or restored data file
// therefore never opens a book by itself.  A server book is keyed by its
// server, database and user, however its address was written and wherever
// the program was started; its remembered book is kept here too, since its
// tables are shared by every computer.

#include <QString>

class LoginTokenStore {
public:
    virtual ~LoginTokenStore() = default;
    virtual QString token(const QString& dataFile, const QString& book) const = 0;
    virtual void setToken(const QString& dataFile, const QString& book, const QString& token) = 0;
    virtual void removeToken(const QString& dataFile, const QString& book) = 0;
    // 记住账簿 of a server book on this computer; empty when none.
    virtual QString rememberedBook(const QString& source) const = 0;
    virtual void setRememberedBook(const QString& source, const QString& book) = 0;
};

// Tokens in a settings file: the user's own settings by default, or the given
// ini file (tests, portable installs).
class SettingsTokenStore : public LoginTokenStore {
public:
    explicit SettingsTokenStore(const QString& iniFile = QString());
    QString token(const QString& dataFile, const QString& book) const override;
    void setToken(const QString& dataFile, const QString& book, const QString& token) override;
    void removeToken(const QString& dataFile, const QString& book) override;
    QString rememberedBook(const QString& source) const override;
    void setRememberedBook(const QString& source, const QString& book) override;

private:
    QString iniFile_;
};
