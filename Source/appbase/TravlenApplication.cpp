/*
 * Sets up the application object, which registers itself in travlenApp for the account's
 * environment callbacks. It opens the movie library, migrating an older database first, falling
 * back to the default folder and then to a folder the user picks, and keeps the opened location on
 * disk. It also sends pings and data uploads. Data uploads live in mDataUploads, keyed by their
 * VHttp. A finished reply marks its entry, and either startDataUpload (for a caller that waits) or
 * the finished slot deletes the request and removes the entry. The destructor cancels whatever
 * uploads remain.
 */
#include "TravlenApplication.h"

#include "VSecretMask.h"

#include <QsLog.h>
#include <VAnswerLimit.h>
#include <VAppSettings.h>
#include <VFileUtils.h>
#include <VHttp.h>
#include <VModalResponder.h>
#include <VModuleManager.h>
#include <VNetworkAccessManager.h>
#include <VNetworkUtils.h>
#include <VObjectStore.h>
#include <VObjectStoreModule.h>
#include <VSystemInfo.h>
#include <UiStrings.h>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QUrl>

#include <cstdio>

// Set by the constructor and cleared by the destructor only while it still points to that object;
// the environment callbacks check it for null, so they return defaults once the application is
// gone.
TravlenApplication* travlenApp = nullptr;

namespace
{
const char kOlderLibraryFileName[] = "travlen.db";

// The maker's host names: its domain, its API host and two staging hosts.
const char* const kTravlenHosts[] = {"travlen.example", "api.travlen.example", "travlen-staging.cloudapp.example",
                                     "travlen-api-staging.cloudapp.example"};

// Changed only by setLocalHostIsTravlenForTesting; while it is on, "localhost" counts as one of
// the hosts above.
bool gLocalHostIsTravlen = false;

// Runs the box through VModalResponder::exec and returns its result; the title is always the
// program's name.
int showBox(QMessageBox::Icon icon, const QString& text)
{
    QMessageBox box(icon, QObject::tr("Travlen"), text, QMessageBox::Ok);
    return VModalResponder::exec(box);
}
} // namespace

TravlenApplication::TravlenApplication(int& argc, char** argv, const QString& organisation,
                                       const QString& applicationName, const QString& version)
    : VApplication(argc, argv, organisation, applicationName, version), mUser(this)
{
    // Set first, because the environment's callbacks reach the application only through this
    // pointer.
    travlenApp = this;
    installAccountEnvironment();
}

void TravlenApplication::installAccountEnvironment()
{
    // The account reads these through the running application object.
    VAccountEnvironment environment;
    // Each callback reads travlenApp when it is called, not when it is installed, so after the
    // application is destroyed it returns an empty string or the given default.
    environment.signingKey = [] { return travlenApp ? travlenApp->hmacSecret() : QString(); };
    environment.serverTimestamp = [] { return travlenApp ? travlenApp->serverTimestamp() : QString(); };
    environment.haveInternet = [] { return VApplication::haveInternet(); };
    environment.sessionFlag = [](const QString& name, bool defaultValue) {
        return travlenApp ? travlenApp->autoSessionParameterValueBoolean(name, defaultValue, nullptr) : defaultValue;
    };
    environment.logSessionTest = [](const QString& caption) {
        if (travlenApp)
            travlenApp->logAutoSessionTest(caption);
    };
    environment.isTravlenUrl = [](const QString& url) { return TravlenApplication::isTravlenUrl(url); };
    VUser::setEnvironment(environment);
}

TravlenApplication::~TravlenApplication()
{
    // Deletes the uploads and the ping manager while the application object still exists.
    cancelPendingUploads();
    if (travlenApp == this)
        travlenApp = nullptr;
}

void TravlenApplication::setOlderLibraryStoreFactory(OlderLibraryStoreFactory factory)
{
    mOlderLibraryStoreFactory = std::move(factory);
}

