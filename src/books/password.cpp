/*
 * Wraps libsodium to turn book passwords into Argon2id hash strings, check typed passwords against
 * them, and make and check random log-in tokens. Each public function first calls initSodium.
 * Passwords go through folded before hashing and before verifying, so both sides see the same
 * bytes. A token is 32 random bytes written as hex; only "token$" plus the hex of its unkeyed
 * generic-hash digest is meant to be stored.
 */
#include "books/password.h"

#include <sodium.h>

#include <stdexcept>

namespace {

void initSodium()
{
    // The function-local static runs sodium_init only on the first call; a failed start is
    // remembered, so every later call throws as well.
    static const bool ok = sodium_init() >= 0;
    if (!ok)
        throw std::runtime_error("libsodium cannot start");
}

// Only the bytes 'A' to 'Z' change, so "Abc中" becomes "abc中" while non-ASCII letters keep their
// case; UTF-8 continuation bytes are never in that range.
QByteArray folded(const QString& password)
{
    QByteArray bytes = password.toUtf8();
    for (char& c : bytes)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return bytes;
}

const QLatin1String kTokenPrefix("token$");

} // namespace

namespace Password {

QString hash(const QString& password)
{
    initSodium();
    const QByteArray bytes = folded(password);
    char out[crypto_pwhash_STRBYTES];
    // The result string carries the algorithm, limits and a random salt, so hashing one password
    // twice gives two different strings that both verify.
    if (crypto_pwhash_str_alg(out, bytes.constData(), static_cast<unsigned long long>(bytes.size()),
                              crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::runtime_error("out of memory while hashing a password");
    return QString::fromLatin1(out);
}

bool matches(const QString& stored, const QString& typed)
{
    // An empty stored form means a book without a password: only an empty typed password matches,
    // and libsodium is not called.
    if (stored.isEmpty())
        return typed.isEmpty();
    initSodium();
    const QByteArray s = stored.toLatin1();
    const QByteArray bytes = folded(typed);
    // The limits and salt are read back from the stored string itself, so hashes made with other
    // limits still verify.
    return crypto_pwhash_str_verify(s.constData(), bytes.constData(), static_cast<unsigned long long>(bytes.size())) == 0;
}

QString newToken()
{
    initSodium();
    unsigned char raw[32];
    randombytes_buf(raw, sizeof raw);
    // 32 random bytes become 64 lowercase hex characters.
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(raw), sizeof raw).toHex());
}

QString tokenHash(const QString& token)
{
    initSodium();
    const QByteArray bytes = token.toLatin1();
    unsigned char digest[crypto_generichash_BYTES];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(bytes.constData()),
                       static_cast<unsigned long long>(bytes.size()), nullptr, 0);
    return kTokenPrefix + QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), sizeof digest).toHex());
}

bool tokenMatches(const QString& storedHash, const QString& token)
{
    // A stored value without the prefix, such as a password hash, never matches a token.
    if (token.isEmpty() || !storedHash.startsWith(kTokenPrefix))
        return false;
    const QByteArray a = storedHash.toLatin1(), b = tokenHash(token).toLatin1();
    // sodium_memcmp needs equal lengths, so the size check comes first.
    return a.size() == b.size() && sodium_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

} // namespace Password
