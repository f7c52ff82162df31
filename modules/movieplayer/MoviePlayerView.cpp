/*
 * Wraps one movie back end in a stacked widget and adds a timer that reports the playing position.
 * init builds the dark background, the hidden stack and a 100 ms timer once, then setPlayer picks
 * the back end; only PlayerTypeQTKit yields one, a MoviePlayerQTMac. open hands the decoder thread
 * count to the QTMac view, opens through the current back end, caches the length and time scale,
 * shows the stack and starts the timer; close undoes this. Each timer tick runs
 * generateSyncMovieEvents, which emits movieTimeChanged while playing and playingStoppedAtEnd once
 * after a play request ends. Public calls check ready(): initialised and a back end chosen.
 */
#include "MoviePlayerView.h"

#include "MoviePlayerQTMac.h"

#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <climits>
#include <cmath>

namespace
{
// The period of the sync timer. Position reports come no more often than this.
const int kSyncIntervalMs = 100;
const double kSmallestReportedStep = 0.0001;

// The palette's Window brush is drawn only with autoFillBackground set, so both steps are needed
// for the colour to show.
void paintBackground(QWidget* widget, const QColor& colour)
{
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setBrush(QPalette::All, QPalette::Window, QBrush(colour));
    widget->setPalette(palette);
}
} // namespace

MoviePlayerView::MoviePlayerView(QWidget* parent) : QWidget(parent) {}

// The build block runs only while mStack is null, so a second init only switches the player.
// init(PlayerTypeNone) on a fresh view returns NoError, because the type is unchanged, but leaves
// mInitialised false since no back end is current.
MoviePlayerView::MoviePlayerViewError MoviePlayerView::init(PlayerType type)
{
    if (!mStack) {
        paintBackground(this, QColor(38, 38, 38));
        mStack = new QStackedWidget(this);
        // The stack stays hidden until open shows it; close hides it again.
        mStack->hide();
        mStack->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        paintBackground(mStack, Qt::black);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(mStack);
        mSyncTimer = new QTimer(this);
        mSyncTimer->setInterval(kSyncIntervalMs);
        connect(mSyncTimer, &QTimer::timeout, this, &MoviePlayerView::generateSyncMovieEvents);
    }
    const MoviePlayerViewError result = setPlayer(type);
    if (result == NoError && mCurrent)
        mInitialised = true;
    return result;
}

bool MoviePlayerView::syncTimerActive() const
{
    return mSyncTimer && mSyncTimer->isActive();
}

// mPlayerType is set before the back end is built. A type equal to the current one returns NoError
// at once, even when the earlier attempt for that type failed and mInitialised is false.
MoviePlayerView::MoviePlayerViewError MoviePlayerView::setPlayer(PlayerType playerType)
{
    if (playerType == mPlayerType)
        return NoError;
    mPlayerType = playerType;
    // Pausing the old back end keeps it from playing on, unseen, behind the new one in the stack.
    if (mCurrent)
        mCurrent->pause();
    MoviePlayerBase* chosen = nullptr;
    MoviePlayerViewError result = NoError;
    // Only PlayerTypeQTKit builds a back end. Any other type that differs from the current one
    // reports QTKitInitError.
    if (playerType == PlayerTypeQTKit) {
        if (!mQTMac) {
            // Built once and kept for later switches. It goes into the stack only if init
            // succeeded and the stack exists.
            mQTMac = new MoviePlayerQTMac(this);
            if (!mQTMac->init())
                result = QTKitInitError;
            else if (mStack)
                mStack->addWidget(mQTMac);
        }
        chosen = mQTMac;
    } else {
        result = QTKitInitError;
    }
    // Without a stack, as when setPlayer runs before init, the result is QTKitInitError even if
    // the back end was built. mCurrent keeps its old value in that case.
    if (result != NoError || !mStack) {
        mInitialised = false;
        return result == NoError ? QTKitInitError : result;
    }
    mInitialised = true;
    mCurrent = chosen;
    // The caches now describe the new back end's open movie, or hold zeros.
    refreshCachedTimes();
    mStack->setCurrentWidget(mCurrent);
    return NoError;
}

