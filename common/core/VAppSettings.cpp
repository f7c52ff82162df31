/*
 * Keeps the program's settings in process-wide layers: read-only INI layers for application values
 * (a file on disk, a downloaded remote file, the built-in resource) and two per-user native
 * stores. Every layer is a raw pointer in the anonymous namespace, built lazily on first use and
 * guarded by one recursive mutex, so a locked accessor may call another locked one. Reads of
 * application values take the first layer holding the key, and user reads and writes go through
 * groupValue and setGroupValue. Most user setters then announce the change through the shared
 * notifier. A post routine registered with the application object syncs and frees every layer at
 * the end.
 */
#include "VAppSettings.h"
#include "VFileUtils.h"

#include <QsLog.h>

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <unistd.h>
#include <QMutex>
#include <QPointer>
#include <QSettings>
#include <QStandardPaths>

// Q_INIT_RESOURCE has to be expanded at global scope, so it sits in this free function rather than
// inside a namespace.
static void initCoreResourcesOutsideNamespace()
{
    Q_INIT_RESOURCE(core_resources);
}

void mwInitCoreResources()
{
    // The local static's initializer runs the registration once per process, thread-safely under
    // C++11 rules; later calls do nothing, and the comma operator only supplies the bool.
    static const bool once = (initCoreResourcesOutsideNamespace(), true);
    Q_UNUSED(once);
}

const char* const VAppSettings::kSharedSettingsFileName = "travlenSettings.ini";
const char* const VAppSettings::kDefaultSettingsResource = ":/settings/defaultAppSettings.ini";
const char* const VAppSettings::kDebugSettingsResource = ":/settings/debugAppSettings.ini";
const char* const VAppSettings::kPreferencesGroup = "PREFERENCES";

namespace
{
// The layers are process-wide. The mutex guards the pointers and every access
// through them: application values are also read from worker threads, and the
// remote layer can be replaced while they read.
QMutex gLayerMutex(QMutex::Recursive);
QSettings* gExternalApplicationSettings = nullptr;
QSettings* gRemoteSettings = nullptr;
QSettings* gDefaultApplicationSettings = nullptr;
QSettings* gUserApplicationSettings = nullptr;
QSettings* gUserCommonSettings = nullptr;
// Application layers replaced by a settings file written during the run.
QList<QSettings*> gRetiredApplicationSettings;
QPointer<VPreferenceChangeNotifier> gPreferenceChangeNotifier;
QString gProgramDirOverride;

QString dataLocation()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString organisationName()
{
    const QString org = QCoreApplication::organizationName();
    // A fixed fallback when the application set no organisation name, so the native store path is
    // never built from an empty organisation.
    return org.isEmpty() ? QStringLiteral("TRAVLEN") : org;
}

QString applicationName()
{
    const QString name = QCoreApplication::applicationName();
    return name.isEmpty() ? QStringLiteral("Mirrowscape") : name;
}

// A QSettings group is state of the shared object, so beginGroup, the read and endGroup all happen
// under the lock; otherwise another thread could read or write inside the wrong group. An empty
// group reads a top-level key.
QVariant groupValue(QSettings* settings, const QString& group, const QString& key, const QVariant& def)
{
    QMutexLocker lock(&gLayerMutex);
    if (!group.isEmpty())
        settings->beginGroup(group);
    const QVariant value = settings->value(key, def);
    if (!group.isEmpty())
        settings->endGroup();
    return value;
}

void setGroupValue(QSettings* settings, const QString& group, const QString& key, const QVariant& value)
{
    QMutexLocker lock(&gLayerMutex);
    if (!group.isEmpty())
        settings->beginGroup(group);
    settings->setValue(key, value);
    if (!group.isEmpty())
        settings->endGroup();
}

// The layers have no Qt parent: they live until the application object goes,
// when this routine saves the user stores and frees everything.
void releaseLayers()
{
    QMutexLocker lock(&gLayerMutex);
    // Each layer is synced before it is deleted so user stores keep pending changes, and each
    // pointer is set to null so a later accessor builds a fresh layer.
    for (QSettings** layer : {&gExternalApplicationSettings, &gRemoteSettings, &gDefaultApplicationSettings,
                              &gUserApplicationSettings, &gUserCommonSettings}) {
        if (*layer)
            (*layer)->sync();
        delete *layer;
        *layer = nullptr;
    }
    // Retired layers are freed only here, since callers may still hold them.
    qDeleteAll(gRetiredApplicationSettings);
    gRetiredApplicationSettings.clear();
}

// The routine needs an application object; until one exists, every call tries again.
void ensureReleaseRoutine()
{
    static bool registered = false;
    if (!registered && QCoreApplication::instance()) {
        qAddPostRoutine(releaseLayers);
        registered = true;
    }
}

void notify(const QString& key, const QVariant& value)
{
    // preferenceChangeNotifier builds the layers when no notifier exists, so a write before
    // initialisation still gets one, with no parent.
    if (VPreferenceChangeNotifier* notifier = VAppSettings::preferenceChangeNotifier())
        emit notifier->settingChanged(key, value);
}
} // namespace