void TravlenApplication::cancelPendingUploads()
{
    if (!mDataUploads.isEmpty())
        QLOG_INFO() << "Cancelling" << mDataUploads.size() << "unanswered data uploads.";
    // The requests are children of nothing; each takes its network channel with it.
    const QHash<VHttp*, DataUploads_t> uploads = mDataUploads;
    // The loop runs over a copy, and mDataUploads is already empty while each request is deleted.
    mDataUploads.clear();
    for (const DataUploads_t& upload : uploads)
        delete upload.request;
    // Deleting a null pointer does nothing, so this also holds when no ping was ever sent.
    delete mPingManager;
    mPingManager = nullptr;
}

bool TravlenApplication::initializeApplication(const QString& displayName, QWidget* mainWindow,
                                               const QString& styleSheetPath, const char* const* moduleTypes,
                                               int count)
{
    // On failure a critical box is shown before false is returned.
    if (!VApplication::initializeApplication(displayName, mainWindow, styleSheetPath, moduleTypes, count)) {
        showBox(QMessageBox::Critical, tr("The application could not be intialized."));
        return false;
    }
    return true;
}

QString TravlenApplication::appSpecificPath(ApplicationPathType_t type) const
{
    switch (type) {
    // The library folder inside the system's movies directory, named by the MovieDirName setting:
    // with no setting, movies directory /home/u/Movies gives /home/u/Movies/Travlen Library.
    case ApplicationPathDefaultLibrary: {
        const QString moviesDir = VFileUtils::defaultMoviesDirectoryPath();
        const QString name = VAppSettings::applicationSettings()
                                 ->value(QStringLiteral("MovieDirName"), QStringLiteral("Travlen Library"))
                                 .toString();
        return QDir(moviesDir).absoluteFilePath(name);
    }
    case ApplicationPathLibraryLocation: {
        const QString defaultPath = appSpecificPath(ApplicationPathDefaultLibrary);
        const QString stored = VAppSettings::userPreferenceValue(QStringLiteral("libraryLocation")).toString();
        // A first run stores the default as the user's choice, so later reads of the preference
        // find that path even if MovieDirName changes afterwards.
        if (stored.isEmpty()) {
            VAppSettings::setUserPreferenceValue(QStringLiteral("libraryLocation"), defaultPath);
            return defaultPath;
        }
        return stored;
    }
    }
    // Any other path type has no application-specific path, so callers get an empty string.
    return QString();
}

bool TravlenApplication::createAppSpecificPath(ApplicationPathType_t type) const
{
    const QString path = appSpecificPath(type);
    // An empty path creates nothing and an existing directory counts as created; otherwise mkpath
    // makes every missing parent.
    if (path.isEmpty())
        return false;
    if (QFileInfo(path).isDir())
        return true;
    return QDir().mkpath(path);
}

// Background tasks are not kept: adding one does nothing and every lookup returns null.
void TravlenApplication::addBackgroundTask(VBackgroundTask*) {}

VBackgroundTask* TravlenApplication::backgroundTask(BackgroundTaskType_t)
{
    return nullptr;
}

bool TravlenApplication::migrateOlderLibrary(const QString& location)
{
    QLOG_INFO() << "The library location was created by an older MW version. Migrating to current version now.";
    // Without a factory set by setOlderLibraryStoreFactory, nothing here can read the older
    // format.
    VObjectStoreModule* migration =
        mOlderLibraryStoreFactory ? mOlderLibraryStoreFactory(moduleManager(), mainWidget) : nullptr;
    if (!migration) {
        QLOG_ERROR() << "The program cannot read older libraries; the library at" << location << "is not migrated.";
        return false;
    }
    // Opening the location with this module performs the migration; the module is closed and
    // scheduled for deletion whatever the result.
    const bool opened = migration->openObjectStore(location, false, false);
    migration->close();
    migration->deleteLater();
    if (!opened) {
        // The database stays where it is, so the next opening tries again.
        QLOG_ERROR() << "The library location migration failed; it will be retried at the next opening of"
                     << location;
        return false;
    }

    // Once the database is migrated, it is renamed to a free name from freeFilePath, so
    // openLocation no longer finds it and does not migrate again.
    const QString database = QDir(location).absoluteFilePath(QString::fromLatin1(kOlderLibraryFileName));
    const QString target = VFileUtils::freeFilePath(location, QStringLiteral("travlen"), QStringLiteral("db.pre-3.3"));
    // The free name is reserved by an empty file; the rename replaces it in one step.
    if (target.isEmpty()
        || std::rename(QFile::encodeName(database).constData(), QFile::encodeName(target).constData()) != 0) {
        QLOG_ERROR() << "The migrated library database could not be moved aside:" << database << "->" << target;
        // After a failed rename the reservation is removed only while it is still empty, so a file
        // with content is never deleted; the migration still counts as done and true is returned.
        if (!target.isEmpty() && QFileInfo(target).size() == 0)
            QFile::remove(target);
    }
    QLOG_INFO() << "The library location migration finished.";
    return true;
}

