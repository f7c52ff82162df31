/*
 * Checks a downloaded XML description for a version newer than the installed one. When there is
 * one, it downloads this platform's installer with a progress dialog and accepts it only if the
 * file is complete and matches the SHA-256 digest in the description. It then records the path,
 * digest and version in settings, with a breadcrumb file that names the path, so that
 * updateAvailableAtStartup can install it at a later start. That startup path checks the
 * installer's folder, digest and version again, then calls prepareUpdateInstall, which unpacks a
 * .tgz and sets execute permissions. Next it calls startPreparedUpdateInstall, which runs the base
 * installUpdate and treats mInstallerStarted, set by startUpdateInstall, as success. getUpdater
 * creates the single instance in sInstance on first use.
 */
#include "ApplicationUpdater.h"

#include "AutoUpdateResources.h"
#include "DownloadManager.h"
#include "InstallerArchive.h"

#include <QsLog.h>
#include <VAppSettings.h>
#include <VFileUtils.h>
#include <VModalResponder.h>
#include <VStringUtils.h>
#include <VXmlDocumentReader.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProgressBar>
#include <QProgressDialog>
#include <QTimer>
#include <QRegularExpression>
#include <QSettings>

#include <limits>

namespace
{
// Settings keys for the waiting installer's record. forgetInstaller clears them together.
const char kInstallerPathKey[] = "UpdateInstallerPath";
const char kInstallerSha256Key[] = "UpdateInstallerSha256";
const char kInstallerVersionKey[] = "UpdateInstallerVersionId";
// When true, updateAvailableAtStartup and waitingInstallerVersion ignore any recorded installer.
const char kCanceledKey[] = "UpdateCanceled";
const char kUpdateAvailableKey[] = "UpdateAvailable";
// Breadcrumb content that names no installer. The startup check skips it.
const char kWaiting[] = "waiting...";
const char kTestIniResource[] = ":/update/testUpdate.ini";
// A downloaded file smaller than this counts as incomplete, whatever its digest.
const int kMinimumInstallerBytes = 1000;
// The breadcrumb holds one path.
const qint64 kMaxBreadcrumbBytes = 64 * 1024;

// Gives the free functions and messages of this file the translation context "ApplicationUpdater".
QString tr(const char* text)
{
    return QCoreApplication::translate("ApplicationUpdater", text);
}

bool isSha256(const QString& text)
{
    // Accepts lowercase hex only. Both sides of every comparison are lowercase, because
    // platformEntry lowercases the announced digest and fileSha256 returns lowercase hex.
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
    return hex.match(text).hasMatch();
}
} // namespace

// Compared with the text of each <platform> element in the description.
const char* const ApplicationUpdater::kPlatform = "linux-x86_64";
// Both paths are relative to the folder an archive installer is unpacked into.
const char* const ApplicationUpdater::kInstallerProgram = "bin/linux-x86_64";
const char* const ApplicationUpdater::kInstallerHelper = "bin/installer";
const char* const ApplicationUpdater::kBreadcrumbFileName = "lastDownloadedTravlenInstaller.txt";

ApplicationUpdater* ApplicationUpdater::sInstance = nullptr;

ApplicationUpdater::ApplicationUpdater(QSettings* settings, QString* title, QString* urlSuffix, QWidget* parent)
    : VUpdater(settings, title, urlSuffix, nullptr, parent)
{
    setUpdateSettingsKeys(kUpdateAvailableKey, "StartupUpdateCheckEnabled");
    QString programDir = QCoreApplication::applicationDirPath();
    setUpdaterApplicationDirectory(&programDir);
    // The description's address, built by updateServerUrl from this path.
    mDefaultUrl = updateServerUrl(QStringLiteral("/mirrowscape/updateInfo.xml"));
}

ApplicationUpdater::~ApplicationUpdater()
{
    // Clears the singleton only when it still points to this updater. A newer updater from
    // createUpdater is left in place.
    if (sInstance == this)
        sInstance = nullptr;
    // The guard is null if the dialog is already gone, and deleting null does nothing.
    delete mProgressDialog.data();
}

ApplicationUpdater* ApplicationUpdater::createUpdater(QSettings* settings, QString& title, QString& countryCode,
                                                      QWidget* parent)
{
    auto* updater = new ApplicationUpdater(settings, &title, &countryCode, parent);
    // Each call replaces the singleton. An earlier updater stays alive but getUpdater no longer
    // returns it.
    sInstance = updater;
    QString subPath = QStringLiteral("/Travlen/Update");
    updater->setDownloadDirectory(subPath);
    return updater;
}