QString VAppSettings::Location_t::resolvedPath() const
{
    // A filePath counts only when it exists, so the resource entry wins once resources are
    // registered.
    if (!filePath.isEmpty() && QFileInfo::exists(filePath))
        return filePath;
    // Example: dirPath "/opt/app/bin/../.." and fileName "x.ini" give "/opt/app/x.ini".
    return QDir(QDir::cleanPath(dirPath)).absoluteFilePath(fileName);
}

QString VAppSettings::programDirPath()
{
    if (!gProgramDirOverride.isEmpty())
        return gProgramDirOverride;
    return QCoreApplication::applicationDirPath();
}

void VAppSettings::setProgramDirPathForTesting(const QString& path)
{
    gProgramDirOverride = path;
}

QList<VAppSettings::Location_t> VAppSettings::programFileLocations(const QString& fileName)
{
    const QString programDir = programDirPath();
    // The order is the search priority: sharedSettingsFilePath takes the first location whose file
    // exists.
    return {
        {programDir, fileName, QString()},
        // The checkout's root in the development layout (build/bin/<program>).
        {programDir + QStringLiteral("/../.."), fileName, QString()},
        // The installed data folder, <prefix>/share/mirrowscape.
        {programDir + QStringLiteral("/../share/mirrowscape"), fileName, QString()},
        {dataLocation(), fileName, QString()},
        {dataLocation() + QStringLiteral("/.."), fileName, QString()},
    };
}

QList<VAppSettings::Location_t> VAppSettings::sharedSettingsSearchLocations()
{
    QList<Location_t> locations = programFileLocations(QString::fromLatin1(kSharedSettingsFileName));
    // The built-in resource is the last candidate, used only when no file on disk is found.
    locations.append({QString(), QString(), QString::fromLatin1(kDefaultSettingsResource)});
    return locations;
}

QString VAppSettings::sharedSettingsFilePath()
{
    // Registers resources first so the resource candidate can exist.
    mwInitCoreResources();
    for (const Location_t& location : sharedSettingsSearchLocations()) {
        const QString path = location.resolvedPath();
        // isFile rejects a folder with the file's name.
        if (!path.isEmpty() && QFileInfo::exists(path) && QFileInfo(path).isFile()) {
            qDebug() << QStringLiteral("Application's .ini file located at: %1").arg(path);
            return path;
        }
    }
    qDebug() << "Unable to locate the application's .ini file!";
    return QString();
}

QString VAppSettings::preferredSharedSettingsFilePath()
{
    // The same folder as the last disk location (the data location's parent), so a file saved here
    // is found when no earlier location holds one.
    return QDir::cleanPath(dataLocation() + QStringLiteral("/../") + QString::fromLatin1(kSharedSettingsFileName));
}