QString TravlenApplication::libraryLocationFor(const QString& path) const
{
    // Falls back step by step: an empty path means the stored preference, and a result that is
    // empty after cleaning means the cleaned default library.
    QString location = path.isEmpty() ? appSpecificPath(ApplicationPathLibraryLocation) : path;
    location = location.isEmpty() ? QString() : VFileUtils::cleanPath(location);
    return location.isEmpty() ? VFileUtils::cleanPath(appSpecificPath(ApplicationPathDefaultLibrary)) : location;
}

bool TravlenApplication::openLocation(const QString& location, bool isDefault)
{
    // An older database in the folder is migrated before the store opens it; a failed migration
    // does not stop the opening.
    if (QFileInfo(QDir(location).absoluteFilePath(QString::fromLatin1(kOlderLibraryFileName))).isFile())
        migrateOlderLibrary(location);

    VObjectStoreModule* store = objectStoreModule();
    if (!store) {
        QLOG_ERROR() << "TravlenApplication::openObjectStore(): there is no object store module.";
        return false;
    }
    // A store already open at the location is closed first, so it is opened afresh with the
    // isDefault flag given here.
    if (store->isObjectStoreOpen(location))
        store->closeObjectStore(location);

    QLOG_INFO() << qPrintable(QStringLiteral("Opening library location \"%1\".").arg(location));
    if (!store->openObjectStore(location, isDefault, true))
        return false;
    // The location is stored only after it opened, so a failed opening leaves the previous
    // preference in place.
    storeLibraryLocation(location);
    return true;
}

void TravlenApplication::storeLibraryLocation(const QString& location)
{
    VAppSettings::setUserPreferenceValue(QStringLiteral("libraryLocation"), location);
    // On disk before anybody is told the library is open: a run that ends
    // by a kill or a signal now still finds it at its next start.
    if (!VAppSettings::writeToFile(VAppSettings::userApplicationSettings()))
        QLOG_ERROR() << qPrintable(QStringLiteral("The library location \"%1\" could not be stored; the next start "
                                                  "may open another library.")
                                       .arg(location));
}

bool TravlenApplication::openObjectStore(const QString& path)
{
    // Both sides are cleaned the same way, so the comparison below is between normalised paths.
    const QString defaultPath = VFileUtils::cleanPath(appSpecificPath(ApplicationPathDefaultLibrary));
    const QString location = libraryLocationFor(path);
    // Linux file systems tell letter cases apart, so the comparison does too.
    const bool isDefault = location == defaultPath;
    if (openLocation(location, isDefault))
        return true;
    // When the module itself is missing, openLocation has logged it and no fallback can help.
    if (!objectStoreModule())
        return false;

    // A failing default has no fallback left, so the user is told and false is returned.
    if (isDefault) {
        showBox(QMessageBox::Critical, tr("The application's default movie library could not be opened."));
        return false;
    }
    if (VModalResponder::isUnattended()) {
        // Nobody would learn that the work went into another library, nor
        // choose the library again: the chosen one stays the user's library.
        QLOG_ERROR() << qPrintable(QStringLiteral("The library location \"%1\" could not be opened; the program runs "
                                                  "unattended, so no other library is opened in its place.")
                                       .arg(location));
        return false;
    }
    VObjectStoreModule* store = objectStoreModule();
    // The default becomes the stored preference only once it has opened.
    if (store->openObjectStore(defaultPath, true, true)) {
        showBox(QMessageBox::Warning,
                tr("Your last selected movie library could not be opened. The default library has been opened "
                   "instead.  Open the Preferences window to select a different library location."));
        storeLibraryLocation(defaultPath);
        return true;
    }
    showBox(QMessageBox::Critical, tr("The application's library storage system could not be opened."));
    return false;
}

