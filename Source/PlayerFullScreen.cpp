/*
 * Lays the movie widget, transport bar and inset content out in a window that covers the movie's
 * screen, and turns its keys and focus changes into player commands. init builds the main area
 * above the transport bar and makes the inset window and its drop-zone overlay only when the inset
 * content shows something. It then puts the movie, or a map while the movie is in the inset, into
 * the main area. A drag of the inset to another corner comes back from the overlay as a corner
 * number, kept in mInsetCorner for the next show; the static helpers keep no state.
 */
#include "PlayerFullScreen.h"

#include "PlayerFloatingWidget.h"
#include "PlayerFloatingWindow.h"
#include "VViewUtilsMac.h"

#include <MapGPSWidget.h>
#include <MapLocationWidget.h>
#include <MoviePlayerView.h>
#include <ScrubberWidget.h>
#include <VUiUtils.h>

#include <QApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QScreen>
#include <QImage>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace
{
// Corners 0 and 2 are the left ones and 1 and 3 the right ones; any other value lies on neither
// side, so moveMapControlsAway leaves the controls where they are for it.
bool isLeftCorner(int corner)
{
    return corner == 0 || corner == 2;
}

bool isRightCorner(int corner)
{
    return corner == 1 || corner == 3;
}

} // namespace

PlayerFullScreen::PlayerFullScreen() : QWidget(nullptr) {}

PlayerFullScreen::~PlayerFullScreen()
{
    // The focus moves while the children go.
    disconnect(qApp, &QApplication::focusChanged, this, &PlayerFullScreen::handleFocusChanged);
    // The QPointer reads null once the overlay is gone, so after destroy() or
    // deleteDropZoneOverlay() this delete does nothing.
    delete mOverlay.data();
}

// facade, scrubber and insetContent must be non-null, as all three are used without checks; adding
// the scrubber to the layout makes it a child of this window.
void PlayerFullScreen::init(MoviePlayerView* facade, ScrubberWidget* scrubber, PlayerFloatingWidget* insetContent,
                            bool hasLocation, bool hasGps, VDropZoneOverlay::CornerPositionType corner)
{
    mFacade = facade;
    mScrubber = scrubber;
    mInsetContent = insetContent;
    mHasLocation = hasLocation;
    mHasGps = hasGps;
    mInsetCorner = corner;
    // Held in QPointer fields, so a map deleted elsewhere reads as null here.
    mTrackMap = insetContent->trackMap();
    mLocationMap = insetContent->locationMap();

    mMainArea = new QFrame(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(mMainArea, 0);
    column->addWidget(mScrubber, 0);
    mScrubber->show();

    mScrubber->lower();
    // The screen the movie is on. Where no window manager honours the full
    // screen state, the window still covers that screen.
    QScreen* screen = QGuiApplication::screenAt(mFacade->mapToGlobal(mFacade->rect().center()));
    // A movie widget whose centre lies on no screen falls back to the primary screen; with no
    // screen at all the geometry is left as it is.
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen)
        setGeometry(screen->geometry());
    showFullScreen();
    mFacade->setFocus(Qt::OtherFocusReason);

    connect(qApp, &QApplication::focusChanged, this, &PlayerFullScreen::handleFocusChanged);

    // With no inset content, mInsetWindow and mOverlay stay null, and showInset and
    // moveInsetToCorner then return at once.
    if (mInsetContent->currentWidget() != PlayerFloatingWidget::WidgetNone) {
        mInsetWindow = new PlayerFloatingWindow(this);
        mInsetWindow->setObjectName(QStringLiteral("mPlayerFloatingWindow"));
        mInsetWindow->setMainWidget(mInsetContent);
        // The swap control names what a swap would bring into the inset, as
        // on the page's own inset window.
        mInsetWindow->setSwapButtonText(mInsetContent->currentWidget() != PlayerFloatingWidget::WidgetMovie);
        mInsetWindow->adjustSize();
        prepareInsetWindow(mInsetWindow);
        connect(mInsetWindow, &PlayerFloatingWindow::signalSwapButtonClicked, this,
                &PlayerFullScreen::handleFloatingWindowSwapVideoMap);
        connect(mInsetWindow, &PlayerFloatingWindow::signalHideButtonClicked, this,
                &PlayerFullScreen::handleMapWindowHidden);
        connect(mInsetContent, &PlayerFloatingWidget::signalContentsChanged, mInsetWindow,
                &PlayerFloatingWindow::onContentsChanged);
        createDropZoneOverlay();
    }

    VViewUtilsMac::makeBackingLayer(mMainArea);
    QWidget* main = mFacade;
    // With the movie in the inset, the main area takes the location map when there is a location,
    // else the track map; a missing map falls back to the movie widget, so main is never null.
    // E.g. hasLocation false and no track map: the facade goes in.
    if (mInsetContent->currentWidget() == PlayerFloatingWidget::WidgetMovie) {
        if (mHasLocation)
            main = mLocationMap;
        else
            main = mTrackMap;
        if (!main)
            main = mFacade;
    }
    VUiUtils::insertWidget(mMainArea, main, 0);
    main->show();

    connect(mScrubber, &ScrubberWidget::showInsetClickedSignal, this, &PlayerFullScreen::handleToggleShowInset);
    // Key presses on this window now reach eventFilter below.
    installEventFilter(this);

    // The inset appears at the start only when the transport bar's inset button is on.
    if (mScrubber->showInsetButtonState())
        showInset(mInsetWindow, mOverlay, mInsetCorner, true);
}

