/*
 * Implements the common steps of every updater. The constructor opens the "update" group of the
 * state store, creates the updater's own download manager and opens an update INI. A check empties
 * the download folder, picks a URL and sends one request, then connects the manager's finished
 * signal to one of two slots: a direct download goes to the files slot, anything else to the
 * information slot. Subclasses fill in those slots and the install. Helpers here build URLs and
 * version numbers, show message boxes, record downloads and test paths against the download
 * folder. mUpdateState keeps two checks of the same updater from overlapping.
 */
#include "VUpdater.h"

#include "DownloadManager.h"
#include "UpdateTemporaryLocation.h"

#include <QsLog.h>
#include <VAppSettings.h>
#include <VApplication.h>
#include <VFileUtils.h>
#include <VModalResponder.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>

VUpdater::VUpdater(QSettings* settings, QString* title, QString* urlSuffix, QString* language, QWidget* parent)
    : mCheckDownloadMaxBytes(DownloadManager::kDescriptionMaxBytes), mSettings(settings), mParentWidget(parent)
{
    // The group stays open for the lifetime of the updater, so every later key of the updater is
    // stored under "update".
    if (mSettings)
        mSettings->beginGroup(QStringLiteral("update"));
    mTitle = title ? *title
                   : QCoreApplication::translate("VUpdater", "Update", "default update windows title");
    if (urlSuffix)
        mUrlSuffix = *urlSuffix;
    if (language)
        mLanguage = *language;
    mUpdateIniFileName = QStringLiteral("update.ini");
    // The application's proxy is the upload module's to set (the user's, or
    // the system's): an updater leaves it as it is.
    mDownloadManager = new DownloadManager(QString(), this);
    QString programDir = QCoreApplication::applicationDirPath();
    // The call is qualified, so the base version always runs during construction. It opens
    // "update.ini" from the program folder if that file is there.
    VUpdater::setUpdateDataDirectory(&programDir);
}

VUpdater::~VUpdater() = default;

QString VUpdater::updateName() const
{
    return QStringLiteral("Generic Updater");
}

void VUpdater::setUpdateDataDirectory(QString* path)
{
    mDataDirectory = path ? *path : QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // Any INI opened earlier is discarded, so each call reopens the INI from the new folder.
    delete mUpdateIni;
    mUpdateIni = nullptr;

    const bool resource = mUpdateIniFileName.startsWith(QLatin1Char(':'));
    // For a resource name such as ":/update/tagListUpdate.ini", a copy named "tagListUpdate.ini"
    // in the data folder wins. The resource is used only when that copy is missing.
    const QString name = resource ? QFileInfo(mUpdateIniFileName).fileName() : mUpdateIniFileName;
    QString iniPath = mDataDirectory + QLatin1Char('/') + name;
    if (!QFileInfo::exists(iniPath) && resource)
        iniPath = mUpdateIniFileName;
    // If no file exists, mUpdateIni stays null, and a check that does not download directly then
    // fails.
    if (QFileInfo::exists(iniPath)) {
        mUpdateIni = new QSettings(iniPath, QSettings::IniFormat, this);
        mUpdateIni->beginGroup(QStringLiteral("Update"));
    }
}

void VUpdater::setUpdateSettingsKeys(const char* updateAvailableKey, const char* checkEnabledKey)
{
    if (updateAvailableKey)
        mUpdateAvailableKey = QString::fromLatin1(updateAvailableKey);
    if (checkEnabledKey)
        mCheckEnabledKey = QString::fromLatin1(checkEnabledKey);
}

void VUpdater::setUpdateIniFileName(const char* name)
{
    mUpdateIniFileName = QString::fromUtf8(name);
    QString folder = mDataDirectory;
    // The INI is reopened under its new name in the current data folder.
    setUpdateDataDirectory(&folder);
}

void VUpdater::setDownloadDirectory(QString& subPath)
{
    mDownloadDirectory = UpdateTemporaryLocation::subFolder(subPath);
    if (mDownloadDirectory.isEmpty())
        QLOG_ERROR() << updateName() << ": no download folder for" << subPath;
    // The folder is passed on even when it is empty, so the manager always has the same folder as
    // this updater.
    mDownloadManager->setDownloadDirectory(mDownloadDirectory);
}

QString VUpdater::urlWithSuffix(const QString& url, const QString& suffix)
{
    if (suffix.isEmpty())
        return url;
    const int dot = url.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return url;
    return url.left(dot) + QLatin1Char('_') + suffix + url.mid(dot);
}

