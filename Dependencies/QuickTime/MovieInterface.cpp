/*
 * Wraps one movie opened in the engine library, with no view, through the library's bound function
 * pointers. openWindowLess binds the library and opens the movie with a stop callback, then works
 * out the natural and display sizes. After that, length, sizes and frames are read through the
 * handle only while engineReady() holds. A frame is taken from the engine's thumbnail buffer and
 * can also be written to a file and read back. The GPS track is read once through the media
 * library's movie object into mGpsTrack and cached, and saveGpsTrack rewrites the movie's GPS text
 * track, which only takes effect when the movie is closed.
 */
#include "MovieInterface.h"

#include "VideoPlayer.h"

#include <MediaModule.h>
#include <VBackgroundTask.h>
#include <VImageFileWriter.h>
#include <VWorkerThreads.h>
#include <MovieMedia.h>
#include <QsLog.h>

#include <QDir>
#include <QFileInfo>
#include <QProgressBar>

#include <cstdlib>
#include <memory>

namespace QuickTime
{
namespace
{
// The device id before a movie is opened; openWindowLess replaces it with kOpenedDevice once it
// has a valid handle.
const char kNoDevice[] = "No device";
const char kOpenedDevice[] = "Pexaru";

// Each odd side grows by one pixel.
QSize evenSize(QSize size)
{
    // A 641x359 size becomes 642x360. A negative odd side such as -1 becomes 0, because -1 % 2 is
    // -1 in C++.
    if (size.width() % 2 != 0)
        size.setWidth(size.width() + 1);
    if (size.height() % 2 != 0)
        size.setHeight(size.height() + 1);
    return size;
}

// The cleanup function handed to QImage in frameAtSize: it releases the engine's buffer with
// std::free once the last image sharing it is gone.
void freeBuffer(void* buffer)
{
    std::free(buffer);
}

// The engine asks this on the thread that reads or decodes the movie, which
// is the thread that called it.
int32_t callerStopAsked(void*)
{
    // A nonzero answer tells the engine to abandon its read or decode. The context argument is
    // ignored, and openWindowLess passes nullptr for it.
    return MovieInterface::stopAsked() ? 1 : 0;
}
} // namespace

bool MovieInterface::stopAsked()
{
    // Checked first, so a worker's stop request ends the work whatever kind of thread is running
    // it.
    if (VWorkerThreads::workerStopAsked())
        return true;
    // A background task's cancel is a status of its own, not the thread's
    // stop request.
    const auto* task = qobject_cast<const VBackgroundTask*>(QThread::currentThread());
    // A thread that is not a VBackgroundTask gets a null cast here and so counts as not cancelled.
    return task && task->isCanceled();
}

int MovieFilePath::movieType(const QString& path)
{
    // Delegates to the media library, so the engine wrapper and the library's movie objects
    // classify containers by the same rule.
    return MediaModule::movieType(path);
}

bool MovieInterface::endClipSaves(int timeoutMs)
{
    // With no bound engine no save can be running, so the answer is true rather than a failure.
    // The engine reports success as 1.
    if (gQTPState != QTP_IsReady || !QTP_EndClipSaves)
        return true;
    return QTP_EndClipSaves(timeoutMs) == 1;
}

bool MovieInterface::endPlayback(int timeoutMs)
{
    if (gQTPState != QTP_IsReady || !QTP_EndPlayback)
        return true;
    // Any engine result other than 1 reads as false.
    return QTP_EndPlayback(timeoutMs) == 1;
}

bool MovieInterface::initReelvane()
{
    // InitFunctionPtrs binds the library's entry points; none of the QTP_ pointers may be called
    // unless it reports QTP_IsReady.
    if (InitFunctionPtrs() != QTP_IsReady) {
        QLOG_INFO() << "Loading Reelvane library  - failed.";
        return false;
    }
    QLOG_INFO() << "Loading Reelvane library - success.";
    QLOG_INFO() << "Initializing Reelvane library with QuickTime player.";

    int32_t error = 0;
    // A missing initialise entry point counts as result -1, a failure. In that case error is never
    // filled in and stays 0.
    const int32_t result = QTP_InitializeMoviesAndReturnError ? QTP_InitializeMoviesAndReturnError(0, &error) : -1;
    if (result != 0) {
        QLOG_INFO() << "QuickTime initialization - failed.";
        QLOG_INFO() << qPrintable(QStringLiteral("QuickTime error code: %1").arg(result));
    } else {
        QLOG_INFO() << "QuickTime initialization - success.";
    }
    // error is only logged. The return value rests on result alone, so a nonzero error with a
    // result of 0 still returns true.
    if (error != 0) {
        QLOG_INFO() << "Travlen InitializeMovies initialization - failed.";
        QLOG_INFO() << qPrintable(QStringLiteral("Travlen InitializeMovies error code: %1").arg(error));
    } else {
        QLOG_INFO() << "Travlen InitializeMovies initialization - success.";
    }
    return result == 0;
}

// mNaturalSize starts at (-1, -1), so it is read from the engine the first time it is needed.
MovieInterface::MovieInterface() : mDeviceId(QString::fromLatin1(kNoDevice))
{
}

MovieInterface::~MovieInterface()
{
    // Resetting mMovieId to 0 makes engineReady() false for anything that runs later in teardown.
    if (mMovieId != 0 && gQTPState == QTP_IsReady && QTP_CloseMovie) {
        QLOG_TRACE() << qPrintable(QStringLiteral("Closing QT movie interface #%1").arg(mMovieId));
        QTP_CloseMovie(mMovieId);
        mMovieId = 0;
    }
}

bool MovieInterface::engineReady() const
{
    // A nonzero handle from an earlier open is useless once the engine state leaves QTP_IsReady,
    // so both conditions are tested.
    return mMovieId != 0 && gQTPState == QTP_IsReady;
}

QSize MovieInterface::readNaturalSize() const
{
    if (!engineReady())
        return QSize(0, 0);
    // A missing entry point gives 0 for that side, which callers treat as an unknown size (a side
    // below 1).
    const int width = QTP_GetNaturalWidth ? QTP_GetNaturalWidth(mMovieId) : 0;
    const int height = QTP_GetNaturalHeight ? QTP_GetNaturalHeight(mMovieId) : 0;
    return QSize(width, height);
}

bool MovieInterface::openWindowLess(const QString& path, const QSize& playerSize, bool loadGps)
{
    // The path and player size are recorded even when the open fails, so fillGpsTrack can still
    // read the GPS track from mPath.
    mPath = path;
    mPlayerSize = playerSize;
    if (InitFunctionPtrs() != QTP_IsReady || !QTP_OpenMovieWithoutWindow) {
        QLOG_ERROR() << "MovieInterface::openWindowLess() failed as InitFunctionPtrs() != QTP_IsReady";
        return false;
    }
    // The plain open gets 1 for any file that movieType does not classify as MP4 (2), and 0 for an
    // MP4 file.
    const int unused = MovieFilePath::movieType(path) != 2 ? 1 : 0;
    // The variant with a stop callback is used whenever the library provides it, so its reads and
    // decodes check callerStopAsked on the calling thread.
    mMovieId = QTP_OpenMovieWithoutWindowAndStop
                   ? QTP_OpenMovieWithoutWindowAndStop(path.toUtf8().constData(), nullptr, &callerStopAsked)
                   : QTP_OpenMovieWithoutWindow(path.toUtf8().constData(), unused);
    QLOG_TRACE() << qPrintable(QStringLiteral("Opened QT window less movie interface #%1").arg(mMovieId));
    if (!engineReady()) {
        QLOG_ERROR() << "MovieInterface::openWindowLess() failed as !mMovieId || gQTPState == QTP_NotReady";
        return false;
    }
    mOpenedPath = path;
    // A natural size already cached by an earlier open of this object is kept; the engine is asked
    // only when a side is below 1.
    if (mNaturalSize.width() < 1 || mNaturalSize.height() < 1)
        mNaturalSize = readNaturalSize();

    // With no player size or no natural size there is nothing to fit against, so the natural size
    // is used as is.
    if (mPlayerSize.width() < 1 || mPlayerSize.height() < 1 || mNaturalSize.width() < 1
        || mNaturalSize.height() < 1) {
        mDisplaySize = mNaturalSize;
    } else {
        // The smaller ratio keeps the whole picture inside the player. For a 1280x720 movie in a
        // 640x480 player, the ratios are 480/720 = 0.667 and 640/1280 = 0.5, so the scale is 0.5
        // and the display is 640x360.
        const float scale = qMin(float(mPlayerSize.height()) / float(mNaturalSize.height()),
                                 float(mPlayerSize.width()) / float(mNaturalSize.width()));
        // int() truncates toward zero, which can leave an odd side; evenSize rounds it up on the
        // next line.
        mDisplaySize = QSize(int(float(mNaturalSize.width()) * scale), int(scale * float(mNaturalSize.height())));
    }
    mDisplaySize = evenSize(mDisplaySize);
    mDeviceId = QString::fromLatin1(kOpenedDevice);

    // This only fills the mGpsTrack cache; the copy appended to the local track is thrown away.
    if (loadGps) {
        VGpsTrack discarded;
        fillGpsTrack(&discarded, false);
    }
    return true;
}

void MovieInterface::setPath(const QString& path)
{
    mPath = path;
}

qint64 MovieInterface::length() const
{
    // The engine's seconds are scaled to milliseconds and truncated toward zero, so 12.3456 s
    // becomes 12345 ms.
    if (!engineReady() || !QTP_GetMediaDuration)
        return -1;
    return qint64(QTP_GetMediaDuration(mMovieId) * 1000.0f);
}

float MovieInterface::movieDuration() const
{
    if (!engineReady() || !QTP_GetMediaDuration)
        return -1.0f;
    return QTP_GetMediaDuration(mMovieId);
}

QSize MovieInterface::movieNaturalSize()
{
    // The cache is filled only while a movie is open and the cached size is unknown. With no movie
    // open, the cached value is returned as it is, possibly (-1, -1).
    if (engineReady() && (mNaturalSize.width() < 1 || mNaturalSize.height() < 1))
        mNaturalSize = readNaturalSize();
    return mNaturalSize;
}

QSize MovieInterface::movieNaturalSize() const
{
    if (!engineReady())
        return QSize(0, 0);
    // The const overload never writes the cache, so it asks the engine again on every call while
    // the cached size is unknown.
    if (mNaturalSize.width() >= 1 && mNaturalSize.height() >= 1)
        return mNaturalSize;
    return readNaturalSize();
}

void MovieInterface::setPlayerSize(const QSize& size)
{
    mPlayerSize = size;
    // The size is stored even with no movie open; it is passed to the engine only when a handle is
    // valid.
    if (engineReady() && QTP_SetMovieRect)
        QTP_SetMovieRect(mMovieId, 0, 0, size.width(), size.height());
}

qint64 MovieInterface::frameTime(qint64 timeMs) const
{
    // Any negative time means the middle of the movie, so a 10.0 s movie gives 5000 ms.
    // frameAtSize checks that the duration entry point is bound before this runs.
    if (timeMs >= 0)
        return timeMs;
    return qint64(double(QTP_GetMediaDuration(mMovieId)) * 0.5 * 1000.0);
}

QImage MovieInterface::frameAtSize(qint64 timeMs, const QSize& size)
{
    if (!engineReady() || !QTP_GetThumbnail || !QTP_GetMediaDuration) {
        QLOG_ERROR() << "MovieInterface::frame(): error: not ready.";
        return QImage();
    }
    // A worker asked to stop takes no picture (its open may have been cut
    // short as well).
    if (stopAsked()) {
        QLOG_INFO() << "MovieInterface::frame(): the frame of" << mPath << "was stopped.";
        return QImage();
    }
    // A requested side below 1 gives a null image before the engine is asked for anything.
    if (size.width() < 1 || size.height() < 1) {
        QLOG_ERROR() << "MovieInterface::frame(): QTP_GetThumbnail() returned NULL.";
        return QImage();
    }
    const qint64 time = frameTime(timeMs);
    // The time goes to the engine in seconds, so 5000 ms is asked for as 5.0.
    unsigned char* buffer =
        QTP_GetThumbnail(mMovieId, float(time) / 1000.0f, size.width(), size.height(), 0, 0);
    if (!buffer) {
        // A null buffer after a stop request is logged as a stop rather than an engine failure,
        // since the stop callback may have cut the decode short.
        if (stopAsked())
            QLOG_INFO() << "MovieInterface::frame(): the frame of" << mPath << "was stopped.";
        else
            QLOG_ERROR() << "MovieInterface::frame(): QTP_GetThumbnail() returned NULL.";
        return QImage();
    }
    // The picture is the engine's buffer itself, freed with the last copy
    // of the image: a whole 4K frame is not copied once more.
    const QImage picture(buffer, size.width(), size.height(), size.width() * 3, QImage::Format_RGB888, freeBuffer,
                         buffer);
    // When the image could not be built around the buffer, the buffer is freed by hand here.
    if (picture.isNull()) {
        std::free(buffer);
        QLOG_ERROR() << "Failed to convert the byte array returned from QTP_GetThumbnail() to a QImage";
    }
    return picture;
}

QImage MovieInterface::frame(qint64 timeMs, const QString& path, const QSize& size)
{
    // No size (a side of 0, or an invalid size): the natural size.
    QSize frameSize = size;
    // The natural size stands in only while a movie is open; without one, frameAtSize returns a
    // null image anyway.
    if (engineReady() && (frameSize.width() < 1 || frameSize.height() < 1))
        frameSize = movieNaturalSize();
    // Requested sizes are made even too, so asking for 101x75 returns a 102x76 picture.
    const QImage picture = frameAtSize(timeMs, evenSize(frameSize));
    if (picture.isNull())
        return QImage();
    // Without a path, the picture returned is still backed by the engine's buffer.
    if (path.isEmpty())
        return picture;

    // Replaced in one step: a failed write keeps the picture that was there.
    if (!VImageFileWriter::writeImage(picture, path, QString())) {
        QLOG_ERROR() << qPrintable(QStringLiteral("Failed to save the movie thumbnail to %1").arg(path));
        return QImage();
    }
    // The file is read back so the caller gets the picture as it was stored, in the format chosen
    // by the suffix.
    QImage written;
    if (!written.load(path)) {
        QLOG_ERROR() << qPrintable(QStringLiteral("Failed to load %1").arg(path));
        return QImage();
    }
    return written;
}

QImage MovieInterface::frame(const QString& path)
{
    // openWindowLess fitted mDisplaySize and made it even. Before a successful open it is (0, 0),
    // and frame() then uses the natural size if a movie is open.
    return frame(-1, path, mDisplaySize);
}

bool MovieInterface::fillGpsTrack(VGpsTrack* track, bool reload)
{
    // With reload the cache is emptied, so the block below reads the movie again; an empty cache
    // is read in any case.
    if (reload && !mGpsTrack.isEmpty())
        mGpsTrack.clear();
    if (mGpsTrack.isEmpty()) {
        std::unique_ptr<MovieMedia> media(MediaModule::instantiateMovieMedia(mPath));
        // Failures are only logged, and the cache may then stay empty; the caller learns of that
        // through the return value.
        if (!media->open(mPath, false)) {
            QLOG_ERROR() << "MovieInterface::fillGpsTrack(): MovieMedia::open() returned false.";
        } else {
            if (!media->loadGpsTrack(&mGpsTrack)) {
                QLOG_ERROR() << "MovieInterface::fillGpsTrack(): MovieMedia::loadGpsTrack() returned false.";
            }
            if (!media->close()) {
                QLOG_ERROR() << "MovieInterface::fillGpsTrack(): MovieMedia::close() returned false.";
            }
        }
        // These two calls run even when nothing was read, marking the cached track as synchronised
        // with the movie.
        mGpsTrack.setValidDataCounts();
        mGpsTrack.setSynchronizedWithMovie(true);
    }
    if (!track)
        return false;
    // The cache is appended to whatever the caller's track already holds, so a track that was not
    // empty returns true even when the movie had no GPS data.
    track->append(mGpsTrack);
    return !track->isEmpty();
}

bool MovieInterface::saveGpsTrack(const VGpsTrack* track, QProgressBar* bar)
{
    // An empty track is refused before the movie is opened for writing, so an existing GPS track
    // is never deleted without a replacement.
    if (!track || track->isEmpty())
        return false;
    // The bar only gets its range here; nothing in this method advances its value.
    if (bar)
        bar->setRange(0, track->count());

    bool saved = false;
    std::unique_ptr<MovieMedia> media(MediaModule::instantiateMovieMedia(mPath));
    if (!media->open(mPath, true)) {
        QLOG_ERROR() << "MovieInterface::saveGpsTrack(): MovieMedia::open() returned false.";
        return false;
    }
    // Stays true when the movie has no GPS track to remove.
    bool oldTrackGone = true;
    if (media->containsTextTrack(TextTrackTypeNmea)) {
        QLOG_INFO() << "MovieInterface::saveGpsTrack(): Movie reported to contain a GPS track; trying to delete it "
                       "now.";
        if (media->deleteTextTrack(TextTrackTypeNmea, -1)) {
            QLOG_INFO() << "MovieInterface::saveGpsTrack(): Successfully deleted the old GPS track.";
        } else {
            QLOG_ERROR() << "MovieInterface::saveGpsTrack(): MovieMedia::deleteTextTrack() returned false. The "
                            "movie may not have contained a GPS track.";
            oldTrackGone = false;
        }
    }
    // A second GPS track beside an old one that could not be removed would
    // never be read: the old one comes first.
    if (oldTrackGone && media->isOpen()) {
        saved = media->saveGpsTrack(track);
        if (saved) {
            QLOG_INFO() << "MovieInterface::saveGpsTrack(): MovieMedia::saveGpsTrack() returned true.";
        } else {
            QLOG_ERROR() << "MovieInterface::saveGpsTrack(): MovieMedia::saveGpsTrack() returned false.";
        }
    }
    // Closing writes the changes. When the new track could not be written,
    // the media object is dropped unclosed and the movie keeps its old track.
    if (saved && media->isOpen()) {
        if (media->close()) {
            QLOG_INFO() << "MovieInterface::saveGpsTrack(): successfully saved the track.";
        } else {
            QLOG_ERROR() << "MovieInterface::saveGpsTrack(): MovieMedia::close() returned false.";
            saved = false;
        }
    }
    return saved;
}

bool MovieInterface::haveValidGpsData() const
{
    // Counts only cached points with a valid position. The cache is not loaded here, so this is
    // false until fillGpsTrack has read a track, or openWindowLess has with loadGps.
    return mGpsTrack.validDataCount(GeoPosition) > 0;
}
} // namespace QuickTime
