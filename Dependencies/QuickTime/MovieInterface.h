#pragma once

#include <VGpsTrack.h>

#include <QDateTime>
#include <QImage>
#include <QSize>
#include <QString>

class QProgressBar;

namespace QuickTime
{
// A movie of the engine library without a view: its natural size, length,
// still frames and its GPS track, read once and cached, and written back.
// Used by the one thread that created it; the engine handle is closed by the
// destructor. The windowed player builds on it.
class MovieInterface
{
public:
    MovieInterface();
    ~MovieInterface();
    MovieInterface(const MovieInterface&) = delete;
    MovieInterface& operator=(const MovieInterface&) = delete;

    // Binds the engine library and initialises it; false when no engine was
    // found or its initialisation failed. Called once at start-up.
    static bool initReelvane();
    // Ends the engine's clip saves at the end of the program: none writes
    // any more, the running ones stop and are waited for at most timeoutMs.
    // True when none runs (also when the engine is not bound).
    static bool endClipSaves(int timeoutMs);
    // Ends the engine's playback at the end of the program: every player's
    // playback and sound threads end (waited for at most timeoutMs), and no
    // movie plays any more. True when no thread of the engine runs (also
    // when the engine is not bound).
    static bool endPlayback(int timeoutMs);

    // Opens the movie in the engine without a view; the display size is the
    // natural size fitted into playerSize (both sides even). With loadGps the
    // GPS track is read into the cache.
    //
    // The engine's reads of the movie and its decode of a frame hear the
    // stop of the thread that asks (stopAsked()): a worker asked to stop, by
    // its owner or by the end of the program, gets a null frame at once
    // instead of waiting for a slow card to give the rest of the picture.
    bool openWindowLess(const QString& path, const QSize& playerSize, bool loadGps);
    // Whether the calling thread's work was asked to stop: a worker
    // thread's stop (the end of the program included) or the cancel of a
    // background task; never on the GUI thread, whose work the end steps
    // through itself. A null frame then means a stopped one, not a movie
    // without pictures.
    static bool stopAsked();
    // Sets the movie path only, for the GPS operations without an open movie.
    void setPath(const QString& path);
    const QString& path() const { return mPath; }

    // Length in milliseconds (whole seconds of the engine); -1 when not open.
    qint64 length() const;
    // Length in seconds; -1.0 when not open.
    float movieDuration() const;
    // The natural size, read once and cached; the cache as it is when no
    // movie is open.
    QSize movieNaturalSize();
    // The natural size from the cache or freshly read; (0, 0) when not open.
    QSize movieNaturalSize() const;
    QSize displaySize() const { return mDisplaySize; }
    // Also sets the engine's view rectangle to (0, 0, width, height).
    void setPlayerSize(const QSize& size);
    QSize playerSize() const { return mPlayerSize; }

    // The frame at timeMs (a negative time: half the length) at the size (a
    // side of 0: the natural size). With a path the picture is also written
    // there, in the format of its suffix, and read back. Null on failure.
    QImage frame(qint64 timeMs, const QString& path, const QSize& size);
    // The frame at timeMs (a negative time: half the length) at exactly the
    // given size, the movie's picture converted to it in one step: a small
    // picture costs no whole-size one. Asked right after another frame of
    // the same time, the engine converts the picture it decoded for that.
    // Null on failure. The picture is RGB888, held in the engine's buffer.
    QImage frameAtSize(qint64 timeMs, const QSize& size);
    // The frame at half the length at the display size.
    QImage frame(const QString& path);

    // Appends the cached GPS track (read from the movie when the cache is
    // empty or reload is set) to track; true when track has a point then.
    bool fillGpsTrack(VGpsTrack* track, bool reload);
    // Replaces the movie's GPS text track with track. True only when the
    // track was written and the movie closed successfully.
    bool saveGpsTrack(const VGpsTrack* track, QProgressBar* bar);
    // Whether the cache holds a point with a valid position.
    bool haveValidGpsData() const;

    int movieId() const { return mMovieId; }
    QString deviceId() { return mDeviceId; }
    QDateTime beginsOn() const { return mBeginsOn; }
    QDateTime endsOn() const { return mEndsOn; }
    int loadTextTrack() { return -1; }
    int eraseGpsTrack() { return 0; }

protected:
    bool engineReady() const;
    QSize readNaturalSize() const;
    // The time the engine is asked for: timeMs, or half the length.
    qint64 frameTime(qint64 timeMs) const;

    QString mPath;
    int mMovieId = 0;
    QSize mDisplaySize{0, 0};
    QSize mNaturalSize{-1, -1};
    QString mDeviceId;
    QString mOpenedPath;
    QDateTime mBeginsOn;
    QDateTime mEndsOn;
    VGpsTrack mGpsTrack;
    QSize mPlayerSize{0, 0};
};

// A movie interface and nothing else.
class MovieInformation : public MovieInterface
{
};

class MovieFilePath
{
public:
    // The path as the engine takes it: unchanged.
    static QString quicktimeCompatibleFilePath(const QString& path) { return path; }
    // 2 for an MP4 file (suffix "mp4" in any case), 1 for "mov", 0 otherwise:
    // the container rule of the library's movie objects.
    static int movieType(const QString& path);
};
} // namespace QuickTime