ApplicationUpdater* ApplicationUpdater::getUpdater()
{
    if (!sInstance) {
        auto* store = new QSettings();
        QString title;
        QString suffix;
        createUpdater(store, title, suffix, nullptr);
        // The settings object created here is parented to the updater and deleted with it.
        store->setParent(sInstance);
    }
    return sInstance;
}

QString ApplicationUpdater::updateName() const
{
    return QStringLiteral("Travlen Application Updater");
}

void ApplicationUpdater::setUpdaterApplicationDirectory(QString* path)
{
    setUpdateDataDirectory(path);

    // Test hook: the shared settings' "doTestAppUpdates" swaps the installed
    // INI for the built-in test INI (true) or back (false), effective at the
    // next start.
    QSettings* shared = VAppSettings::applicationSettings();
    const QString ini = mDataDirectory + QStringLiteral("/update.ini");
    if (!shared || !shared->contains(QStringLiteral("doTestAppUpdates")) || !QFileInfo::exists(ini))
        return;
    delete mUpdateIni;
    mUpdateIni = nullptr;
    const QString installed = mDataDirectory + QStringLiteral("/installed");
    if (VAppSettings::applicationValue(QStringLiteral("doTestAppUpdates")).toBool()) {
        mwInitAutoUpdateResources();
        QFile::rename(ini, installed);
        QFile::copy(QString::fromLatin1(kTestIniResource), ini);
    } else if (QFileInfo::exists(installed)) {
        const QString aside = ini + QLatin1Char('0');
        QFile::rename(ini, aside);
        QFile::rename(installed, ini);
        QFile::remove(aside);
    }
}

bool ApplicationUpdater::startupCheckForUpdates(bool startCheck)
{
    ApplicationUpdater* updater = getUpdater();
    // True means a waiting installer was started, and no update check runs in that case.
    if (updater->updateAvailableAtStartup())
        return true;
    if (startCheck && updater->mEnabled)
        updater->startUpdateAvailableCheck(true);
    return false;
}

void ApplicationUpdater::userCheckForUpdates()
{
    ApplicationUpdater* updater = getUpdater();
    // A user check while a download or install is under way only tells the user, and starts
    // nothing new.
    if (updater->mUpdateState != UpdateStateIdle)
        updater->notifyUpdateInProgress();
    else
        updater->startUpdateAvailableCheck(false);
}

void ApplicationUpdater::updateInformationDownloadComplete(bool error)
{
    VUpdater::updateInformationDownloadComplete(error);
    // A failed or missing description ends the check quietly, unless the user asked for it.
    if (error || !QFileInfo(mDescriptionFilePath).isFile()) {
        QLOG_WARN() << "Update description not downloaded from" << mCurrentUrl << ":"
                    << mDownloadManager->lastErrorString();
        if (mUserRequested)
            notifyUpdateFailed();
        emit updateComplete(false);
        return;
    }

    // An unreadable description (over 1 MiB, declaring entities, malformed)
    // announces no version.
    VXmlDocumentReader descriptionReader(1024 * 1024);
    if (!descriptionReader.readFile(mDescriptionFilePath, &mDescription))
        QLOG_WARN() << updateName() << ": the update description is not read:" << descriptionReader.errorString();
    // A missing or non-numeric versionId reads as 0. With the default installed version of 100,
    // the test 100 < 0 fails and no update is offered.
    const qint64 available =
        mDescription.elementsByTagName(QStringLiteral("versionId")).item(0).toElement().text().toLongLong();
    const qint64 installed = installedVersion();
    QLOG_INFO() << updateName() << ": installed version" << installed << ", available" << available;
    // A waiting installer of this version or newer means nothing new is downloaded.
    if (installed < available && waitingInstallerIsCurrent(available)) {
        // The user was told that this version installs at the next start:
        // it is not offered again. A user check may restart now instead.
        QLOG_INFO() << updateName() << ": the installer of version" << available << "already waits.";
        // offerRestart returns true when the user accepts, and it emits updateComplete(true)
        // itself.
        if (mUserRequested && offerRestart())
            return;
        emit updateComplete(false);
        return;
    }
    if (installed < available) {
        mAvailableVersion = available;
        notifyUserAndStartUpdateDownload();
        return;
    }
    if (mUserRequested)
        notifyUserNoUpdateAvailable();
    emit updateComplete(false);
}

