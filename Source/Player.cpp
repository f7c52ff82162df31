/*
 * Plays one library movie in a page with a scrubber below it and a floating inset window that can
 * show the movie's GPS track map or location map. setMovie only records the movie; each show of
 * the page schedules openMovie, which opens it in the MoviePlayerView facade, loads its track or
 * location, applies its stored clip and starts playback. moviePositionChanged spreads a position
 * from one source (movie clock, scrubber, track map, graphs) to the others, with their signals
 * blocked and a flag against re-entry. Scrubber and map drags pause the movie and resume it
 * afterwards. Full screen hands the facade, scrubber and inset content to a PlayerFullScreen, and
 * takes them back when it closes.
 */
#include "Player.h"

#include "ApplicationWindow.h"
#include "PlayerFloatingWidget.h"
#include "PlayerFloatingWindow.h"
#include "PlayerFullScreen.h"
#include "PlayerView.h"
#include "VApplication.h"
#include "VDropZoneOverlay.h"
#include "VMessageBox.h"
#include "VViewUtilsMac.h"
#include "ui_Player.h"

#include <MapGPSWidget.h>
#include <MapLocationWidget.h>
#include <MoviePlayerView.h>
#include <QsLog.h>
#include <ScrubberWidget.h>
#include <VGpsTrack.h>
#include <VMovie.h>
#include <VUiUtils.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>

namespace
{
// The benchmark name that openMovie stops on every path through it.
const char kOpenMovieTiming[] = "OpenMovie";

// Runs one call on an object with its signals blocked, so that it does not
// answer a position it is told.
template <typename Object, typename Call>
void quietly(Object* object, Call call)
{
    // A null object skips the call, so callers can pass their members without checking them.
    if (!object)
        return;
    // blockSignals returns the earlier state, and restoring that state instead of false keeps an
    // outer block in force when calls nest.
    const bool wasBlocked = object->blockSignals(true);
    call(object);
    object->blockSignals(wasBlocked);
}
} // namespace