MoviePlayerView::PlayerType MoviePlayerView::currentPlayer()
{
    return mPlayerType;
}

// Length, seconds and scale are read only from an open movie. Otherwise they are zeroed, so atEnd,
// seeking and the sync handler all see no movie.
void MoviePlayerView::refreshCachedTimes()
{
    if (ready() && mCurrent->isOpen()) {
        mLengthIndex = mCurrent->movieLengthIndex();
        mLengthInSeconds = mCurrent->movieLengthInSeconds();
        mTimeScale = mCurrent->movieTimeScale();
    } else {
        mLengthIndex = 0;
        mLengthInSeconds = 0.0f;
        mTimeScale = 0;
    }
}

// The thread count must reach the view before open, because the view reads it only while opening.
// A failed open leaves the stack and the timer as they were.
bool MoviePlayerView::open(QString moviePath)
{
    if (!ready())
        return false;
    if (mQTMac && mQTMac->viewWidget())
        mQTMac->viewWidget()->setDecoderThreads(mDecoderThreads);
    if (!mCurrent->open(moviePath))
        return false;
    refreshCachedTimes();
    mStack->show();
    // start() restarts a timer that is already running.
    mSyncTimer->start();
    return true;
}

bool MoviePlayerView::isOpen()
{
    return ready() && mCurrent->isOpen();
}

// The timer stops and the play request is cleared before the back end closes, so no tick reports a
// stop at the end of a closed movie.
bool MoviePlayerView::close()
{
    if (!ready())
        return false;
    mSyncTimer->stop();
    mPlayRequested = false;
    mStack->hide();
    mCurrent->close();
    refreshCachedTimes();
    return true;
}

// mPlayRequested is set only once the back end accepts the play. That flag is what arms
// playingStoppedAtEnd.
bool MoviePlayerView::play()
{
    if (!ready() || !mCurrent->isOpen() || !mCurrent->play())
        return false;
    mPlayRequested = true;
    return true;
}

// Fails unless the movie is playing. Clearing the flag stops the next tick from taking this pause
// for a stop at the end.
bool MoviePlayerView::pause()
{
    if (!ready() || !mCurrent->isPlaying() || !mCurrent->pause())
        return false;
    mPlayRequested = false;
    return true;
}

bool MoviePlayerView::isPlaying()
{
    return ready() && mCurrent->isPlaying();
}

bool MoviePlayerView::isPaused()
{
    return ready() && mCurrent->isPaused();
}

// Compares the live position with the cached length. A cached length of 0, meaning no movie or an
// empty one, is never at its end.
bool MoviePlayerView::atEnd()
{
    return ready() && mCurrent->isOpen() && mLengthIndex > 0 && mCurrent->currentMovieTimeIndex() >= mLengthIndex;
}

// A playing movie is paused first, which disarms the end signal. After a successful step the sync
// handler runs at once instead of waiting for the next tick.
bool MoviePlayerView::stepFrame(bool forward)
{
    if (!ready())
        return false;
    if (mCurrent->isPlaying() && mCurrent->pause())
        mPlayRequested = false;
    if (!(forward ? mCurrent->stepFrameForward() : mCurrent->stepFrameBack()))
        return false;
    generateSyncMovieEvents();
    return true;
}

bool MoviePlayerView::stepFrameForward()
{
    return stepFrame(true);
}

bool MoviePlayerView::stepFrameBack()
{
    return stepFrame(false);
}

// While the user scrubs, the timer is off, so timed reports do not compete with the dragged
// position; endScrubbing restarts it.
void MoviePlayerView::startScrubbing()
{
    if (ready())
        mSyncTimer->stop();
}

