#pragma once

// Where the account keeps its passwords. With a keyring the passwords are
// its entries and the settings file holds empty password places; without
// one (isAvailable() false) the account writes them scrambled into the
// settings file (VPasswordScrambler).

#include <QHash>
#include <QString>

class VCredentialStore
{
public:
    virtual ~VCredentialStore() = default;

    virtual bool isAvailable() const = 0;
    // False when the entry is missing or could not be read.
    virtual bool read(const QString& key, QString* secret) = 0;
    virtual bool write(const QString& key, const QString& secret) = 0;
    virtual bool remove(const QString& key) = 0;

    // The store the account uses: the one installed, else the desktop
    // keyring when a Secret Service answers, else an unavailable store (one
    // WARN line per run says so). Never null.
    static VCredentialStore* current();
    // Installs a store (not owned; null: choose again on the next use).
    static void install(VCredentialStore* store);
    // Without a keyring: one WARN line per run (per installed store) saying so.
    static void warnOnceIfUnavailable();
};

// Keeps the entries in memory; for tests. Made unavailable it stands for a
// desktop without keyring.
class VMemoryCredentialStore : public VCredentialStore
{
public:
    explicit VMemoryCredentialStore(bool available = true) : mAvailable(available) {}

    bool isAvailable() const override { return mAvailable; }
    bool read(const QString& key, QString* secret) override;
    bool write(const QString& key, const QString& secret) override;
    bool remove(const QString& key) override;

    const QHash<QString, QString>& entries() const { return mEntries; }

private:
    bool mAvailable;
    QHash<QString, QString> mEntries;
};
