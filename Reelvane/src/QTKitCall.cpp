#include "QTKitCall.h"

#include "ClipWriter.h"
#include "EngineThreads.h"
#include "EngineTrace.h"
#include "MainThread.h"
#include "PictureHost.h"
#include "PlaybackClock.h"
#include "PlaybackCore.h"

#include <QApplication>
#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <chrono>
#include <climits>
#include <cmath>
#include <future>
#include <memory>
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
// How long an open from another thread waits for the GUI thread to make
// the movie view.
constexpr auto kViewCreationWait = std::chrono::seconds(5);

// The clip saves running on threads of their own, so that the end of the
// program (or of the engine) can end them and wait for them: none starts once
// the end was asked, and a running one stops at its next packet.
struct ClipSaves
{
    std::mutex lock;
    std::condition_variable ended;
    int running = 0;
    bool ending = false;
};

ClipSaves& clipSaves()
{
    // Never destroyed: a save may still end while the process's static
    // objects go.
    static ClipSaves* saves = new ClipSaves;
    return *saves;
}

bool clipSavesEnding()
{
    ClipSaves& saves = clipSaves();
    std::lock_guard<std::mutex> lock(saves.lock);
    return saves.ending;
}

bool onGuiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// Runs view work on the GUI thread: at once when called there, else
// queued. Without an application there are no views to work on.
void onGui(std::function<void()> work)
{
    if (!QCoreApplication::instance())
        return;
    if (onGuiThread())
        work();
    else
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

bool operator!=(const QTKitCall::MovieTime& a, const QTKitCall::MovieTime& b)
{
    return a.value != b.value || a.scale != b.scale;
}
} // namespace

QTKitCall::QTKitCall()
    : mTimeSource(std::make_shared<reelvane::SwitchableTimeSource>()),
      mFrameSlot(std::make_shared<reelvane::FrameSlot>())
{
}

QTKitCall::~QTKitCall()
{
    // A controller let go without a close: playback ends before the fields
    // it reports into, and the view leaves its host.
    mCore.reset();
    dropView();
    flushPendingText();
    dropTextCache();
}

