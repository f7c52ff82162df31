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
#include <QImage>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace
{
bool isLeftCorner(int corner)
{
    return corner == 0 || corner == 2;
}

bool isRightCorner(int corner)
{
    return corner == 1 || corner == 3;
}

// A map widget of the page that owns the inset content: the maps are the
// page's, inside the content (in the inset) or in the page's main area, so the
// nearest ancestor of the content that holds one is the page.
template <typename Map>
Map* findPageMap(PlayerFloatingWidget* content)
{
    for (QWidget* widget = content; widget; widget = widget->parentWidget()) {
        if (Map* map = widget->findChild<Map*>())
            return map;
    }
    return nullptr;
}
} // namespace

PlayerFullScreen::PlayerFullScreen() : QWidget(nullptr) {}

PlayerFullScreen::~PlayerFullScreen()
{
    delete mOverlay.data();
}

void PlayerFullScreen::init(MoviePlayerView* facade, ScrubberWidget* scrubber, PlayerFloatingWidget* insetContent,
                            bool hasLocation, bool hasGps, VDropZoneOverlay::CornerPositionType corner)
{
    mFacade = facade;
    mScrubber = scrubber;
    mInsetContent = insetContent;
    mHasLocation = hasLocation;
    mHasGps = hasGps;
    mInsetCorner = corner;
    mTrackMap = findPageMap<MapGPSWidget>(insetContent);
    mLocationMap = findPageMap<MapLocationWidget>(insetContent);

    mMainArea = new QFrame(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(mMainArea, 0);
    column->addWidget(mScrubber, 0);
    mScrubber->show();

    mScrubber->lower();
    showFullScreen();
    mFacade->setFocus(Qt::OtherFocusReason);

    connect(qApp, &QApplication::focusChanged, this, &PlayerFullScreen::handleFocusChanged);

    if (mInsetContent->currentWidget() != PlayerFloatingWidget::WidgetNone) {
        mInsetWindow = new PlayerFloatingWindow(this);
        mInsetWindow->setObjectName(QStringLiteral("mPlayerFloatingWindow"));
        mInsetWindow->setMainWidget(mInsetContent);
        mInsetWindow->adjustSize();
        VViewUtilsMac::makeBackingLayer(mInsetWindow);
        QPalette palette = mInsetWindow->palette();
        palette.setBrush(QPalette::All, QPalette::Window, QBrush(Qt::black));
        mInsetWindow->setPalette(palette);
        mInsetWindow->setAutoFillBackground(true);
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
    installEventFilter(this);

    if (mInsetWindow && mScrubber->showInsetButtonState())
        showInsetInCorner();
}

void PlayerFullScreen::destroy()
{
    disconnect(qApp, &QApplication::focusChanged, this, &PlayerFullScreen::handleFocusChanged);
    if (mScrubber)
        disconnect(mScrubber, &ScrubberWidget::showInsetClickedSignal, this, &PlayerFullScreen::handleToggleShowInset);
    delete mOverlay.data();
    mOverlay = nullptr;
}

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

void PlayerFullScreen::togglePlaying()
{
    if (mFacade->isPlaying()) {
        mScrubber->setPaused();
        mFacade->pause();
    } else {
        mScrubber->setPlaying();
        mFacade->play();
    }
}

void PlayerFullScreen::toggleShowInset()
{
    handleToggleShowInset(!mScrubber->showInsetButtonState());
}

void PlayerFullScreen::showInsetInCorner()
{
    if (!mInsetWindow)
        return;
    if (mOverlay) {
        // The area's geometry is final only once the window is full screen.
        mOverlay->updatePosition();
        mOverlay->moveSourceWidgetToCorner(mInsetCorner);
    }
    mInsetWindow->show();
    mInsetWindow->raise();
}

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

void PlayerFullScreen::handleFloatingWindowSwapVideoMap()
{
    MapGPSWidget* trackMap = mTrackMap;
    MapLocationWidget* locationMap = mLocationMap;
    switch (mInsetContent->currentWidget()) {
    case PlayerFloatingWidget::WidgetMovie:
        if (mHasLocation) {
            mInsetContent->setCurrentWidget(PlayerFloatingWidget::WidgetLocationMap, mHasGps);
        } else if (mHasGps) {
            mInsetContent->setCurrentWidget(PlayerFloatingWidget::WidgetTrackMap, mHasGps);
            if (trackMap)
                trackMap->setMode(MapGPSWidget::InsetMap);
        }
        VUiUtils::insertWidget(mMainArea, mFacade, 0);
        mFacade->show();
        mInsetWindow->setSwapButtonText(true);
        break;
    case PlayerFloatingWidget::WidgetTrackMap:
    case PlayerFloatingWidget::WidgetLocationMap:
        mInsetContent->setCurrentWidget(PlayerFloatingWidget::WidgetMovie, mHasGps);
        if (mHasLocation && locationMap) {
            VUiUtils::insertWidget(mMainArea, locationMap, 0);
            locationMap->show();
        } else if (mHasGps && trackMap) {
            VUiUtils::insertWidget(mMainArea, trackMap, 0);
            trackMap->show();
            trackMap->setMode(MapGPSWidget::FullMap);
        }
        mInsetWindow->setSwapButtonText(false);
        break;
    default:
        break;
    }
}

void PlayerFullScreen::handleToggleShowInset(bool visible)
{
    if (!mInsetWindow)
        return;
    if (visible)
        showInsetInCorner();
    else
        mInsetWindow->hide();
}

void PlayerFullScreen::handleMapWindowHidden()
{
    mScrubber->setShowInsetButtonState(false);
}

void PlayerFullScreen::handleSourceWidgetChangedCorner(int newCornerPosition)
{
    MapGPSWidget* trackMap = mTrackMap;
    if (trackMap) {
        if (isLeftCorner(newCornerPosition) && !isLeftCorner(mInsetCorner))
            trackMap->setFullMapControlsPosition(MapGPSWidget::ControlsRight);
        else if (isRightCorner(newCornerPosition) && !isRightCorner(mInsetCorner))
            trackMap->setFullMapControlsPosition(MapGPSWidget::ControlsLeft);
    }
    mInsetCorner = VDropZoneOverlay::CornerPositionType(newCornerPosition);
}
