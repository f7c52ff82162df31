/*
 * A two-stage translation updater built on VUpdater. createUpdater makes the description stage and
 * records it in gQmFileUpdater, and configureStage gives each stage its download folder, ini name
 * and download bound. When a download finishes, updateFilesDownloadComplete checks the file and
 * records the time, then startUpdateInstall dispatches. The description stage compares the
 * downloaded updateVersion with the installed one and, when it is newer, queues an archive stage
 * behind itself for the named zip. The archive stage unpacks the zip into a staging folder with
 * extractDir, which bounds the entry count and the unpacked bytes and keeps every name inside,
 * then moves the entries into the translations folder.
 */
#include "QmFileUpdater.h"

#include "DownloadManager.h"
#include "VUpdaterList.h"

#include <QsLog.h>
#include <VAppSettings.h>
#include <VApplication.h>
#include <VFileUtils.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QUrl>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

namespace
{
// Relative download folder, the same for both stages.
const char kDownloadSubPath[] = "/Travlen/loc";
// A translation set is a few dozen files of a few hundred kilobytes; these
// bounds refuse an archive that unpacks to far more (a small download can
// unpack to gigabytes).
const qint64 kMaxUnpackedBytes = 64 * 1024 * 1024;
// getFileList stops at the 1001st entry, which is enough for extractDir to refuse the archive.
const int kMaxEntries = 1000;
const char kUpdateIniName[] = ":/update/QmFileUpdater.ini";

// True when the entry name, joined to target, stays below it.
bool entryStaysInside(const QString& target, const QString& name)
{
    // With target "/t": "a/../b" becomes "/t/b" and passes; "a/../../x" becomes "/x" and fails.
    // The trailing '/' in the prefix keeps "/tother" from passing as if it were below "/t".
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')))
        return false;
    const QString base = QDir::cleanPath(target);
    return QDir::cleanPath(base + QLatin1Char('/') + name).startsWith(base + QLatin1Char('/'));
}

// The two stages differ only in their download bound: the small description bound or the
// translation archive bound.
void configureStage(QmFileUpdater* updater, bool descriptionStage)
{
    QString subPath = QString::fromLatin1(kDownloadSubPath);
    updater->setDownloadDirectory(subPath);
    updater->setUpdateIniFileName(kUpdateIniName);
    updater->mCheckDownloadMaxBytes =
        descriptionStage ? DownloadManager::kDescriptionMaxBytes : DownloadManager::kTranslationArchiveMaxBytes;
}
} // namespace

// Only createUpdater sets it. Archive stages made in installDescription never replace it.
QmFileUpdater* QmFileUpdater::gQmFileUpdater = nullptr;

// The base name carries the application version number, so each build looks for its own
// description at server folder + base name + ".ini".
QmFileUpdater::QmFileUpdater(QSettings* settings, bool descriptionStage, QString* title, QWidget* parent)
    : VUpdater(settings, title, nullptr, nullptr, parent), mDescriptionStage(descriptionStage)
{
    mBaseName = QStringLiteral("mirrowscapeQmFilesUpdate_%1")
                    .arg(applicationVersionNumber(QCoreApplication::applicationVersion()));
    mDefaultUrl = serverFolderUrl() + mBaseName + QStringLiteral(".ini");
    setUpdateSettingsKeys("QmFileUpdateAvailable", "QmFileUpdateCheckEnabled");
    mDirectDownload = true;
}

// Cleared only when this is the recorded stage, so deleting an archive stage leaves the
// description stage reachable.
QmFileUpdater::~QmFileUpdater()
{
    if (gQmFileUpdater == this)
        gQmFileUpdater = nullptr;
}

// title is passed by address and is stored by the base class, so it must outlive the updater.
QmFileUpdater* QmFileUpdater::createUpdater(QSettings* settings, bool descriptionStage, QString& title,
                                            QWidget* parent)
{
    auto* updater = new QmFileUpdater(settings, descriptionStage, &title, parent);
    gQmFileUpdater = updater;
    configureStage(updater, descriptionStage);
    return updater;
}

