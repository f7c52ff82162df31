#include "ExportTask.h"

#include "VApplication.h"

#include <FileCopyWithProgress.h>
#include <MovieExporter.h>
#include <QsLog.h>
#include <VFileUtils.h>
#include <VMovie.h>
#include <VObjectStoreModule.h>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
// Export progress counts this much per movie.
const int kProgressPerMovie = 100;

// The file that an export to target writes: the one that symbolic links
// there name, as with every other writer of the program, in the folder the
// system resolves (a ".." after a link is taken where the link leads).
QString linkedTarget(const QString& target)
{
    const QStringList places = VFileUtils::writtenFilePaths(target);
    return places.isEmpty() ? QString() : places.last();
}
} // namespace

ExportTask::ExportTask(QObject* parent) : Task(parent), mLibrary(app ? app->objectStoreModule() : nullptr)
{
    // A clip's end may arrive before the run that started it has returned;
    // the restart then waits for the thread's end.
    connect(this, &QThread::finished, this, &ExportTask::onThreadFinished, Qt::QueuedConnection);
}

ExportTask::~ExportTask()
{
    stopThread();
    // An exporter still writing keeps reporting to this task; stop listening.
    if (mClipExporter) {
        disconnect(mClipExporter, nullptr, this, nullptr);
        mClipExporter->deleteLater();
    }
    // A clip never put in place leaves nothing beside its target.
    discardStaged();
}

void ExportTask::setObjectStoreModule(VObjectStoreModule* library)
{
    mLibrary = library;
}

QString ExportTask::shareExportFolder()
{
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)
                           + QStringLiteral("/Exports"));
}

void ExportTask::startWithMovies(const QList<VObject*>& movies)
{
    mMovies = movies;
    setMaximumProgressValue(kProgressPerMovie * movies.size());
    for (VObject* object : movies) {
        const auto* movie = qobject_cast<const VMovie*>(object);
        if (movie && !movie->hasOffsetSegment())
            mTotalSize += QFileInfo(movie->path()).size();
    }
    if (movies.size() == 1) {
        if (const auto* movie = qobject_cast<const VMovie*>(movies.first()))
            setTitle(movie->name());
    } else {
        setTitle(tr("%1 movie files", "# of movie files to export").arg(movies.size()));
    }
}

void ExportTask::setExportPath(const QString& path)
{
    mExportPath = path;
    mTargetExisted = !path.isEmpty() && QFileInfo::exists(linkedTarget(path));
}

