#include "MoviePlayerQTMac.h"

#include <VideoPlayer.h>

#include <QsLog.h>

#include <QDir>
#include <QGridLayout>
#include <QMouseEvent>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>
#include <climits>

namespace
{
bool engineReady()
{
    return QuickTime::InitFunctionPtrs() == QuickTime::QTP_IsReady;
}
} // namespace

// ---- QTMovieViewWidget --------------------------------------------------------

QTMovieViewWidget::QTMovieViewWidget(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_MouseTracking);
    setContextMenuPolicy(Qt::PreventContextMenu);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setObjectName(QStringLiteral("QTMovieViewWidget"));
}

QTMovieViewWidget::~QTMovieViewWidget()
{
    // The engine's view is a child of this widget: the movie goes first.
    release();
}

bool QTMovieViewWidget::hasMovie() const
{
    return mMovie != 0 && QuickTime::gQTPState == QuickTime::QTP_IsReady;
}

bool QTMovieViewWidget::open(QString const& path)
{
    if (!engineReady()) {
        QLOG_ERROR() << "QTMovieViewWidget::open(): the movie engine is not available.";
        return false;
    }
    const QByteArray native = QDir::toNativeSeparators(path).toUtf8();
    // An engine from before the choice of decoder threads has no such
    // function: its movies decode with the threads it picks.
    const int32_t movie =
        mDecoderThreads > 0 && QuickTime::QTP_OpenMovieWithDecoderThreads
            ? QuickTime::QTP_OpenMovieWithDecoderThreads(this, native.constData(), width(), height(), mDecoderThreads)
            : QuickTime::QTP_OpenMovie(this, native.constData(), width(), height());
    if (movie == 0)
        return false;
    // The engine gives a handle also for a file it cannot read; such a
    // handle has no time scale.
    if (QuickTime::QTP_GetMovieTimeScale(movie) <= 0) {
        QuickTime::QTP_CloseMovie(movie);
        QLOG_WARN() << "QTMovieViewWidget::open(): cannot open" << path;
        return false;
    }
    release();
    mMovie = movie;
    QuickTime::QTP_SetMovieRect(mMovie, 0, 0, width(), height());
    return true;
}

void QTMovieViewWidget::release()
{
    if (!hasMovie()) {
        mMovie = 0;
        return;
    }
    QuickTime::QTP_CloseMovie(mMovie);
    mMovie = 0;
}

bool QTMovieViewWidget::play()
{
    if (!hasMovie())
        return false;
    // A playing movie plays on, also one that has reached its end and that
    // the engine has not stopped yet.
    if (isPlaying())
        return true;
    // At the end, playing starts again from the beginning.
    const int length = movieLengthIndex();
    if (length > 0 && currentMovieTimeIndex() >= length)
        QuickTime::QTP_SetMovieTimeIndex(mMovie, 0);
    QuickTime::QTP_PlayMovie(mMovie);
    return true;
}

bool QTMovieViewWidget::pause()
{
    if (!hasMovie())
        return false;
    QuickTime::QTP_PauseMovie(mMovie);
    return true;
}

bool QTMovieViewWidget::isPlaying()
{
    return hasMovie() && QuickTime::QTP_IsPlaying(mMovie) != 0;
}

bool QTMovieViewWidget::isPaused()
{
    return !hasMovie() || QuickTime::QTP_IsPlaying(mMovie) == 0;
}

bool QTMovieViewWidget::stepFrameForward()
{
    if (!hasMovie())
        return false;
    QuickTime::QTP_StepMovie(mMovie, 1);
    return true;
}

bool QTMovieViewWidget::stepFrameBack()
{
    if (!hasMovie())
        return false;
    QuickTime::QTP_StepMovie(mMovie, -1);
    return true;
}

int QTMovieViewWidget::movieLengthIndex()
{
    return hasMovie() ? QuickTime::QTP_GetMovieLengthIndex(mMovie) : 0;
}

int QTMovieViewWidget::movieTimeScale()
{
    return hasMovie() ? QuickTime::QTP_GetMovieTimeScale(mMovie) : 0;
}

float QTMovieViewWidget::movieLengthInSeconds()
{
    const int scale = movieTimeScale();
    return scale > 0 ? float(double(movieLengthIndex()) / double(scale)) : 0.0f;
}

int QTMovieViewWidget::currentMovieTimeIndex()
{
    return hasMovie() ? QuickTime::QTP_GetMovieTimeIndex(mMovie) : 0;
}

float QTMovieViewWidget::currentMovieTimeInSeconds()
{
    const int scale = movieTimeScale();
    return scale > 0 ? float(double(currentMovieTimeIndex()) / double(scale)) : 0.0f;
}

bool QTMovieViewWidget::setCurrentMovieTimeIndex(int index)
{
    if (!hasMovie())
        return false;
    const int length = movieLengthIndex();
    QuickTime::QTP_SetMovieTimeIndex(mMovie, std::clamp(index, 0, std::max(0, length)));
    return true;
}

bool QTMovieViewWidget::setCurrentMovieTimeInSeconds(float seconds)
{
    if (!hasMovie())
        return false;
    const double index = std::trunc(double(movieTimeScale()) * double(seconds));
    const double bounded = std::isfinite(index) ? std::clamp(index, double(INT_MIN), double(INT_MAX)) : 0.0;
    return setCurrentMovieTimeIndex(int(bounded));
}

QSize QTMovieViewWidget::movieNaturalSize()
{
    if (!hasMovie())
        return QSize(0, 0);
    return QSize(QuickTime::QTP_GetNaturalWidth(mMovie), QuickTime::QTP_GetNaturalHeight(mMovie));
}

bool QTMovieViewWidget::setLoop(bool on)
{
    return hasMovie() && QuickTime::QTP_SetLoop(mMovie, on ? 1 : 0) != 0;
}