bool VUpdater::isFetchableUrl(const QString& text)
{
    const QUrl url(text);
    if (!DownloadManager::isWebUrl(url))
        return false;
    const QString host = url.host().toLower();
    for (const char* reserved : {"example", "invalid"}) {
        const QString name = QString::fromLatin1(reserved);
        // For example, the hosts "example" and "updates.example" are refused, while "example.com"
        // is accepted.
        if (host == name || host.endsWith(QLatin1Char('.') + name))
            return false;
    }
    return true;
}

QString VUpdater::updateServerUrl(const QString& path)
{
    QString server = VAppSettings::applicationValue(QStringLiteral("UpdateServerUrl")).toString();
    // Trailing slashes are removed so the path, which starts with '/', is not joined to a doubled
    // slash.
    while (server.endsWith(QLatin1Char('/')))
        server.chop(1);
    return server + path;
}

QString VUpdater::majorApplicationVersion()
{
    return app ? app->majorApplicationVersion() : QString();
}

int VUpdater::applicationVersionNumber(const QString& version)
{
    const QStringList parts = version.split(QLatin1Char('.'));
    auto part = [&parts](int index, bool pad) {
        if (index >= parts.size())
            return QString();
        const QString text = parts.at(index);
        // A field whose value is 9 or less gets a leading "0". A missing field gives an empty
        // string, so "3.6" gives 306.
        return (pad && text.toInt() <= 9) ? QStringLiteral("0") + text : text;
    };
    return (part(0, false) + part(1, true) + part(2, true)).toInt();
}

void VUpdater::startUpdateAvailableCheck(bool automatic)
{
    if (mUpdateState != UpdateStateIdle) {
        // A check or download of this updater runs (one the user started
        // from the menu while the queue ran on, say): it keeps its state, its
        // files and its Cancel. A queue run passes on; the user hears that
        // a check is in progress.
        QLOG_INFO() << updateName() << ": a check or download is already running.";
        if (automatic)
            emit updateComplete(false);
        else
            notifyUpdateInProgress();
        return;
    }
    mSuccess = false;
    // mChecked is set only after a check gets past this point. With mCheckOnce set, the second
    // automatic check in a process returns here, while a check the user asks for still runs.
    if (mChecked && mCheckOnce && automatic) {
        emit updateComplete(false);
        return;
    }
    mChecked = true;

    mUpdateState = UpdateStateChecking;
    // The folder is emptied before the request is sent, so the new download cannot be deleted.
    // Files named by downloadsKeptAtCheck stay.
    emptyDownloadDirectory();

    bool direct = false;
    if (mDirectDownload && !mDefaultUrl.isEmpty()) {
        mCurrentUrl = mDefaultUrl;
        direct = true;
    } else {
        if (!mUpdateIni) {
            mUpdateState = UpdateStateIdle;
            if (!automatic)
                notifyUpdateFailed();
            emit updateComplete(false);
            return;
        }
        mUserRequested = !automatic;
        // The INI's "url" wins over the default URL. The URL suffix is then inserted before the
        // last dot.
        mCurrentUrl = urlWithSuffix(mUpdateIni->value(QStringLiteral("url"), mDefaultUrl).toString(), mUrlSuffix);
    }

    if (!isFetchableUrl(mCurrentUrl)) {
        QLOG_INFO() << updateName() << ": no update server to ask:" << mCurrentUrl;
        mUpdateState = UpdateStateIdle;
        if (!automatic)
            notifyUpdateFailed();
        emit updateComplete(false);
        return;
    }

    // Any earlier connection is removed first, so exactly one completion slot runs per request.
    disconnect(mDownloadManager, &DownloadManager::finished, this, nullptr);
    if (direct)
        connect(mDownloadManager, &DownloadManager::finished, this, &VUpdater::updateFilesDownloadComplete);
    else
        connect(mDownloadManager, &DownloadManager::finished, this, &VUpdater::updateInformationDownloadComplete);
    // The returned path is where the download will be written. The completion slots and the
    // subclasses read the result from it.
    mDescriptionFilePath = mDownloadManager->append(QUrl(mCurrentUrl), mCheckDownloadMaxBytes);
}

QStringList VUpdater::downloadsKeptAtCheck() const
{
    return QStringList();
}

void VUpdater::emptyDownloadDirectory()
{
    if (mDownloadDirectory.isEmpty())
        return;
    QStringList kept;
    for (const QString& path : downloadsKeptAtCheck())
        kept << QDir::cleanPath(path);
    const QFileInfoList entries = QDir(mDownloadDirectory).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        const QString path = entry.absoluteFilePath();
        // Paths are compared after cleaning, so a kept file written in a different form still
        // matches.
        if (kept.contains(QDir::cleanPath(path)))
            continue;
        // A symbolic link to a folder is removed as a link, without emptying its target.
        if (entry.isDir() && !entry.isSymLink()) {
            VFileUtils::emptyDirectory(path);
            QDir().rmdir(path);
        } else {
            QFile::remove(path);
        }
    }
}