bool ApplicationUpdater::notifyUserUpdateAvailable()
{
    mDownloadAgreed =
        askYesNo(tr("An update for Mirrowscape is available.  Do you want to download and install it?")
                     + QStringLiteral("\n\n")
                     + tr(" You will be prompted again when the download is complete and ready to install."),
                 true);
    return mDownloadAgreed;
}

void ApplicationUpdater::ensureProgressDialog()
{
    // Only one dialog is created. Later downloads reset and reuse it.
    if (mProgressDialog)
        return;
    auto* dialog = new QProgressDialog(tr("Downloading the Mirrowscape update."), tr("Cancel"), 0, 100, dialogParent());
    auto* bar = new QProgressBar(dialog);
    bar->setTextVisible(false);
    dialog->setBar(bar);
    dialog->setMinimumDuration(500);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setWindowTitle(mTitle);
    dialog->setMinimumHeight(120);
    // Reaching the maximum neither hides nor resets the dialog. updateFilesDownloadComplete and
    // the cancel handler close it.
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    dialog->reset();
    connect(dialog, &QProgressDialog::canceled, this, &ApplicationUpdater::updateDownloadCanceled);
    mProgressDialog = dialog;
}

void ApplicationUpdater::startUpdateDownload()
{
    ensureProgressDialog();
    mProgressDialog->reset();
    mProgressDialog->setRange(0, 100);
    mProgressDialog->show();
    // The unique connection stops repeated downloads from connecting the same slot twice.
    connect(mDownloadManager, &DownloadManager::progress, this, &ApplicationUpdater::downloadProgress,
            Qt::UniqueConnection);

    mCanceled = false;
    // An installer that waits for the next start keeps its file and its
    // record until the new one has arrived whole and matches its digest.
    // A new download ends an earlier cancellation.
    if (mSettings)
        mSettings->setValue(QString::fromLatin1(kCanceledKey), false);

    platformEntry(mDescription, &mUpdateFileName, &mUpdateFileSha256);
    mDescriptionBaseUrl = mDescription.elementsByTagName(QStringLiteral("url")).item(0).toElement().text();
    // The base URL and the file name are joined without a separator, so the description's url must
    // end where the file name begins.
    mUpdateFileUrl = mDescriptionBaseUrl + mUpdateFileName;
    mUpdateState = UpdateStateUpdating;
    // Without a file name and a valid digest nothing is fetched. The empty path makes the
    // completion handler treat the download as failed and not described.
    if (mUpdateFileName.isEmpty() || !isSha256(mUpdateFileSha256)) {
        QLOG_WARN() << updateName() << ": the update description has no" << kPlatform
                    << "entry with a file name and a SHA-256 digest; nothing is downloaded.";
        mUpdateFilePath.clear();
        updateFilesDownloadComplete(true);
        return;
    }
    connect(mDownloadManager, &DownloadManager::finished, this, &ApplicationUpdater::updateFilesDownloadComplete,
            Qt::UniqueConnection);
    // append returns the local path where the file is saved, with the download capped at
    // kInstallerMaxBytes.
    mUpdateFilePath = mDownloadManager->append(QUrl(mUpdateFileUrl), DownloadManager::kInstallerMaxBytes);
    QLOG_INFO() << updateName() << ": downloading" << mUpdateFileUrl << "to" << mUpdateFilePath;
}

void ApplicationUpdater::downloadProgress(qint64 bytesReceived, qint64 bytesTotal)
{
    // Without a known total size the dialog is not updated.
    if (!mProgressDialog || bytesTotal <= 0)
        return;
    // The dialog counts in int: large downloads are shown in kilobytes.
    const int shift = bytesTotal > std::numeric_limits<int>::max() ? 10 : 0;
    QPointer<QProgressDialog> dialog = mProgressDialog;
    dialog->setMaximum(static_cast<int>(bytesTotal >> shift));
    // setValue of a modal dialog processes events: the dialog may be gone after.
    if (dialog)
        dialog->setValue(static_cast<int>(qMin(bytesReceived, bytesTotal) >> shift));
}