Player::Player(QWidget* parent) : QWidget(parent), mUi(new Ui::Player)
{
    mUi->setupUi(this);

    mFacade = new MoviePlayerView();
    // On failure a message is shown and the facade stays as a hidden child, so later calls still
    // have an object; facadeOpen then reports false because nothing was opened.
    if (mFacade->init(MoviePlayerView::PlayerTypeQTKit) != MoviePlayerView::NoError) {
        // One player exists on this platform, whatever the result says.
        const QString text = QObject::tr("Your installed %1 could not be initialized.  Your movie cannot be "
                                         "shown.  Please reinstall/upgrade your player or change to a "
                                         "different player in the application preferences.")
                                 .arg(QStringLiteral("Movie Player"));
        VMessageBox::showMessageBox(text, VMessageBox::StopIcon, false, false);
        // Not placed, yet owned, so that it goes with the page.
        mFacade->setParent(this);
        mFacade->hide();
    } else {
        // With looping off, a movie that reaches its end stops, and handlePlayingStoppedAtEnd sets
        // the scrubber to paused.
        mFacade->setLoop(false);
        VUiUtils::insertWidget(mUi->mMainViewFrame, mFacade, 0);
    }

    mScrubber = new ScrubberWidget(mUi->mScrubberFrame);
    mScrubber->setPlayPauseVisible(true);
    mScrubber->setPreviousNextStepVisible(false);
    mScrubber->setFullscreenVisible(true);
    mScrubber->setShowInsetVisible(true);
    mScrubber->setPlaybackSpeedVisible(true);
    mScrubber->setClippingVisible(true);
    mScrubber->setVolumeVisible(true);
    mScrubber->setClippingEnabled(true);
    mScrubber->setClippingVisible(true);
    VUiUtils::insertWidget(mUi->mScrubberFrame, mScrubber, 0);
    // The frame's minimum height comes from the scrubber's size hint, so the layout cannot squash
    // the scrubber.
    mUi->mScrubberFrame->setMinimumHeight(mScrubber->sizeHint().height());
    mUi->mScrubberFrame->raise();
    // Raised last, the main area lies above the scrubber frame where the two overlap.
    mUi->mMainViewFrame->raise();

    mTrackMap = new MapGPSWidget(this);
    mTrackMap->setMode(MapGPSWidget::InsetMap);
    mTrackMap->hide();
    // The filter lets a key press on the track map leave full screen (see eventFilter).
    mTrackMap->installEventFilter(this);

    mLocationMap = new MapLocationWidget(this);
    // The location marker can be set only once the map reports that it is initialized.
    connect(mLocationMap, &MapLocationWidget::initialized, this, &Player::handleMapInitialized);
    mLocationMap->hide();

    mInsetWindow = new PlayerFloatingWindow(this);
    mInsetWindow->setObjectName(QStringLiteral("mPlayerFloatingWindow"));
    // The inset content gets the facade and both maps, so the video and a map can swap places.
    mInsetContent = new PlayerFloatingWidget(this, mFacade, mTrackMap, mLocationMap);
    mInsetWindow->setMainWidget(mInsetContent);
    mInsetWindow->adjustSize();

    // The overlay follows the main area itself: the area gets its size from
    // the nested layouts only after the page's own resize.
    mUi->mMainViewFrame->installEventFilter(this);

    VViewUtilsMac::makeBackingLayer(mUi->mMainViewFrame);
    PlayerFullScreen::prepareInsetWindow(mInsetWindow);

    connect(mInsetWindow, &PlayerFloatingWindow::signalSwapButtonClicked, this,
            &Player::handleFloatingWindowSwapVideoMap);
    connect(mInsetWindow, &PlayerFloatingWindow::signalHideButtonClicked, this, &Player::handleMapWindowHidden);
    connect(mInsetContent, &PlayerFloatingWidget::mapClicked, this, &Player::handleMapClicked);
    connect(mInsetContent, &PlayerFloatingWidget::diagramClicked, this, &Player::handleMapDiagramClicked);
    connect(mInsetContent, &PlayerFloatingWidget::diagramDragBegin, this, &Player::handleMapDiagramDragBegin);
    connect(mInsetContent, &PlayerFloatingWidget::diagramDragEnd, this, &Player::handleMapDiagramDragEnd);
    connect(mInsetContent, &PlayerFloatingWidget::diagramDragMove, this, &Player::handleMapDiagramDragMove);
    connect(mInsetContent, &PlayerFloatingWidget::signalContentsChanged, mInsetWindow,
            &PlayerFloatingWindow::onContentsChanged);
    connect(mFacade, &MoviePlayerView::playingStoppedAtEnd, this, &Player::handlePlayingStoppedAtEnd);
    connect(mFacade, &MoviePlayerView::movieTimeChanged, this, &Player::handleMovieTimeChanged);
    connect(mScrubber, &ScrubberWidget::playClickedSignal, this, &Player::handlePlayClicked);
    connect(mScrubber, &ScrubberWidget::pauseClickedSignal, this, &Player::handlePauseClicked);
    connect(mScrubber, &ScrubberWidget::slowMotionClickedSignal, this, &Player::handleSlowMotionClicked);
    connect(mScrubber, &ScrubberWidget::togglePlayerFullscreenSignal, this, &Player::handleTogglePlayerFullscreen);
    connect(mScrubber, &ScrubberWidget::showInsetClickedSignal, this, &Player::handleToggleShowInset);
    connect(mScrubber, &ScrubberWidget::audioClickedSignal, this, &Player::handleAudioClicked);
    connect(mScrubber, &ScrubberWidget::volumeChangedSignal, this, &Player::handleVolumeChanged);
    connect(mScrubber, &ScrubberWidget::stepBackButtonClickedSignal, this, &Player::handleStepBackButtonClicked);
    connect(mScrubber, &ScrubberWidget::stepForwardButtonClickedSignal, this,
            &Player::handleStepForwardButtonClicked);
    connect(mScrubber, &ScrubberWidget::currentPointPressedSignal, this, &Player::handleScrubBegin);
    connect(mScrubber, &ScrubberWidget::currentPointReleasedSignal, this, &Player::handleScrubEnd);
    connect(mScrubber, &ScrubberWidget::currentPointMovedSignal, this, &Player::handleScrubberMoved);
    connect(mScrubber, &ScrubberWidget::currentPointChangedSignal, this, &Player::handleScrubberChanged);
    connect(mScrubber, &ScrubberWidget::clipStartPointPressedSignal, this, &Player::handleClipScrubberBegin);
    connect(mScrubber, &ScrubberWidget::clipEndPointPressedSignal, this, &Player::handleClipScrubberBegin);
    connect(mScrubber, &ScrubberWidget::clipThumbPressedSignal, this, &Player::handleClipScrubberBegin);
    connect(mScrubber, &ScrubberWidget::clipStartPointMovedSignal, this, &Player::handleClipScrubberMoved);
    connect(mScrubber, &ScrubberWidget::clipEndPointMovedSignal, this, &Player::handleClipScrubberMoved);
    connect(mScrubber, &ScrubberWidget::clipThumbMovedSignal, this, &Player::handleClipScrubberMoved);
    connect(mScrubber, &ScrubberWidget::clipStartPointReleasedSignal, this, &Player::handleClipScrubberEnd);
    connect(mScrubber, &ScrubberWidget::clipEndPointReleasedSignal, this, &Player::handleClipScrubberEnd);
    connect(mScrubber, &ScrubberWidget::clipThumbReleasedSignal, this, &Player::handleClipScrubberEnd);
    connect(mScrubber, &ScrubberWidget::currentClipPointsChangedSignal, this,
            &Player::handleCurrentClipPointsChanged);

    // The page registers itself only when the main widget is a VApplicationWindow, and the
    // destructor removes it the same way.
    if (auto* window = qobject_cast<VApplicationWindow*>(mainWidget))
        window->addSubView(this);
    if (auto* window = qobject_cast<ApplicationWindow*>(mainWidget)) {
        connect(window, &ApplicationWindow::windowMovedSignal, this, &Player::handleAppWindowMoved);
        connect(window, &ApplicationWindow::windowHiddenSignal, this, &Player::handleAppWindowHidden);
        connect(window, &ApplicationWindow::windowShownSignal, this, &Player::handleAppWindowShown);
    }

    // Created last, because the overlay needs the main area and the inset window.
    createDropZoneOverlay();
}