// Leaves the inset window and the borrowed widgets alone; only the focus link, the scrubber link
// and the overlay go.
void PlayerFullScreen::destroy()
{
    disconnect(qApp, &QApplication::focusChanged, this, &PlayerFullScreen::handleFocusChanged);
    if (mScrubber)
        disconnect(mScrubber, &ScrubberWidget::showInsetClickedSignal, this, &PlayerFullScreen::handleToggleShowInset);
    delete mOverlay.data();
    mOverlay = nullptr;
}

// The overlay lies over the main area and moves the inset window into its corners; a drag to a new
// corner comes back through handleSourceWidgetChangedCorner.
void PlayerFullScreen::createDropZoneOverlay()
{
    QImage zone;
    QImage highlight;
    mOverlay = new VDropZoneOverlay(mMainArea, mInsetWindow, zone, highlight);
    connect(mOverlay, &VDropZoneOverlay::sourceWidgetChangedCorner, this,
            &PlayerFullScreen::handleSourceWidgetChangedCorner);
    mOverlay->updatePosition();
    mOverlay->show();
}

void PlayerFullScreen::deleteDropZoneOverlay()
{
    delete mOverlay.data();
    mOverlay = nullptr;
}

// The scrubber's button state is set before the movie is told, and only a pause is reported,
// through pausedByUser.
void PlayerFullScreen::togglePlaying()
{
    if (mFacade->isPlaying()) {
        mScrubber->setPaused();
        mFacade->pause();
        emit pausedByUser();
    } else {
        mScrubber->setPlaying();
        mFacade->play();
    }
}

// Asks for the opposite of the inset button's state; the button state itself is not changed here.
void PlayerFullScreen::toggleShowInset()
{
    handleToggleShowInset(!mScrubber->showInsetButtonState());
}

void PlayerFullScreen::prepareInsetWindow(PlayerFloatingWindow* insetWindow)
{
    VViewUtilsMac::makeBackingLayer(insetWindow);
    QPalette palette = insetWindow->palette();
    palette.setBrush(QPalette::All, QPalette::Window, QBrush(Qt::black));
    insetWindow->setPalette(palette);
    insetWindow->setAutoFillBackground(true);
}

void PlayerFullScreen::moveInsetToCorner(VDropZoneOverlay* overlay, VDropZoneOverlay::CornerPositionType corner)
{
    if (!overlay)
        return;
    // The area's geometry is final only once its window has its size (full
    // screen here): measured again at every move.
    overlay->updatePosition();
    overlay->moveSourceWidgetToCorner(corner);
}

// Hiding needs no overlay; showing moves the window to its corner first, then shows it and raises
// it over the main area.
void PlayerFullScreen::showInset(PlayerFloatingWindow* insetWindow, VDropZoneOverlay* overlay,
                                 VDropZoneOverlay::CornerPositionType corner, bool visible)
{
    if (!insetWindow)
        return;
    if (!visible) {
        insetWindow->hide();
        return;
    }
    moveInsetToCorner(overlay, corner);
    insetWindow->show();
    insetWindow->raise();
}

