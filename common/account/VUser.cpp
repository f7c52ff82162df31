/*
 * Keeps the program's own account and the accounts of direct services. They are stored in the
 * user's common settings file, with passwords in the system keyring when one is available and
 * scrambled in the file otherwise. A process-wide set of environment callbacks supplies session
 * flags, connectivity, the signing key and URL checks. Web calls go through the bound web-connect
 * module, and each reply is read through CallReading, which releases the call and the reply record
 * it made. Most changes take the account mutex through the Lock guard; the guard refuses re-entry
 * from the thread that holds it, so a nested operation does nothing instead of blocking, and
 * callers compare values afterwards to see whether a change took.
 */
#include "VUser.h"

#include "JsonObjectRecords.h"
#include "VAppSettings.h"
#include "VCredentialStore.h"
#include "VFileUtils.h"
#include "VJson.h"
#include "VPasswordScrambler.h"
#include "VStringUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QThread>
#include <QUrl>
#include <QsLog.h>
#include <QsLogSecrets.h>

// This name selects the program's own account rather than a direct service, exactly as an empty
// name does (see isOwnService).
const char VUser::kOwnServiceName[] = "Travlen";

namespace
{
// Set through setEnvironment. Each helper below falls back to a fixed answer when its callback is
// unset: a session flag reads false and the Internet counts as reachable.
VAccountEnvironment gEnvironment;

const QString kUserNameKey = QStringLiteral("username");
const QString kEmailKey = QStringLiteral("email");
const QString kGivenNameKey = QStringLiteral("givenName");
const QString kIdKey = QStringLiteral("id");
const QString kPasswordKey = QStringLiteral("password");
// Under this key the direct services are stored as one flat string list with four entries per
// service: name, e-mail, user name and stored password.
const QString kDirectServicesKey = QStringLiteral("directServiceCredentials");
const QString kAutoShareKey = QStringLiteral("autoshare");

// The keyring entry of a direct service's password.
QString servicePasswordEntry(const QString& name)
{
    // For example, the name "x" gives the entry "directServiceCredentials/x", so each service has
    // its own keyring slot.
    return kDirectServicesKey + QLatin1Char('/') + name;
}

QString storedText(const QString& key)
{
    return VAppSettings::userCommonValue(key, QString()).toString();
}

bool sessionFlag(const QString& name)
{
    return gEnvironment.sessionFlag ? gEnvironment.sessionFlag(name, false) : false;
}

bool haveInternet()
{
    return gEnvironment.haveInternet ? gEnvironment.haveInternet() : true;
}

bool sharingServicesEnabled()
{
    // Sharing services are on unless the application settings turn them off.
    return VAppSettings::applicationValue(QStringLiteral("EnableSharingServices"), true).toBool();
}

double coordinate(const QString& text)
{
    return text.isEmpty() ? -9999 : text.toDouble();
}

QString percentEncoded(const QString& text)
{
    // Every reserved character is escaped, so an ampersand or equals sign in the e-mail or token
    // cannot split the query of the login address.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}
} // namespace

// Holds the account's mutex for a scope once taken.
class VUser::Lock
{
public:
    // The lock is tried here, in the constructor. Callers must check locked() and do nothing when
    // it failed, because the destructor only unlocks what was actually taken.
    Lock(VUser* user, int ms) : mUser(user), mLocked(user->tryToLockMutex(ms)) {}
    ~Lock() { unlock(); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

    bool locked() const { return mLocked; }
    // Clearing the flag makes a second unlock a no-op, so an explicit unlock followed by the
    // destructor releases the mutex only once.
    void unlock()
    {
        if (mLocked)
            mUser->unlockMutex();
        mLocked = false;
    }

private:
    VUser* mUser;
    bool mLocked;
};

// Releases a web call once read, and the reply record it made.
class CallReading
{
public:
    // Success means a call result of 0. The reply object is taken here, before the destructor
    // releases the call.
    CallReading(VAccountWebCalls* calls, const QUuid& call, const JsonObject* request)
        : mCalls(calls), mCall(call), mRequest(request), mObject(calls->callObject(call)),
          mSucceeded(calls->callResult(call) == 0)
    {
    }
    ~CallReading()
    {
        mCalls->releaseCall(mCall);
        // When the call failed, the object can be the request that was passed in, which belongs to
        // the caller and so is not deleted. Any other reply record is owned and deleted here.
        if (mObject != mRequest)
            delete mObject;
    }
    CallReading(const CallReading&) = delete;
    CallReading& operator=(const CallReading&) = delete;