bool QTMovieViewWidget::setPlaybackRate(float rate)
{
    return hasMovie() && QuickTime::QTP_SetPlaybackRate(mMovie, rate) != 0;
}

bool QTMovieViewWidget::setMute(bool mute)
{
    return hasMovie() && QuickTime::QTP_SetMute(mMovie, mute ? 1 : 0) != 0;
}

bool QTMovieViewWidget::setVolume(float volume)
{
    return hasMovie() && QuickTime::QTP_SetLevel(mMovie, volume) != 0;
}

void QTMovieViewWidget::resizeView(int width, int height)
{
    resize(width, height);
}

void QTMovieViewWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (hasMovie())
        QuickTime::QTP_SetMovieRect(mMovie, 0, 0, event->size().width(), event->size().height());
}

void QTMovieViewWidget::mousePressEvent(QMouseEvent* event)
{
    // The click changes nothing in the movie; it only brings its window forward.
    if (!window()->isActiveWindow())
        window()->activateWindow();
    event->accept();
}

void QTMovieViewWidget::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

void QTMovieViewWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
}

// ---- MoviePlayerQTMac ---------------------------------------------------------

MoviePlayerQTMac::MoviePlayerQTMac(QWidget* parent, Qt::WindowFlags flags) : MoviePlayerBase(parent, flags) {}

bool MoviePlayerQTMac::init()
{
    if (!mView) {
        mView = new QTMovieViewWidget(this);
        auto* grid = new QGridLayout(this);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(0);
        grid->addWidget(mView, 0, 0);
    }
    return true;
}

bool MoviePlayerQTMac::open(QString const& path)
{
    if (!mView)
        return false;
    const QString native = QDir::toNativeSeparators(path);
    if (mOpen && native == mMoviePath)
        return true;
    if (!mView->open(native))
        return false;
    // What was set before, also while no movie was open, holds for the new
    // movie; the rate takes effect when it plays.
    // Each on its own: one that does not apply leaves the others to.
    if (!mView->setMute(mMuted))
        QLOG_WARN() << "MoviePlayerQTMac::open(): the mute setting does not apply to" << native;
    if (!mView->setVolume(mVolume))
        QLOG_WARN() << "MoviePlayerQTMac::open(): the volume does not apply to" << native;
    if (!mView->setLoop(mLoop))
        QLOG_WARN() << "MoviePlayerQTMac::open(): the loop setting does not apply to" << native;
    mOpen = true;
    mMoviePath = native;
    mView->show();
    return true;
}

bool MoviePlayerQTMac::close()
{
    if (mView) {
        mView->pause();
        mView->hide();
        // The handle goes, and the file with it, so others may write it.
        mView->release();
    }
    mMoviePath.clear();
    mOpen = false;
    return true;
}

bool MoviePlayerQTMac::play()
{
    if (mView)
        mView->play();
    setPlaybackRate(mPlaybackRate);
    return true;
}

bool MoviePlayerQTMac::pause()
{
    return mView && mView->pause();
}

bool MoviePlayerQTMac::isPlaying()
{
    return mView && mView->isPlaying();
}

bool MoviePlayerQTMac::isPaused()
{
    return !mView || mView->isPaused();
}

bool MoviePlayerQTMac::stepFrameForward()
{
    return mView && mView->stepFrameForward();
}

bool MoviePlayerQTMac::stepFrameBack()
{
    return mView && mView->stepFrameBack();
}

int MoviePlayerQTMac::movieLengthIndex()
{
    return mView ? mView->movieLengthIndex() : 0;
}

float MoviePlayerQTMac::movieLengthInSeconds()
{
    return mView ? mView->movieLengthInSeconds() : 0.0f;
}

int MoviePlayerQTMac::movieTimeScale()
{
    return mView ? mView->movieTimeScale() : 0;
}

QSize MoviePlayerQTMac::movieNaturalSize()
{
    return mView ? mView->movieNaturalSize() : QSize(0, 0);
}

float MoviePlayerQTMac::currentMovieTimeInSeconds()
{
    return mView ? mView->currentMovieTimeInSeconds() : 0.0f;
}

int MoviePlayerQTMac::currentMovieTimeIndex()
{
    return mView ? mView->currentMovieTimeIndex() : 0;
}

bool MoviePlayerQTMac::setCurrentMovieTimeInSeconds(float seconds)
{
    return mView && mView->setCurrentMovieTimeInSeconds(seconds);
}

bool MoviePlayerQTMac::setCurrentMovieTimeIndex(int index)
{
    return mView && mView->setCurrentMovieTimeIndex(index);
}

// Without an open movie the volume, the mute state and the loop are kept
// and given to the next movie opened; with one, they are kept once it took
// them.
bool MoviePlayerQTMac::setVolume(float volume)
{
    if (!mView || (mOpen && !mView->setVolume(volume)))
        return false;
    mVolume = volume;
    return true;
}

bool MoviePlayerQTMac::setMute(bool mute)
{
    if (!mView || (mOpen && !mView->setMute(mute)))
        return false;
    mMuted = mute;
    return true;
}

bool MoviePlayerQTMac::setPlaybackRate(float rate)
{
    // A stopped movie stays stopped and takes the rate when it next plays.
    if (isPlaying())
        mView->setPlaybackRate(rate);
    mPlaybackRate = rate;
    return true;
}

bool MoviePlayerQTMac::setLoop(bool on)
{
    if (!mView || (mOpen && !mView->setLoop(on)))
        return false;
    mLoop = on;
    return true;
}

void MoviePlayerQTMac::resizeEvent(QResizeEvent* event)
{
    if (mView)
        mView->resizeView(event->size().width(), event->size().height());
    QWidget::resizeEvent(event);
}