void VAppSettings::initApplicationSettings(const QString& name, const QString& path, QObject* parent)
{
    mwInitCoreResources();
    QMutexLocker lock(&gLayerMutex);
    // The file layer is made once; later calls with another name or path leave it unchanged, and
    // reloadApplicationSettings is the way to swap it.
    if (!gExternalApplicationSettings) {
        QString candidate = path;
        if (candidate.isEmpty()) {
            // Example: name "viewer" with an empty path tries "viewer.ini" beside the executable,
            // then in the data location; an empty name uses "appSettings.ini".
            const QString fileName = (name.isEmpty() ? QStringLiteral("appSettings") : name) + QStringLiteral(".ini");
            candidate = QDir(programDirPath()).absoluteFilePath(fileName);
            if (!QFileInfo::exists(candidate))
                candidate = dataLocation() + QLatin1Char('/') + fileName;
        }
        // With no file, the layer stays null and applicationSettings falls back to the built-in
        // layer.
        if (QFileInfo::exists(candidate)) {
            gExternalApplicationSettings = new QSettings(candidate, QSettings::IniFormat);
            // A file of the user's that holds the proxy password and that
            // others can read (a restored backup) is made the user's alone as
            // it is read; one installed with the program is every user's.
            const QFileInfo file(candidate);
            // The trailing slash keeps "/home/a" from matching "/home/ab/x"; a folder that does
            // not exist canonicalises to empty and never matches.
            const auto isIn = [&file](const QString& folder) {
                const QString canonical = QDir(folder).canonicalPath();
                return !canonical.isEmpty() && file.canonicalFilePath().startsWith(canonical + QLatin1Char('/'));
            };
            if (!gExternalApplicationSettings->value(QStringLiteral("proxy_password")).toString().isEmpty()
                && file.ownerId() == uint(::getuid()) && (isIn(QDir::homePath()) || isIn(dataLocation()))
                && !isIn(programDirPath()))
                VFileUtils::makeExistingFilePrivate(candidate);
        }
    }
    // After this call the built-in layer always exists; applicationSettings treats its null as
    // "not yet initialised".
    if (!gDefaultApplicationSettings)
        gDefaultApplicationSettings = new QSettings(QString::fromLatin1(kDefaultSettingsResource), QSettings::IniFormat);
    ensureReleaseRoutine();
    // The QPointer turns null if the parent deletes the notifier, and the next call makes a new
    // one.
    if (!gPreferenceChangeNotifier)
        gPreferenceChangeNotifier = new VPreferenceChangeNotifier(parent);
}

QSettings* VAppSettings::applicationSettings()
{
    QMutexLocker lock(&gLayerMutex);
    // The recursive mutex lets this locked call enter initApplicationSettings, which locks again.
    if (!gDefaultApplicationSettings)
        initApplicationSettings(QString(), QString(), nullptr);
    // The remote layer is never returned here; only applicationValue consults it.
    return gExternalApplicationSettings ? gExternalApplicationSettings : gDefaultApplicationSettings;
}

void VAppSettings::reloadApplicationSettings(const QString& path)
{
    QMutexLocker lock(&gLayerMutex);
    // QFileInfo equality matches the same file reached by differently spelled paths.
    const bool sameFile = gExternalApplicationSettings && !path.isEmpty()
                          && QFileInfo(gExternalApplicationSettings->fileName()) == QFileInfo(path);
    if (gExternalApplicationSettings && (sameFile || !QFileInfo(path).isFile())) {
        // Reads the file again when it changed on disk (or is gone).
        gExternalApplicationSettings->sync();
        return;
    }
    // With no file layer, an empty or missing path changes nothing and the built-in layer stays.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    // A file written where none was (the built-in one was in use): it
    // becomes the layer. The one before stays alive, unread, for whoever
    // still holds it.
    if (gExternalApplicationSettings)
        gRetiredApplicationSettings.append(gExternalApplicationSettings);
    gExternalApplicationSettings = new QSettings(path, QSettings::IniFormat);
}