Player::~Player()
{
    // Still full screen while the page goes: the borrowed widgets go with
    // the full-screen window, since the page's own tree is being torn down.
    if (mFullScreen) {
        mFullScreen->destroy();
        delete mFullScreen.data();
    }
    // mOverlay is a QPointer, so an overlay that is already gone is a null delete.
    delete mOverlay.data();
    if (auto* window = qobject_cast<VApplicationWindow*>(mainWidget))
        window->removeSubView(this, false);
}

QFrame* Player::mainViewFrame() const
{
    return mUi->mMainViewFrame;
}

PlayerView* Player::playerView() const
{
    return qobject_cast<PlayerView*>(parentWidget());
}

bool Player::facadeOpen() const
{
    return mFacade && mFacade->isOpen();
}

qint64 Player::scrubberValueFor(float seconds, float length, qint64 totalTime)
{
    // Written as !(length > 0) so that zero, negative and NaN lengths all give 0.
    if (!(length > 0.0f))
        return 0;
    // 30 s of a 120 s movie with a total of 120000 gives 0.25 * 120000 = 30000.
    return qint64(int((seconds / length) * float(totalTime)));
}

float Player::secondsForScrubberValue(qint64 value, float length, qint64 totalTime)
{
    // The inverse of scrubberValueFor: 30000 of 120000 on a 120 s movie gives 30.0 s. A total of
    // zero or less gives 0.
    if (totalTime <= 0)
        return 0.0f;
    return (float(value) / float(totalTime)) * length;
}

// ---- operations of the player view -------------------------------------------------

void Player::setMovie(VMovie* movie)
{
    // Nothing opens here; openMovie picks the movie up after the page is next shown.
    mPendingMovie = movie;
}

void Player::playMovie()
{
    if (facadeOpen() && !mFacade->isPlaying()) {
        // The scrubber switches to its playing look before the facade starts. A closed or already
        // playing movie is left alone.
        mScrubber->setPlaying();
        mFacade->play();
    }
}

void Player::resumeMovie()
{
    // A movie at its end is not restarted.
    if (facadeOpen() && !mFacade->atEnd())
        playMovie();
}

void Player::pauseMovie()
{
    if (facadeOpen() && mFacade->isPlaying()) {
        mScrubber->setPaused();
        pauseFacade();
    }
}

void Player::pauseFacade()
{
    mFacade->pause();
    // Every pause made through here also brings the scrubber, map and graphs to the exact stop
    // position.
    reportPausedPosition();
}

void Player::reportPausedPosition()
{
    // The scrubber, map and graphs stand where the picture stopped, not where
    // the last tick of the sync timer saw it.
    handleMovieTimeChanged(mFacade->currentMovieTimeInSeconds());
}

bool Player::isPlaying()
{
    return mFacade && mFacade->isPlaying();
}

void Player::toggleFullScreenPlayer()
{
    mScrubber->toggleFullScreen();
}

void Player::stepVolume(bool up)
{
    if (!facadeOpen())
        return;
    // The volume lives in the scrubber; its widget is shown so the user sees the step.
    mScrubber->showVolumeWidget();
    mScrubber->stepVolume(up);
}