QString QmFileUpdater::getDownloadedQmFilesPath()
{
    // Without an application object the result is empty, and installArchive then refuses to
    // unpack.
    const QString folder = app ? app->getUserTranslationsDirectoryPath() : QString();
    // A failed mkpath is logged, but the path is still returned; later writes into it then fail.
    if (!folder.isEmpty() && !QDir().mkpath(folder))
        QLOG_ERROR() << "Cannot create the translations folder" << folder;
    return folder;
}

QString QmFileUpdater::serverFolderUrl()
{
    const bool test = VAppSettings::applicationValue(QStringLiteral("UseTestQmFilesUpdateUrl"), false).toBool();
    return updateServerUrl(test ? QStringLiteral("/mirrowscape/locUpdatesTest/") : QStringLiteral("/mirrowscape/locUpdates/"));
}

QString QmFileUpdater::updateName() const
{
    return QStringLiteral("QM Files Updater");
}

void QmFileUpdater::setArchiveName(const QString& name)
{
    mArchiveName = name;
}

void QmFileUpdater::updateFilesDownloadComplete(bool error)
{
    // The download manager's finished signal is disconnected from this object, so a later download
    // cannot call this handler again.
    disconnect(mDownloadManager, &DownloadManager::finished, this, nullptr);
    mUpdateState = UpdateStateIdle;
    // A download that ended with an error (a server's error page) is no
    // description or archive.
    mSuccess = downloadedFileUsable(error);
    if (!mSuccess) {
        QLOG_WARN() << updateName() << ": nothing usable downloaded from" << mCurrentUrl << ":"
                    << mDownloadManager->lastErrorString();
        // The unusable file is deleted, so it is never taken for a description or an archive.
        if (!mDescriptionFilePath.isEmpty())
            QFile::remove(mDescriptionFilePath);
        emit updateComplete(false);
        return;
    }
    recordDownload("QmFileLastUpdateTime");
    // Read back from the settings just written by recordDownload; 0 without a settings store.
    mLastUpdateTime = mSettings ? mSettings->value(QStringLiteral("QmFileLastUpdateTime")).toUInt() : 0;
    startUpdateInstall();
}

void QmFileUpdater::startUpdateInstall()
{
    if (mDescriptionStage)
        installDescription();
    else
        installArchive();
    // Emitted after either kind of install, whatever its outcome; the outcome itself is only
    // logged.
    emit updateComplete(false);
}

void QmFileUpdater::installDescription()
{
    // The installed description is looked for in the translations folder under the same base name
    // as the download.
    const QString installedPath = getDownloadedQmFilesPath() + QLatin1Char('/') + mBaseName + QStringLiteral(".ini");
    // Both descriptions are read whole: each within a description's bound.
    if (!VFileUtils::fileSizeWithin(mDescriptionFilePath, DownloadManager::kDescriptionMaxBytes)) {
        QLOG_WARN() << updateName() << ": the translation description is refused; the translations stay.";
        return;
    }
    QSettings downloaded(mDescriptionFilePath, QSettings::IniFormat);
    const int available = downloaded.value(QStringLiteral("updateVersion"), 0).toInt();
    // A missing installed description counts as older. Otherwise, downloaded version 7 against
    // installed 5 is newer, while 7 against 7 is current and nothing is queued.
    bool newer = !QFileInfo::exists(installedPath);
    if (!newer && !VFileUtils::fileSizeWithin(installedPath, DownloadManager::kDescriptionMaxBytes)) {
        // An installed description too large to read counts as older.
        newer = true;
    } else if (!newer) {
        QSettings installed(installedPath, QSettings::IniFormat);
        newer = available > installed.value(QStringLiteral("updateVersion"), 0).toInt();
    }
    if (!newer) {
        QLOG_INFO() << updateName() << ": the installed translations are current (" << available << ").";
        return;
    }
    const QString archive = downloaded.value(QStringLiteral("zipFileName")).toString();
    if (archive.isEmpty()) {
        QLOG_WARN() << updateName() << ": the translation description names no archive.";
        return;
    }

    // The archive stage gets its own settings store, parented to the application object so it
    // lives as long as the application.
    auto* store = new QSettings(QCoreApplication::organizationName(), QCoreApplication::applicationName(),
                                QCoreApplication::instance());
    auto* stage = new QmFileUpdater(store, false, &mTitle, mParentWidget);
    configureStage(stage, false);
    stage->setArchiveName(archive);
    // The archive name is percent-encoded into the URL, so "de fr.zip" becomes "de%20fr.zip".
    stage->mDefaultUrl = serverFolderUrl() + QString::fromLatin1(QUrl::toPercentEncoding(archive));
    stage->mEnabled = true;
    QLOG_INFO() << updateName() << ": translation set" << available << "in" << archive;
    // Queued directly behind this stage, so the archive is fetched in the same update run.
    VUpdaterList::getUpdaterList()->addUpdater(stage, this);
}