bool TravlenApplication::openNamedObjectStore(const QString& path)
{
    // Unlike openObjectStore, a failure here never falls back to the default library; it reopens
    // whatever was open before.
    const QString location = libraryLocationFor(path);
    const bool isDefault = location == VFileUtils::cleanPath(appSpecificPath(ApplicationPathDefaultLibrary));
    // A library that takes no new file cannot be used as one.
    if (QFileInfo(location).isDir() && !VObjectStore::isLocationWritable(location)) {
        QLOG_ERROR() << qPrintable(
            QStringLiteral("The library location \"%1\" cannot be written; it is not opened.").arg(location));
        return false;
    }
    VObjectStoreModule* store = objectStoreModule();
    if (!store) {
        QLOG_ERROR() << "TravlenApplication::openNamedObjectStore(): there is no object store module.";
        return false;
    }
    // The named library replaces the open one, as one chosen in the
    // preferences does: the import and every other user of the active
    // library work on it from now on.
    QStringList wereOpen;
    // Each open store is closed and its path remembered before the named one opens, so those
    // stores can be reopened if the opening fails.
    for (VObjectStore* open : store->objectStores()) {
        wereOpen << open->path();
        store->closeObjectStore(open);
    }
    if (openLocation(location, isDefault))
        return true;
    QLOG_ERROR() << qPrintable(QStringLiteral("The library location \"%1\" could not be opened; no other library "
                                              "was opened in its place.")
                                   .arg(location));
    // The library that was open comes back, as it was.
    for (const QString& open : qAsConst(wereOpen)) {
        // Reopened as non-default, whatever flag they were opened with before.
        if (!store->openObjectStore(open, false, true))
            QLOG_ERROR() << qPrintable(QStringLiteral("The library location \"%1\" could not be opened again.").arg(open));
    }
    return false;
}

void TravlenApplication::tellWhenLibraryCannotBeWritten()
{
    VObjectStoreModule* store = objectStoreModule();
    if (!store)
        return;
    // Each open store is checked, and each one that cannot be written gets its own log line and
    // warning box.
    for (VObjectStore* open : store->objectStores()) {
        if (VObjectStore::isLocationWritable(open->path()))
            continue;
        QLOG_ERROR() << qPrintable(
            QStringLiteral("The library location \"%1\" cannot be written: changes to it are not kept.").arg(open->path()));
        showBox(QMessageBox::Warning,
                tr("The movie library %1 cannot be written to, so changes to your movies (flags, names and "
                   "details) and new imports cannot be kept.  Open the Preferences window to choose a library "
                   "folder that can be written to.")
                    .arg(QDir::toNativeSeparators(open->path())));
    }
}