void Player::closeMovie()
{
    mInsetWindow->hide();
    mScrubber->setShowInsetButtonState(false);
    mFacade->close();
    QFrame* main = mUi->mMainViewFrame;
    VUiUtils::clearLayout(main->layout(), true); // the items only: the widgets stay
    VUiUtils::insertWidget(main, mFacade, 0);
    // A map that was swapped into the main area leaves the layout but stays
    // a child of the area: it must not cover the movie.
    for (QWidget* map : {static_cast<QWidget*>(mTrackMap), static_cast<QWidget*>(mLocationMap)}) {
        if (map->parentWidget() == main)
            map->hide();
    }
    mFacade->show();
    // The update connection is dropped so that a closed movie no longer calls into the page.
    if (mOpenMovie)
        disconnect(mOpenMovie, &VObject::updated, this, &Player::handleMovieUpdated);
    // Clearing mOpenMovie lets a later openMovie of the same pending movie pass its same-movie
    // guard.
    mOpenMovie = nullptr;
    // -1 means no clip preview is waiting to be undone.
    mClipPreviewFrom = -1.0f;
    mScrubber->reset();
}

// ---- opening -------------------------------------------------------------------------

void Player::loadGpsTrack(VMovie* movie)
{
    // The side-car track is tried first; the embedded one is loaded only when the side-car load
    // fails or leaves no points.
    if (movie->haveGpsTrack() != 0) {
        const VGpsTrack* held = movie->gpsTrack();
        if (!held || held->isEmpty()) {
            const bool loaded = movie->loadMetadata(kMetadataType_Gps, kMetadataLocation_SideCar, QString());
            held = movie->gpsTrack();
            if (!loaded || !held || held->isEmpty())
                movie->loadMetadata(kMetadataType_Gps, kMetadataLocation_Embedded, QString());
        }
        // mHasGps changes here only when the movie reports a track; openMovie has already set it
        // to false.
        mHasGps = movie->haveValidGpsData(ForMap);
    }
    if (!mHasGps)
        return;
    VGpsTrack* track = movie->gpsTrack(true);
    // A track that turns out empty clears mHasGps even though the movie reported valid data.
    if (!track || track->isEmpty()) {
        mHasGps = false;
        return;
    }
    // The inset starts on the track map, with map and graphs at time 0.
    mInsetContent->clearTrack();
    mInsetContent->setTrack(track);
    mInsetContent->setMapMediaTime(0);
    mInsetContent->setGraphMediaTime(0);
    mInsetContent->setCurrentWidget(PlayerFloatingWidget::WidgetTrackMap, true);
    mTrackMap->setMode(MapGPSWidget::InsetMap);
}

void Player::openMovie()
{
    // Returns when nothing is pending or the pending movie is already open, so a repeated show
    // does not reopen or restart it.
    if (!mPendingMovie || mPendingMovie == mOpenMovie)
        return;
    VMovie* movie = mPendingMovie;

    // The view buttons and the wait cursor are both restored at the end, and no return lies in
    // between.
    PlayerView* view = playerView();
    if (view)
        view->setViewButtonsEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);

    // Drag, scrub and clip-preview state from the previous movie is reset before the new one
    // opens.
    mScrubber->setPaused();
    mScrubber->resetClipping();
    mScrubberChanging = false;
    mScrubPaused = false;
    mClipPreviewFrom = -1.0f;
    if (mOpenMovie)
        disconnect(mOpenMovie, &VObject::updated, this, &Player::handleMovieUpdated);
    mOpenMovie = movie;
    mHasGps = false;
    mHasLocation = false;
    mInsetWindow->setSwapButtonText(true);
    mInsetContent->setTrack(nullptr);

    // The movie opens before its track reaches the inset, so that the inset
    // completes the track to this movie's length.
    const bool opened = mFacade->open(movie->path()) && mFacade->movieTimeInSeconds() > 0.0f;
    // A movie with no positive duration counts as a failure, the same as one that cannot be
    // opened.
    if (!opened) {
        QLOG_ERROR() << "Player::openMovie(): cannot play" << movie->path();
        // Nothing of another movie stays behind.
        mFacade->close();
        mOpenMovie = nullptr;
    }

    if (opened)
        loadGpsTrack(movie);

    // A GPS track wins over a location. A location is used only when the movie opened and has a
    // non-empty one, and its marker is set in handleMapInitialized.
    if (mHasGps) {
        mLocationMap->hide();
    } else if (opened && !movie->location().isEmpty()) {
        mHasLocation = true;
        mLocationMap->initialize();
        mTrackMap->hide();
        mInsetContent->setCurrentWidget(PlayerFloatingWidget::WidgetLocationMap, false);
    } else {
        mLocationMap->hide();
    }

    // Only a GPS track shows the inset and its button.
    if (mHasGps) {
        showInsetInCorner();
        mScrubber->setShowInsetButtonState(true);
        mScrubber->setShowInsetVisible(true);
    } else {
        mInsetContent->setCurrentWidget(PlayerFloatingWidget::WidgetNone, false);
        mInsetWindow->hide();
        mScrubber->setShowInsetButtonState(false);
        mScrubber->setShowInsetVisible(false);
    }

    if (opened) {
        mFacade->show();
        // The length is stored in milliseconds: 95.5 s gives 95500.
        movie->setLength(qint64(mFacade->movieTimeInSeconds() * 1000.0f), true);

        mScrubber->resetAudioVolume();
        const float volume = mScrubber->audioVolume();
        // The scrubber's reset volume is applied and mutes at zero; the playback rate goes back to
        // normal, undoing any slow motion.
        mFacade->setMute(volume == 0.0f);
        mFacade->setVolume(volume);
        mFacade->setPlaybackRate(1.0f);

        mLength = mFacade->movieTimeInSeconds();
        // The scrubber counts in milliseconds, like the clip values read in
        // handleCurrentClipPointsChanged.
        mScrubber->setTotalTime(qint64(mLength * 1000.0f));

        // The stored clip reaches the scrubber before playback starts.
        showStoredClip();

        // UniqueConnection keeps a second opening from adding a second connection.
        connect(movie, &VObject::updated, this, &Player::handleMovieUpdated, Qt::UniqueConnection);
        // UpdateSourceOpening matches no target, so the facade, scrubber, map and graphs are all
        // set to 0.
        moviePositionChanged(UpdateSourceOpening, 0.0f);
        playMovie();
    } else {
        mLength = 0.0f;
        mScrubber->setTotalTime(0);
        // Set quietly, so the scrubber does not report the reset back as a user change.
        quietly(mScrubber, [](ScrubberWidget* scrubber) { scrubber->setCurrentValue(0); });
    }

    QApplication::restoreOverrideCursor();
    if (view)
        view->setViewButtonsEnabled(true);
    if (app)
        app->stopBenchmark(QString::fromLatin1(kOpenMovieTiming));
}

