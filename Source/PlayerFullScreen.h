#pragma once

#include "VDropZoneOverlay.h"

#include <QPointer>
#include <QWidget>

class MapGPSWidget;
class MapLocationWidget;
class MoviePlayerView;
class PlayerFloatingWidget;
class PlayerFloatingWindow;
class QFrame;
class ScrubberWidget;

// The window that plays the movie over the whole screen. It owns none of the
// widgets it shows: the player page lends it the movie widget, the transport
// bar and the inset content and takes them back when full screen ends. The
// main area shows the movie, or a map while the movie sits in the inset.
// The window keeps the keyboard focus and asks the transport bar to leave
// full screen when the focus goes to another window.
class PlayerFullScreen : public QWidget
{
    Q_OBJECT

public:
    PlayerFullScreen();
    ~PlayerFullScreen() override;

    void init(MoviePlayerView* facade, ScrubberWidget* scrubber, PlayerFloatingWidget* insetContent, bool hasLocation,
              bool hasGps, VDropZoneOverlay::CornerPositionType corner);
    // Stops following the focus and deletes the overlay; the page has taken
    // its widgets back before.
    void destroy();
    void createDropZoneOverlay();
    void deleteDropZoneOverlay();
    void togglePlaying();
    void toggleShowInset();

    VDropZoneOverlay::CornerPositionType insetCorner() const { return mInsetCorner; }
    QFrame* mainArea() const { return mMainArea; }
    PlayerFloatingWindow* insetWindow() const { return mInsetWindow; }
    VDropZoneOverlay* dropZoneOverlay() const { return mOverlay; }

    bool eventFilter(QObject* watched, QEvent* event) override;

    // Shared with the player page, which does the same in its own window.
    // Exchanges the movie and the map between the inset content and the
    // main area, by what the content shows now.
    static void swapVideoAndMap(PlayerFloatingWidget* content, PlayerFloatingWindow* insetWindow, QWidget* mainArea,
                                bool hasLocation, bool hasGps);
    // Keeps the full map's controls on the side away from the inset after
    // the inset moved from one corner to another.
    static void moveMapControlsAway(MapGPSWidget* trackMap, int oldCorner, int newCorner);
    // Shows the inset window in its corner of the overlay's area (when there
    // is an overlay), on top, or hides it. Nothing without an inset window.
    static void showInset(PlayerFloatingWindow* insetWindow, VDropZoneOverlay* overlay,
                          VDropZoneOverlay::CornerPositionType corner, bool visible);
    // Gives a new inset window its backing layer and its black background.
    static void prepareInsetWindow(PlayerFloatingWindow* insetWindow);
    // Moves the inset to its corner of the overlay's area, as it is now.
    static void moveInsetToCorner(VDropZoneOverlay* overlay, VDropZoneOverlay::CornerPositionType corner);

signals:
    // The user paused the movie here (Space): the page tells its other
    // views where the picture stopped.
    void pausedByUser();

protected slots:
    void handleFocusChanged(QWidget* old, QWidget* now);
    void handleFloatingWindowSwapVideoMap();
    void handleToggleShowInset(bool visible);
    void handleMapWindowHidden();
    void handleSourceWidgetChangedCorner(int newCornerPosition);

private:
    QPointer<VDropZoneOverlay> mOverlay;
    QFrame* mMainArea = nullptr;
    MoviePlayerView* mFacade = nullptr;
    PlayerFloatingWindow* mInsetWindow = nullptr;
    PlayerFloatingWidget* mInsetContent = nullptr;
    ScrubberWidget* mScrubber = nullptr;
    QPointer<MapGPSWidget> mTrackMap;
    QPointer<MapLocationWidget> mLocationMap;
    bool mHasLocation = false;
    bool mHasGps = false;
    VDropZoneOverlay::CornerPositionType mInsetCorner = VDropZoneOverlay::CornerPositionType(1);
};