bool TravlenApplication::openLibraryAtStartup()
{
    // An empty path opens the stored library, or the default one.
    if (openObjectStore(QString())) {
        tellWhenLibraryCannotBeWritten();
        return true;
    }
    // Nobody is there to choose another folder.
    if (VModalResponder::isUnattended())
        return false;

    // The boxes of openObjectStore have said what failed.
    QString failed = VFileUtils::cleanPath(appSpecificPath(ApplicationPathDefaultLibrary));
    const QString product = UiStrings::getUiStrings()->appName;
    // Loops until a folder opens or the user quits. An empty choice asks again, and a read-only
    // folder shows a notice and asks again. A folder that fails to open becomes the one named in
    // the next prompt.
    for (;;) {
        QMessageBox box(QMessageBox::Warning, tr("Travlen"),
                        tr("%1 needs a folder for its movie library, and the folder %2 cannot be used.  Choose "
                           "another folder for the library, or quit %1.")
                            .arg(product, QDir::toNativeSeparators(failed)),
                        QMessageBox::Open | QMessageBox::Close, mainWidget);
        box.button(QMessageBox::Open)->setText(tr("Choose Folder..."));
        box.button(QMessageBox::Close)->setText(tr("Quit"));
        box.setDefaultButton(QMessageBox::Open);
        box.setEscapeButton(QMessageBox::Close);
        if (VModalResponder::exec(box) != QMessageBox::Open) {
            QLOG_ERROR() << "No movie library could be opened and no other folder was chosen: the program ends.";
            return false;
        }
        const QString chosen = VModalResponder::getExistingDirectory(
            mainWidget, tr("Select a library location"), QFileInfo(failed).absolutePath(), QFileDialog::ShowDirsOnly);
        if (chosen.isEmpty())
            continue;
        if (!VObjectStore::isLocationWritable(chosen)) {
            QMessageBox readOnly(QMessageBox::Information, tr("Library Location Unavailable"),
                                 tr("The selected library location appears to be set as read-only and cannot be "
                                    "used."),
                                 QMessageBox::Ok, mainWidget);
            VModalResponder::exec(readOnly);
            continue;
        }
        // The choice goes through openObjectStore, so a failure there may still fall back to the
        // default library and show its own boxes.
        if (openObjectStore(QDir::fromNativeSeparators(chosen)))
            return true;
        failed = VFileUtils::cleanPath(chosen);
    }
}

bool TravlenApplication::closeObjectStore(const QString& path)
{
    VObjectStoreModule* store = objectStoreModule();
    // A path that is not open, or an absent module, counts as closed, so the call returns true.
    if (store && store->isObjectStoreOpen(path))
        return store->closeObjectStore(path);
    return true;
}

QString TravlenApplication::hmacSecret() const
{
    return facebookHmacSecretKey();
}

QString TravlenApplication::facebookHmacSecretKey()
{
    // Read from the application settings on every call rather than kept in a member.
    const QString key = VAppSettings::applicationValue(QStringLiteral("RequestSigningSecret")).toString();
    // It signs the requests to the maker's service: no log line shows it.
    VSecretMask::addSecretValue(key);
    return key;
}

QString TravlenApplication::facebookHttpUserAgentString()
{
    return QStringLiteral("Mirrowscape-3.6.x");
}

VModule* TravlenApplication::instantiateModule(const char* type, QWidget* parent)
{
    // Only object store modules get this connection: a library folder that disappears then shows a
    // stop message.
    VModule* module = VApplication::instantiateModule(type, parent);
    if (auto* store = qobject_cast<VObjectStoreModule*>(module)) {
        connect(store, &VObjectStoreModule::storageLocationUnavailable, this,
                &TravlenApplication::onStorageLocationUnavailable);
    }
    return module;
}

void TravlenApplication::onStorageLocationUnavailable(QString path)
{
    showStopMessage(tr("The movie storage location (%1) is no longer available.").arg(path));
}

void TravlenApplication::setLocalHostIsTravlenForTesting(bool on)
{
    gLocalHostIsTravlen = on;
}

bool TravlenApplication::isTravlenHost(const QString& host)
{
    // "localhost" is accepted only while the test switch is on; every other host must match one of
    // the listed names exactly, letter case included.
    if (gLocalHostIsTravlen && host == QLatin1String("localhost"))
        return true;
    for (const char* known : kTravlenHosts) {
        if (host == QLatin1String(known))
            return true;
    }
    return false;
}