void ApplicationUpdater::closeProgressDialog()
{
    if (!mProgressDialog)
        return;
    mProgressDialog->hide();
    // Qt's dialog shows itself by a timer of its own once its minimum
    // duration has passed after a progress report: a download refused at
    // its head would bring it back over the box that tells the end (modal,
    // so that box could not be answered). Only this class shows it again.
    for (QTimer* timer : mProgressDialog->findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly))
        timer->stop();
}

void ApplicationUpdater::updateFilesDownloadComplete(bool error)
{
    closeProgressDialog();
    // Both connections are dropped, so a later download connects them afresh through the unique
    // connections.
    disconnect(mDownloadManager, &DownloadManager::finished, this, &ApplicationUpdater::updateFilesDownloadComplete);
    disconnect(mDownloadManager, &DownloadManager::progress, this, &ApplicationUpdater::downloadProgress);
    mUpdateState = UpdateStateIdle;
    // The agreement is kept for this result only and cleared for the next check.
    const bool agreed = mDownloadAgreed;
    mDownloadAgreed = false;

    const QFileInfo file(mUpdateFilePath);
    const bool described = !mUpdateFilePath.isEmpty() && isSha256(mUpdateFileSha256);
    const bool downloaded = described && !error && file.isFile();
    // For example, a 500-byte error page counts as downloaded but not whole, and its digest is
    // never computed.
    const bool whole = downloaded && file.size() >= kMinimumInstallerBytes;
    mSuccess = whole && fileSha256(mUpdateFilePath) == mUpdateFileSha256;
    if (mSuccess) {
        // The new installer supersedes one that waited.
        const QString superseded =
            mSettings ? mSettings->value(QString::fromLatin1(kInstallerPathKey)).toString() : QString();
        leaveFileBreadcrumb();
        if (mSettings) {
            mSettings->setValue(QString::fromLatin1(kUpdateAvailableKey), true);
            mSettings->setValue(QString::fromLatin1(kInstallerPathKey), mUpdateFilePath);
            mSettings->setValue(QString::fromLatin1(kInstallerSha256Key), mUpdateFileSha256);
            mSettings->setValue(QString::fromLatin1(kInstallerVersionKey), mAvailableVersion);
            // The record is synced at once, so a crash right after still leaves it for the next
            // start.
            mSettings->sync();
        }
        // The old installer is removed only if it is a different file and lies inside the download
        // folder.
        if (!superseded.isEmpty() && QDir::cleanPath(superseded) != QDir::cleanPath(mUpdateFilePath)
            && insideDownloadFolder(superseded))
            QFile::remove(superseded);
        QLOG_INFO() << updateName() << ": installer downloaded:" << mUpdateFilePath;
        // Accepting the restart skips updateComplete(false), because offerRestart has already
        // emitted updateComplete(true).
        if (offerRestart())
            return;
    } else {
        QLOG_WARN() << updateName() << ": installer download failed or does not match its digest:" << mUpdateFileUrl
                    << mDownloadManager->lastErrorString();
        // An error page or a damaged file is no installer; one that waits
        // for the next start stays as it is.
        if (!mUpdateFilePath.isEmpty())
            QFile::remove(mUpdateFilePath);
        // A download the user agreed to is told whichever check offered it.
        if (mUserRequested || agreed) {
            // The message follows the check that failed first. A missing description entry gets
            // the check-failed text, a whole file the checksum text, a partial file the incomplete
            // text, and anything else the plain failure text.
            if (!described)
                notifyUpdateFailed();
            else if (whole)
                notifyDownloadFailed(tr("Sorry.  The downloaded update to %1 does not match its checksum."));
            else if (downloaded || mDownloadManager->lastDownloadIncomplete())
                notifyDownloadFailed(tr("Sorry.  The download of the update to %1 ended before it was complete."));
            else
                notifyDownloadFailed(tr("Sorry.  The download of the update to %1 failed."));
        }
    }
    emit updateComplete(false);
}

void ApplicationUpdater::updateDownloadCanceled()
{
    if (mUpdateState != UpdateStateUpdating)
        return;
    QLOG_INFO() << updateName() << ": installer download cancelled.";
    DownloadManager* old = mDownloadManager;
    // Cuts every connection from the old manager to this updater, so no late signal reaches it.
    disconnect(old, nullptr, this, nullptr);
    const QString folder = old->downloadDirectory();
    // The cancel may come from inside the manager's own progress signal
    // (a modal progress dialog processes events): delete it later.
    old->stopAll();
    old->deleteLater();
    // A new manager is built on the same folder, so the next download works as before.
    mDownloadManager = new DownloadManager(folder, this);
    mCanceled = true;
    mDownloadAgreed = false;
    mUpdateState = UpdateStateIdle;
    if (!mUpdateFilePath.isEmpty())
        QFile::remove(mUpdateFilePath);
    // The cancel concerns the new download only: an installer that waits
    // is still installed at the next start.
    if (mSettings && waitingInstallerVersion() < 0)
        mSettings->setValue(QString::fromLatin1(kCanceledKey), true);
    closeProgressDialog();
    emit updateComplete(false);
}