// ---- positions -----------------------------------------------------------------------

void Player::moviePositionChanged(UpdateSource source, float seconds)
{
    // The flag drops a nested call made by a target that answers the position it was given.
    if (mSpreadingPosition)
        return;
    mSpreadingPosition = true;
    // The source is never told its own position again. For example, a scrubber drag moves the
    // facade, map and graphs but not the scrubber.
    if (source != UpdateSourceMovie)
        quietly(mFacade, [&](MoviePlayerView* facade) { facade->setCurrentMovieTimeInSeconds(seconds); });
    if (source != UpdateSourceScrubber) {
        quietly(mScrubber, [&](ScrubberWidget* scrubber) {
            scrubber->setCurrentValue(scrubberValueFor(seconds, mLength, scrubber->totalTime()));
        });
    }
    // The map and graphs follow the position only when the movie has a GPS track.
    if (mHasGps) {
        if (source != UpdateSourceTrackMap)
            quietly(mInsetContent, [&](PlayerFloatingWidget* inset) { inset->setMapMediaTime(seconds); });
        if (source != UpdateSourceGraphs)
            quietly(mInsetContent, [&](PlayerFloatingWidget* inset) { inset->setGraphMediaTime(seconds); });
    }
    mSpreadingPosition = false;
}

void Player::handleMovieTimeChanged(float newValue)
{
    // While the scrubber is driving the position, the movie's own time reports are ignored so the
    // two do not fight.
    if (!mScrubberChanging)
        moviePositionChanged(UpdateSourceMovie, newValue);
}

void Player::pauseForDrag(bool showPaused)
{
    // The pause happens once per drag; mScrubPaused is reset when a new scrub or clip drag begins.
    if (mScrubPaused)
        return;
    mScrubPaused = true;
    mFacade->pause();
    // Only clip drags show the paused state. A position scrub keeps the play button as it was,
    // because handleScrubEnd resumes from mWasPlaying.
    if (showPaused)
        mScrubber->setPaused();
    mFacade->startScrubbing();
}

void Player::handleScrubBegin()
{
    mScrubPaused = false;
    // The play state at the press decides whether handleScrubEnd resumes.
    mWasPlaying = mFacade->isPlaying();
}

void Player::handleScrubberMoved(qint64 clickValue)
{
    pauseForDrag(false);
    // The flag keeps handleScrubberChanged and the movie's time reports from acting on this move
    // while it spreads.
    mScrubberChanging = true;
    moviePositionChanged(UpdateSourceScrubber,
                         secondsForScrubberValue(clickValue, mLength, mScrubber->totalTime()));
    mScrubberChanging = false;
}

void Player::handleScrubEnd()
{
    mFacade->endScrubbing();
    // Playback resumes only if the movie was playing when the drag began and is still open and
    // paused.
    if (mWasPlaying && facadeOpen() && !mFacade->isPlaying())
        mFacade->play();
}

