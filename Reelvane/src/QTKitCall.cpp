#include "QTKitCall.h"

#include "ClipWriter.h"
#include "EngineTrace.h"
#include "MainThread.h"

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <thread>

using reelvane::trace;
using reelvane::tracef;

namespace
{
// Larger pictures than this are refused rather than allocated.
constexpr int kMaxThumbnailSide = 16384;
constexpr int kPositionTimerMs = 500;
constexpr int kStallRecheckMs = 1000;
// How long a clip save waits for the caller to register its callbacks, which
// it does right after the save call returns.
constexpr auto kCallbackRegistrationWait = std::chrono::seconds(2);

bool operator!=(const QTKitCall::MovieTime& a, const QTKitCall::MovieTime& b)
{
    return a.value != b.value || a.scale != b.scale;
}
} // namespace

QTKitCall::QTKitCall() = default;

QTKitCall::~QTKitCall()
{
    flushPendingText();
    dropTextCache();
}

void QTKitCall::retain()
{
    mReferences.fetch_add(1, std::memory_order_relaxed);
}

void QTKitCall::release()
{
    if (mReferences.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

float QTKitCall::wholeSeconds(const MovieTime& time)
{
    if (time.scale == 0)
        return 0.0f;
    return static_cast<float>(time.value / time.scale);
}

// ---- Opening and closing ----------------------------------------------------

void QTKitCall::OpenMovie(void* hostView, const std::string& path, int width, int height)
{
    trace("OpenMovie >>");
    {
        std::lock_guard<std::mutex> lock(mLock);
        nsview = hostView;
        movieName = path;
        mwidth = width;
        mheight = height;
        volumeVal = 1.0f;
        mplayrate = 1.0f;
        prevmediatime = -1.0f;
        prevmediatimeCheck = -1.0f;
        currentmediatime = 0.0f;
        mnaturalwidth = mnaturalheight = 0;
        ismuted = 0;
        isplaying = 0;
        mMovie.close();
        mHasView = false;
        misOpen = false;
        firedStopCheckTimer = false;
        {
            std::lock_guard<std::mutex> callbacks(mCallbackLock);
            mClosing = false;
        }
        mCallbacksClosed = false;
        movieFullScreen = false;
        {
            std::lock_guard<std::mutex> callbacks(mCallbackLock);
            StartedPlayingCB = nullptr;
            startedPlayingRef = nullptr;
            StoppedPlayingCB = nullptr;
            stoppedPlayingdRef = nullptr;
            PositionChangedCB = nullptr;
            positionChangedRef = nullptr;
            SaveClipDoneCB = nullptr;
            saveClipDoneChangedRef = nullptr;
            mHasPendingDone = false;
        }
        stopPositionTimer();
        openDelegate();
    }
    startPositionTimer();
    trace("OpenMovie <<");
}

void QTKitCall::openDelegate()
{
    trace("OpenMovieDelegate >>");
    if (!mMovie.open(movieName)) {
        trace("OpenMovieDelegate <<");
        return;
    }
    trace("OpenMovieDelegate: QTMovie established");
    mnaturalwidth = mMovie.naturalWidth();
    mnaturalheight = mMovie.naturalHeight();
    if (mwidth == 0)
        mwidth = mnaturalwidth;
    if (mheight == 0)
        mheight = mnaturalheight;
    mHasView = true;
    trace("OpenMovieDelegate: QTMovieView alloc'd");
    mduration = static_cast<float>(std::max<int64_t>(0, mMovie.movieDurationSeconds()));
    mMovieTime = MovieTime{0, mMovie.timeScale()};
    currqttime = prevqttime = mMovieTime;
    misOpen = true;
    trace("OpenMovieDelegate <<");
}

void QTKitCall::CloseMovie()
{
    mCallbacksClosed = true;
    std::lock_guard<std::mutex> lock(mLock);
    // The movie counts as closed before a clip save waiting for its
    // callbacks is woken, so the save it ends never writes the clip.
    misOpen = false;
    {
        std::lock_guard<std::mutex> callbacks(mCallbackLock);
        mClosing = true;
    }
    mCallbacksRegistered.notify_all();
    stopPositionTimer();
    closeDelegate();
}

void QTKitCall::closeDelegate()
{
    trace("CloseMovieDelegate >>");
    flushPendingText();
    dropTextCache();
    if (mHasView) {
        mMovie.close();
        mHasView = false;
    }
    trace("CloseMovieDelegate <<");
}

bool QTKitCall::isOpen() const
{
    std::lock_guard<std::mutex> lock(mLock);
    return misOpen;
}

// ---- Position timer -----------------------------------------------------------

void QTKitCall::startPositionTimer()
{
    // Without an event loop nothing could run the timer.
    if (!QCoreApplication::instance())
        return;
    unsigned generation;
    {
        std::lock_guard<std::mutex> lock(mLock);
        if (!misOpen)
            return;
        std::lock_guard<std::mutex> timerLock(mTimerLock);
        generation = ++mTimerGeneration;
    }
    retain(); // released when the timer is gone
    reelvane::postToMainThread([this, generation] {
        auto* timer = new QTimer();
        {
            // A close bumps the generation, so the generation alone tells
            // whether this opening still stands.
            std::lock_guard<std::mutex> timerLock(mTimerLock);
            if (generation != mTimerGeneration) {
                delete timer;
                timer = nullptr;
            } else {
                movieNSTimer = timer;
            }
        }
        if (!timer) {
            release();
            return;
        }
        QObject::connect(timer, &QTimer::timeout, [this] { MovieTimerCallback(); });
        timer->start(kPositionTimerMs);
    });
}

// Call with the lock held.
void QTKitCall::stopPositionTimer()
{
    QTimer* timer = nullptr;
    {
        std::lock_guard<std::mutex> timerLock(mTimerLock);
        ++mTimerGeneration;
        timer = movieNSTimer;
        movieNSTimer = nullptr;
    }
    if (timer) {
        reelvane::postToMainThread([this, timer] {
            delete timer;
            release();
        });
    }
}

void QTKitCall::MovieTimerCallback()
{
    bool started = false;
    bool stopped = false;
    bool positionChanged = false;
    bool scheduleRecheck = false;
    float position = 0.0f;
    {
        // Runs on the main thread: while another thread holds the movie (a
        // thumbnail decode, a clip) this tick is skipped, never waited for.
        std::unique_lock<std::mutex> lock(mLock, std::try_to_lock);
        if (!lock.owns_lock())
            return;
        currqttime = mMovieTime;
        if (!misOpen || !mHasView)
            return;
        if (currqttime != prevqttime) {
            currentmediatime = wholeSeconds(currqttime);
            if (currentmediatime != prevmediatime) {
                if (isplaying == 0) {
                    started = true;
                    isplaying = 1;
                }
                positionChanged = true;
                position = currentmediatime;
            }
            prevmediatime = currentmediatime;
            if (currentmediatime == mduration) {
                std::lock_guard<std::mutex> callbacks(mCallbackLock);
                if (StoppedPlayingCB && isplaying) {
                    stopped = true;
                    isplaying = 0;
                }
                movieFullScreen = false;
            }
        } else if (isplaying && prevmediatime > 0.0f && !firedStopCheckTimer) {
            firedStopCheckTimer = true;
            prevmediatimeCheck = currentmediatime;
            scheduleRecheck = true;
        }
        prevqttime = currqttime;
    }
    // Already on the main thread: the callbacks run in order, no lock held.
    if (started) {
        std::unique_lock<std::mutex> callbacks(mCallbackLock);
        const QTP_PlaybackCallback function = StartedPlayingCB;
        void* context = startedPlayingRef;
        callbacks.unlock();
        if (function)
            function(context);
    }
    if (positionChanged) {
        std::unique_lock<std::mutex> callbacks(mCallbackLock);
        const QTP_MediaTimeCallback function = PositionChangedCB;
        void* context = positionChangedRef;
        callbacks.unlock();
        if (function)
            function(context, position);
    }
    if (stopped) {
        std::unique_lock<std::mutex> callbacks(mCallbackLock);
        const QTP_PlaybackCallback function = StoppedPlayingCB;
        void* context = stoppedPlayingdRef;
        callbacks.unlock();
        if (function)
            function(context);
    }
    if (scheduleRecheck) {
        retain();
        QTimer::singleShot(kStallRecheckMs, QCoreApplication::instance(), [this] {
            MovieCheckedStoppedCallback();
            release();
        });
    }
}

void QTKitCall::MovieCheckedStoppedCallback()
{
    QTP_PlaybackCallback function = nullptr;
    void* context = nullptr;
    {
        std::unique_lock<std::mutex> lock(mLock, std::try_to_lock);
        if (!lock.owns_lock()) {
            // The movie is busy on another thread: look again a little later.
            retain();
            QTimer::singleShot(kStallRecheckMs, QCoreApplication::instance(), [this] {
                MovieCheckedStoppedCallback();
                release();
            });
            return;
        }
        firedStopCheckTimer = false;
        if (!misOpen || !mHasView)
            return;
        std::lock_guard<std::mutex> callbacks(mCallbackLock);
        if (wholeSeconds(mMovieTime) == prevmediatimeCheck && StoppedPlayingCB && isplaying) {
            function = StoppedPlayingCB;
            context = stoppedPlayingdRef;
            isplaying = 0;
        }
    }
    if (function)
        function(context);
}

// ---- Playback state and position --------------------------------------------

void QTKitCall::SetPlaybackRate(float rate)
{
    std::lock_guard<std::mutex> lock(mLock);
    if (!misOpen)
        return;
    mplayrate = rate;
}

void QTKitCall::PlayMovie()
{
    {
        std::lock_guard<std::mutex> lock(mLock);
        if (!mHasView || !misOpen)
            return;
        isplaying = 1;
    }
    fireStartedPlaying();
}

void QTKitCall::PauseMovie()
{
    {
        std::lock_guard<std::mutex> lock(mLock);
        if (!mHasView || !misOpen)
            return;
        isplaying = 0;
    }
    fireStoppedPlaying();
}

QTKitCall::MovieTime QTKitCall::movieTimeAt(float seconds) const
{
    if (!mHasView || !misOpen)
        return MovieTime{0, 0};
    const int32_t scale = mMovie.timeScale();
    const float product = static_cast<float>(scale) * seconds;
    if (!std::isfinite(product))
        return MovieTime{0, scale};
    return MovieTime{static_cast<int64_t>(product), scale};
}

QTKitCall::MovieTime QTKitCall::createQTTime(float seconds) const
{
    std::lock_guard<std::mutex> lock(mLock);
    return movieTimeAt(seconds);
}

void QTKitCall::SetMediaTime(float seconds)
{
    std::lock_guard<std::mutex> lock(mLock);
    currentmediatime = seconds;
    if (mHasView && misOpen)
        mMovieTime = movieTimeAt(currentmediatime);
}

float QTKitCall::GetMediaTime()
{
    float known;
    float refreshed = 0.0f;
    bool refresh = false;
    {
        std::lock_guard<std::mutex> lock(mLock);
        known = currentmediatime;
        if (mHasView && misOpen) {
            currentmediatime = wholeSeconds(mMovieTime);
            refreshed = currentmediatime;
            refresh = true;
        }
    }
    if (refresh)
        fireMediaTimeChanged(refreshed);
    return known;
}

float QTKitCall::GetMediaDuration()
{
    float result;
    {
        std::lock_guard<std::mutex> lock(mLock);
        if (mHasView && misOpen) {
            const int64_t video = mMovie.videoDurationSeconds();
            if (video >= 0)
                mduration = static_cast<float>(video);
        }
        result = mduration;
    }
    trace("GetMediaDuration >>");
    return result;
}

void QTKitCall::SetVolumeLevel(float volume)
{
    std::lock_guard<std::mutex> lock(mLock);
    volumeVal = volume;
}

float QTKitCall::GetVolumeLevel() const
{
    std::lock_guard<std::mutex> lock(mLock);
    return volumeVal;
}

void QTKitCall::SetMute(int mute)
{
    std::lock_guard<std::mutex> lock(mLock);
    ismuted = mute;
}

int QTKitCall::GetMute() const
{
    std::lock_guard<std::mutex> lock(mLock);
    return ismuted;
}

// ---- Sizes and the view -----------------------------------------------------

int QTKitCall::GetWidth() const
{
    std::lock_guard<std::mutex> lock(mLock);
    return mwidth;
}

int QTKitCall::GetHeight() const
{
    std::lock_guard<std::mutex> lock(mLock);
    return mheight;
}

int QTKitCall::GetNaturalWidth() const
{
    std::lock_guard<std::mutex> lock(mLock);
    return mnaturalwidth;
}

int QTKitCall::GetNaturalHeight() const
{
    std::lock_guard<std::mutex> lock(mLock);
    return mnaturalheight;
}

int QTKitCall::SetMovieFullScreen(bool on)
{
    std::lock_guard<std::mutex> lock(mLock);
    movieFullScreen = on;
    return 1;
}

int QTKitCall::SetMovieRect(int top, int left, int right, int bottom)
{
    std::lock_guard<std::mutex> lock(mLock);
    mtop = top;
    mleft = left;
    mright = right;
    mbottom = bottom;
    mheight = bottom - top;
    mwidth = right - left;
    return 1;
}

// ---- Thumbnails -------------------------------------------------------------

unsigned char* QTKitCall::GetThumbnail(float seconds, int width, int height, const std::string& path, bool save)
{
    std::lock_guard<std::mutex> lock(mLock);
    if (!misOpen)
        return nullptr;
    mThumbPosition = seconds;
    mThumbwidth = width;
    mThumbheight = height;
    mThumbfullPathName = path;
    mThumbsave = save;
    if (width <= 0 || height <= 0 || width > kMaxThumbnailSide || height > kMaxThumbnailSide)
        return nullptr;

    trace("GetThumbnailDelegate >>");
    unsigned char* picture = nullptr;
    if (mHasView) {
        trace("clipMovie >>");
        const double wanted = std::isfinite(seconds) ? std::trunc(static_cast<double>(seconds)) : 0.0;
        const AVFrame* frame = mMovie.frameAt(wanted);
        if (!frame) {
            trace("!thumbImage >>");
            frame = mMovie.frameAt(0.0);
        }
        if (frame) {
            trace("thumbImage >>");
            trace("tiffData >>");
            trace("imageData >>");
            picture = mConverter.toRgb24(frame, width, height, mMovie.rotation());
            if (picture) {
                trace("bmpBuffer >>");
                tracef("biSize=%d", 40);
                tracef("biWidth=%d", width);
                tracef("biHeight=%d", height);
                tracef("biPlanes=%d", 1);
                tracef("biBitCount=%d", 24);
                tracef("biCompression=%d", 0);
                tracef("biSizeImage=%d", width * height * 3);
                tracef("biXPelsPerMeter=%d", 0);
                tracef("biYPelsPerMeter=%d", 0);
                trace("BGR32ToRGB24 >>");
            }
        }
    }
    trace("GetThumbnailDelegate <<");
    return picture;
}

// ---- Clips --------------------------------------------------------------------

int QTKitCall::SaveClipToMovie(const std::string& destination, float start, float end)
{
    trace("SaveClipToMovie >>");
    {
        std::lock_guard<std::mutex> lock(mLock);
        mestartPos = start;
        msendPos = end;
        mclipCancelled = false;
        mclipfullpathName = destination;
        mHaveSavedClip = false;
    }
    retain(); // the save keeps the controller alive until it has finished
    try {
        std::thread([this] {
            saveClipDelegate();
            release();
        }).detach();
    } catch (const std::system_error&) {
        fireSaveClipDone(-128);
        release();
    }
    trace("SaveClipToMovie <<");
    return 1;
}

void QTKitCall::saveClipDelegate()
{
    {
        std::unique_lock<std::mutex> callbacks(mCallbackLock);
        mCallbacksRegistered.wait_for(callbacks, kCallbackRegistrationWait,
                                      [this] { return (SaveClipDoneCB && SaveClipProgressCB) || mClosing; });
    }
    trace("SaveClipToMovieDelegate >>");
    bool written = false;
    std::string source;
    std::string destination;
    float start;
    float end;
    bool open;
    {
        std::lock_guard<std::mutex> lock(mLock);
        open = mHasView && misOpen;
        source = movieName;
        destination = mclipfullpathName;
        start = mestartPos;
        end = msendPos;
    }
    if (open) {
        trace("SaveClipToMovieDelegate: movie is open");
        // Whole seconds: the start cut, and the length (end - start) cut.
        const double from = std::isfinite(start) ? std::trunc(double(start)) : 0.0;
        const float length = end - start;
        const double seconds = std::isfinite(length) ? std::trunc(double(length)) : 0.0;
        if (seconds > 0.0) {
            trace("SaveClipToMovieDelegate: QTMovie inited");
            reelvane::ClipWriter writer;
            writer.setExactPresentation(true);
            written = writer.write(source, destination, {{from, from + seconds}},
                                   [this](int percent) { fireSaveClipProgress(percent); });
            if (written && !writer.writtenRanges().empty()) {
                std::lock_guard<std::mutex> lock(mLock);
                mHaveSavedClip = true;
                mSavedClipStart = float(writer.writtenRanges().front().start);
                mSavedClipEnd = float(writer.writtenRanges().front().end);
            }
        }
    }
    bool cancelled;
    {
        // The source is let go as a close does; the handle stays registered.
        std::lock_guard<std::mutex> lock(mLock);
        closeDelegate();
        cancelled = mclipCancelled;
    }
    fireSaveClipDone(cancelled ? -1 : written ? 1 : -128);
    trace("SaveClipToMovieDelegate <<");
}

bool QTKitCall::savedClipRange(float* start, float* end) const
{
    std::lock_guard<std::mutex> lock(mLock);
    if (!mHaveSavedClip)
        return false;
    if (start)
        *start = mSavedClipStart;
    if (end)
        *end = mSavedClipEnd;
    return true;
}

int QTKitCall::ApplyClipsToMovie(bool on, int count, const QTCLip* clips)
{
    std::lock_guard<std::mutex> lock(mLock);
    if (!misOpen)
        return 0;
    if (on && clips) {
        for (int i = 0; i < count; ++i)
            mClipList.push_back(clips[i]);
    }
    mclipsOn = on;
    return 1;
}

int QTKitCall::SaveClipsToMovie(const std::string& destination, int count, const QTCLip* clips)
{
    std::string source;
    {
        std::lock_guard<std::mutex> lock(mLock);
        if (!misOpen)
            return 0;
        source = movieName;
    }
    std::vector<reelvane::ClipWriter::Range> ranges;
    for (int i = 0; clips && i < count; ++i)
        ranges.push_back({double(clips[i].start), double(clips[i].end)});
    reelvane::ClipWriter writer;
    const bool written = !ranges.empty() && writer.write(source, destination, ranges, nullptr);
    fireSaveClipDone(written ? 0 : -1);
    return 1;
}

void QTKitCall::postCallback(std::function<void()> call)
{
    // A callback still queued when its handle is closed is dropped: the
    // caller may have freed its context right after the close.
    retain();
    reelvane::postToMainThread([this, call = std::move(call)] {
        if (!mCallbacksClosed.load())
            call();
        release();
    });
}

void QTKitCall::fireSaveClipProgress(int percent)
{
    QTP_SaveClipProgressCallback function;
    void* context;
    {
        std::lock_guard<std::mutex> lock(mCallbackLock);
        function = SaveClipProgressCB;
        context = saveClipProgressChangedRef;
    }
    if (function)
        postCallback([function, context, percent] { function(context, percent); });
}

void QTKitCall::fireSaveClipDone(int code)
{
    QTP_SaveClipDoneCallback function;
    void* context;
    {
        std::lock_guard<std::mutex> lock(mCallbackLock);
        function = SaveClipDoneCB;
        context = saveClipDoneChangedRef;
        if (!function) {
            // Kept for the callback that the caller is about to register.
            mHasPendingDone = true;
            mPendingDone = code;
            return;
        }
    }
    postCallback([function, context, code] { function(context, code); });
}

// ---- Callbacks --------------------------------------------------------------

void QTKitCall::SetStartedPlayingCallbackFunc(QTP_PlaybackCallback function, void* context)
{
    std::lock_guard<std::mutex> lock(mCallbackLock);
    StartedPlayingCB = function;
    startedPlayingRef = context;
}

void QTKitCall::SetStoppedPlayingCallbackFunc(QTP_PlaybackCallback function, void* context)
{
    std::lock_guard<std::mutex> lock(mCallbackLock);
    StoppedPlayingCB = function;
    stoppedPlayingdRef = context;
}

void QTKitCall::SetPositionChangedCallbackFunc(QTP_MediaTimeCallback function, void* context)
{
    {
        std::lock_guard<std::mutex> lock(mCallbackLock);
        PositionChangedCB = function;
        positionChangedRef = context;
    }
    // The new receiver learns the position at once, on the registering thread.
    if (function)
        function(context, 0.0f);
}

void QTKitCall::SetSaveClipDoneCallbackFunc(QTP_SaveClipDoneCallback function, void* context)
{
    bool deliver = false;
    int code = 0;
    {
        std::lock_guard<std::mutex> lock(mCallbackLock);
        SaveClipDoneCB = function;
        saveClipDoneChangedRef = context;
        if (function && mHasPendingDone) {
            deliver = true;
            code = mPendingDone;
            mHasPendingDone = false;
        }
    }
    mCallbacksRegistered.notify_all();
    if (deliver)
        postCallback([function, context, code] { function(context, code); });
}

void QTKitCall::SetSaveClipProgressCallbackFunc(QTP_SaveClipProgressCallback function, void* context)
{
    {
        std::lock_guard<std::mutex> lock(mCallbackLock);
        SaveClipProgressCB = function;
        saveClipProgressChangedRef = context;
    }
    mCallbacksRegistered.notify_all();
}

void QTKitCall::fireStartedPlaying()
{
    QTP_PlaybackCallback function;
    void* context;
    {
        std::lock_guard<std::mutex> lock(mCallbackLock);
        function = StartedPlayingCB;
        context = startedPlayingRef;
    }
    if (function)
        postCallback([function, context] { function(context); });
}

void QTKitCall::fireStoppedPlaying()
{
    QTP_PlaybackCallback function;
    void* context;
    {
        std::lock_guard<std::mutex> lock(mCallbackLock);
        function = StoppedPlayingCB;
        context = stoppedPlayingdRef;
    }
    if (function)
        postCallback([function, context] { function(context); });
}

void QTKitCall::fireMediaTimeChanged(float seconds)
{
    QTP_MediaTimeCallback function;
    void* context;
    {
        std::lock_guard<std::mutex> lock(mCallbackLock);
        function = PositionChangedCB;
        context = positionChangedRef;
    }
    if (function)
        postCallback([function, context, seconds] { function(context, seconds); });
}