// Returns the recorded installer and the breadcrumb path when the record says an update is
// available and the path lies inside the download folder. Otherwise it returns an empty list.
QStringList ApplicationUpdater::downloadsKeptAtCheck() const
{
    // The installer the user was told would be installed at the next start,
    // and its breadcrumb.
    if (!mSettings || !mSettings->value(QString::fromLatin1(kUpdateAvailableKey), false).toBool())
        return QStringList();
    const QString path = mSettings->value(QString::fromLatin1(kInstallerPathKey)).toString();
    if (!insideDownloadFolder(path))
        return QStringList();
    return QStringList{path, breadcrumbPath()};
}

// Returns -1 when no installer waits or the recorded version cannot be read, 0 for a record
// without a version, and the version otherwise.
qint64 ApplicationUpdater::waitingInstallerVersion() const
{
    if (!mSettings || !mSettings->value(QString::fromLatin1(kUpdateAvailableKey), false).toBool()
        || mSettings->value(QString::fromLatin1(kCanceledKey), false).toBool())
        return -1;
    const QString path = mSettings->value(QString::fromLatin1(kInstallerPathKey)).toString();
    if (!QFileInfo(path).isFile() || !insideDownloadFolder(path))
        return -1;
    return recordedInstallerVersion();
}

bool ApplicationUpdater::waitingInstallerIsCurrent(qint64 available) const
{
    const qint64 waiting = waitingInstallerVersion();
    if (waiting < 0)
        return false;
    // For example, a waiting version of 120 against an announced 121 gives false, and the newer
    // installer is offered.
    if (waiting > 0)
        return waiting >= available;
    // A record without a version: the same installer when the description
    // announces the digest of the one that waits.
    QString announced;
    platformEntry(mDescription, nullptr, &announced);
    return isSha256(announced)
           && announced == mSettings->value(QString::fromLatin1(kInstallerSha256Key)).toString();
}

bool ApplicationUpdater::offerRestart()
{
    const QString text =
        mUserRequested ? tr("The requested update has been downloaded and will be installed the next time %1 is "
                            "started.  Do you want to restart now?")
                       : tr("An automatic update has been downloaded and will be installed the next time %1 is "
                            "started.  Do you want to restart now?");
    // A refusal leaves the installer recorded for the next start.
    if (!askYesNo(text.arg(mTitle), false))
        return false;
    emit updateComplete(true);
    emit restartAppForUpdate();
    return true;
}

QString ApplicationUpdater::breadcrumbPath() const
{
    return mDownloadDirectory + QLatin1Char('/') + QString::fromLatin1(kBreadcrumbFileName);
}

void ApplicationUpdater::leaveFileBreadcrumb()
{
    // A failed write is only logged. The settings record still names the installer.
    if (!VStringUtils::writeStringToFile(breadcrumbPath(), mUpdateFilePath))
        QLOG_WARN() << updateName() << ": cannot write" << breadcrumbPath();
}

void ApplicationUpdater::notifyUserAndStartUpdateInstall()
{
    if (prepareUpdateInstall())
        startPreparedUpdateInstall();
}

