#pragma once

#include "VUpdater.h"

#include <QPointer>
#include <QProgressDialog>

// Keeps the program itself current: it reads the update description named by
// the installed "update.ini", offers a newer version, downloads its installer
// archive with a progress dialog and, once the user agrees to restart,
// unpacks the archive and starts the installer, then the program quits. An
// installer the user did not install at once waits in the state store and
// is installed at the next start, before the main loop runs.
//
// A downloaded installer runs only when its SHA-256 digest is the one the
// description announced, it lies in the private update folder and its
// version is newer than the installed program's.
class ApplicationUpdater : public VUpdater
{
    Q_OBJECT

public:
    // The element text of this system's entry in the update description.
    static const char* const kPlatform;  // "linux-x86_64"
    // The program an unpacked installer archive starts, and its helper.
    static const char* const kInstallerProgram;  // "bin/linux-x86_64"
    static const char* const kInstallerHelper;   // "bin/installer"
    static const char* const kBreadcrumbFileName;  // "lastDownloadedTravlenInstaller.txt"

    // State store, title, URL suffix (country code), parent.
    ApplicationUpdater(QSettings* settings, QString* title, QString* urlSuffix, QWidget* parent);
    ~ApplicationUpdater() override;

    static ApplicationUpdater* createUpdater(QSettings* settings, QString& title, QString& countryCode,
                                             QWidget* parent);
    // The process-wide instance (one with the default store is made when
    // none exists yet).
    static ApplicationUpdater* getUpdater();

    // True when a waiting installer was found and started: the caller must
    // end the program. Otherwise false, after starting an automatic check
    // when startCheck is true. An unattended run starts no installer: it
    // stays waiting for a start with a user.
    static bool startupCheckForUpdates(bool startCheck);
    // The menu command: the in-progress message while a check or download
    // runs, otherwise a check the user asked for.
    static void userCheckForUpdates();

    // Sets the data folder (which holds "update.ini") and applies the test
    // hook of the shared settings' "doTestAppUpdates".
    void setUpdaterApplicationDirectory(QString* path);

    QString updateName() const override;
    // Prepares the installer that waits (prepareUpdateInstall) and starts
    // it (startPreparedUpdateInstall): at the start of the program.
    void notifyUserAndStartUpdateInstall() override;
    // "Restart now", while the program still runs: tells the user that the
    // update will be installed, then checks and unpacks the installer that
    // waits. False, after telling the user what failed, when it cannot be
    // installed; it is then dropped with its record, and the next check
    // offers the update again. An installer not newer than the installed
    // program is dropped too, never run.
    bool prepareUpdateInstall();
    // Starts the prepared installer's program and clears "UpdateAvailable";
    // the caller then ends the program. False, after telling the user, when
    // it does not start: the installer is then dropped with its record (it
    // would not start at the next start either), and the next check offers
    // the update again; the caller keeps the program running.
    bool startPreparedUpdateInstall();
    // "Restart now" found the program unable to quit: the user hears that
    // the prepared update waits for the next start.
    void notifyInstallPostponed();
    // The check failed: the user hears whether an update downloaded earlier
    // still waits.
    void notifyUpdateFailed() override;
    void startUpdateDownload() override;
    void startUpdateInstall() override;
    bool notifyUserUpdateAvailable() override;
    // Writes the downloaded installer's path into the breadcrumb file.
    virtual void leaveFileBreadcrumb();

    // The dialog shown while the installer downloads (null before the first).
    QProgressDialog* progressDialog() const { return mProgressDialog; }
    QString breadcrumbPath() const;
    // True when the last attempt to run an installer started a program.
    bool installerStarted() const { return mInstallerStarted; }

    // The file name and SHA-256 digest of this system's entry in a parsed
    // update description (the last entry wins); empty when it has none.
    static void platformEntry(const QDomDocument& description, QString* fileName, QString* sha256);
    // The lower-case hexadecimal SHA-256 digest of a file; empty when it
    // cannot be read.
    static QString fileSha256(const QString& path);

public slots:
    void updateInformationDownloadComplete(bool error) override;
    void updateFilesDownloadComplete(bool error) override;

private slots:
    void downloadProgress(qint64 bytesReceived, qint64 bytesTotal);
    void updateDownloadCanceled();

protected:
    QStringList downloadsKeptAtCheck() const override;

private:
    void ensureProgressDialog();
    // Closes the progress dialog for good, before the end of the download
    // is told.
    void closeProgressDialog();
    bool updateAvailableAtStartup();
    // The installed program's version id ("version_id" of the update INI,
    // 100 without one).
    qint64 installedVersion() const;
    // The version id recorded with the waiting installer; 0 when the record
    // names none, -1 when what it names is no version id.
    qint64 recordedInstallerVersion() const;
    // True when an installer of that recorded version may be installed over
    // the installed program.
    bool installerIsNewer(qint64 version) const;
    // The version id of the installer that waits for the next start: -1
    // when none waits (or its recorded version cannot be read: it would not
    // be installed), 0 when its record names no version.
    qint64 waitingInstallerVersion() const;
    // True when the installer that waits is of the available version (or
    // newer): that version is not offered again.
    bool waitingInstallerIsCurrent(qint64 available) const;
    // Asks whether to restart now for the installer that waits; on Yes the
    // queue run stops and the restart is asked for (true).
    bool offerRestart();
    // Clears the waiting installer's keys (and, with breadcrumb, its file).
    void forgetInstaller(bool breadcrumb);
    // Checks and unpacks the installer at path; the program to start, or
    // empty with the reason the user is told.
    QString prepareInstaller(const QString& path, const QString& sha256, QString* reason);
    // The folder an installer archive is unpacked into.
    static QString unpackFolder(const QString& path);
    // Removes the installer at path (when it lies in the update folder),
    // what was unpacked of it, its record and the breadcrumb.
    void dropInstaller(const QString& path);
    // A failed download of the update (failure names what failed, "%1" the
    // title), and whether an earlier one still waits.
    void notifyDownloadFailed(const QString& failure);
    // The installer could not be installed: why, and whether it still waits
    // for the next start or is offered again.
    void notifyInstallFailed(const QString& reason, bool stillWaits);

    QPointer<QProgressDialog> mProgressDialog;
    QString mUpdateFileSha256;
    // The version id of the running installer download.
    qint64 mAvailableVersion = 0;
    // The installer the next startUpdateInstall runs (the start-up install
    // takes it before it clears the keys).
    QString mPendingInstallerPath;
    QString mPendingInstallerSha256;
    qint64 mPendingInstallerVersion = 0;
    // The program prepareUpdateInstall made ready to start, and the
    // installer it comes from.
    QString mPreparedProgram;
    QString mPreparedInstaller;
    bool mInstallerStarted = false;
    // The user said Yes to the download of this turn (at a check of their
    // own or at the one of the start): its failure is told either way.
    bool mDownloadAgreed = false;

    static ApplicationUpdater* sInstance;
};