bool ExportTask::exportMovieSync(VMovie* movie, const QString& path)
{
    setExportPath(path);
    startWithMovies(QList<VObject*>{movie});
    QEventLoop loop;
    connect(this, &ExportTask::exportCompleted, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    VWorkerThreads::start(this, QThread::NormalPriority);
    loop.exec();
    return allExported();
}

QString ExportTask::targetPath(const VMovie* movie) const
{
    if (!mExportPath.isEmpty())
        return mExportPath;
    // For sharing: a folder of this user's own, and in it one new folder per
    // export, so the file keeps its name and no other export or reader of the
    // shared temporary folder meets it.
    const QString base = shareExportFolder();
    if (!QDir().mkpath(base)
        || !QFile::setPermissions(base, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
        QLOG_ERROR() << "ExportTask: cannot make the private folder" << base;
        return QString();
    }
    QTemporaryDir folder(base + QStringLiteral("/export-XXXXXX"));
    if (!folder.isValid()) {
        QLOG_ERROR() << "ExportTask: cannot make a folder in" << base << ":" << folder.errorString();
        return QString();
    }
    folder.setAutoRemove(false);
    return folder.filePath(QFileInfo(movie->path()).fileName());
}

void ExportTask::movieFailed(const VMovie* movie, const QString& target, const QString& reason)
{
    QLOG_ERROR() << "ExportTask: exporting" << (movie ? movie->path() : QString()) << "to" << target
                 << "failed:" << reason;
    const QString name = !target.isEmpty() ? QFileInfo(target).fileName()
                         : movie           ? QFileInfo(movie->path()).fileName()
                                           : QString();
    addFailure({name, reason});
    // What was written goes; the file at the target was never touched.
    discardStaged();
    if (!target.isEmpty() && mExportPath.isEmpty())
        QDir().rmdir(QFileInfo(target).absolutePath());
}

QString ExportTask::heldFileReason(const VMovie* movie, const QString& target) const
{
    if (!movie)
        return QString();
    if (VObjectStoreModule::isHeldFile(nullptr, target, {movie->path()}))
        return tr("it is the movie's own file, which was left as it was");
    if (VObjectStoreModule::isHeldFile(mLibrary, target, movie->resourcePaths()))
        return tr("it is a file of the movie library, which was left as it was");
    return QString();
}

bool ExportTask::stage(const QString& target, QString* why)
{
    // Written beside the file it becomes, in a private folder of its own, and
    // put in place once whole: a failed export leaves the target as it was.
    mWriteTarget = linkedTarget(target);
    // Only a file that was there when the user chose the target is replaced
    // (a file that came since, such as another queued export's, is kept).
    mMayReplace = mTargetExisted && !mExportPath.isEmpty() && QFileInfo::exists(mWriteTarget);
    QTemporaryDir folder(QFileInfo(mWriteTarget).absolutePath() + QStringLiteral("/.export-XXXXXX"));
    if (!folder.isValid()) {
        QLOG_ERROR() << "ExportTask: cannot write beside" << mWriteTarget << ":" << folder.errorString();
        *why = writeFailureReason(target);
        return false;
    }
    folder.setAutoRemove(false);
    mStagingFolder = folder.path();
    mStagedPath = folder.filePath(QFileInfo(mWriteTarget).fileName());
    return true;
}

bool ExportTask::placeStaged(const VMovie* movie, const QString& target, QString* why)
{
    // Looked at again now: a file may have come to the target while the
    // export was written (an import's new movie of the same name).
    // The place named when the export began is judged too: that is where
    // the file is put, should a link on the way have changed since.
    *why = heldFileReason(movie, target);
    if (why->isEmpty())
        *why = heldFileReason(movie, mWriteTarget);
    if (!why->isEmpty()) {
        QLOG_WARN() << "ExportTask: not written over" << target << ":" << *why;
        return false;
    }
    if (!QFileInfo(mStagedPath).isFile()) {
        *why = writeFailureReason(target);
        return false;
    }
    int error = 0;
    if (mMayReplace) {
        // The file the user chose to replace keeps its permissions.
        const QFileInfo replaced(mWriteTarget);
        if (replaced.exists())
            QFile::setPermissions(mStagedPath, replaced.permissions());
        if (::rename(QFile::encodeName(mStagedPath).constData(), QFile::encodeName(mWriteTarget).constData()) != 0)
            error = errno;
    } else {
        // Nothing was there when the export began: nothing that came since is replaced.
        error = VFileUtils::renameWithoutReplacing(mStagedPath, mWriteTarget);
    }
    if (error == EEXIST) {
        *why = tr("a file was put there while the movie was exported, and it was left as it was");
        return false;
    }
    if (error != 0) {
        QLOG_ERROR() << "ExportTask: cannot name" << mWriteTarget << ":" << std::strerror(error);
        *why = writeFailureReason(target);
        return false;
    }
    discardStaged();
    {
        QMutexLocker lock(&mWrittenLock);
        mWrittenPaths << target;
    }
    return true;
}

void ExportTask::discardStaged()
{
    if (!mStagingFolder.isEmpty())
        QDir(mStagingFolder).removeRecursively();
    mStagingFolder.clear();
    mStagedPath.clear();
}

QStringList ExportTask::writtenPaths() const
{
    QMutexLocker lock(&mWrittenLock);
    return mWrittenPaths;
}

QString ExportTask::writeFailureReason(const QString& target) const
{
    const QFileInfo folder(QFileInfo(target).absolutePath());
    const QString shown = QDir::toNativeSeparators(folder.absoluteFilePath());
    if (!folder.isDir())
        return tr("the folder %1 is no longer there; was the drive removed?").arg(shown);
    if (!folder.isWritable())
        return tr("the folder %1 cannot be written to").arg(shown);
    return tr("it could not be written to %1; is the disk full?").arg(shown);
}

QString ExportTask::copyFailureReason(int result, const QString& target) const
{
    switch (result) {
    case FileCopyWithProgress::ResultSourceNotReadable:
    case FileCopyWithProgress::ResultShortRead:
        return tr("the movie could not be read from the library");
    case FileCopyWithProgress::ResultAborted:
        return tr("the copy was stopped");
    default:
        return writeFailureReason(target);
    }
}

int ExportTask::copyWhole(const QString& source, const QString& target)
{
    const auto progress = [this](qint64 bytes, qint64 total) { onBytesWritten(bytes, total); };
    return copyFileWithProgress(source, target, progress);
}

bool ExportTask::startClip(VMovie* movie, const QString& target, QString* why)
{
    mClipTargetPath = target;

    auto* exporter = new QuickTime::MovieExporter();
    connect(exporter, &QuickTime::MovieExporter::saveClipDone, this, &ExportTask::saveClipDone,
            Qt::DirectConnection);
    connect(exporter, &QuickTime::MovieExporter::saveClipProgress, this, &ExportTask::saveClipProgress,
            Qt::DirectConnection);
    mClipExporter = exporter;
    const int clipId =
        exporter->SaveClipToMovie(movie->path(), mStagedPath, movie->startTimeOffset(), movie->stopTimeOffset());
    // From here on the clip reports on the GUI thread, which may already be
    // in saveClipDone: nothing more is touched.
    if (clipId > 0)
        return true;

    // No engine (-1) or no movie opened (0): no report follows.
    QLOG_ERROR() << "ExportTask: the clip of" << movie->path() << "could not be started (" << clipId << ")";
    mClipExporter = nullptr;
    delete exporter;
    *why = clipId < 0 ? tr("the movie player could not be started") : tr("the movie could not be opened");
    return false;
}

void ExportTask::run()
{
    setTaskStarted(true);
    while (mIndex.load() < mMovies.size() && !VWorkerThreads::stopAsked(this)) {
        auto* movie = qobject_cast<VMovie*>(mMovies.at(mIndex.load()));
        if (movie)
            setProgressText(tr("Exporting %1", "exporting movie name").arg(movie->name()));
        const QString target = movie ? targetPath(movie) : QString();
        emit updateImportProgress();

        QString why;
        if (!movie) {
            movieFailed(movie, target, tr("it is not a movie"));
        } else if (target.isEmpty()) {
            movieFailed(movie, target, tr("no private folder could be made for it"));
        } else if (!(why = heldFileReason(movie, target)).isEmpty()) {
            // However the path was written (a link, "..", another hard link),
            // writing there would destroy what the library keeps.
            movieFailed(movie, target, why);
        } else if (!stage(target, &why)) {
            movieFailed(movie, target, why);
            if (movie->hasOffsetSegment())
                setProgressValue((mIndex.load() + 1) * kProgressPerMovie);
        } else if (movie->hasOffsetSegment()) {
            if (startClip(movie, target, &why))
                return; // saveClipDone goes on from the next movie
            movieFailed(movie, target, why);
            setProgressValue((mIndex.load() + 1) * kProgressPerMovie);
        } else {
            const int result = copyWhole(movie->path(), mStagedPath);
            if (result != FileCopyWithProgress::ResultCopied)
                movieFailed(movie, target, copyFailureReason(result, target));
            else if (!placeStaged(movie, target, &why))
                movieFailed(movie, target, why);
            else if (mExportPath.isEmpty())
                emit exportShareCompleted(movie, target, mUploadServiceName);
        }
        ++mIndex;
    }

    // No "completed" for an export that left a movie out; the row names it.
    setProgressText(hasFailures() ? tr("Export failed") : tr("Export completed."));
    setTaskStarted(false);
    emit updateImportProgress();
    emit exportCompleted();
}

void ExportTask::onBytesWritten(qint64 inBytesWritten, qint64 inBytesWrittenTotal)
{
    Q_UNUSED(inBytesWrittenTotal);
    const qint64 written = mBytesWritten.fetch_add(inBytesWritten) + inBytesWritten;
    // Movies without bytes (empty files) move nothing.
    if (mTotalSize > 0)
        setProgressValue(int(std::lround(float(written) / float(mTotalSize) * 100.0f)));
    emit updateImportProgress();
}

void ExportTask::saveClipDone(int inErrorCode)
{
    if (mClipExporter) {
        mClipExporter->deleteLater();
        mClipExporter = nullptr;
    }
    auto* movie = qobject_cast<VMovie*>(mMovies.value(mIndex.load()));
    // A clip written into a folder whose drive went meanwhile is not there.
    const bool written = (inErrorCode == 1 || inErrorCode == QuickTime::MovieExporter::kClipWithoutGpsTrack)
                         && QFileInfo(mStagedPath).isFile();
    QString reason;
    if (!written) {
        if (inErrorCode == -1)
            reason = tr("the export was stopped");
        else if (!movie || !QFileInfo(movie->path()).isFile())
            reason = tr("the movie could not be read from the library");
        else
            reason = writeFailureReason(mClipTargetPath);
        movieFailed(movie, mClipTargetPath, reason);
    } else if (!placeStaged(movie, mClipTargetPath, &reason)) {
        movieFailed(movie, mClipTargetPath, reason);
    } else {
        // A clip without its GPS track plays: it is kept, and what it lacks is said.
        if (inErrorCode == QuickTime::MovieExporter::kClipWithoutGpsTrack)
            addFailure({QFileInfo(mClipTargetPath).fileName(), tr("the clip was written without its GPS track")});
        if (mExportPath.isEmpty())
            emit exportShareCompleted(movie, mClipTargetPath, mUploadServiceName);
    }
    ++mIndex;
    setProgressValue(mIndex.load() * kProgressPerMovie);
    emit updateImportProgress();
    restart();
}

void ExportTask::saveClipProgress(int inProgress)
{
    const int value = mIndex.load() * kProgressPerMovie + inProgress;
    if (progressValue() < value) {
        setProgressValue(value);
        emit updateImportProgress();
    }
}

void ExportTask::restart()
{
    // The run that started the clip may not have returned yet; then the
    // restart waits for its finished(). Posted events keep their order, so a
    // finished() still queued from an earlier run is handled before any
    // later clip's end can ask again.
    if (isRunning())
        mRestartPending = true;
    else
        VWorkerThreads::start(this, QThread::NormalPriority);
}

void ExportTask::onThreadFinished()
{
    if (!mRestartPending)
        return;
    mRestartPending = false;
    VWorkerThreads::start(this, QThread::NormalPriority);
}
