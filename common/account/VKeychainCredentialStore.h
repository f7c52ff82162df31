#pragma once

#include "VCredentialStore.h"

// The desktop keyring (Secret Service) through QtKeychain. Each job is
// waited for in a local event loop bounded by a time-out; QtKeychain's
// plain-text fallback stays off.
class VKeychainCredentialStore : public VCredentialStore
{
public:
    // service: the keyring's service name of the entries.
    explicit VKeychainCredentialStore(const QString& service, int timeoutMs = 5000);

    // Whether a Secret Service answers: a session bus is known and a read
    // of an entry ends with an answer (found or not) within the time-out.
    bool probe();

    bool isAvailable() const override { return mAvailable; }
    ReadResult_t read(const QString& key, QString* secret) override;
    bool write(const QString& key, const QString& secret) override;
    bool remove(const QString& key) override;

private:
    QString mService;
    int mTimeoutMs;
    bool mAvailable = false;
};