bool QTKitCall::tryRetain()
{
    // A count already at 0 means the controller is being destroyed.
    int count = mReferences.load(std::memory_order_relaxed);
    while (count > 0 && !mReferences.compare_exchange_weak(count, count + 1, std::memory_order_acq_rel))
        ;
    return count > 0;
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

void QTKitCall::OpenMovie(void* hostView, const std::string& path, int width, int height, int decoderThreads)
{
    trace("OpenMovie >>");
    {
        std::lock_guard<std::mutex> lock(mLock);
        nsview = hostView;
        mDecoderThreads = decoderThreads;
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
        mLoop = false;
        mSeekSeconds = 0.0;
        mCore.reset();
        dropView();
        mClipList.clear();
        mclipsOn = false;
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

void QTKitCall::SetStopAskedCallbackFunc(QTP_StopAskedCallback function, void* context)
{
    std::lock_guard<std::mutex> lock(mLock);
    if (!function) {
        mMovie.setStopCheck({});
        return;
    }
    mMovie.setStopCheck([function, context]() { return function(context) != 0; });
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
    if (nsview) {
        createView(nsview);
        ensureCore();
    }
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
    // The playback threads end before the movie goes; the view leaves its
    // host, so no picture and no paint reach it after the close.
    mCore.reset();
    dropView();
    // The last picture shown goes with the movie.
    mFrameSlot->put(QImage());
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
        refreshMovieTime();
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
                if (movieFullScreen) {
                    movieFullScreen = false;
                    applyFullScreen(false);
                }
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
        // The reference goes with the timer's call, also when the
        // application ends before the timer fires.
        retain();
        const auto held = std::make_shared<QTKitCallRef>(this);
        QTimer::singleShot(kStallRecheckMs, QCoreApplication::instance(),
                           [this, held] { MovieCheckedStoppedCallback(); });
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
            const auto held = std::make_shared<QTKitCallRef>(this);
            QTimer::singleShot(kStallRecheckMs, QCoreApplication::instance(),
                               [this, held] { MovieCheckedStoppedCallback(); });
            return;
        }
        firedStopCheckTimer = false;
        if (!misOpen || !mHasView)
            return;
        refreshMovieTime();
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
    {
        std::lock_guard<std::mutex> lock(mLock);
        if (!misOpen)
            return;
        // A rate of 0 would stop the movie behind the caller's back and a
        // negative one would play it backwards: neither is taken.
        if (!(rate > 0.0f) || !std::isfinite(rate)) {
            tracef("SetPlaybackRate: rate %g refused", double(rate));
            return;
        }
        mplayrate = rate;
        if (!isplaying || !mHasView || !mCore)
            return;
        mCore->setRate(mplayrate);
    }
    // The rate notification of a playing movie.
    fireStartedPlaying();
}

void QTKitCall::PlayMovie()
{
    {
        std::lock_guard<std::mutex> lock(mLock);
        if (!mHasView || !misOpen)
            return;
        isplaying = 1;
        if (reelvane::PlaybackCore* core = ensureCore()) {
            core->setRate(mplayrate);
            core->play();
        }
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
        if (mCore)
            mCore->pause();
    }
    fireStoppedPlaying();
}

reelvane::PlaybackCore* QTKitCall::ensureCore()
{
    if (mCore)
        return mCore.get();
    if (!misOpen || !mHasView)
        return nullptr;
    reelvane::PlaybackCore::Options options;
    options.time = mTimeSource;
    options.videoThreads = mDecoderThreads;
    auto core = std::make_unique<reelvane::PlaybackCore>(options);
    core->setSilentSound(mTestClock);
    // The listeners run on the core's presenter thread and take no lock of
    // the controller: a close holds mLock while it waits for that thread.
    reelvane::PlaybackCore* raw = core.get();
    std::shared_ptr<reelvane::FrameSlot> slot = mFrameSlot;
    core->setFrameListener([raw, slot] { slot->put(raw->currentImage()); });
    core->setShownSizeSource([slot] { return slot->shownSize(); });
    core->setEndListener([this] {
        // The core's threads end before the controller's memory does, but a
        // controller whose last reference is gone is not brought back.
        if (!QCoreApplication::instance() || !tryRetain())
            return;
        reelvane::postToMainThread([this] {
            movieDidEndNotification();
            release();
        });
    });
    if (!core->open(movieName)) {
        trace("PlaybackCore: the movie cannot be played");
        return nullptr;
    }
    core->setVolume(volumeVal, ismuted != 0);
    core->setLoop(mLoop);
    if (mclipsOn) {
        std::vector<std::pair<double, double>> ranges;
        for (const QTCLip& clip : mClipList)
            ranges.emplace_back(double(clip.start), double(clip.end));
        core->setRanges(ranges);
    }
    if (mSeekSeconds > 0.0)
        core->seek(mSeekSeconds);
    mCore = std::move(core);
    return mCore.get();
}

// The core stopped at the end of the movie: the end notification,
// which reports the stop unless the position timer already did.
void QTKitCall::movieDidEndNotification()
{
    if (mCallbacksClosed.load())
        return;
    bool stopped = false;
    bool positionChanged = false;
    float position = 0.0f;
    {
        std::lock_guard<std::mutex> lock(mLock);
        if (!misOpen)
            return;
        refreshMovieTime();
        if (isplaying) {
            isplaying = 0;
            stopped = true;
            // The move to the end is reported here, with the stop: the
            // position timer's next tick must not take it for a start.
            if (mHasView) {
                currqttime = prevqttime = mMovieTime;
                currentmediatime = wholeSeconds(mMovieTime);
                positionChanged = currentmediatime != prevmediatime;
                position = currentmediatime;
                prevmediatime = currentmediatime;
            }
        }
    }
    if (positionChanged)
        fireMediaTimeChanged(position);
    if (stopped)
        fireStoppedPlaying();
}

// Call with mLock held.
void QTKitCall::refreshMovieTime()
{
    if (mCore && misOpen && mHasView)
        mMovieTime = movieTimeAt(float(mCore->position()));
}

// ---- Further playback commands -----------------------------------------------

void QTKitCall::StepMovie(int direction)
{
    bool wasPlaying;
    {
        std::lock_guard<std::mutex> lock(mLock);
        if (!misOpen || !mHasView || direction == 0)
            return;
        reelvane::PlaybackCore* core = ensureCore();
        if (!core)
            return;
        wasPlaying = isplaying != 0;
        isplaying = 0;
        core->step(direction);
    }
    if (wasPlaying)
        fireStoppedPlaying();
}

void QTKitCall::SetLoop(bool on)
{
    std::lock_guard<std::mutex> lock(mLock);
    mLoop = on;
    if (mCore)
        mCore->setLoop(on);
}

bool QTKitCall::IsPlaying() const
{
    std::lock_guard<std::mutex> lock(mLock);
    return misOpen && mCore && mCore->isPlaying();
}

double QTKitCall::GetExactMediaTime() const
{
    std::lock_guard<std::mutex> lock(mLock);
    if (!misOpen || !mHasView)
        return 0.0;
    return mCore ? mCore->position() : mSeekSeconds;
}

int32_t QTKitCall::GetMovieTimeScale() const
{
    std::lock_guard<std::mutex> lock(mLock);
    return misOpen && mHasView ? mMovie.timeScale() : 0;
}

namespace
{
int32_t indexOf(double seconds, int32_t scale)
{
    const double index = std::floor(seconds * scale + 1e-6);
    if (!std::isfinite(index) || index <= 0.0)
        return 0;
    return index >= double(INT_MAX) ? INT_MAX : int32_t(index);
}
} // namespace

int32_t QTKitCall::GetMovieTimeIndex() const
{
    std::lock_guard<std::mutex> lock(mLock);
    if (!misOpen || !mHasView)
        return 0;
    return indexOf(mCore ? mCore->position() : mSeekSeconds, mMovie.timeScale());
}

void QTKitCall::SetMovieTimeIndex(int32_t index)
{
    double seconds;
    {
        std::lock_guard<std::mutex> lock(mLock);
        if (!misOpen || !mHasView)
            return;
        seconds = double(std::max(0, index)) / mMovie.timeScale();
    }
    SetMediaTimeExact(seconds);
}

int32_t QTKitCall::GetMovieLengthIndex() const
{
    std::lock_guard<std::mutex> lock(mLock);
    if (!misOpen || !mHasView)
        return 0;
    return indexOf(mMovie.durationSecondsExact(), mMovie.timeScale());
}

void QTKitCall::SetClock(double (*now)(void* context), void* context)
{
    std::lock_guard<std::mutex> lock(mLock);
    const double position = mCore ? mCore->position() : 0.0;
    mTimeSource->set(now, context);
    mTestClock = now != nullptr;
    if (mCore) {
        mCore->setSilentSound(mTestClock);
        mCore->rebaseClock(position);
    }
}

bool QTKitCall::presentedTimes(double* picture, double* sound) const
{
    std::lock_guard<std::mutex> lock(mLock);
    *picture = -1.0;
    *sound = -1.0;
    if (!mCore)
        return false;
    if (mCore->shownSerial() > 0)
        mCore->currentImage(picture);
    double heard = 0.0;
    if (mCore->heardPosition(&heard))
        *sound = heard;
    return *picture >= 0.0 && *sound >= 0.0;
}

// ---- The movie view -------------------------------------------------------------

// Call with mLock held: makes the view in the host on the GUI thread,
// waiting for it there with a bound when called from another thread.
void QTKitCall::createView(void* hostView)
{
    auto* host = static_cast<QWidget*>(hostView);
    const QRect frame(0, 0, mwidth, mheight);
    const QSize natural(mnaturalwidth, mnaturalheight);
    const int rotation = mMovie.rotation();
    std::shared_ptr<reelvane::FrameSlot> slot = mFrameSlot;
    struct Request
    {
        std::mutex lock;
        bool abandoned = false;
        std::promise<std::pair<QPointer<reelvane::PictureHost>, QPointer<QWidget>>> made;
    };
    auto request = std::make_shared<Request>();
    auto make = [host, frame, natural, rotation, slot, request] {
        std::lock_guard<std::mutex> lock(request->lock);
        QPointer<reelvane::PictureHost> view;
        // Only a widget of this application can hold the view; any other
        // pointer is compared, never followed.
        if (!request->abandoned && QApplication::allWidgets().contains(host)) {
            view = new reelvane::PictureHost(host, slot, natural, rotation);
            view->place(frame);
            view->show();
        }
        request->made.set_value({view, view ? QPointer<QWidget>(host) : QPointer<QWidget>()});
    };
    std::future<std::pair<QPointer<reelvane::PictureHost>, QPointer<QWidget>>> made = request->made.get_future();
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // A process without a GUI application has no widgets: whatever the
        // host pointer is, the movie plays without a view.
        return;
    } else if (onGuiThread()) {
        make();
    } else {
        QMetaObject::invokeMethod(QCoreApplication::instance(), make, Qt::QueuedConnection);
        if (made.wait_for(kViewCreationWait) != std::future_status::ready) {
            std::lock_guard<std::mutex> lock(request->lock);
            if (made.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
                request->abandoned = true;
                trace("OpenMovieDelegate: the GUI thread did not make the view in time");
                return;
            }
        }
    }
    const auto result = made.get();
    mView = result.first;
    mHost = result.second;
}

// Call with mLock held: the view leaves its host (and full screen).
void QTKitCall::dropView()
{
    QPointer<reelvane::PictureHost> view = mView;
    QPointer<QWidget> window = mFullScreenWindow;
    mView.clear();
    mHost.clear();
    mFullScreenWindow.clear();
    if (!view && !window)
        return;
    onGui([view, window] {
        if (view) {
            view->hide();
            delete view.data();
        }
        if (window)
            delete window.data();
    });
}

// Call with mLock held: moves the view into a full-screen window of its own,
// or back into its host.
void QTKitCall::applyFullScreen(bool on)
{
    QPointer<reelvane::PictureHost> view = mView;
    QPointer<QWidget> host = mHost;
    const QRect frame(mtop, mleft, mright, mbottom);
    const bool haveRect = mright > 0 || mbottom > 0;
    const QRect openFrame(0, 0, mwidth, mheight);
    if (!view)
        return;
    if (on) {
        if (mFullScreenWindow)
            return;
        // Made here so the pointer is known at once; it lives on the GUI thread.
        auto holder = std::make_shared<QPointer<QWidget>>();
        onGui([view, holder] {
            if (!view)
                return;
            auto* window = new QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint);
            window->setObjectName(QStringLiteral("ReelvaneFullScreen"));
            QPalette palette = window->palette();
            palette.setColor(QPalette::Window, Qt::black);
            window->setPalette(palette);
            window->setAutoFillBackground(true);
            auto* layout = new QVBoxLayout(window);
            layout->setContentsMargins(0, 0, 0, 0);
            view->setParent(window);
            layout->addWidget(view);
            view->show();
            window->showFullScreen();
            *holder = window;
        });
        // On the GUI thread the window exists now; a queued request keeps
        // the view's own pointer to find it when leaving.
        mFullScreenWindow = *holder;
        return;
    }
    QPointer<QWidget> window = mFullScreenWindow;
    mFullScreenWindow.clear();
    onGui([view, host, window, frame, haveRect, openFrame] {
        if (!view)
            return;
        QWidget* fullScreen = window ? window.data() : view->window();
        if (host) {
            view->setParent(host);
            view->place(haveRect ? QRect(frame.x(), frame.y(), frame.width(), frame.height()) : openFrame);
            view->show();
        } else {
            delete view.data();
        }
        if (fullScreen && fullScreen->objectName() == QLatin1String("ReelvaneFullScreen"))
            fullScreen->deleteLater();
    });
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
    if (mHasView && misOpen) {
        mMovieTime = movieTimeAt(currentmediatime);
        mSeekSeconds = std::isfinite(seconds) ? std::max(0.0, double(seconds)) : 0.0;
        if (mCore)
            mCore->seek(mSeekSeconds);
    }
}

