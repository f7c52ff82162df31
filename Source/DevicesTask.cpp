#include "DevicesTask.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <QsLog.h>

#include <VFileUtils.h>
#include <VMemory.h>
#include <VObjectStore.h>

namespace
{
const char kDeviceMovieTypeName[] = "DeviceMovie*";

// Registers the pointer type under its name once, so queued signals and
// variants can carry it.
int registerDeviceMovieType()
{
    static const int id = qRegisterMetaType<DeviceMovie*>(kDeviceMovieTypeName);
    return id;
}

std::function<void(const QString&)>& pictureMakingHook()
{
    static std::function<void(const QString&)> hook;
    return hook;
}
} // namespace

void DevicesTask::setPictureMakingHookForTesting(const std::function<void(const QString&)>& hook)
{
    pictureMakingHook() = hook;
}

DevicesTask::DevicesTask(QObject* parent)
    : VWorkerThread(parent)
{
    registerDeviceMovieType();
}

DevicesTask::~DevicesTask()
{
    // Destroying a running thread aborts the program.
    if (!stop()) {
        QLOG_ERROR() << "DevicesTask::~DevicesTask(): the scan of" << mDevicePath
                     << "did not stop in time; waiting for it.";
        wait();
    }
    freeMoviesNotTakenOver();
}

void DevicesTask::startWithDevicePath(const QString& path)
{
    mDevicePath = path;
    VWorkerThreads::start(this, QThread::InheritPriority);
}

bool DevicesTask::stop(int timeoutMs)
{
    mStopRequested = true;
    requestInterruption();
    const bool ended = isFinished() || !isRunning() || wait(timeoutMs);
    if (ended)
        freeMoviesNotTakenOver();
    return ended;
}

void DevicesTask::stopAndDeleteLater()
{
    // Connected first: a thread that ends between the look and the
    // connection is deleted all the same (a second deleteLater is harmless).
    connect(this, &QThread::finished, this, &QObject::deleteLater, Qt::UniqueConnection);
    if (stop(0) || isFinished() || !isRunning())
        deleteLater();
}

void DevicesTask::releaseMovie(DeviceMovie* movie)
{
    if (!movie)
        return;
    // The thread may be making the movie's picture right now: the movie
    // stays until it has ended, as a child of the task that is deleted
    // only then.
    auto* scan = qobject_cast<DevicesTask*>(movie->scan());
    if (scan && scan->isRunning()) {
        movie->setParent(scan);
        return;
    }
    // A dialog may still hold it for a moment.
    movie->deleteLater();
}

void DevicesTask::freeMoviesNotTakenOver()
{
    if (isRunning())
        return;
    for (const QPointer<DeviceMovie>& movie : qAsConst(mMovies)) {
        if (movie && !movie->parent())
            delete movie.data();
    }
    mMovies.clear();
}

bool DevicesTask::stopping() const
{
    return mStopRequested || VWorkerThreads::stopAsked();
}

void DevicesTask::run()
{
    if (!mDevicePath.isEmpty()) {
        findMoviesOnCamera(mDevicePath);
        loadMovieThumbnails();
        // The pictures made for the card were freed in this thread's heap,
        // which the C library keeps after the thread ends.
        VMemory::giveBackFreed();
    }
    post(Finished, nullptr);
}

void DevicesTask::findMoviesOnCamera(const QString& folder)
{
    const QDir dir(folder);
    // Sub-folders always, files by the movie patterns (any case); hidden
    // entries left out; folders and files sorted together by name.
    const QFileInfoList entries =
        dir.entryInfoList(VFileUtils::movieFileFilter(true), QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot,
                          QDir::Name | QDir::IgnoreCase);
    const QString dataFolder = dir.absoluteFilePath(VObjectStore::dataFolderName());
    for (const QFileInfo& entry : entries) {
        if (stopping())
            return;
        QCoreApplication::processEvents();
        if (entry.isDir()) {
            // A link to a folder may lead back up the card.
            if (!entry.isSymLink())
                findMoviesOnCamera(entry.absoluteFilePath());
            continue;
        }
        const QString path = entry.absoluteFilePath();
        QLOG_TRACE() << QStringLiteral("DevicesTask::findMoviesOnCamera(): found movie \"%1\"").arg(path);
        auto* movie = new DeviceMovie(path);
        // What is shown, and so what the view's Delete may remove.
        movie->setScannedFile(DeviceMovieFile::of(entry));
        movie->setMetadataDir(dataFolder);
        mMovies.append(movie);
        post(Found, movie);
    }
}

void DevicesTask::loadMovieThumbnails()
{
    // Pictures that exist already (stored thumbnails, the camera's THM
    // files) for every movie first; opening movies to make one comes last.
    QList<QPointer<DeviceMovie>> withoutPicture;
    for (const QPointer<DeviceMovie>& movie : QList<QPointer<DeviceMovie>>(mMovies)) {
        if (!thumbnail(movie, false) && !stopping())
            withoutPicture.append(movie);
    }
    for (const QPointer<DeviceMovie>& movie : qAsConst(withoutPicture)) {
        if (!thumbnail(movie, true) && movie && !stopping()) {
            QLOG_ERROR() << QStringLiteral("DevicesTask::loadMovieThumbnails(): Error loading movie thumbnail for "
                                           "\"%1\"")
                                .arg(movie->path());
        }
    }
}

bool DevicesTask::thumbnail(DeviceMovie* movie, bool generate)
{
    if (stopping())
        return false;
    QCoreApplication::processEvents();
    if (!movie)
        return false;
    QLOG_TRACE() << QStringLiteral("DevicesTask::loadMovieThumbnails(): loading thumbnail for movie \"%1\"")
                        .arg(movie->path());
    QImage picture = movie->frame(false);
    if (picture.isNull() && generate) {
        if (pictureMakingHook())
            pictureMakingHook()(movie->path());
        // Making the picture takes a while: a stop asked meanwhile leaves
        // the card as it is.
        picture = movie->makeFrame([this]() { return !stopping(); });
    }
    if (picture.isNull() || stopping())
        return false;
    post(ThumbnailReady, movie);
    return true;
}

void DevicesTask::post(Report_t report, DeviceMovie* movie)
{
    if (report == Found) {
        // The movie's frame item is made here, so that it moves with the
        // movie; the thumbnail passes fill it on this thread.
        movie->metadata(kMetadataType_MovieFrame, true, true);
        movie->moveToThread(thread());
    }
    // Queued to this object: dropped when the task is deleted first.
    QMetaObject::invokeMethod(
        this, [this, report, movie]() { deliver(report, movie); }, Qt::QueuedConnection);
}

void DevicesTask::deliver(Report_t report, DeviceMovie* movie)
{
    if (mStopRequested || VWorkerThreads::stopRequested())
        return;
    switch (report) {
    case Found:
        // Whoever takes the movie over hands it back to this scan when it
        // lets go of it while the scan runs.
        movie->setScan(this);
        emit movieOnCameraFound(movie, mDevicePath);
        break;
    case ThumbnailReady:
        emit importMovieFromCameraFinished(movie, mDevicePath);
        break;
    case Finished:
        emit importFromCameraFinished(mDevicePath);
        break;
    }
}