// Only key presses on this window are handled. Tab is swallowed so the focus stays here, Escape
// and F both go through the scrubber's full-screen toggle, and Up and Down show the volume widget
// before the step. Any other key returns false and is delivered as usual.
bool PlayerFullScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != this || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Space:
        togglePlaying();
        return true;
    case Qt::Key_Tab:
        return true;
    case Qt::Key_Escape:
    case Qt::Key_F:
        mScrubber->toggleFullScreen();
        return true;
    case Qt::Key_Up:
        mScrubber->showVolumeWidget();
        mScrubber->stepVolume(true);
        return true;
    case Qt::Key_Down:
        mScrubber->showVolumeWidget();
        mScrubber->stepVolume(false);
        return true;
    default:
        return false;
    }
}

// A null widget, with no widget focused, is ignored. Focus landing on a descendant or on the
// overlay is pulled back to this window, so keys keep reaching eventFilter; focus reaching any
// other widget ends full screen.
void PlayerFullScreen::handleFocusChanged(QWidget*, QWidget* now)
{
    if (!now || now == this)
        return;
    if (isAncestorOf(now) || findChildren<QWidget*>().contains(now) || (mOverlay && now == mOverlay)) {
        setFocus(Qt::OtherFocusReason);
        return;
    }
    mScrubber->toggleFullScreen();
}

// The content's current widget decides the direction. Movie in the inset: the inset turns to the
// location map when there is a location, else to the track map in inset mode when there is GPS,
// and the movie widget goes into the main area. Map in the inset: the inset turns to the movie,
// and the location map, or else the track map in full mode, goes into the main area. WidgetNone
// changes nothing.
void PlayerFullScreen::swapVideoAndMap(PlayerFloatingWidget* content, PlayerFloatingWindow* insetWindow,
                                       QWidget* mainArea, bool hasLocation, bool hasGps)
{
    MoviePlayerView* facade = content->facade();
    MapGPSWidget* trackMap = content->trackMap();
    MapLocationWidget* locationMap = content->locationMap();
    switch (content->currentWidget()) {
    case PlayerFloatingWidget::WidgetMovie:
        if (hasLocation) {
            content->setCurrentWidget(PlayerFloatingWidget::WidgetLocationMap, hasGps);
        } else if (hasGps) {
            content->setCurrentWidget(PlayerFloatingWidget::WidgetTrackMap, hasGps);
            if (trackMap)
                trackMap->setMode(MapGPSWidget::InsetMap);
        }
        VUiUtils::insertWidget(mainArea, facade, 0);
        facade->show();
        insetWindow->setSwapButtonText(true);
        break;
    case PlayerFloatingWidget::WidgetTrackMap:
    case PlayerFloatingWidget::WidgetLocationMap:
        content->setCurrentWidget(PlayerFloatingWidget::WidgetMovie, hasGps);
        if (hasLocation && locationMap) {
            VUiUtils::insertWidget(mainArea, locationMap, 0);
            locationMap->show();
        } else if (hasGps && trackMap) {
            VUiUtils::insertWidget(mainArea, trackMap, 0);
            trackMap->show();
            trackMap->setMode(MapGPSWidget::FullMap);
        }
        insetWindow->setSwapButtonText(false);
        break;
    default:
        break;
    }
}

// E.g. from corner 1 to corner 0 the controls go right; from 0 to 2, both left, nothing changes.
void PlayerFullScreen::moveMapControlsAway(MapGPSWidget* trackMap, int oldCorner, int newCorner)
{
    if (!trackMap)
        return;
    if (isLeftCorner(newCorner) && !isLeftCorner(oldCorner))
        trackMap->setFullMapControlsPosition(MapGPSWidget::ControlsRight);
    else if (isRightCorner(newCorner) && !isRightCorner(oldCorner))
        trackMap->setFullMapControlsPosition(MapGPSWidget::ControlsLeft);
}

void PlayerFullScreen::handleFloatingWindowSwapVideoMap()
{
    if (mInsetWindow)
        swapVideoAndMap(mInsetContent, mInsetWindow, mMainArea, mHasLocation, mHasGps);
}

void PlayerFullScreen::handleToggleShowInset(bool visible)
{
    showInset(mInsetWindow, mOverlay, mInsetCorner, visible);
}

// Only the transport bar's inset button is turned off here.
void PlayerFullScreen::handleMapWindowHidden()
{
    mScrubber->setShowInsetButtonState(false);
}

// The controls are moved while mInsetCorner still holds the old corner; assigning first would make
// old and new equal and leave the controls in place.
void PlayerFullScreen::handleSourceWidgetChangedCorner(int newCornerPosition)
{
    moveMapControlsAway(mTrackMap, mInsetCorner, newCornerPosition);
    mInsetCorner = VDropZoneOverlay::CornerPositionType(newCornerPosition);
}