    // Gives null when the reply record is of another type, so callers test the pointer before
    // using it.
    template <typename Record> Record* object() const { return qobject_cast<Record*>(mObject); }
    bool succeeded() const { return mSucceeded; }

private:
    VAccountWebCalls* mCalls;
    QUuid mCall;
    const JsonObject* mRequest;
    JsonObject* mObject;
    bool mSucceeded;
};

VUser::VUser(QObject* parent) : QObject(parent) {}

void VUser::setEnvironment(const VAccountEnvironment& environment)
{
    gEnvironment = environment;
}

const VAccountEnvironment& VUser::environment()
{
    return gEnvironment;
}

bool VUser::isOwnService(const QString& name)
{
    // An empty name also means the own account, so both spellings reach the same fields.
    return name.isEmpty() || name == QLatin1String(kOwnServiceName);
}

// --- queries ---

bool VUser::isSignedIn(const QString& name) const
{
    // The own account needs all four of id, user name, e-mail and password, while a direct service
    // needs only its password and e-mail.
    if (name.isEmpty())
        return !mId.isEmpty() && !mUserName.isEmpty() && !mEmail.isEmpty() && !mPassword.isEmpty();
    return !mServicePasswords.value(name).isEmpty() && !mServiceEmails.value(name).isEmpty();
}

bool VUser::haveCredentials(const QString& name) const
{
    // Unlike isSignedIn, the own account's credentials do not include the e-mail.
    if (name.isEmpty())
        return !mUserName.isEmpty() && !mPassword.isEmpty() && !mId.isEmpty();
    return isSignedIn(name);
}

QString VUser::email(const QString& name) const
{
    return name.isEmpty() ? mEmail : mServiceEmails.value(name);
}

QString VUser::password(const QString& name) const
{
    return name.isEmpty() ? mPassword : mServicePasswords.value(name);
}

QString VUser::username(const QString& name) const
{
    return name.isEmpty() ? mUserName : mServiceUserNames.value(name);
}

QString VUser::authToken(const QString& name) const
{
    return name.isEmpty() ? mAuthToken : mServiceAuthTokens.value(name);
}

VSharingService VUser::sharingService(const QString& name) const
{
    // An unknown name gives a default-constructed service and adds nothing to the map.
    return mSharingServices.value(name);
}

VSharingService& VUser::sharingService(const QString& name, bool)
{
    // The bool only selects this overload. An unknown name is inserted with auto-sharing on, so
    // the returned reference always names an entry, valid until the map changes.
    auto it = mSharingServices.find(name);
    if (it == mSharingServices.end())
        it = mSharingServices.insert(name, VSharingService(name));
    return it.value();
}

QMap<QString, VSharingService> VUser::sharingServices(bool force)
{
    // Loads the account and its services synchronously, and returns the map even when loading
    // failed, so it may hold only what was known before.
    loadFromWebsite(force, true, false);
    return mSharingServices;
}

bool VUser::isAllSharingServicesLoaded() const
{
    // An empty map counts as not loaded, so a first call always fetches.
    if (mSharingServices.isEmpty())
        return false;
    for (const VSharingService& service : mSharingServices) {
        if (!service.isLoadedFromWeb())
            return false;
    }
    return true;
}

QString VUser::jsonSignatureSecret() const
{
    // The secret is the signing key followed by the server timestamp; an unset callback
    // contributes an empty string.
    const QString key = gEnvironment.signingKey ? gEnvironment.signingKey() : QString();
    return key + (gEnvironment.serverTimestamp ? gEnvironment.serverTimestamp() : QString());
}

bool VUser::tryToLockMutex(int ms)
{
    // Every operation runs on the GUI thread: a mutex held by this thread is
    // held by an operation further up the stack, which no wait can outlast.
    const bool locked = mMutexHolder != QThread::currentThread() && mMutex.tryLock(ms);
    if (!locked) {
        QLOG_INFO() << "VUser::tryToLockMutex() failed";
        return false;
    }
    // Remembering the holder lets the check above refuse re-entry from the same thread instead of
    // waiting on the mutex.
    mMutexHolder = QThread::currentThread();
    return true;
}

void VUser::unlockMutex()
{
    // The holder is cleared before the unlock. Clearing it afterwards could erase the mark of
    // another thread that took the mutex in between.
    mMutexHolder = nullptr;
    mMutex.unlock();
}

// --- persistence ---

QString VUser::storedPassword(const QString& key, const QString& password)
{
    // Returns what goes into the settings file for this password: empty when the keyring took it
    // or when there is nothing to keep, otherwise the scrambled text.
    VCredentialStore* store = VCredentialStore::current();
    if (store->isAvailable()) {
        if (password.isEmpty()) {
            // A keyring entry that could not be read at load is left alone. Its empty password
            // here reflects the failed read, not a sign-out, so removing the entry would lose the
            // password.
            if (mUnreadPasswords.contains(key))
                return QString();
            store->remove(key);
            return QString();
        }
        mUnreadPasswords.remove(key);
        if (store->write(key, password))
            return QString();
        QLOG_WARN() << "VUser::savePreferences(): the keyring did not take a password; it is kept scrambled.";
    } else if (!password.isEmpty()) {
        VCredentialStore::warnOnceIfUnavailable();
    }
    return password.isEmpty() ? QString() : VPasswordScrambler::scramble(password);
}

// Returns the clear password for a key and prefers a scrambled value from the file. It sets
// *migrated only when that value was copied into the keyring, which tells the caller to blank it
// in the file.
QString VUser::readPassword(const QString& key, const QString& stored, bool* migrated)
{
    VCredentialStore* store = VCredentialStore::current();
    if (!stored.isEmpty()) {
        mUnreadPasswords.remove(key);
        const QString password = VPasswordScrambler::unscramble(stored);
        // A scrambled value beside a keyring comes from an older store.
        if (store->isAvailable() && store->write(key, password))
            *migrated = true;
        return password;
    }
    QString password;
    // Only a failed read is remembered. Any other result yields the password as read, possibly
    // empty, and clears the mark.
    if (store->isAvailable() && store->read(key, &password) == VCredentialStore::ReadFailed) {
        QLOG_WARN() << "VUser::loadPreferences(): the keyring could not be read for" << key
                    << "; the stored password stays as it is.";
        mUnreadPasswords.insert(key);
        return QString();
    }
    mUnreadPasswords.remove(key);
    return password;
}

void VUser::restrictSettingsFile()
{
    // The file holds the login id and, without a keyring, the scrambled
    // passwords: the user's alone (mode 0600) before anything goes into it.
    // A write keeps the rights of the file it replaces, yet makes a missing
    // file readable by everyone.
    const QString path = VAppSettings::userCommonSettings()->fileName();
    if (QFileInfo::exists(path)) {
        VFileUtils::makeExistingFilePrivate(path);
        return;
    }
    // The directory is created first, so the private file can be made where the settings will
    // later write.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file;
    VFileUtils::openNewPrivateFile(file, path);
}

bool VUser::savePreferences()
{
    // An account that is not stored reports success without writing.
    if (!mStored)
        return true;
    // The lock waits zero milliseconds: while an outer operation holds the mutex, the save fails
    // at once and returns false.
    Lock lock(this, 0);
    if (!lock.locked())
        return false;

    restrictSettingsFile();
    // The session flag skips only the credential keys. The auto-share flags and the file write
    // below still run.
    if (sessionFlag(QStringLiteral("mockfail-savecredentials"))) {
        if (gEnvironment.logSessionTest)
            gEnvironment.logSessionTest(QStringLiteral("mockfail-savecredentials"));
    } else {
        VAppSettings::setUserCommonValue(kUserNameKey, mUserName);
        VAppSettings::setUserCommonValue(kEmailKey, mEmail);
        VAppSettings::setUserCommonValue(kGivenNameKey, mGivenName);
        VAppSettings::setUserCommonValue(kIdKey, mId);
        VAppSettings::setUserCommonValue(kPasswordKey, storedPassword(kPasswordKey, mPassword));

        // Keyring entries of services signed out of since the last save go.
        const QStringList previous = VAppSettings::userCommonValue(kDirectServicesKey).toStringList();
        // Walks the previous list in steps of four; an incomplete group at the end is ignored.
        for (int i = 0; i + 4 <= previous.size(); i += 4) {
            if (!mServiceEmails.contains(previous.at(i)) && VCredentialStore::current()->isAvailable())
                VCredentialStore::current()->remove(servicePasswordEntry(previous.at(i)));
        }
        QStringList services;
        // For example, one service "x" gives four entries: x, its e-mail, its user name, and then
        // either an empty string (the keyring took the password) or the scrambled password.
        for (auto it = mServiceEmails.constBegin(); it != mServiceEmails.constEnd(); ++it) {
            services << it.key() << it.value() << mServiceUserNames.value(it.key())
                     << storedPassword(servicePasswordEntry(it.key()), mServicePasswords.value(it.key()));
        }
        VAppSettings::setUserCommonValue(kDirectServicesKey, services);
    }

    QString autoShare;
    for (auto it = mSharingServices.constBegin(); it != mSharingServices.constEnd(); ++it) {
        // Only linked services are recorded, as name=1 or name=0 joined by commas, for example
        // "a=1,b=0".
        if (!it->isUserAuthenticated())
            continue;
        if (!autoShare.isEmpty())
            autoShare += QLatin1Char(',');
        autoShare += it.key() + (it->isAutoSharingEnabled() ? QStringLiteral("=1") : QStringLiteral("=0"));
    }
    // With no linked service the earlier flags stay in the file; they are not blanked.
    if (!autoShare.isEmpty())
        VAppSettings::setUserCommonValue(kAutoShareKey, autoShare);
    // Every save that did not reach the file is told, the first and each
    // later one alike.
    QSettings* settings = VAppSettings::userCommonSettings();
    const bool written = VAppSettings::writeToFile(settings);
    if (written)
        return true;
    QLOG_ERROR() << "VUser::savePreferences(): the account could not be written to" << settings->fileName();
    return false;
}

bool VUser::loadPreferences(bool force)
{
    if (!mStored)
        return true;
    // Credentials are read only when none are held or when forced, so an account already in memory
    // is not overwritten from the file.
    if (mUserName.isEmpty() || force) {
        if (sessionFlag(QStringLiteral("mockfail-loadcredentials"))) {
            QLOG_INFO() << "mockfail-loadcredentials prevents loading of credentials.";
            return false;
        }
        // When the mutex is busy, reading is skipped, yet the method still returns true below.
        Lock lock(this, 0);
        if (lock.locked()) {
            // The file holds the login ids and, without a keyring, the
            // scrambled passwords: one that others can read (a restored
            // backup) is made the user's alone as it is read, not at the
            // next save.
            VFileUtils::makeExistingFilePrivate(VAppSettings::userCommonSettings()->fileName());
            bool migrated = false;
            mUserName = storedText(kUserNameKey);
            mPassword = readPassword(kPasswordKey, storedText(kPasswordKey), &migrated);
            QsLogging::addSecretValue(mPassword);
            // The keyring now holds the password, so the scrambled copy in the file is blanked.
            if (migrated)
                VAppSettings::setUserCommonValue(kPasswordKey, QString());
            mEmail = storedText(kEmailKey);
            // The e-mail is the login id of the account (and travels in
            // the token login address): no log line shows it.
            QsLogging::addSecretValue(mEmail);
            mGivenName = storedText(kGivenNameKey);
            mId = storedText(kIdKey);
            // The id signs the uploads in with the password: a login id too.
            QsLogging::addSecretValue(mId);

            QStringList services = VAppSettings::userCommonValue(kDirectServicesKey).toStringList();
            bool servicesMigrated = false;
            for (int i = 0; i + 4 <= services.size(); i += 4) {
                const QString name = services.at(i);
                mServiceEmails.insert(name, services.at(i + 1));
                QsLogging::addSecretValue(services.at(i + 1));
                mServiceUserNames.insert(name, services.at(i + 2));
                bool moved = false;
                mServicePasswords.insert(name, readPassword(servicePasswordEntry(name), services.at(i + 3), &moved));
                QsLogging::addSecretValue(mServicePasswords.value(name));
                if (moved) {
                    // Blanking only the password slot keeps the group of four intact for the next
                    // load.
                    services[i + 3] = QString();
                    servicesMigrated = true;
                }
            }
            if (servicesMigrated)
                VAppSettings::setUserCommonValue(kDirectServicesKey, services);
            // Syncing after the restriction writes the blanked values at once into a file that
            // only the user can read.
            if (migrated || servicesMigrated) {
                restrictSettingsFile();
                VAppSettings::userCommonSettings()->sync();
            }
        }
    }

    // The flags are applied when forced or when no services are known; each flag creates its
    // service entry if that entry is missing.
    if (force || mSharingServices.isEmpty()) {
        const QString autoShare = storedText(kAutoShareKey);
        QList<QStringList> flags;
        if (!autoShare.isEmpty()) {
            Lock lock(this, 0);
            if (lock.locked()) {
                for (const QString& part : autoShare.split(QLatin1Char(','))) {
                    const QStringList pieces = part.split(QLatin1Char('='));
                    // Parts that are not exactly name=value, such as "a" or "a=1=2", are skipped.
                    if (pieces.size() == 2)
                        flags << pieces;
                }
            }
        }
        // Outside the lock: setAutoShareEnabled takes it itself.
        for (const QStringList& flag : qAsConst(flags))
            setAutoShareEnabled(flag.at(0), VStringUtils::parseBoolean(flag.at(1), false));
    }
    return true;
}

// --- changes ---

void VUser::setCredentials(const QString& id, const QString& userName, const QString& email,
                           const QString& password, const QString& name)
{
    if (name.isEmpty()) {
        // A changed password alone counts too, so that a password changed on
        // the site can be entered again.
        if (id == mId && userName == mUserName && email == mEmail && password == mPassword)
            return;
        // Waits up to ten seconds for another thread, but on the same thread the lock is refused
        // at once and nothing changes; callers detect this by comparing the values afterwards.
        Lock lock(this, 10000);
        if (!lock.locked())
            return;
        mId = id;
        QsLogging::addSecretValue(mId);
        mUserName = userName;
        mEmail = email;
        QsLogging::addSecretValue(mEmail);
        mPassword = password;
        QsLogging::addSecretValue(mPassword);
        // The given name and the token belong to the previous account, so they are dropped and
        // must be loaded again.
        mGivenName.clear();
        mAuthToken.clear();
        return;
    }
    // A direct service's change is detected by password and e-mail only; a new user name on its
    // own is ignored.
    if (password == mServicePasswords.value(name) && email == mServiceEmails.value(name))
        return;
    Lock lock(this, 10000);
    if (!lock.locked())
        return;
    mServiceUserNames.insert(name, userName);
    mServiceEmails.insert(name, email);
    // Each new secret is registered so that log output masks it.
    QsLogging::addSecretValue(email);
    mServicePasswords.insert(name, password);
    QsLogging::addSecretValue(password);
}

bool VUser::takeAcceptedCredentials(const QString& id, const QString& userName, const QString& email,
                                    const QString& password, const QString& name)
{
    const QString account = isOwnService(name) ? QString() : name;
    setCredentials(id, userName, email, password, account);
    // A busy account (an operation further up holds it) takes nothing.
    const bool taken = this->email(account) == email && this->password(account) == password
                       && (!account.isEmpty() || mId == id);
    // Saving is tried only after the change took. A change that took but could not be saved still
    // signals signed-in, yet the method returns false.
    const bool saved = taken && savePreferences();
    if (!saved)
        QLOG_WARN() << "VUser::takeAcceptedCredentials(): the accepted sign-in could not be saved.";
    if (taken)
        emit signedInStatusChanged(true);
    return saved;
}

void VUser::setAutoShareEnabled(const QString& name, bool on)
{
    // Unlike setAutoSharingEnabled, this does not save. It applies the stored flags during
    // loadPreferences.
    Lock lock(this, 10000);
    if (!lock.locked())
        return;
    auto it = mSharingServices.find(name);
    if (it == mSharingServices.end())
        mSharingServices.insert(name, VSharingService(name, on));
    else
        it->setAutoSharingEnabled(on);
}

bool VUser::setAutoSharingEnabled(const QString& name, bool on)
{
    // Creates the service if it is unknown, without taking the lock, and then saves the flag
    // together with the other preferences.
    sharingService(name, true).setAutoSharingEnabled(on);
    return savePreferences();
}

// --- the web site ---

bool VUser::loadFromWebsite(bool force, bool withServices, bool async)
{
    // Once the account has been loaded from the site, later calls return at once unless forced.
    if (mLoadedFromWebsite && !force)
        return true;
    if (!mWebConnectModule)
        return false;
    // Reads the stored credentials first, so mId is known for the request.
    loadPreferences(false);
    {
        const CallReading call(mWebConnectModule,
                               mWebConnectModule->runCall(kWebConnectOperation_GetObject, kJsonObjectType_User,
                                                          {mId}, nullptr, async),
                               nullptr);
        // A record that rejected the reply comes back empty: copying it would
        // erase the account.
        auto* record = call.object<JsonObjectUser>();
        if (!record || !call.succeeded()) {
            QLOG_ERROR() << "VUser::loadFromWebsite(): call did not return a JSON object";
            return false;
        }
        // The record is copied into the account under the lock. A busy mutex drops the reply, and
        // this method still goes on to report success.
        loadFromJsonUser(*record, true);
    }
    // The services are then loaded forced, right after the account data.
    return withServices ? loadSharingServices(true, async) : true;
}

bool VUser::loadSharingServices(bool force, bool async)
{
    if (!sharingServicesEnabled())
        return false;
    loadPreferences(false);
    // Without force, a map in which every service is either linked or offers no linking page skips
    // the request.
    if (!force && isAllSharingServicesLoaded())
        return true;
    if (!mWebConnectModule)
        return false;

    int count = 0;
    {
        const CallReading call(mWebConnectModule,
                               mWebConnectModule->runCall(kWebConnectOperation_GetObject, kJsonObjectType_Services,
                                                          {mId}, nullptr, async),
                               nullptr);
        // A reply without services is an empty record, which the services
        // record rejects: it still empties the map.
        auto* reply = call.object<JsonObjectServices>();
        if (!reply) {
            QLOG_ERROR() << "VUser::loadSharingServices(): call did not return a JSON object";
            return false;
        }
        // A refused lock keeps the old map, but the icons are still loaded below and their result
        // is returned.
        Lock lock(this, 0);
        if (lock.locked()) {
            count = reply->services.size();
            if (count == 0) {
                mSharingServices.clear();
            } else {
                QStringList names;
                for (const JsonObjectService& service : qAsConst(reply->services)) {
                    names << service.name;
                    // Existing entries are updated in place, so they keep their auto-share flag
                    // and any icon already loaded.
                    VSharingService& record = sharingService(service.name, true);
                    record.setDisplayName(service.service_name);
                    // An empty icon field keeps the URL that was known before.
                    if (!service.icon.isEmpty())
                        record.setIconUrl(service.icon);
                    record.setAuthUrl(service.auth_url);
                    record.setUsername(service.username);
                    record.setStatus(service.status, service.status_text);
                }
                // Services the reply no longer names are dropped. Names compare without case, so a
                // stored "Foo" survives a reply that names "foo".
                for (auto it = mSharingServices.begin(); it != mSharingServices.end();) {
                    if (names.contains(it.key(), Qt::CaseInsensitive))
                        ++it;
                    else
                        it = mSharingServices.erase(it);
                }
            }
        }
    }
    // The icons load after the lock above is released, since loadAllSharingServicesIcons takes the
    // lock itself.
    const bool result = loadAllSharingServicesIcons();
    // A forced preference load re-applies the stored auto-share flags to the services just
    // fetched.
    loadPreferences(true);
    QLOG_TRACE() << QStringLiteral("VUser::loadSharingServices() succeeded and returned %1 services.").arg(count);
    return result;
}

bool VUser::loadAllSharingServicesIcons()
{
    if (!sharingServicesEnabled())
        return false;
    Lock lock(this, 0);
    if (!lock.locked())
        return false;
    bool result = true;
    for (VSharingService& service : mSharingServices)
        result = service.loadIconImageFromWebsite(false) && result;
    return result;
}

void VUser::loadFromJsonUser(const JsonObjectUser& record, bool fromWebsite)
{
    // A busy mutex leaves the account unchanged, and nothing reports it.
    Lock lock(this, 0);
    if (!lock.locked())
        return;
    mUserName = record.display_name;
    mId = record.id;
    QsLogging::addSecretValue(mId);
    mEmail = record.email;
    QsLogging::addSecretValue(mEmail);
    mGivenName = record.given_name;
    mLatitude = coordinate(record.latitude);
    mLongitude = coordinate(record.longitude);
    mLocation = record.location;
    mRanking = record.ranking;
    mPassword = record.crypted_password;
    QsLogging::addSecretValue(mPassword);
    // Only a load from the web site marks the account as loaded, so loadFromWebsite still fetches
    // after a load from a server response.
    mLoadedFromWebsite = fromWebsite;
}

bool VUser::loadFromJsonServerResponse(const QString& text)
{
    const VJson::ReadResult parsed = VJson::read(text.toUtf8());
    if (!parsed.ok())
        return false;
    JsonObjectUser record;
    if (!record.parseVariant(parsed.value))
        return false;
    // Only an account the program can sign in with replaces the one it has:
    // a user object without id or e-mail would erase the stored account and
    // its password.
    if (record.id.isEmpty() || record.email.isEmpty()) {
        QLOG_WARN() << "VUser::loadFromJsonServerResponse(): the user record names no account; nothing is loaded.";
        return false;
    }
    loadFromJsonUser(record, false);
    return true;
}

QString VUser::loadAuthToken(bool force, bool async)
{
    // A cached token is returned unless forced. A forced call drops the cached token first, so a
    // failure leaves it empty.
    if (!force && !mAuthToken.isEmpty())
        return mAuthToken;
    if (force)
        mAuthToken.clear();
    if (!mWebConnectModule)
        return mAuthToken;
    // The request needs the e-mail. It is looked for in the preferences first, and then on the web
    // site.
    if (mId.isEmpty() || mEmail.isEmpty()) {
        loadPreferences(false);
        if (mEmail.isEmpty())
            loadFromWebsite(false, false, false);
        if (mEmail.isEmpty())
            return QString();
    }

    JsonObjectSession session;
    session.objectId = mId;
    session.email = mEmail;
    session.password = mPassword;
    session.addField(QStringLiteral("email"), mEmail);
    session.addField(QStringLiteral("password"), mPassword);
    // The session record is passed both as the request and as the object that CallReading must not
    // delete.
    const CallReading call(mWebConnectModule,
                           mWebConnectModule->runCall(kWebConnectOperation_RequestAuthToken,
                                                      kJsonObjectType_Session, {QString()}, &session, async),
                           &session);
    // A busy mutex returns the previous token, which is empty after a forced call.
    Lock lock(this, 0);
    if (!lock.locked())
        return mAuthToken;
    // After a failed request the call's object is the request, without token.
    if (auto* reply = call.object<JsonObjectSession>()) {
        mAuthToken = reply->authToken;
        // It signs a browser in, and travels in addresses (also encoded
        // inside another's): no log line shows it in any form.
        QsLogging::addSecretValue(mAuthToken);
        QLOG_TRACE() << "VUser::loadAuthToken(): website returned an auth token of" << mAuthToken.size()
                     << "characters.";
    } else {
        QLOG_ERROR() << "VUser::loadAuthToken(): call did not return a JSON object";
    }
    return mAuthToken;
}

QString VUser::travlenAuthToken(bool force)
{
    // The token is loaded synchronously, and only when forced or when none is cached.
    if (force || mAuthToken.isEmpty())
        loadAuthToken(force, false);
    return mAuthToken;
}

bool VUser::removeLinkedAccount(const QString& name)
{
    // Unlinking needs an account id. The local entry for the service is not changed here.
    if (mId.isEmpty() || !mWebConnectModule)
        return false;
    const CallReading call(mWebConnectModule,
                           mWebConnectModule->runCall(kWebConnectOperation_RemoveLinkedAccount,
                                                      kJsonObjectType_Service, {mId, name}, nullptr, false),
                           nullptr);
    if (!call.succeeded()) {
        QLOG_ERROR() << "VUser::removeLinkedAccount(): the service did not unlink" << name;
        return false;
    }
    return true;
}

QString VUser::authTokenLoginUrl(bool forceToken, const QString& destination, bool encodeDestination,
                                 bool anyDestination)
{
    if (forceToken || mAuthToken.isEmpty())
        loadAuthToken(forceToken, false);
    if (mAuthToken.isEmpty()) {
        QLOG_WARN() << "VUser::authTokenLoginUrl(): no auth_token available.";
        return QString();
    }
    if (destination.isEmpty()) {
        QLOG_WARN() << "VUser::authTokenLoginUrl(): no redirect URL given.";
        return QString();
    }
    // Unless anyDestination is set, a destination comes back unchanged when the environment check
    // does not recognize it, or when no check is set at all.
    if (!anyDestination && !(gEnvironment.isTravlenUrl && gEnvironment.isTravlenUrl(destination)))
        return destination;

    const QSettings* settings = VAppSettings::applicationSettings();
    const QUrl sessions(settings ? settings->value(QStringLiteral("WebConnectSessionsUrl")).toString() : QString());
    // The token and the e-mail travel in the query: the scheme stays that of
    // the sessions URL (https in the built-in settings).
    const QString scheme = sessions.scheme().isEmpty() ? QStringLiteral("https") : sessions.scheme().toLower();
    QString host = sessions.host();
    if (host == QLatin1String("127.0.0.1"))
        host = QStringLiteral("localhost");
    const int port = sessions.port();
    const int defaultPort = scheme == QLatin1String("https") ? 443 : 80;
    // The port is written only when it is set and is neither 80 nor the scheme's default; for
    // example, https on 8443 gives ":8443", while https on 443 gives nothing.
    const QString portText = port > 0 && port != 80 && port != defaultPort ? QStringLiteral(":%1").arg(port)
                                                                              : QString();
    return scheme + QStringLiteral("://") + host + portText + QStringLiteral("/sessions/auth_token_login?email=")
           + percentEncoded(mEmail) + QStringLiteral("&auth_token=") + percentEncoded(mAuthToken)
           + QStringLiteral("&destination=") + (encodeDestination ? percentEncoded(destination) : destination);
}

// --- signing in and out ---

int VUser::signIn(const QString& name, bool showDialog, bool wait, SignInDialogPage_t page, bool reload,
                  bool skipIfSignedIn)
{
    const QString account = isOwnService(name) ? QString() : name;
    // Skipping needs a full sign-in as isSignedIn defines it, not just stored credentials.
    if (skipIfSignedIn && isSignedIn(account))
        return 0;
    if (!mAuthenticationModule) {
        QLOG_ERROR() << "VUser::signIn(): no authentication module is bound.";
        return 4;
    }
    // What this sign-in tries; events run while it waits, and another
    // sign-in (a dialog opened meanwhile) may put others in place.
    const QString triedId = account.isEmpty() ? mId : QString();
    const QString triedEmail = email(account);
    const QString triedPassword = password(account);
    // The module may show a dialog and run events until it finishes; a result of 0 means success.
    const int result = account.isEmpty() ? mAuthenticationModule->signIn(this, showDialog, wait, page, reload)
                                         : mAuthenticationModule->signInToService(this, name, showDialog, wait,
                                                                                  reload);
    // On failure, the credentials are dropped only when the Internet is reachable and they are
    // still the ones this call tried.
    if (result == 0) {
        emit signedInStatusChanged(true);
        return 0;
    }
    // Without an answer the credentials were not judged: keep them.
    if (!haveInternet())
        QLOG_INFO() << "VUser::signIn(): no Internet connection; the credentials are kept.";
    else if ((account.isEmpty() && mId != triedId) || email(account) != triedEmail || password(account) != triedPassword)
        QLOG_INFO() << "VUser::signIn(): another sign-in took its place meanwhile; its credentials are kept.";
    else
        signOut(name);
    return result;
}

void VUser::signOut(const QString& name)
{
    const QString account = isOwnService(name) ? QString() : name;
    // An account that is not signed in is not cleared, saved or signalled.
    if (!isSignedIn(account))
        return;
    {
        Lock lock(this, 10000);
        if (!lock.locked())
            return;
        // Signing out of the own account also drops every sharing service, while signing out of a
        // direct service leaves them in place.
        if (account.isEmpty()) {
            mUserName.clear();
            mPassword.clear();
            mEmail.clear();
            mGivenName.clear();
            mSlug.clear();
            mId.clear();
            mAuthToken.clear();
            lock.unlock();
            mSharingServices.clear();
        } else {
            mServiceUserNames.remove(account);
            mServiceEmails.remove(account);
            mServicePasswords.remove(account);
        }
    }
    // The save removes the keyring entries of a signed-out service, and also the own password's
    // entry unless that entry could not be read at load.
    savePreferences();
    emit signedInStatusChanged(false);
}
