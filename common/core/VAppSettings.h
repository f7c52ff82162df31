#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

class QSettings;

// Announces every preference write (key and new value).
class VPreferenceChangeNotifier : public QObject
{
    Q_OBJECT

public:
    explicit VPreferenceChangeNotifier(QObject* parent = nullptr) : QObject(parent) {}

signals:
    void settingChanged(const QString& key, const QVariant& value);
};

// The program's configuration and the user's remembered choices.
//
// Application values come from three read-only INI layers: the shared file
// "travlenSettings.ini" (or the built-in defaults when none exists), the
// remote file downloaded for this version, then the built-in
// ":/settings/defaultAppSettings.ini"; the caller's default comes last.
// User values live in two per-user native stores: this program's and the
// organisation-wide one, each with its "PREFERENCES" group.
class VAppSettings : public QObject
{
    Q_OBJECT

public:
    // One search location: an explicit existing filePath wins, else fileName
    // made absolute against the cleaned dirPath.
    struct Location_t
    {
        QString dirPath;
        QString fileName;
        QString filePath;
        QString resolvedPath() const;
    };

    static const char* const kSharedSettingsFileName;   // "travlenSettings.ini"
    static const char* const kDefaultSettingsResource;  // ":/settings/defaultAppSettings.ini"
    static const char* const kDebugSettingsResource;    // ":/settings/debugAppSettings.ini"
    static const char* const kPreferencesGroup;         // "PREFERENCES"

    explicit VAppSettings(QObject* parent = nullptr) : QObject(parent) {}

    // Where the program looks for a file of its own, in order: its folder,
    // the checkout's root, the installed data folder, the data location and
    // the folder above it.
    static QList<Location_t> programFileLocations(const QString& fileName);
    static QList<Location_t> sharedSettingsSearchLocations();
    static QString sharedSettingsFilePath();
    static QString preferredSharedSettingsFilePath();
    static void initApplicationSettings(const QString& name, const QString& path, QObject* parent);
    static QSettings* applicationSettings();
    // The shared settings file at path was written or removed here (the
    // preferences' settings page): its values are read anew, so that what
    // was saved holds from now on. The file in use is read again; when
    // another one (the built-in file) or none was in use, the one at path
    // becomes the layer.
    static void reloadApplicationSettings(const QString& path);
    static QVariant applicationValue(const QString& key, const QVariant& defaultValue = QVariant());
    // The application value as a positive whole number: defaultValue when it
    // is unset or is no whole number above 0 ("0", "-1", "2.5", "abc"), and
    // never more than maximum.
    static int positiveIntValue(const QString& key, int defaultValue, int maximum);
    // The remote layer becomes the INI file at path; a file larger than
    // kMaxRemoteSettingsBytes is refused (false) and the layer in use stays.
    static const qint64 kMaxRemoteSettingsBytes;  // 1 MiB
    static bool remoteSettingsDownloadComplete(const QString& path);
    // The file of the remote layer; empty while there is none.
    static QString remoteSettingsFilePath();

    static QSettings* userApplicationSettings();
    static QSettings* userCommonSettings();
    static QVariant userValue(const QString& key, const QVariant& defaultValue = QVariant());
    static void setUserValue(const QString& key, const QVariant& value);
    static QVariant userPreferenceValue(const QString& key, const QVariant& defaultValue = QVariant());
    static void setUserPreferenceValue(const QString& key, const QVariant& value);
    // A key in a group of this program's store (window places and the
    // like), under the same lock as every other access; not announced.
    static QVariant userGroupValue(const QString& group, const QString& key,
                                   const QVariant& defaultValue = QVariant());
    static void setUserGroupValue(const QString& group, const QString& key, const QVariant& value);
    static QVariant userCommonValue(const QString& key, const QVariant& defaultValue = QVariant());
    static void setUserCommonValue(const QString& key, const QVariant& value);
    static QVariant userCommonPreferenceValue(const QString& key, const QVariant& defaultValue = QVariant());
    static void setUserCommonPreferenceValue(const QString& key, const QVariant& value);
    // Writes what the store holds and its file does not yet; true when the
    // file took it (or held it already). Every call tells its own outcome:
    // a store keeps the first error it met for its whole life, so it is not
    // asked.
    static bool writeToFile(QSettings* store);
    // Writes this program's and the organisation-wide user store to their
    // files (the end of the program calls it); false when one failed.
    static bool writeUserStores();

    static VPreferenceChangeNotifier* preferenceChangeNotifier();

    // Splits text at every separator (empty pieces kept) and stores each of
    // the first min(count, pieces) pieces that parses at its index; returns
    // the number of pieces looked at.
    static int parseFloatList(const QString& text, const QString& separator, double* values, int count);

    // The folder treated as the program's own when searching for files beside
    // it; the executable's folder unless a test sets another.
    static QString programDirPath();
    static void setProgramDirPathForTesting(const QString& path);
    // Clears lock files a killed run left empty beside the settings files
    // this program writes; call once the program knows it is the only
    // instance, before settings are first written back.
    static void removeAbandonedSettingsLocks();
    // Drops every layer and store so the next use builds them anew.
    static void resetForTesting();
};

// Registers the core's built-in resources (settings, style sheet); safe to call often.
void mwInitCoreResources();