void MoviePlayerView::endScrubbing()
{
    if (ready())
        mSyncTimer->start();
}

// (-1, -1) means no back end. The QTMac back end returns (0, 0) when it has no movie.
QSize MoviePlayerView::movieNaturalSize()
{
    return ready() ? mCurrent->movieNaturalSize() : QSize(-1, -1);
}

// Returns the cached length of the movie, not the current position.
float MoviePlayerView::movieTimeInSeconds()
{
    return ready() ? mLengthInSeconds : 0.0f;
}

float MoviePlayerView::currentMovieTimeInSeconds()
{
    return ready() ? mCurrent->currentMovieTimeInSeconds() : 0.0f;
}

// Converts through the cached length rather than the time scale. The QTMac view clamps the index
// to 0..length.
bool MoviePlayerView::setCurrentMovieTimeInSeconds(float newTime)
{
    if (!ready())
        return false;
    return mCurrent->setCurrentMovieTimeIndex(timeIndexFor(newTime, mLengthIndex, mLengthInSeconds));
}

// Scales by the ratio to the length in float. For 6000 units over 10 s, a request for 2.5 s gives
// 6000 × 0.25 = 1500. A length of 0 returns 0 before the division.
int MoviePlayerView::timeIndexFor(float seconds, int lengthIndex, float lengthInSeconds)
{
    if (lengthInSeconds == 0.0f)
        return 0;
    const float units = float(lengthIndex) * (seconds / lengthInSeconds);
    // Beyond the range of an int (or not a number) the index saturates.
    if (std::isnan(units))
        return 0;
    // 2147483520 is 2^31 − 128, the largest float below 2^31. Values from there up become INT_MAX,
    // so the conversion to int never overflows.
    if (units >= 2147483520.0f)
        return INT_MAX;
    // Values at or below −2147483520 saturate to INT_MIN.
    if (units <= -2147483520.0f)
        return INT_MIN;
    // The cast truncates toward zero: 1500.9 gives 1500 and −0.5 gives 0.
    return int(units);
}

float MoviePlayerView::volume()
{
    return ready() ? mCurrent->volume() : 0.0f;
}

bool MoviePlayerView::setVolume(float volume)
{
    return ready() && mCurrent->setVolume(volume);
}

bool MoviePlayerView::isMuted()
{
    return ready() && mCurrent->isMuted();
}

bool MoviePlayerView::setMute(bool mute)
{
    return ready() && mCurrent->setMute(mute);
}

bool MoviePlayerView::setPlaybackRate(float playRate)
{
    return ready() && mCurrent->setPlaybackRate(playRate);
}

float MoviePlayerView::playbackRate()
{
    return ready() ? mCurrent->playbackRate() : 0.0f;
}

void MoviePlayerView::setLoop(bool on)
{
    if (ready())
        mCurrent->setLoop(on);
}

bool MoviePlayerView::loop()
{
    return ready() && mCurrent->loop();
}

// Nothing happens without an open movie of nonzero cached length. A movie not playing while play
// is requested emits playingStoppedAtEnd once, because the flag is cleared. While playing, a
// negative mLastReportedTime forces the first report; after that, only moves larger than
// kSmallestReportedStep are reported.
void MoviePlayerView::generateSyncMovieEvents()
{
    if (!ready() || !mCurrent->isOpen() || mLengthInSeconds == 0.0f)
        return;
    if (!mCurrent->isPlaying()) {
        if (mPlayRequested) {
            mPlayRequested = false;
            emit playingStoppedAtEnd();
        }
        return;
    }
    const double now = double(mCurrent->currentMovieTimeInSeconds());
    if (mLastReportedTime < 0.0 || std::fabs(now - mLastReportedTime) > kSmallestReportedStep) {
        mLastReportedTime = now;
        // The emitted time is read again from the back end, so it may differ slightly from the
        // value just stored.
        emit movieTimeChanged(mCurrent->currentMovieTimeInSeconds());
    }
}