void Player::handleScrubberChanged(qint64 clickValue)
{
    // A change made while a move is being spread was already handled.
    if (mScrubberChanging)
        return;
    mScrubberChanging = true;
    moviePositionChanged(UpdateSourceScrubber,
                         secondsForScrubberValue(clickValue, mLength, mScrubber->totalTime()));
    mScrubberChanging = false;
}

void Player::handleMapDiagramDragBegin()
{
    // Map and graph drags reuse the scrubber's begin and end, so they pause and resume in the same
    // way.
    handleScrubBegin();
}

void Player::handleMapDiagramDragMove(qreal mediaTime)
{
    pauseForDrag(false);
    moviePositionChanged(UpdateSourceGraphs, float(mediaTime));
}

void Player::handleMapDiagramDragEnd()
{
    handleScrubEnd();
}

void Player::handleMapClicked(qint64 milliseconds)
{
    // Milliseconds become seconds: 12500 gives 12.5.
    moviePositionChanged(UpdateSourceTrackMap, float(double(milliseconds) / 1000.0));
}

void Player::handleMapDiagramClicked(qreal mediaTime)
{
    moviePositionChanged(UpdateSourceGraphs, float(mediaTime));
}

// ---- transport -----------------------------------------------------------------------

void Player::handlePlayClicked()
{
    if (facadeOpen() && !mFacade->isPlaying())
        mFacade->play();
}

void Player::handlePauseClicked()
{
    if (facadeOpen() && mFacade->isPlaying())
        pauseFacade();
}

void Player::handleStepBackButtonClicked()
{
    pauseMovie();
}

void Player::handleStepForwardButtonClicked()
{
    handleStepBackButtonClicked();
}

void Player::handleSlowMotionClicked(bool checked)
{
    // Slow motion plays at half speed; unchecking it returns to normal speed.
    mFacade->setPlaybackRate(checked ? 0.5f : 1.0f);
}

void Player::handleVolumeChanged(float volume)
{
    mFacade->setVolume(volume);
    mFacade->setMute(volume == 0.0f);
}

void Player::handleAudioClicked(bool muted)
{
    // The scrubber's volume is applied again and the click alone decides muting.
    mFacade->setVolume(mScrubber->audioVolume());
    mFacade->setMute(muted);
}

void Player::handlePlayingStoppedAtEnd()
{
    // Only the scrubber's look changes; the facade has already stopped.
    mScrubber->setPaused();
}

// ---- clip ----------------------------------------------------------------------------

void Player::handleClipScrubberBegin()
{
    mScrubPaused = false;
}

void Player::handleClipScrubberMoved(qint64 value)
{
    // The first move of a clip drag pauses the movie with the paused look and records the position
    // once. Later moves of the same drag keep that first value.
    if (!mScrubPaused) {
        pauseForDrag(true);
        // Where the movie stood before the picture followed the handle.
        if (mClipPreviewFrom < 0.0f)
            mClipPreviewFrom = mFacade->currentMovieTimeInSeconds();
    }
    mScrubberChanging = true;
    // The picture follows the dragged bound, in the scrubber's millisecond units.
    moviePositionChanged(UpdateSourceScrubber, secondsForScrubberValue(value, mLength, mScrubber->totalTime()));
    mScrubberChanging = false;
}

void Player::handleClipScrubberEnd()
{
    mFacade->endScrubbing();
    // The slider reports a start handle's last move after its release: the
    // movie goes back once the scrubber is done with the release.
    QTimer::singleShot(0, this, &Player::endClipPreview);
}

void Player::endClipPreview()
{
    // The value is taken and cleared first, so a second run finds -1 and does nothing.
    const float from = mClipPreviewFrom;
    mClipPreviewFrom = -1.0f;
    if (from < 0.0f || !facadeOpen())
        return;
    // A move after the release stopped the position reports again.
    mFacade->endScrubbing();
    // A movie that is playing again is left where it is.
    if (mFacade->isPlaying())
        return;
    // The picture shown while a clip bound was dragged was a preview: the
    // movie, the scrubber, the map and the graphs stand again where the movie
    // was paused, so the picture, the position shown and the next play agree.
    moviePositionChanged(UpdateSourceOpening, from);
}