QVariant VAppSettings::applicationValue(const QString& key, const QVariant& defaultValue)
{
    QMutexLocker lock(&gLayerMutex);
    for (QSettings* layer : {gExternalApplicationSettings, gRemoteSettings, gDefaultApplicationSettings}) {
        // contains tests the key alone, so a key set to an empty value in a higher layer hides
        // lower layers. Example: a key only in the remote and built-in files yields the remote
        // value.
        if (layer && layer->contains(key))
            return layer->value(key);
    }
    return defaultValue;
}

int VAppSettings::positiveIntValue(const QString& key, int defaultValue, int maximum)
{
    bool ok = false;
    // Parsing a trimmed string as a 64-bit integer: " 8 " gives 8, "2.5" fails; "99999999999"
    // parses and is clamped below. Example: maximum 16 and "40" give 16.
    const qlonglong value = applicationValue(key).toString().trimmed().toLongLong(&ok, 10);
    if (!ok || value <= 0)
        return qMin(defaultValue, maximum);
    return int(qMin<qlonglong>(value, maximum));
}

const qint64 VAppSettings::kMaxRemoteSettingsBytes = 1024 * 1024;

bool VAppSettings::remoteSettingsDownloadComplete(const QString& path)
{
    // The settings layer reads the whole file.
    if (!VFileUtils::fileSizeWithin(path, kMaxRemoteSettingsBytes)) {
        QLOG_WARN() << "Remote settings refused:" << path;
        return false;
    }
    QMutexLocker lock(&gLayerMutex);
    // The new layer is in place before the old one is deleted, both under the lock, so
    // applicationValue never reads a deleted layer.
    QSettings* old = gRemoteSettings;
    gRemoteSettings = new QSettings(path, QSettings::IniFormat);
    // The remote layer can be the first one created, so it registers the release routine as well.
    ensureReleaseRoutine();
    delete old;
    QLOG_INFO() << "Remote settings in use:" << path;
    return true;
}

QString VAppSettings::remoteSettingsFilePath()
{
    QMutexLocker lock(&gLayerMutex);
    return gRemoteSettings ? gRemoteSettings->fileName() : QString();
}

QSettings* VAppSettings::userApplicationSettings()
{
    QMutexLocker lock(&gLayerMutex);
    if (!gUserApplicationSettings)
        gUserApplicationSettings = new QSettings(organisationName(), applicationName());
    ensureReleaseRoutine();
    return gUserApplicationSettings;
}

QSettings* VAppSettings::userCommonSettings()
{
    QMutexLocker lock(&gLayerMutex);
    if (!gUserCommonSettings)
        gUserCommonSettings = new QSettings(organisationName(), QString());
    ensureReleaseRoutine();
    return gUserCommonSettings;
}

QVariant VAppSettings::userValue(const QString& key, const QVariant& defaultValue)
{
    return groupValue(userApplicationSettings(), QString(), key, defaultValue);
}

void VAppSettings::setUserValue(const QString& key, const QVariant& value)
{
    setGroupValue(userApplicationSettings(), QString(), key, value);
    // Announced after the lock is released, so a listener reading the key back sees the new value.
    notify(key, value);
}

QVariant VAppSettings::userPreferenceValue(const QString& key, const QVariant& defaultValue)
{
    return groupValue(userApplicationSettings(), QString::fromLatin1(kPreferencesGroup), key, defaultValue);
}

void VAppSettings::setUserPreferenceValue(const QString& key, const QVariant& value)
{
    setGroupValue(userApplicationSettings(), QString::fromLatin1(kPreferencesGroup), key, value);
    notify(key, value);
}

QVariant VAppSettings::userGroupValue(const QString& group, const QString& key, const QVariant& defaultValue)
{
    return groupValue(userApplicationSettings(), group, key, defaultValue);
}

