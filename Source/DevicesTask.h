#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QThread>

#include <atomic>
#include <functional>

#include <VWorkerThreads.h>

#include "DeviceMovie.h"

// The scan of one camera's memory card, on a thread of its own: walks the
// card for movie files and reports each as a DeviceMovie, then reports each
// movie again once its thumbnail is ready (pictures that already exist
// first, pictures made from the movies second), and last the end of the
// scan. The reports are emitted on the thread the task object lives on.
//
// A scan can be stopped, by stop() or by the request every worker thread of
// the program honours (QThread::requestInterruption(), the end of the
// program): the request is checked before each entry of the card and before
// each thumbnail, a picture being made from a movie hears it too (the movie
// engine asks it between short reads of the card and between the frames it
// decodes, so a 4K movie on a slow card does not hold the stop), a picture
// made from a movie while the stop was asked is not written to the card,
// and a stopped scan reports nothing more, also not
// reports it had already queued. Movies no receiver took over
// (gave a parent) are freed with the task, and so are the movies a receiver
// lets go of while the scan still runs (releaseMovie()): a movie lives as
// long as the thread that may read or picture it. The destructor stops the
// scan and waits for its thread.
class DevicesTask : public VWorkerThread
{
    Q_OBJECT

public:
    explicit DevicesTask(QObject* parent = nullptr);
    ~DevicesTask() override;

    // Stores the path and starts the thread with the caller's priority.
    void startWithDevicePath(const QString& path);
    QString devicePath() const { return mDevicePath; }

    // Asks the scan to stop and waits at most timeoutMs for its thread;
    // true when the thread has ended. Reports not delivered yet are dropped.
    bool stop(int timeoutMs = 1000);
    bool isStopRequested() const { return mStopRequested.load(); }
    // Asks the scan to stop and deletes the task once its thread has ended,
    // without waiting for it (a task is never destroyed while its thread
    // runs); the movies handed back to it go with it.
    void stopAndDeleteLater();

    // Frees a movie that its list lets go of: when the scan that found it
    // still runs, the movie is handed back to that scan and freed with it
    // once its thread has ended; otherwise it is deleted later.
    static void releaseMovie(DeviceMovie* movie);

    // Test aid: called on the scan thread before a picture is made from a
    // movie, with the movie's path (an empty function removes it); it stands
    // for the time a large movie takes to picture.
    static void setPictureMakingHookForTesting(const std::function<void(const QString&)>& hook);

signals:
    void movieOnCameraFound(DeviceMovie* outImportMovie, QString outDeviceInstance);
    void importMovieFromCameraFinished(DeviceMovie* outImportMovie, QString outDeviceInstance);
    void importFromCameraFinished(QString outDeviceInstance);

protected:
    void run() override;
    void findMoviesOnCamera(const QString& folder);
    void loadMovieThumbnails();

private:
    enum Report_t
    {
        Found,
        ThumbnailReady,
        Finished
    };
    // Called on the scan thread: hands one report to the task's own thread.
    void post(Report_t report, DeviceMovie* movie);
    void deliver(Report_t report, DeviceMovie* movie);
    void freeMoviesNotTakenOver();
    // Asks the movie for its picture (making it with generate) and reports
    // it when there is one; false for none or a stopped scan.
    bool thumbnail(DeviceMovie* movie, bool generate);
    // On the scan thread: stop() or the workers' stop request came.
    bool stopping() const;

    QString mDevicePath;
    QList<QPointer<DeviceMovie>> mMovies;
    std::atomic_bool mStopRequested{false};
};
