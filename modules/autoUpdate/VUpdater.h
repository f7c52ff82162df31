#pragma once

#include <QDomDocument>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class DownloadManager;
class QSettings;
class QWidget;

// The base of every updater: it fetches a description (or, for a direct
// download, the file itself) through its own download manager, and its
// subclasses decide what is new, ask, download and install. State keys live
// in the group "update" of the state store; downloads go to a sub-folder of
// the private update folder, emptied at the start of every check (but for
// a download that waits to be installed). A turn in
// the queue ends with updateComplete, or updateCheckComplete with
// nextUpdaterCanBegin true.
class VUpdater : public QObject
{
    Q_OBJECT

public:
    // Update states.
    enum UpdateState_t
    {
        UpdateStateIdle = 0,
        UpdateStateChecking = 1,
        UpdateStateUpdating = 2
    };

    // State store, title, URL suffix, language, parent; any text may be null.
    VUpdater(QSettings* settings, QString* title, QString* urlSuffix, QString* language, QWidget* parent);
    ~VUpdater() override;

    virtual QString updateName() const;
    // Sets the folder the update INI is looked for in (the data location when
    // null) and opens the INI found there.
    virtual void setUpdateDataDirectory(QString* path);
    // automatic: true for the queue and the start-up, false when the user asked.
    virtual void startUpdateAvailableCheck(bool automatic);
    virtual void notifyUserNoUpdateAvailable();
    virtual void notifyUserAndStartUpdateDownload();
    virtual void notifyUserAndStartUpdateInstall();

public slots:
    virtual void updateInformationDownloadComplete(bool error);
    virtual void updateFilesDownloadComplete(bool error);

public:
    virtual void startUpdateDownload() = 0;
    virtual void startUpdateInstall() = 0;
    virtual bool notifyUserUpdateAvailable();
    virtual void notifyUpdateFailed();
    virtual void notifyUpdateInProgress();
    virtual void installUpdate();

    // Names of the update-available and check-enabled keys; null keeps one.
    void setUpdateSettingsKeys(const char* updateAvailableKey, const char* checkEnabledKey);
    void setUpdateIniFileName(const char* name);
    // The download folder becomes the private update folder followed by subPath.
    void setDownloadDirectory(QString& subPath);
    QString updaterDownloadPath() const { return mDownloadDirectory; }

    QSettings* settings() const { return mSettings; }
    QString title() const { return mTitle; }
    QString urlSuffix() const { return mUrlSuffix; }
    QString language() const { return mLanguage; }
    QString dataDirectory() const { return mDataDirectory; }
    QSettings* updateIni() const { return mUpdateIni; }
    QString currentUrl() const { return mCurrentUrl; }
    QString descriptionFilePath() const { return mDescriptionFilePath; }
    int updateState() const { return mUpdateState; }
    DownloadManager* downloadManager() const { return mDownloadManager; }
    QString updateAvailableKey() const { return mUpdateAvailableKey; }
    QString checkEnabledKey() const { return mCheckEnabledKey; }

    // The URL with "_" and suffix put before its last "."; unchanged when
    // the suffix is empty or the URL has no ".".
    static QString urlWithSuffix(const QString& url, const QString& suffix);
    // True for an http(s) URL whose host can be asked: reserved placeholder
    // hosts (".example", ".invalid") never resolve and are not asked.
    static bool isFetchableUrl(const QString& url);
    // The application value "UpdateServerUrl" followed by path.
    static QString updateServerUrl(const QString& path);
    // The running application's version up to its last "." (empty without
    // an application object).
    static QString majorApplicationVersion();
    // The build's version number of a version text: major, minor and patch
    // run together, minor and patch as two digits ("3.6.2.1043" gives 30602).
    static int applicationVersionNumber(const QString& version);

    // The queue starts only updaters with this flag set.
    bool mEnabled = false;
    // The check fetches the default URL itself instead of a description.
    bool mDirectDownload = false;
    // An automatic check after the first one in the process ends at once.
    bool mCheckOnce = true;
    // The size bound of the check's download (the description, or the file
    // of a direct download); a description's unless the updater sets another.
    qint64 mCheckDownloadMaxBytes;

signals:
    void restartAppForUpdate();
    void updateCheckComplete(bool cancelQueue, bool nextUpdaterCanBegin);
    void updateDownloadComplete(bool cancelQueue, bool nextUpdaterCanBegin);
    void updateComplete(bool cancelQueue);

protected:
    // Files of the download folder that a check leaves in place (a download
    // that waits to be installed); none by default.
    virtual QStringList downloadsKeptAtCheck() const;
    // Empties the download folder, but for the files downloadsKeptAtCheck names.
    void emptyDownloadDirectory();
    // Shows an information box (title, OK) through the modal responder.
    void showInformation(const QString& text);
    // Asks a Yes/No question (title, the default button given) through the
    // modal responder; true on Yes.
    bool askYesNo(const QString& text, bool yesIsDefault);
    // The widget message boxes and dialogs go over: the parent widget, else
    // the main window.
    QWidget* dialogParent() const;
    // Records the end of a good download: the update-available key true and
    // the last-update time (seconds since 1970) under timeKey.
    void recordDownload(const char* timeKey);
    // True when the current download left a usable file: it ended without
    // the download manager's error flag and the file exists.
    bool downloadedFileUsable(bool error) const;
    // The same rule for another file of the turn (a data file).
    static bool fileUsable(bool error, const QString& path);
    // True when path, once cleaned (and, for an existing file, with its
    // links resolved), lies inside the download folder.
    bool insideDownloadFolder(const QString& path) const;

    DownloadManager* mDownloadManager;
    QString mLanguage;
    QString mUrlSuffix;
    QSettings* mSettings;
    QPointer<QWidget> mParentWidget;
    QString mTitle;
    bool mUserRequested = false;
    qint32 mUpdateState = UpdateStateIdle;
    bool mCanceled = false;
    QSettings* mUpdateIni = nullptr;
    bool mSuccess = false;
    QString mDownloadDirectory;
    QString mCurrentUrl;
    QString mDescriptionFilePath;
    QString mDataDirectory;
    QString mUpdateFileName;
    QString mDefaultUrl;
    QString mUpdateIniFileName;
    QDomDocument mDescription;
    QString mDescriptionBaseUrl;
    QString mUpdateFileUrl;
    QString mUpdateFilePath;
    QString mCheckEnabledKey;
    QString mUpdateAvailableKey;
    bool mChecked = false;
};