void VAppSettings::setUserGroupValue(const QString& group, const QString& key, const QVariant& value)
{
    // Not announced, unlike setUserValue and the preference setters.
    setGroupValue(userApplicationSettings(), group, key, value);
}

QVariant VAppSettings::userCommonValue(const QString& key, const QVariant& defaultValue)
{
    return groupValue(userCommonSettings(), QString(), key, defaultValue);
}

void VAppSettings::setUserCommonValue(const QString& key, const QVariant& value)
{
    setGroupValue(userCommonSettings(), QString(), key, value);
}

bool VAppSettings::writeUserStores()
{
    // Both writes are made before the results are combined, so the second runs even when the first
    // fails.
    const bool program = writeToFile(userApplicationSettings());
    const bool common = writeToFile(userCommonSettings());
    return program && common;
}

bool VAppSettings::writeToFile(QSettings* store)
{
    if (!store)
        return false;
    QMutexLocker lock(&gLayerMutex);
    store->sync();
    // Stores of one file share what is waiting for it: a fresh store of the
    // same file writes what is still waiting (it tries once more when the
    // write above failed), and its status is of this write alone.
    QSettings writer(store->fileName(), store->format());
    writer.sync();
    // Only AccessError counts as a failure here; any other status returns true.
    if (writer.status() == QSettings::AccessError) {
        QLOG_ERROR() << "VAppSettings::writeToFile(): the settings could not be written to" << store->fileName();
        return false;
    }
    return true;
}

QVariant VAppSettings::userCommonPreferenceValue(const QString& key, const QVariant& defaultValue)
{
    return groupValue(userCommonSettings(), QString::fromLatin1(kPreferencesGroup), key, defaultValue);
}

void VAppSettings::setUserCommonPreferenceValue(const QString& key, const QVariant& value)
{
    setGroupValue(userCommonSettings(), QString::fromLatin1(kPreferencesGroup), key, value);
    notify(key, value);
}

void VAppSettings::removeAbandonedSettingsLocks()
{
    QStringList files;
    {
        QMutexLocker lock(&gLayerMutex);
        // Calling the user accessors creates those stores when absent. Resource paths, starting
        // with ':', are skipped since they are not files on disk.
        for (QSettings* store : {userApplicationSettings(), userCommonSettings(), gExternalApplicationSettings}) {
            if (store && !store->fileName().startsWith(QLatin1Char(':')))
                files << store->fileName();
        }
    }
    // The names are gathered under the lock and the lock files removed after it is released.
    for (const QString& file : files)
        VFileUtils::removeAbandonedLockFile(file + QStringLiteral(".lock"));
}

VPreferenceChangeNotifier* VAppSettings::preferenceChangeNotifier()
{
    QMutexLocker lock(&gLayerMutex);
    if (!gPreferenceChangeNotifier)
        initApplicationSettings(QString(), QString(), nullptr);
    return gPreferenceChangeNotifier;
}

int VAppSettings::parseFloatList(const QString& text, const QString& separator, double* values, int count)
{
    // Example: "1.5,,x,4" with "," and count 3 gives pieces "1.5", "", "x"; only values[0] is set
    // and 1 is returned. Entries whose piece does not parse keep their earlier contents.
    const QStringList pieces = text.split(separator, Qt::KeepEmptyParts);
    int parsed = 0;
    const int n = qMin(count, pieces.size());
    for (int i = 0; i < n; ++i) {
        bool ok = false;
        const double value = pieces.at(i).toDouble(&ok);
        if (ok) {
            values[i] = value;
            ++parsed;
        }
    }
    return parsed;
}

void VAppSettings::resetForTesting()
{
    QMutexLocker lock(&gLayerMutex);
    // The post routine stays registered, so it is not added again when layers are rebuilt.
    releaseLayers();
    // The QPointer does not own the notifier, so it is deleted through its raw pointer; a parent
    // given at creation drops it as a child.
    delete gPreferenceChangeNotifier.data();
    gPreferenceChangeNotifier = nullptr;
    gProgramDirOverride.clear();
}