bool ApplicationUpdater::prepareUpdateInstall()
{
    mInstallerStarted = false;
    mPreparedProgram.clear();
    // The pending fields are set by updateAvailableAtStartup and used once. Without them the
    // record in settings is read instead.
    QString path = mPendingInstallerPath;
    QString sha256 = mPendingInstallerSha256;
    qint64 version = mPendingInstallerVersion;
    mPendingInstallerPath.clear();
    mPendingInstallerSha256.clear();
    mPendingInstallerVersion = 0;
    if (path.isEmpty() && mSettings) {
        path = mSettings->value(QString::fromLatin1(kInstallerPathKey)).toString();
        sha256 = mSettings->value(QString::fromLatin1(kInstallerSha256Key)).toString();
        version = recordedInstallerVersion();
    }
    if (!installerIsNewer(version)) {
        // Installed meanwhile, by another way: nothing to install.
        QLOG_INFO() << updateName() << ": the installer of version" << version << "is not newer than the installed"
                    << installedVersion() << "; dropped.";
        dropInstaller(path);
        notifyUserNoUpdateAvailable();
        return false;
    }

    showInformation(tr("An update to Travlen Mirrowscape is available.  Mirrowscape will be started when the update "
                       "has been installed."));
    QString reason;
    mPreparedProgram = prepareInstaller(path, sha256, &reason);
    // mPreparedInstaller is set only when a program was prepared, and startPreparedUpdateInstall
    // drops it on failure.
    mPreparedInstaller = mPreparedProgram.isEmpty() ? QString() : path;
    if (mPreparedProgram.isEmpty()) {
        // A damaged installer is of no use at the next start either: the
        // next check offers the update again.
        dropInstaller(path);
        notifyInstallFailed(reason, false);
        return false;
    }
    return true;
}

bool ApplicationUpdater::startPreparedUpdateInstall()
{
    // Only startUpdateInstall sets mInstallerStarted, so false after this call means the program
    // was not started.
    installUpdate();
    mPreparedProgram.clear();
    const QString installer = mPreparedInstaller;
    mPreparedInstaller.clear();
    if (mInstallerStarted)
        return true;
    // An installer whose program the system does not start fails the same
    // way at the next start: it is dropped, and the next check offers the
    // update again, as the user is told.
    dropInstaller(installer);
    notifyInstallFailed(tr("the installer program cannot be started."), false);
    return false;
}

void ApplicationUpdater::notifyInstallPostponed()
{
    // Passing true says the installer stays for the next start.
    notifyInstallFailed(tr("%1 did not quit.").arg(mTitle), true);
}

void ApplicationUpdater::startUpdateInstall()
{
    mInstallerStarted = false;
    // Without a prepared program nothing starts, and mInstallerStarted stays false.
    if (mPreparedProgram.isEmpty()) {
        QLOG_ERROR() << updateName() << ": no installer prepared to run.";
        return;
    }
    mUpdateState = UpdateStateUpdating;
    if (!QProcess::startDetached(mPreparedProgram, QStringList())) {
        QLOG_ERROR() << updateName() << ": the installer program cannot be started:" << mPreparedProgram;
        mUpdateState = UpdateStateIdle;
        return;
    }
    QLOG_INFO() << updateName() << ": installer started:" << mPreparedProgram;
    mInstallerStarted = true;
}

QString ApplicationUpdater::prepareInstaller(const QString& path, const QString& sha256, QString* reason)
{
    // The checks run in order: the file exists, it lies in the download folder, and it matches its
    // digest. The first one that fails sets the reason and returns an empty path.
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        QLOG_ERROR() << updateName() << ": no installer to run:" << path;
        *reason = tr("the installer was not found.");
        return QString();
    }
    if (!insideDownloadFolder(path)) {
        QLOG_ERROR() << updateName() << ": refused an installer outside the update folder:" << path;
        *reason = tr("the installer is not in the update folder.");
        return QString();
    }
    if (!isSha256(sha256) || fileSha256(path) != sha256) {
        QLOG_ERROR() << updateName() << ": refused an installer that does not match its digest:" << path;
        *reason = tr("the installer does not match its checksum.");
        return QString();
    }

    QString program = path;
    // Any path containing ".tgz" is treated as an archive, wherever that text occurs.
    if (path.contains(QStringLiteral(".tgz"))) {
        const QString target = unpackFolder(path);
        // The unpack target must also lie inside the download folder.
        if (!insideDownloadFolder(target)) {
            QLOG_ERROR() << updateName() << ": no folder to unpack the installer into:" << target;
            *reason = tr("the installer cannot be unpacked.");
            return QString();
        }
        QString why;
        if (!InstallerArchive::unpack(path, target, &why)) {
            QLOG_ERROR() << updateName() << ": cannot unpack the installer" << path << ":" << why;
            *reason = tr("the installer cannot be unpacked.");
            return QString();
        }
        // Owner read, write and execute, and read and execute for group and others: mode 0755.
        const QFileDevice::Permissions executable = QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                    | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                                    | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                                    | QFileDevice::ExeOther;
        // A failure to set permissions here is not checked. Only the main program's existence is
        // tested below.
        for (const char* name : {kInstallerProgram, kInstallerHelper})
            QFile::setPermissions(target + QLatin1Char('/') + QString::fromLatin1(name), executable);
        program = target + QLatin1Char('/') + QString::fromLatin1(kInstallerProgram);
    } else if (!QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ReadOwner
                                                   | QFileDevice::ExeOwner)) {
        // A downloaded program is saved without execute permission.
        QLOG_ERROR() << updateName() << ": the installer program cannot be made executable:" << program;
        *reason = tr("the installer program cannot be made executable.");
        return QString();
    }
    if (!QFileInfo(program).isFile()) {
        QLOG_ERROR() << updateName() << ": the installer has no program" << program;
        *reason = tr("the installer holds no program.");
        return QString();
    }
    return program;
}