int TravlenApplication::travlenComResponseTimeoutMs()
{
    // A value that is not a positive whole number of seconds means the
    // default; a day at most, so that the milliseconds fit every timer.
    const int kDefaultSeconds = 150;
    // With no setting, 150 s gives 150000 ms; the bound of 86400 s gives 86400000 ms, well below
    // the largest int, 2147483647.
    const int kMaxSeconds = 24 * 60 * 60;
    return VAppSettings::positiveIntValue(QStringLiteral("TravlenComResponseTimeout"), kDefaultSeconds, kMaxSeconds)
           * 1000;
}

bool TravlenApplication::isTravlenUrl(const QString& url)
{
    // Only the host decides: scheme, port and path are ignored, and a string that yields an empty
    // host matches no name.
    return isTravlenHost(QUrl(url).host());
}

bool TravlenApplication::pingServer(const QString& urlKey, const QList<QPair<QString, QString>>& pairs)
{
    // Waits up to 3 s for another ping to finish building and sending its request; the lock does
    // not cover the answer.
    if (!mPingMutex.tryLock(3000)) {
        QLOG_INFO() << "TravlenApplication::pingServer(): already sending a ping, not doing this one.";
        return false;
    }
    QByteArray url = VAppSettings::applicationValue(urlKey).toString().toUtf8();
    bool first = true;
    for (const QPair<QString, QString>& pair : pairs) {
        // Both sides of each pair are percent-encoded: pairs (a, 1) and (b, x y) turn the base URL
        // into base?a=1&b=x%20y.
        url += first ? '?' : '&';
        first = false;
        url += QUrl::toPercentEncoding(pair.first) + '=' + QUrl::toPercentEncoding(pair.second);
    }
    if (isTestRun())
        url += "&internal=1";

    // The manager is made on the first ping and kept for later ones; cancelPendingUploads deletes
    // it.
    if (!mPingManager)
        mPingManager = new VNetworkAccessManager(this);
    QNetworkRequest request(QUrl::fromEncoded(url));
    request.setRawHeader("User-Agent", httpUserAgentString().toUtf8());
    QNetworkReply* reply = mPingManager->get(request);
    // Nobody reads the answer: the reply ends once its status is known, and
    // then goes away.
    VAnswerLimit::endAtStatus(reply);
    // deleteLater leaves the reply alive until control returns to the event loop, so other
    // receivers of finished can still use it.
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    mPingMutex.unlock();
    return true;
}

bool TravlenApplication::uploadFileToServer(DataUploadType_t kind, const QString& reason, const QString& comments,
                                            bool wait)
{
    // Only the application log can be uploaded this way; any other kind is refused with false.
    if (kind != DataUploadAppLog)
        return false;
    const QString filePath = logFilePath();
    const QString url = VAppSettings::applicationValue(QStringLiteral("CheckLogUrl")).toString();
    if (filePath.isEmpty() || url.isEmpty())
        return false;

    const QString uid =
        VAppSettings::userGroupValue(QStringLiteral("USAGEDATA"), QStringLiteral("usageTrackingGuid")).toString();
    const int timeoutMs = VNetworkUtils::serverResponseTimeoutMs();

    auto* request = new VHttp();
    request->setUserAgent(httpUserAgentString());
    request->setTimeout(timeoutMs);
    request->addField(QStringLiteral("uid"), uid);
    if (!reason.isEmpty())
        request->addField(QStringLiteral("reason"), reason);
    if (!comments.isEmpty())
        request->addField(QStringLiteral("comments"), comments);
    if (isTestRun())
        request->addField(QStringLiteral("internal"), QStringLiteral("1"));
    // The fields go out even when the log file has gone in the meantime; only the file part is
    // then left out.
    if (QFileInfo::exists(filePath))
        request->addFile(QStringLiteral("file"), filePath, QStringLiteral("text/plain"));

    // A null reply is handled by startDataUpload, which deletes the request.
    QNetworkReply* reply = request->sendPost(url);
    return startDataUpload(kind, request, reply, wait, timeoutMs);
}

