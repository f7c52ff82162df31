/*
 * Shows a movie in a widget through the engine library's windowed player. openMovieFile opens the
 * file into this widget, or into a fresh VideoPlayerWidget child, and registers three callbacks
 * whose context is the player. Those callbacks turn the engine's position, start and stop notices
 * into the playing, playingStarted and playingPaused signals. Each transport call goes through
 * guard(), so with no handle or no bound engine it returns a fixed value instead of calling the
 * engine. On every resize the child's maximum size follows the aspect-fitted natural size, and the
 * child passes its own new size to the player's setPlayerSize.
 */
#include "MoviePlayer.h"

#include "VideoPlayer.h"

#include <QsLog.h>
#include <VMisc.h>
#include <VUiUtils.h>

#include <QDebug>
#include <QLayout>
#include <QResizeEvent>

namespace QuickTime
{

namespace
{
// The engine's context pointer is the player given in openMovieFile. A null context gives a null
// player, and the callbacks below then do nothing.
MoviePlayer* playerOf(void* context)
{
    return static_cast<MoviePlayer*>(context);
}

void MyPositionChangedCallbackFunc(void* context, float seconds)
{
    if (MoviePlayer* player = playerOf(context))
        player->positionChanged(seconds);
}

void MyStartedPlayingCallbackFunc(void* context)
{
    if (MoviePlayer* player = playerOf(context))
        player->startedPlaying();
}

void MyStoppedPlayingCallbackFunc(void* context)
{
    if (MoviePlayer* player = playerOf(context))
        player->stoppedPlaying();
}
} // namespace

bool IsWindows7()
{
    // Returns false unconditionally.
    return false;
}

MoviePlayer::MoviePlayer(QWidget* parent, bool fullScreen, bool useVideoWidget)
    : QWidget(parent), mUseVideoWidget(useVideoWidget), mFullScreen(fullScreen)
{
}

MoviePlayer::~MoviePlayer()
{
    // The handle is closed before the widget and its children go, so no
    // callback and no picture of the engine reaches them afterwards.
    closeMovie();
}

bool MoviePlayer::guard() const
{
    // A nonzero handle and a bound engine are both required before any QTP_ call on mMovieId.
    return mMovieId != 0 && gQTPState == QTP_IsReady;
}

int MoviePlayer::openMovieFile(QString filePath, int width, int height)
{
    // Without a bound engine there is nothing to open with.
    if (gQTPState != QTP_IsReady || !QTP_OpenMovie)
        return 0;
    // Painting is held off while the child widget is replaced and the engine attaches to it, and
    // turned back on whether or not the open succeeds.
    setUpdatesEnabled(false);
    const QByteArray path = MovieFilePath::quicktimeCompatibleFilePath(filePath).toUtf8();
    QWidget* host = this;
    if (mUseVideoWidget) {
        // The old child and the layout that centred it are both deleted, so insertWidgetCentered
        // builds a fresh centred layout for the new child.
        if (mVideoWidget) {
            delete mVideoWidget;
            mVideoWidget = nullptr;
            delete layout();
        }
        QLOG_TRACE() << "MoviePlayer::openMovieFile(): creating new player widget.";
        mVideoWidget = new VideoPlayerWidget(this);
        VUiUtils::insertWidgetCentered(this, mVideoWidget, QMargins(0, 0, 0, 0));
        host = mVideoWidget;
    }
    mNaturalSize = QSize(-1, -1); // read again for the new movie
    // The engine draws into host, which is either this player or its child. A return of 0 means
    // the open failed, and no callbacks are registered.
    mMovieId = QTP_OpenMovie(host, path.constData(), width, height);
    if (mMovieId != 0) {
        QTP_SetCallBackMediaTimeChanged(mMovieId, this, MyPositionChangedCallbackFunc);
        QTP_SetCallBackPlaybackStarted(mMovieId, this, MyStartedPlayingCallbackFunc);
        QTP_SetCallBackPlaybackStopped(mMovieId, this, MyStoppedPlayingCallbackFunc);
    }
    setUpdatesEnabled(true);
    return mMovieId;
}

void MoviePlayer::closeMovie()
{
    if (!guard())
        return;
    QTP_CloseMovie(mMovieId);
    qDebug().nospace() << "Closing QT movie interface #" << mMovieId;
    mMovieId = 0;
}

int MoviePlayer::playMovie()
{
    return guard() ? QTP_PlayMovie(mMovieId) : -1;
}

int MoviePlayer::pauseMovie()
{
    return guard() ? QTP_PauseMovie(mMovieId) : -1;
}

int MoviePlayer::stopMovie()
{
    // Pauses and keeps the position.
    return guard() ? QTP_PauseMovie(mMovieId) : -1;
}

int MoviePlayer::setPlaybackRate(float playRate)
{
    return guard() ? QTP_SetPlaybackRate(mMovieId, playRate) : -1;
}

float MoviePlayer::movieTimeIndex()
{
    return guard() ? QTP_GetMediaTime(mMovieId) : -1.0f;
}

int MoviePlayer::setMovieTimeIndex(int seconds)
{
    // Only whole seconds can be set: the int goes to the engine as a float, so 7 becomes 7.0.
    return guard() ? QTP_SetMediaTime(mMovieId, float(seconds)) : -1;
}

int MoviePlayer::setVolume(float level)
{
    return guard() ? QTP_SetLevel(mMovieId, level) : -1;
}

float MoviePlayer::volume()
{
    return guard() ? QTP_GetLevel(mMovieId) : -1.0f;
}

int MoviePlayer::mute(bool on)
{
    // Unlike the other calls, a missing movie gives 0 here rather than -1.
    return guard() ? QTP_SetMute(mMovieId, on ? 1 : 0) : 0;
}

bool MoviePlayer::isMuted()
{
    return guard() ? QTP_GetMute(mMovieId) != 0 : false;
}

QSize MoviePlayer::movieSize()
{
    return guard() ? QSize(QTP_GetWidth(mMovieId), QTP_GetHeight(mMovieId)) : QSize(0, 0);
}

QSize MoviePlayer::movieScaledViewSize()
{
    // With a child widget, its maximum size, set by resizeEvent, is the fitted size. Otherwise the
    // fitted size is worked out from the natural size and this widget's size.
    if (mVideoWidget)
        return mVideoWidget->maximumSize();
    return VMisc::fitAndCenterWithConstantAspectRatio(movieNaturalSize(), size()).size();
}

int MoviePlayer::fakeOpeningMovieFileForInitializationPurposes()
{
    // Opens an empty path at the player size so the engine sets itself up; the handle returned is
    // stored even when it is 0.
    mMovieId = openMovieFile(QString(), playerSize().width(), playerSize().height());
    return mMovieId;
}

void MoviePlayer::positionChanged(float postion)
{
    emit playing(postion);
}

void MoviePlayer::startedPlaying()
{
    emit playingStarted();
}

void MoviePlayer::stoppedPlaying()
{
    // The paused position is read from the engine when the stop notice arrives; it is 0.0 when
    // there is no handle.
    const float position = guard() ? QTP_GetMediaTime(mMovieId) : 0.0f;
    emit playingPaused(position);
}

void MoviePlayer::resizeEvent(QResizeEvent* event)
{
    QLOG_TRACE() << qPrintable(QStringLiteral("MoviePlayer::resizeEvent called. New size: w=%1, h=%2")
                                   .arg(event->size().width())
                                   .arg(event->size().height()));
    QWidget::resizeEvent(event);
    // Capping the child at the aspect-fitted size lets the layout centre it with bars around it
    // instead of stretching the picture.
    const QRect fitted = VMisc::fitAndCenterWithConstantAspectRatio(movieNaturalSize(), size());
    if (mVideoWidget)
        mVideoWidget->setMaximumSize(fitted.width(), fitted.height());
}

VideoPlayerWidget::VideoPlayerWidget(MoviePlayer* player) : QWidget(player)
{
}

MoviePlayer* VideoPlayerWidget::player() const
{
    // Null when the parent is not a MoviePlayer. sizeHint then falls back to QWidget's, and
    // resizeEvent skips the size update.
    return qobject_cast<MoviePlayer*>(parentWidget());
}

QSize VideoPlayerWidget::sizeHint() const
{
    MoviePlayer* owner = player();
    if (!owner)
        return QWidget::sizeHint();
    return VMisc::fitAndCenterWithConstantAspectRatio(owner->movieNaturalSize(), owner->size()).size();
}

void VideoPlayerWidget::resizeEvent(QResizeEvent* event)
{
    // updateGeometry makes the layout ask sizeHint again. The new size then goes to the player, so
    // the engine draws at it.
    updateGeometry();
    if (MoviePlayer* owner = player())
        owner->setPlayerSize(event->size());
    QWidget::resizeEvent(event);
}

} // namespace QuickTime