void QTKitCall::SetMediaTimeExact(double seconds)
{
    std::lock_guard<std::mutex> lock(mLock);
    currentmediatime = float(seconds);
    if (mHasView && misOpen) {
        mSeekSeconds = std::isfinite(seconds) ? std::max(0.0, seconds) : 0.0;
        mMovieTime = movieTimeAt(float(mSeekSeconds));
        if (mCore)
            mCore->seek(mSeekSeconds);
    }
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
            refreshMovieTime();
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
    if (mCore && misOpen)
        mCore->setVolume(volumeVal, ismuted != 0);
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
    if (mCore && misOpen)
        mCore->setVolume(volumeVal, ismuted != 0);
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
    if (mHasView && misOpen)
        applyFullScreen(on);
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
    // The view's frame: origin (top, left), size (right, bottom); the
    // program passes 0, 0, width, height. Not while it is full screen.
    QPointer<reelvane::PictureHost> view = mView;
    if (view && mHasView && misOpen && !mFullScreenWindow) {
        const QRect frame(top, left, right, bottom);
        onGui([view, frame] {
            if (view && !view->isWindow() && view->parentWidget()
                && view->parentWidget()->objectName() != QLatin1String("ReelvaneFullScreen"))
                view->place(frame);
        });
    }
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
        // A stopped picture is no picture: the first frame would only cost
        // the caller more of the wait it stopped.
        if (!frame && !mMovie.stopped()) {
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
    {
        ClipSaves& saves = clipSaves();
        std::lock_guard<std::mutex> lock(saves.lock);
        ++saves.running;
    }
    auto saveEnded = [] {
        ClipSaves& saves = clipSaves();
        std::lock_guard<std::mutex> lock(saves.lock);
        --saves.running;
        saves.ended.notify_all();
    };
    retain(); // the save keeps the controller alive until it has finished
    try {
        reelvane::startThread([this, saveEnded] {
            saveClipDelegate();
            release();
            saveEnded();
        }).detach();
    } catch (const std::system_error&) {
        fireSaveClipDone(-128);
        release();
        saveEnded();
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
    // Once the end of the engine was asked, a save ends cancelled without
    // writing.
    if (open && !clipSavesEnding()) {
        trace("SaveClipToMovieDelegate: movie is open");
        // Whole seconds: the start cut, and the length (end - start) cut.
        const double from = std::isfinite(start) ? std::trunc(double(start)) : 0.0;
        const float length = end - start;
        const double seconds = std::isfinite(length) ? std::trunc(double(length)) : 0.0;
        if (seconds > 0.0) {
            trace("SaveClipToMovieDelegate: QTMovie inited");
            reelvane::ClipWriter writer;
            writer.setExactPresentation(true);
            writer.setCancelCheck(clipSavesEnding);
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
        cancelled = mclipCancelled || (!written && clipSavesEnding());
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
    // The ranges of every call so far play one after another; with the flag
    // clear the whole movie plays again.
    if (reelvane::PlaybackCore* core = mCore.get()) {
        std::vector<std::pair<double, double>> ranges;
        if (mclipsOn) {
            for (const QTCLip& clip : mClipList)
                ranges.emplace_back(double(clip.start), double(clip.end));
        }
        core->setRanges(ranges);
    }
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

bool QTKitCall::EndClipSaves(int timeoutMs)
{
    ClipSaves& saves = clipSaves();
    std::unique_lock<std::mutex> lock(saves.lock);
    saves.ending = true;
    return saves.ended.wait_for(lock, std::chrono::milliseconds(std::max(0, timeoutMs)),
                                [&saves] { return saves.running == 0; });
}
