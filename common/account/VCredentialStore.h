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

    enum ReadResult_t
    {
        ReadFound,   // secret holds the entry
        ReadMissing, // the store answered that there is no such entry
        ReadFailed   // no answer: locked, refused or timed out; the entry may well exist
    };

    virtual bool isAvailable() const = 0;
    virtual ReadResult_t read(const QString& key, QString* secret) = 0;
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
    // Whether the user is to be told now that passwords are kept without a
    // keyring: true once per run (per installed store) while there is none.
    static bool takeUnavailableNotice();
};

// Keeps the entries in memory; for tests. Made unavailable it stands for a
// desktop without keyring; with failing reads for a keyring that stays
// locked (its entries are kept and written as usual).
class VMemoryCredentialStore : public VCredentialStore
{
public:
    explicit VMemoryCredentialStore(bool available = true) : mAvailable(available) {}

    bool isAvailable() const override { return mAvailable; }
    ReadResult_t read(const QString& key, QString* secret) override;
    bool write(const QString& key, const QString& secret) override;
    bool remove(const QString& key) override;

    void setReadsFail(bool fail) { mReadsFail = fail; }
    const QHash<QString, QString>& entries() const { return mEntries; }

private:
    bool mAvailable;
    bool mReadsFail = false;
    QHash<QString, QString> mEntries;
};
