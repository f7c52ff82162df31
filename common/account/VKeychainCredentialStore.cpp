/*
 * Turns QtKeychain's asynchronous jobs into blocking calls: each operation makes a self-deleting
 * job, waits for it in runJob's local event loop up to the time-out, and maps the job's error to
 * the store's result. Read, write and remove do nothing until a probe has succeeded, as probe is
 * the only place that sets mAvailable.
 */
#include "VKeychainCredentialStore.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <QUuid>
#include <QsLog.h>

#include <qt5keychain/keychain.h>

#include <functional>

namespace
{
// A session bus to reach the Secret Service on, without starting one.
bool haveSessionBus()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // Falls back to the usual per-user bus socket in the runtime directory.
    return !runtime.isEmpty() && QFileInfo::exists(QDir(runtime).filePath(QStringLiteral("bus")));
}

// Runs the job and waits for its end, handing the ended job to onDone;
// false when the time-out came first (the job then ends on its own, deletes
// itself and reaches nobody).
bool runJob(QKeychain::Job* job, int timeoutMs, const std::function<void(QKeychain::Job*)>& onDone)
{
    // The job deletes itself once finished, here or after a time-out, so no one here deletes it.
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    QEventLoop loop;
    bool finished = false;
    // With the loop as context object the connection ends when the loop goes out of scope, so a
    // job that finishes after a time-out never touches these captured locals.
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&finished, &loop, &onDone](QKeychain::Job* done) {
        finished = true;
        onDone(done);
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    job->start();
    // A job that finished during start() has already called quit, which has no effect before exec;
    // running the loop then would wait for the whole time-out.
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return finished;
}
} // namespace

VKeychainCredentialStore::VKeychainCredentialStore(const QString& service, int timeoutMs)
    : mService(service), mTimeoutMs(timeoutMs)
{
}

bool VKeychainCredentialStore::probe()
{
    mAvailable = false;
    if (!haveSessionBus())
        return false;
    auto* job = new QKeychain::ReadPasswordJob(mService);
    // A fresh random key is almost surely absent, and EntryNotFound counts as an answer just as
    // much as a found entry.
    job->setKey(QStringLiteral("probe-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
    QKeychain::Error error = QKeychain::OtherError;
    if (!runJob(job, mTimeoutMs, [&error](QKeychain::Job* done) { error = done->error(); }))
        return false;
    // Any other error, such as a locked or refused keyring, leaves the store unavailable.
    mAvailable = error == QKeychain::NoError || error == QKeychain::EntryNotFound;
    return mAvailable;
}

VCredentialStore::ReadResult_t VKeychainCredentialStore::read(const QString& key, QString* secret)
{
    if (!mAvailable)
        return ReadFailed;
    auto* job = new QKeychain::ReadPasswordJob(mService);
    job->setKey(key);
    QKeychain::Error error = QKeychain::OtherError;
    QString text;
    const bool ended = runJob(job, mTimeoutMs, [&error, &text](QKeychain::Job* done) {
        error = done->error();
        if (error == QKeychain::NoError)
            text = static_cast<QKeychain::ReadPasswordJob*>(done)->textData();
    });
    // Only an ended job can report a missing entry; a time-out never becomes ReadMissing.
    if (ended && error == QKeychain::EntryNotFound)
        return ReadMissing;
    if (!ended || error != QKeychain::NoError) {
        QLOG_WARN() << "VKeychainCredentialStore::read(): the keyring gave no answer for the entry" << key
                    << (ended ? "(refused or locked)" : "(timed out)");
        return ReadFailed;
    }
    *secret = text;
    return ReadFound;
}

bool VKeychainCredentialStore::write(const QString& key, const QString& secret)
{
    if (!mAvailable)
        return false;
    auto* job = new QKeychain::WritePasswordJob(mService);
    job->setKey(key);
    job->setTextData(secret);
    bool ok = false;
    // A time-out and an error both count as a failed write.
    if (!runJob(job, mTimeoutMs, [&ok](QKeychain::Job* done) { ok = done->error() == QKeychain::NoError; })
        || !ok) {
        QLOG_ERROR() << "VKeychainCredentialStore::write(): the keyring did not store the entry" << key;
        return false;
    }
    return true;
}

bool VKeychainCredentialStore::remove(const QString& key)
{
    if (!mAvailable)
        return false;
    auto* job = new QKeychain::DeletePasswordJob(mService);
    job->setKey(key);
    bool ok = false;
    return runJob(job, mTimeoutMs,
                  [&ok](QKeychain::Job* done) {
                      // Deleting an entry that does not exist counts as success; a time-out
                      // returns false.
                      ok = done->error() == QKeychain::NoError || done->error() == QKeychain::EntryNotFound;
                  })
           && ok;
}