void QmFileUpdater::installArchive()
{
    const QString folder = getDownloadedQmFilesPath();
    const QStringList files = installArchive(mDescriptionFilePath, folder);
    if (files.isEmpty())
        QLOG_WARN() << updateName() << ": the translation archive could not be unpacked; the translations stay.";
    else
        QLOG_INFO() << updateName() << ": translations installed:" << files.size() << "files in" << folder;
}

QStringList QmFileUpdater::installArchive(const QString& archivePath, const QString& translationsFolder)
{
    // No translations folder means nothing is unpacked and the list is empty.
    if (translationsFolder.isEmpty())
        return {};
    const QString folder = QDir::cleanPath(translationsFolder);
    // The staging folder sits beside the translations folder, which lets rename move entries
    // instead of copying them. QTemporaryDir deletes it, with anything left in it, on return.
    QTemporaryDir staging(folder + QStringLiteral(".staging-XXXXXX"));
    if (!staging.isValid()) {
        QLOG_ERROR() << "No staging folder for the translations beside" << folder;
        return {};
    }
    const QStringList staged = extractDir(archivePath, staging.path());
    if (staged.isEmpty())
        return {};

    // Every entry is written: the folder's content is replaced.
    VFileUtils::emptyDirectory(folder);
    const QDir stagingDir(staging.path());
    for (const QString& entry :
         stagingDir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        const QString target = folder + QLatin1Char('/') + entry;
        // A file in the way is removed first, so the rename can put the new entry in its place.
        if (QFileInfo::exists(target) && !QFileInfo(target).isDir())
            QFile::remove(target);
        if (!QDir().rename(stagingDir.filePath(entry), target))
            QLOG_ERROR() << "Cannot move the translation" << entry << "into" << folder;
    }
    // Staged paths are moved to the folder by replacing the staging prefix:
    // "/u/loc.staging-ab12cd/de/app.qm" becomes "/u/loc/de/app.qm".
    QStringList files;
    for (const QString& path : staged)
        files << folder + path.mid(staging.path().size());
    return files;
}

