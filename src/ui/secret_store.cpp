/*
 * Keeps secrets in the system keychain under one fixed service name, running each read, write or
 * delete job to its end inside a local event loop. available_ records whether the keychain
 * answered on the last read or write.
 */
#include "ui/secret_store.h"

#include <QEventLoop>
#include <qt6keychain/keychain.h>

namespace {

const QString kService = QStringLiteral("Quorvel Account");

// Runs a keychain job to its end; the jobs report through the event loop.
void runToEnd(QKeychain::Job& job)
{
    // The job lives on the stack, so it must not delete itself; with the insecure fallback off, a
    // secret is not stored outside the keychain.
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    // User input is excluded while the job runs.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

bool keyringMissing(QKeychain::Error error)
{
    return error == QKeychain::NoBackendAvailable || error == QKeychain::NotImplemented ||
           error == QKeychain::OtherError || error == QKeychain::AccessDenied;
}

} // namespace

std::optional<QString> KeyringSecretStore::read(const QString& key)
{
    QKeychain::ReadPasswordJob job(kService);
    job.setKey(key);
    runToEnd(job);
    if (job.error() == QKeychain::NoError) {
        available_ = true;
        return job.textData();
    }
    // Other failures, such as a missing entry, leave available_ unchanged; only backend errors
    // mark it unavailable.
    if (keyringMissing(job.error()))
        available_ = false;
    return std::nullopt;
}

bool KeyringSecretStore::write(const QString& key, const QString& secret)
{
    QKeychain::WritePasswordJob job(kService);
    job.setKey(key);
    job.setTextData(secret);
    runToEnd(job);
    // Any write error marks the keychain unavailable.
    available_ = job.error() == QKeychain::NoError;
    return available_;
}

void KeyringSecretStore::remove(const QString& key)
{
    QKeychain::DeletePasswordJob job(kService);
    job.setKey(key);
    // The outcome is not checked.
    runToEnd(job);
}
