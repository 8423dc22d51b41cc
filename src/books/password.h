#pragma once
// Book passwords are kept only as salted Argon2id hashes.  Letter case of
// ASCII letters does not matter (the password is folded to lower case before
// hashing), and an empty password stays possible.  A remembered log-in keeps
// a random token on this machine and only the token's hash in the data file.

#include <QString>

namespace Password {

// The stored form of a typed password.
QString hash(const QString& password);

// Whether the typed password opens a book whose stored form is `stored`.  An
// empty stored form belongs to a book without a password: only "" opens it.
bool matches(const QString& stored, const QString& typed);

// A new random log-in token, and the form kept in the data file.
QString newToken();
QString tokenHash(const QString& token);
bool tokenMatches(const QString& storedHash, const QString& token);

} // namespace Password