QStringList QmFileUpdater::extractDir(const QString& archivePath, const QString& target)
{
    const QStringList names = getFileList(archivePath);
    // getFileList returns at most one name past the bound, so this check sees the excess without
    // listing a huge archive.
    if (names.size() > kMaxEntries) {
        QLOG_WARN() << "Archive refused: it holds more than" << kMaxEntries << "entries:" << archivePath;
        return {};
    }
    QuaZip zip(QFileInfo(archivePath).absoluteFilePath());
    if (!zip.open(QuaZip::mdUnzip))
        return {};
    // The sizes the archive declares, then every byte actually unpacked, stay
    // within the bound.
    qint64 declared = 0;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFileInfo64 info;
        if (!zip.getCurrentFileInfo(&info) || qint64(info.uncompressedSize) < 0
            || (declared += qint64(info.uncompressedSize)) > kMaxUnpackedBytes) {
            QLOG_WARN() << "Archive refused: it unpacks to more than" << kMaxUnpackedBytes << "bytes:" << archivePath;
            zip.close();
            return {};
        }
    }
    const QString folder = QDir(target).absolutePath();
    QStringList written;
    // One budget is shared by all entries, so an archive whose real sizes exceed what it declares
    // is stopped at the actual bytes.
    qint64 budget = kMaxUnpackedBytes;
    for (const QString& name : names) {
        const QString path = folder + QLatin1Char('/') + name;
        if (!entryStaysInside(folder, name) || !extractFile(&zip, name, path, &budget)) {
            QLOG_WARN() << "Archive entry not unpacked:" << name;
            zip.close();
            // Earlier entries are removed here; extractFile has already removed its own partial
            // output.
            removeFile(written);
            return {};
        }
        written << path;
    }
    zip.close();
    // The zip error is checked after closing, because closing the archive can still report one.
    if (zip.getZipError() != 0) {
        removeFile(written);
        return {};
    }
    return written;
}

QStringList QmFileUpdater::getFileList(const QString& archivePath)
{
    QuaZip zip(QFileInfo(archivePath).absoluteFilePath());
    if (!zip.open(QuaZip::mdUnzip))
        return {};
    QStringList names;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFileInfo64 info;
        if (!zip.getCurrentFileInfo(&info)) {
            zip.close();
            return {};
        }
        // The name is added before the count check, so the list ends one past the bound.
        names << info.name;
        // One past the bound is enough to refuse the archive.
        if (names.size() > kMaxEntries)
            break;
    }
    zip.close();
    if (zip.getZipError() != 0)
        return {};
    return names;
}

bool QmFileUpdater::extractFile(QuaZip* zip, const QString& name, const QString& target, qint64* budget)
{
    // The archive must already be open for unzipping; extractDir opens it once for all entries.
    if (!zip || zip->getMode() != QuaZip::mdUnzip)
        return false;
    if (!zip->setCurrentFile(name))
        return false;
    QuaZipFile entry(zip);
    if (!entry.open(QIODevice::ReadOnly) || entry.getZipError() != 0)
        return false;
    // Parent folders are created for nested names such as "de/app.qm"; a failure shows up when the
    // file is opened.
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        entry.close();
        return false;
    }
    char buffer[16 * 1024];
    bool copied = true;
    for (;;) {
        const qint64 count = entry.read(buffer, sizeof buffer);
        if (count < 0) {
            copied = false;
            break;
        }
        if (count == 0)
            break;
        // Bytes come off the budget before they are written. With 10 KiB left, a 16 KiB chunk
        // takes it to -6 KiB, and the entry is refused.
        if (budget && (*budget -= count) < 0) {
            QLOG_WARN() << "Archive entry" << name << "unpacks past the bound of the archive";
            copied = false;
            break;
        }
        if (out.write(buffer, count) != count) {
            copied = false;
            break;
        }
    }
    // Partial output is deleted, so a failed entry never leaves a truncated file behind.
    if (!copied || entry.getZipError() != 0) {
        entry.close();
        out.remove();
        return false;
    }
    entry.close();
    // Closing the entry can still report a zip error, so the file is kept only after a clean
    // close.
    if (entry.getZipError() != 0) {
        out.remove();
        return false;
    }
    out.close();
    return true;
}

// Files after the first one that cannot be removed stay on disk.
bool QmFileUpdater::removeFile(const QStringList& paths)
{
    for (const QString& path : paths) {
        if (!QFile::remove(path))
            return false;
    }
    return true;
}