void Player::handleCurrentClipPointsChanged()
{
    // Ignored with no open movie and while showStoredClip is putting the movie's clip into the
    // scrubber.
    if (!mOpenMovie || mApplyingStoredClip)
        return;
    const qint64 start = mScrubber->currentClipStartValue();
    const qint64 end = mScrubber->currentClipEndValue();
    // The stored offsets are remembered so that a failed save can put them back.
    const float storedStart = mOpenMovie->startTimeOffset();
    const float storedStop = mOpenMovie->stopTimeOffset();
    // A bound of -1 means the scrubber has no clip, so the movie's clip is cleared.
    if (start == -1 || end == -1) {
        mOpenMovie->clearOffsetSegment();
    } else {
        // The scrubber's millisecond values are stored in seconds.
        mOpenMovie->setStartTimeOffset(float(start / 1000));
        mOpenMovie->setStopTimeOffset(float(end / 1000));
    }
    // The clip lives in the side-car XML alone.
    if (!mOpenMovie->saveXmp()) {
        // The movie keeps the clip that stays after a restart.
        QLOG_WARN() << "Player: the clip of" << mOpenMovie->path() << "could not be saved";
        mOpenMovie->setStartTimeOffset(storedStart);
        mOpenMovie->setStopTimeOffset(storedStop);
        const QPointer<VMovie> movie = mOpenMovie;
        // Queued, so the scrubber reset and the message run after this handler returns. The
        // QPointer skips a movie deleted meanwhile.
        QMetaObject::invokeMethod(this, [this, movie] { undoUnsavedClip(movie); }, Qt::QueuedConnection);
    }
    // Emitted whether or not the save succeeded.
    emit currentClipPointsChangedSignal();
}

void Player::undoUnsavedClip(const QPointer<VMovie>& movie)
{
    if (!movie)
        return;
    // The scrubber goes back to the stored clip only if this movie is still the open one; the
    // message is shown either way.
    if (movie == mOpenMovie)
        showStoredClip();
    VMessageBox::changesNotSaved(QList<const VObject*>{movie.data()});
}

void Player::showStoredClip()
{
    if (!mOpenMovie)
        return;
    const float start = mOpenMovie->startTimeOffset();
    const float stop = mOpenMovie->stopTimeOffset();
    // The clip is the movie's own: the scrubber's report of it is not
    // written back.
    mApplyingStoredClip = true;
    // A clip needs a start of 0 or more and a positive stop: 2.0 s and 8.5 s become 2000 and 8500.
    if (start >= 0.0f && stop > 0.0f)
        mScrubber->addClip(qint64(start * 1000.0f), qint64(stop * 1000.0f), true);
    else
        mScrubber->resetClipping();
    mApplyingStoredClip = false;
}

void Player::handleMovieUpdated(VObject*, ObjectListUpdateType_t) {}

// ---- inset ---------------------------------------------------------------------------

void Player::moveInsetToCorner()
{
    // mInsetCorner is kept as an int and cast to the overlay's corner type.
    PlayerFullScreen::moveInsetToCorner(mOverlay, VDropZoneOverlay::CornerPositionType(mInsetCorner));
}

void Player::showInsetInCorner()
{
    // Goes the same way as a click on the scrubber's inset button.
    handleToggleShowInset(true);
}

void Player::handleToggleShowInset(bool visible)
{
    PlayerFullScreen::showInset(mInsetWindow, mOverlay, VDropZoneOverlay::CornerPositionType(mInsetCorner), visible);
}

void Player::handleMapWindowHidden()
{
    // Turning the button state off also keeps handleAppWindowShown and closeFullScreen from
    // showing the inset again.
    mScrubber->setShowInsetButtonState(false);
}

void Player::handleAppWindowShown()
{
    // The inset comes back only for the movie already open, with inset content to show and the
    // inset button on.
    if (mInsetWindow && mPendingMovie && mPendingMovie == mOpenMovie && mInsetContent->currentWidget() != 0
        && mScrubber->showInsetButtonState())
        showInsetInCorner();
}

void Player::handleAppWindowHidden()
{
    mInsetWindow->hide();
}

void Player::handleAppWindowMoved()
{
    moveInsetToCorner();
}

void Player::handleSourceWidgetChangedCorner(int newCornerPosition)
{
    // The old corner is passed before being replaced, so the map controls can move from it to the
    // new one.
    PlayerFullScreen::moveMapControlsAway(mTrackMap, mInsetCorner, newCornerPosition);
    mInsetCorner = newCornerPosition;
}

void Player::handleMapInitialized()
{
    mLocationMap->clearMarkers();
    // Old markers are cleared first, so a map initialized again shows only the open movie's
    // location.
    if (mOpenMovie && !mOpenMovie->location().isEmpty())
        mLocationMap->setLocation(mOpenMovie->location());
}

void Player::handleFloatingWindowSwapVideoMap()
{
    PlayerFullScreen::swapVideoAndMap(mInsetContent, mInsetWindow, mUi->mMainViewFrame, mHasLocation, mHasGps);
}