QString ApplicationUpdater::unpackFolder(const QString& path)
{
    // Removes every ".tgz" in the path. For example, "/d/u.tgz" gives "/d/u".
    QString target = path;
    target.remove(QStringLiteral(".tgz"));
    return target;
}

void ApplicationUpdater::dropInstaller(const QString& path)
{
    // The record and the breadcrumb are cleared even when the path lies outside the folder. Only
    // the files themselves are spared in that case.
    forgetInstaller(true);
    if (!insideDownloadFolder(path))
        return;
    if (path.contains(QStringLiteral(".tgz")) && insideDownloadFolder(unpackFolder(path)))
        QDir(unpackFolder(path)).removeRecursively();
    QFile::remove(path);
}

void ApplicationUpdater::notifyUpdateFailed()
{
    // Uses the base class's translation context, so the existing translation is reused.
    notifyDownloadFailed(QCoreApplication::translate("VUpdater", "Sorry.  The update check for %1 failed."));
}

void ApplicationUpdater::notifyDownloadFailed(const QString& failure)
{
    // Whether an update downloaded earlier is still to be installed.
    const QString next = waitingInstallerVersion() >= 0
                             ? tr("An update downloaded earlier still waits and will be installed the next time %1 "
                                  "is started.")
                             : QCoreApplication::translate("VUpdater", "Please check the application download page "
                                                                       "for the latest version.");
    showInformation(failure.arg(mTitle) + QStringLiteral("  ") + next.arg(mTitle));
}

void ApplicationUpdater::notifyInstallFailed(const QString& reason, bool stillWaits)
{
    showInformation(tr("Sorry.  The update to %1 could not be installed: %2").arg(mTitle, reason) + QStringLiteral("  ")
                    + (stillWaits ? tr("It will be installed the next time %1 is started.").arg(mTitle)
                                  : tr("It will be offered again at the next check for updates.")));
}

void ApplicationUpdater::forgetInstaller(bool breadcrumb)
{
    if (mSettings) {
        mSettings->setValue(QString::fromLatin1(kUpdateAvailableKey), false);
        // The path is set to an empty string, which sends the startup check to its breadcrumb
        // branch. Removing the breadcrumb below leaves that branch nothing to find.
        mSettings->setValue(QString::fromLatin1(kInstallerPathKey), QString());
        mSettings->remove(QString::fromLatin1(kInstallerSha256Key));
        mSettings->remove(QString::fromLatin1(kInstallerVersionKey));
        mSettings->sync();
    }
    if (breadcrumb)
        QFile::remove(breadcrumbPath());
}

qint64 ApplicationUpdater::installedVersion() const
{
    // The version is 100 when there is no INI or no version_id in it.
    return mUpdateIni ? mUpdateIni->value(QStringLiteral("version_id"), 100).toLongLong() : 100;
}

qint64 ApplicationUpdater::recordedInstallerVersion() const
{
    if (!mSettings || !mSettings->contains(QString::fromLatin1(kInstallerVersionKey)))
        return 0;
    bool ok = false;
    const qint64 version = mSettings->value(QString::fromLatin1(kInstallerVersionKey)).toString().toLongLong(&ok);
    // For example, "abc" or "0" gives -1, while an absent key gives 0 above.
    return ok && version > 0 ? version : -1;
}

bool ApplicationUpdater::installerIsNewer(qint64 version) const
{
    // 0: a record an earlier release left, without a version; its digest
    // was checked against the description that announced it. A version
    // that cannot be read is not known to be newer.
    return version == 0 || (version > 0 && version > installedVersion());
}

