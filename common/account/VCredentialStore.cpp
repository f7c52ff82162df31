/*
 * Chooses the process-wide credential store: an installed store comes first, else a keyring store
 * that is created and probed once on first use and then kept for the run. The one-shot warning and
 * notice flags are shared and reset on each install. The memory store follows the same result
 * rules as the keyring store.
 */
#include "VCredentialStore.h"

#include "VKeychainCredentialStore.h"

#include <QsLog.h>

#include <memory>

namespace
{
VCredentialStore* gInstalled = nullptr;
std::unique_ptr<VCredentialStore> gSystem;
bool gWarned = false;
bool gNoticeTaken = false;

const char kKeyringService[] = "Travlen";
} // namespace

VCredentialStore* VCredentialStore::current()
{
    if (gInstalled)
        return gInstalled;
    // The probe runs only once; a keyring that did not answer then stays unavailable for the rest
    // of the run.
    if (!gSystem) {
        auto keychain = std::make_unique<VKeychainCredentialStore>(QString::fromLatin1(kKeyringService));
        keychain->probe();
        gSystem = std::move(keychain);
    }
    return gSystem.get();
}

void VCredentialStore::install(VCredentialStore* store)
{
    gInstalled = store;
    // Reset so that a newly installed store can warn and give its notice again.
    gWarned = false;
    gNoticeTaken = false;
}

void VCredentialStore::warnOnceIfUnavailable()
{
    if (gWarned || current()->isAvailable())
        return;
    gWarned = true;
    QLOG_WARN() << "VCredentialStore: no desktop keyring was found; passwords are kept scrambled in the user's "
                   "settings file (mode 0600).";
}

bool VCredentialStore::takeUnavailableNotice()
{
    if (gNoticeTaken || current()->isAvailable())
        return false;
    gNoticeTaken = true;
    return true;
}

VCredentialStore::ReadResult_t VMemoryCredentialStore::read(const QString& key, QString* secret)
{
    // A store that cannot answer reports ReadFailed, never ReadMissing, so an entry is not taken
    // for absent.
    if (!mAvailable || mReadsFail)
        return ReadFailed;
    if (!mEntries.contains(key))
        return ReadMissing;
    *secret = mEntries.value(key);
    return ReadFound;
}

bool VMemoryCredentialStore::write(const QString& key, const QString& secret)
{
    if (!mAvailable)
        return false;
    mEntries.insert(key, secret);
    return true;
}

bool VMemoryCredentialStore::remove(const QString& key)
{
    if (!mAvailable)
        return false;
    // Removing a key that is not there still succeeds.
    mEntries.remove(key);
    return true;
}
