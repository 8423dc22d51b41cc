#pragma once
// Secrets (a server book's password) kept in the desktop's keyring.  Where no
// keyring answers, nothing is stored anywhere and the program asks each time.

#include <QHash>
#include <QString>
#include <optional>

class SecretStore {
public:
    virtual ~SecretStore() = default;
    // The secret kept under `key`; nullopt when there is none or no keyring.
    virtual std::optional<QString> read(const QString& key) = 0;
    // False when no keyring could keep it.
    virtual bool write(const QString& key, const QString& secret) = 0;
    virtual void remove(const QString& key) = 0;
    // Whether a keyring answered the last request (true until one fails).
    virtual bool available() const = 0;
};

// The desktop's keyring (Secret Service, KWallet) through QtKeychain, never
// with its plain-file fallback.
class KeyringSecretStore : public SecretStore {
public:
    std::optional<QString> read(const QString& key) override;
    bool write(const QString& key, const QString& secret) override;
    void remove(const QString& key) override;
    bool available() const override { return available_; }

private:
    bool available_ = true;
};

// In memory, for tests; `setAvailable(false)` plays a desktop without keyring.
class MemorySecretStore : public SecretStore {
public:
    std::optional<QString> read(const QString& key) override
    {
        if (!available_ || !secrets_.contains(key))
            return std::nullopt;
        return secrets_.value(key);
    }
    bool write(const QString& key, const QString& secret) override
    {
        if (available_)
            secrets_.insert(key, secret);
        return available_;
    }
    void remove(const QString& key) override { secrets_.remove(key); }
    bool available() const override { return available_; }
    void setAvailable(bool available) { available_ = available; }

private:
    QHash<QString, QString> secrets_;
    bool available_ = true;
};