bool ApplicationUpdater::updateAvailableAtStartup()
{
    if (!mUpdateIni || !mSettings)
        return false;
    const bool available = mSettings->value(QString::fromLatin1(kUpdateAvailableKey), false).toBool();
    const QString path = mSettings->value(QString::fromLatin1(kInstallerPathKey)).toString();
    const bool canceled = mSettings->value(QString::fromLatin1(kCanceledKey), false).toBool();
    const QString sha256 = mSettings->value(QString::fromLatin1(kInstallerSha256Key)).toString();
    const qint64 version = recordedInstallerVersion();
    // A cancelled download blocks the startup install, even when the record names a file.
    if (canceled)
        return false;

    QString installer;
    if (available && !path.isEmpty()) {
        if (!QFileInfo::exists(path))
            return false;
        installer = path;
    } else if (path.isEmpty() && QFileInfo::exists(breadcrumbPath())) {
        QByteArray content;
        VFileUtils::readFileWithin(breadcrumbPath(), kMaxBreadcrumbBytes, &content);
        const QString named = QString::fromUtf8(content);
        if (named != QLatin1String(kWaiting)) {
            const bool exists = !named.isEmpty() && QFileInfo::exists(named);
            mSettings->setValue(QString::fromLatin1(kUpdateAvailableKey), exists);
            mSettings->setValue(QString::fromLatin1(kInstallerPathKey), named);
            if (exists)
                installer = named;
        }
    }
    if (installer.isEmpty())
        return false;

    if (!insideDownloadFolder(installer)) {
        QLOG_WARN() << updateName() << ": ignored a waiting installer outside the update folder:" << installer;
        forgetInstaller(true);
        return false;
    }
    // The digest comes from settings in both branches. A file found only through the breadcrumb
    // fails here unless a digest is recorded, and is then forgotten.
    if (!isSha256(sha256) || fileSha256(installer) != sha256) {
        QLOG_WARN() << updateName() << ": ignored a waiting installer that does not match its digest:" << installer;
        forgetInstaller(true);
        return false;
    }
    if (!installerIsNewer(version)) {
        // The program was updated another way meanwhile: installing this one
        // would take it back to an older version.
        QLOG_WARN() << updateName() << ": dropped a waiting installer of version" << version
                    << ", not newer than the installed" << installedVersion() << ":" << installer;
        dropInstaller(installer);
        return false;
    }

    // Checked last, so a damaged or outdated installer is still cleared in an unattended run.
    if (VModalResponder::isUnattended()) {
        // Nobody sees the box that announces the install, and a refused box
        // installs nothing: the installer keeps waiting, as recorded, for the
        // next start with a user, and this run goes on.
        QLOG_WARN() << updateName() << ": the waiting installer is not started, the program runs unattended:"
                    << installer;
        if (mSettings)
            mSettings->sync();
        return false;
    }

    mPendingInstallerPath = installer;
    mPendingInstallerSha256 = sha256;
    mPendingInstallerVersion = version;
    // The record is cleared before the install runs. prepareUpdateInstall takes the pending fields
    // instead.
    forgetInstaller(true);
    notifyUserAndStartUpdateInstall();
    if (mSettings)
        mSettings->sync();
    // True only when the installer program was actually started.
    return mInstallerStarted;
}

void ApplicationUpdater::platformEntry(const QDomDocument& description, QString* fileName, QString* sha256)
{
    QString name;
    QString digest;
    const QDomNodeList platforms = description.elementsByTagName(QStringLiteral("platform"));
    for (int i = 0; i < platforms.count(); ++i) {
        const QDomElement platform = platforms.item(i).toElement();
        // The entry is the <platform> element's parent. When several match, the last one in the
        // document wins.
        if (platform.text() != QLatin1String(kPlatform))
            continue;
        const QDomElement entry = platform.parentNode().toElement();
        name = entry.firstChildElement(QStringLiteral("filename")).text();
        // The digest is trimmed and lowercased to match isSha256 and fileSha256.
        digest = entry.firstChildElement(QStringLiteral("sha256")).text().trimmed().toLower();
    }
    // When no entry matches, both outputs are empty strings.
    if (fileName)
        *fileName = name;
    if (sha256)
        *sha256 = digest;
}

QString ApplicationUpdater::fileSha256(const QString& path)
{
    QFile file(path);
    // An unreadable file gives an empty string, which never equals a valid digest.
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return QString();
    return QString::fromLatin1(hash.result().toHex());
}