void VUpdater::updateInformationDownloadComplete(bool error)
{
    // A download that ended without error shows the network can be reached.
    if (!error && app)
        VApplication::setHaveInternet(true);
    disconnect(mDownloadManager, &DownloadManager::finished, this, nullptr);
    mUpdateState = UpdateStateIdle;
}

void VUpdater::updateFilesDownloadComplete(bool error)
{
    Q_UNUSED(error);
}

QWidget* VUpdater::dialogParent() const
{
    // The QPointer becomes null once the parent widget is deleted, and the box then opens over
    // mainWidget instead.
    return mParentWidget ? mParentWidget.data() : mainWidget;
}

void VUpdater::showInformation(const QString& text)
{
    QMessageBox box(QMessageBox::Information, mTitle, text, QMessageBox::Ok, dialogParent());
    VModalResponder::exec(box);
}

bool VUpdater::askYesNo(const QString& text, bool yesIsDefault)
{
    QMessageBox box(QMessageBox::Question, mTitle, text, QMessageBox::Yes | QMessageBox::No, dialogParent());
    box.setDefaultButton(yesIsDefault ? QMessageBox::Yes : QMessageBox::No);
    return VModalResponder::exec(box) == QMessageBox::Yes;
}

void VUpdater::notifyUserNoUpdateAvailable()
{
    showInformation(
        QCoreApplication::translate("VUpdater", "You have the latest version of %1.  No update is available.")
            .arg(mTitle));
}

void VUpdater::notifyUserAndStartUpdateDownload()
{
    if (notifyUserUpdateAvailable()) {
        startUpdateDownload();
    } else {
        // A refusal ends this updater's turn, so the queue moves on.
        mUpdateState = UpdateStateIdle;
        emit updateComplete(false);
    }
}

void VUpdater::notifyUserAndStartUpdateInstall()
{
    showInformation(QCoreApplication::translate(
                        "VUpdater", "An update to %1 is available.  %1 will be started when the update has been installed.")
                        .arg(mTitle));
    installUpdate();
}

bool VUpdater::notifyUserUpdateAvailable()
{
    const QString text =
        QCoreApplication::translate("VUpdater", "An update is available.  Do you want to download and install it?")
        + QCoreApplication::translate("VUpdater",
                                      " You will be prompted again when the download is complete and ready to install.");
    return askYesNo(text, true);
}

void VUpdater::notifyUpdateFailed()
{
    showInformation(QCoreApplication::translate("VUpdater",
                                                "Sorry.  The update check for %1 failed.  Please check the "
                                                "application download page for the latest version.")
                        .arg(mTitle));
}

void VUpdater::notifyUpdateInProgress()
{
    showInformation(
        QCoreApplication::translate("VUpdater", "An update check for %1 is currently in progress.").arg(mTitle));
}

void VUpdater::installUpdate()
{
    // The available flag is cleared before installing, so an install that ends the program does
    // not leave it set.
    if (mSettings && !mUpdateAvailableKey.isEmpty())
        mSettings->setValue(mUpdateAvailableKey, false);
    startUpdateInstall();
}

void VUpdater::recordDownload(const char* timeKey)
{
    if (!mSettings)
        return;
    if (!mUpdateAvailableKey.isEmpty())
        mSettings->setValue(mUpdateAvailableKey, true);
    mSettings->setValue(QString::fromLatin1(timeKey),
                        static_cast<quint32>(QDateTime::currentSecsSinceEpoch() & 0xffffffffu));
}

bool VUpdater::downloadedFileUsable(bool error) const
{
    return fileUsable(error, mDescriptionFilePath);
}

bool VUpdater::fileUsable(bool error, const QString& path)
{
    return !error && !path.isEmpty() && QFileInfo(path).isFile();
}

bool VUpdater::insideDownloadFolder(const QString& path) const
{
    if (mDownloadDirectory.isEmpty() || path.isEmpty())
        return false;
    const QFileInfo folderInfo(mDownloadDirectory);
    // An existing folder is resolved through its links, so the comparison matches how an existing
    // file is resolved below.
    const QString base = folderInfo.exists() ? folderInfo.canonicalFilePath() : QDir::cleanPath(mDownloadDirectory);
    const QFileInfo info(path);
    const QString resolved = info.exists() ? info.canonicalFilePath() : QDir::cleanPath(info.absoluteFilePath());
    // The test requires base + "/" as a prefix, so the folder itself and a sibling such as
    // "updates2" do not count as inside.
    return !base.isEmpty() && resolved.startsWith(base + QLatin1Char('/'));
}