bool TravlenApplication::uploadAppData(const QString& url, const QString& uid, int launches, bool wait)
{
    const int timeoutMs = VNetworkUtils::statisticsResponseTimeoutMs();
    auto* request = new VHttp();
    request->setUserAgent(httpUserAgentString());
    request->setTimeout(timeoutMs);
    request->addField(QStringLiteral("uid"), uid);
    request->addField(QStringLiteral("OSVersion"), VSystemInfo::osVersionString());
    request->addField(QStringLiteral("ApplicationID"), applicationName());
    request->addField(QStringLiteral("ApplicationVersion"), applicationVersion());
    request->addField(QStringLiteral("ApplicationLaunches"), QString::number(launches));
    if (isTestRun())
        request->addField(QStringLiteral("internal"), QStringLiteral("1"));

    // Unlike the log upload, these fields go out with a GET request.
    QNetworkReply* reply = request->sendGet(url);
    return startDataUpload(DataUploadSupportData, request, reply, wait, timeoutMs);
}

bool TravlenApplication::startDataUpload(DataUploadType_t kind, VHttp* request, QNetworkReply* reply, bool wait,
                                         int timeoutMs)
{
    if (!reply) {
        QLOG_ERROR() << "TravlenApplication: the data upload could not be sent.";
        delete request;
        return false;
    }
    DataUploads_t entry;
    entry.request = request;
    entry.reply = reply;
    entry.kind = kind;
    // A caller that does not wait leaves the cleanup to dataPostFinished.
    entry.autoDelete = !wait;
    // Keyed by the request, so each VHttp has at most one entry.
    mDataUploads.insert(request, entry);
    if (kind == DataUploadAppLog)
        connect(reply, &QNetworkReply::finished, this, &TravlenApplication::appLogDataPostFinished);
    else
        connect(reply, &QNetworkReply::finished, this, &TravlenApplication::supportDataPostFinished);
    if (!wait)
        return true;

    // The request's own time-out ends the reply; the loop's bound is only a
    // safety net above it.
    QEventLoop loop;
    QTimer bound;
    bound.setSingleShot(true);
    connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
    // Queued, so the quit is delivered only after dataPostFinished has handled the same signal and
    // marked the entry.
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    // A 30000 ms timeout gives a bound of 32000 ms; without a positive timeout the loop waits at
    // most 60 s.
    bound.start(timeoutMs > 0 ? timeoutMs + 2000 : 60000);
    // A reply that has already finished skips the loop; user input is held back while the loop
    // waits, but other events, the reply's included, are still processed.
    if (!mDataUploads.value(request).finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    auto it = mDataUploads.find(request);
    // The entry can be gone if cancelPendingUploads cleared the map while the loop ran.
    if (it == mDataUploads.end())
        return false;
    if (!it->finished) {
        // Let the reply clean up when it finally ends.
        it->autoDelete = true;
        return false;
    }
    const bool ok = !it->failed;
    // The caller waited, so the entry was kept when the reply finished; it is removed here
    // instead.
    request->deleteLater();
    mDataUploads.erase(it);
    return ok;
}

void TravlenApplication::supportDataPostFinished()
{
    dataPostFinished(DataUploadSupportData, sender());
}

void TravlenApplication::appLogDataPostFinished()
{
    dataPostFinished(DataUploadAppLog, sender());
}

void TravlenApplication::dataPostFinished(DataUploadType_t kind, QObject* reply)
{
    // A linear search on both kind and reply, since the map is keyed by request, not by reply.
    auto it = mDataUploads.begin();
    for (; it != mDataUploads.end(); ++it) {
        if (it->kind == kind && it->reply == reply)
            break;
    }
    if (it == mDataUploads.end()) {
        QLOG_ERROR() << "TravlenApplication::supportDataPostFinished(): upload struct not found in mDataUploads";
        return;
    }
    it->finished = true;
    // Failure is judged from the response data by VNetworkUtils::isOkReply, not from the reply's
    // error code.
    it->failed = !VNetworkUtils::isOkReply(it->request->responseData());
    if (it->autoDelete) {
        it->request->deleteLater();
        mDataUploads.erase(it);
    }
}