void Player::createDropZoneOverlay()
{
    QImage zone;
    QImage highlight;
    mOverlay = new VDropZoneOverlay(mUi->mMainViewFrame, mInsetWindow, zone, highlight);
    connect(mOverlay, &VDropZoneOverlay::sourceWidgetChangedCorner, this, &Player::handleSourceWidgetChangedCorner);
    // The overlay is placed on the main area before it is shown.
    mOverlay->updatePosition();
    mOverlay->show();
}

// ---- full screen ---------------------------------------------------------------------

void Player::handleTogglePlayerFullscreen(bool fullscreen)
{
    if (fullscreen) {
        openFullScreen();
        return;
    }
    // Closing can lead back into this handler, and the flag drops the nested call.
    if (mClosingFullScreen)
        return;
    mClosingFullScreen = true;
    closeFullScreen();
    mClosingFullScreen = false;
}

void Player::openFullScreen()
{
    // Only one full-screen window exists at a time.
    if (mFullScreen)
        return;
    mFullScreenOn = true;
    // The movie widget moves into the full-screen window as it stands: a
    // playing movie plays on from where it is, one at its end stays there,
    // and its clock is not stopped and started again meanwhile.
    if (mOverlay) {
        // The overlay is detached and deleted here; closeFullScreen creates a new one.
        mOverlay->setParent(nullptr);
        delete mOverlay.data();
    }
    mInsetWindow->hide();
    // The inset button is unhooked while in full screen and hooked again with UniqueConnection
    // when full screen closes.
    disconnect(mScrubber, &ScrubberWidget::showInsetClickedSignal, this, &Player::handleToggleShowInset);

    mFullScreen = new PlayerFullScreen();
    mFullScreen->init(mFacade, mScrubber, mInsetContent, mHasLocation, mHasGps,
                      VDropZoneOverlay::CornerPositionType(mInsetCorner));
    // A pause made in full screen brings the position shown into line, as pauseFacade does.
    connect(mFullScreen, &PlayerFullScreen::pausedByUser, this, &Player::reportPausedPosition);
}

void Player::closeFullScreen()
{
    // Cleared even when no window exists, so eventFilter stops toggling on key presses.
    mFullScreenOn = false;
    if (!mFullScreen)
        return;
    // The movie comes back as it stands, playing or not (see openFullScreen).
    // The full-screen player stops following the focus before its widgets
    // leave it, so that their moves cannot toggle full screen again.
    mInsetCorner = mFullScreen->insetCorner();
    mFullScreen->destroy();

    VUiUtils::insertWidget(mUi->mScrubberFrame, mScrubber, 0);
    mScrubber->show();
    mInsetWindow->setMainWidget(mInsetContent);

    // If the movie sits in the inset, the map (the location map first) returns to the main area
    // instead.
    QWidget* main = mFacade;
    if (mInsetContent->currentWidget() == PlayerFloatingWidget::WidgetMovie)
        main = mHasLocation ? static_cast<QWidget*>(mLocationMap) : static_cast<QWidget*>(mTrackMap);
    VUiUtils::insertWidget(mUi->mMainViewFrame, main, 0);
    main->show();

    // Deleted later but forgotten at once, so openFullScreen can create a new one right away.
    mFullScreen->hide();
    mFullScreen->deleteLater();
    mFullScreen = nullptr;

    createDropZoneOverlay();
    // The inset is shown again only with content and the button on.
    if (mInsetContent->currentWidget() != PlayerFloatingWidget::WidgetNone && mScrubber->showInsetButtonState())
        showInsetInCorner();
    connect(mScrubber, &ScrubberWidget::showInsetClickedSignal, this, &Player::handleToggleShowInset,
            Qt::UniqueConnection);
}

// ---- events --------------------------------------------------------------------------

bool Player::eventFilter(QObject* watched, QEvent* event)
{
    // A key press on the track map in full screen toggles full screen through the scrubber and is
    // consumed.
    if (watched == mTrackMap && event->type() == QEvent::KeyPress && mFullScreenOn) {
        mScrubber->toggleFullScreen();
        return true;
    }
    if (watched == mUi->mMainViewFrame && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        moveInsetToCorner();
    return QWidget::eventFilter(watched, event);
}

void Player::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // A dark background under the whole page.
    painter.setBrush(QColor(34, 30, 31));
    painter.drawRect(rect());
}

void Player::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    moveInsetToCorner();
}

void Player::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Opening waits kOpenDelayMs after every show; openMovie skips a movie that is already open.
    QTimer::singleShot(kOpenDelayMs, this, &Player::openMovie);
}

void Player::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // The inset is a separate window, so it is hidden along with the page.
    mInsetWindow->hide();
}
