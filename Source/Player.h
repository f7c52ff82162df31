#pragma once

#include "PlayerFullScreen.h"
#include "VDropZoneOverlay.h"

#include <VLibraryTypes.h>
#include <VSubView.h>

#include <QPointer>
#include <QWidget>

#include <memory>

class MapGPSWidget;
class MapLocationWidget;
class MoviePlayerView;
class PlayerFloatingWidget;
class PlayerFloatingWindow;
class PlayerView;
class ScrubberWidget;
class VMovie;
class VObject;
class QFrame;

namespace Ui
{
class Player;
}

// The page that plays one library movie: the movie widget in the main area,
// the transport bar under it, and, for a movie with a GPS track, a floating
// inset with the track map and the graphs. The page keeps the positions of
// the movie, the transport bar, the map and the graphs in step, writes the
// clip bounds to the movie and lends its widgets to the full-screen player.
// The movie handed in opens 250 ms after the page is shown.
class Player : public QWidget, public VPlayerSubView
{
    Q_OBJECT

public:
    // Where a position change comes from.
    enum UpdateSource
    {
        UpdateSourceOpening = -1,
        UpdateSourceMovie = 0,
        UpdateSourceScrubber = 1,
        UpdateSourceTrackMap = 2,
        UpdateSourceGraphs = 3
    };

    // The delay from a show of the page to the opening of the movie.
    static const int kOpenDelayMs = 250;

    explicit Player(QWidget* parent);
    ~Player() override;

    QWidget* widget() override { return this; }

    void setMovie(VMovie* movie);
    void closeMovie();
    void playMovie();
    void pauseMovie();
    // Plays on after a pause the program made itself (not the user's Play):
    // a movie that stands at its end stays there, paused.
    void resumeMovie();
    bool isPlaying();
    void toggleFullScreenPlayer();
    void stepVolume(bool up);

    // The scrubber's value for a time in seconds and back, over the open
    // movie's length in seconds and the scrubber's total time.
    static qint64 scrubberValueFor(float seconds, float length, qint64 totalTime);
    static float secondsForScrubberValue(qint64 value, float length, qint64 totalTime);

    // The parts, for the owner's tests and the full-screen player.
    MoviePlayerView* facade() const { return mFacade; }
    ScrubberWidget* scrubber() const { return mScrubber; }
    MapGPSWidget* trackMap() const { return mTrackMap; }
    MapLocationWidget* locationMap() const { return mLocationMap; }
    PlayerFloatingWindow* insetWindow() const { return mInsetWindow; }
    PlayerFloatingWidget* insetContent() const { return mInsetContent; }
    VDropZoneOverlay* dropZoneOverlay() const { return mOverlay; }
    PlayerFullScreen* fullScreenPlayer() const { return mFullScreen; }
    QFrame* mainViewFrame() const;
    VMovie* openMovieObject() const { return mOpenMovie; }
    VMovie* pendingMovie() const { return mPendingMovie; }
    bool isFullScreen() const { return mFullScreenOn; }
    bool hasGps() const { return mHasGps; }
    bool hasLocation() const { return mHasLocation; }
    float movieLength() const { return mLength; }
    int insetCorner() const { return mInsetCorner; }

signals:
    void currentClipPointsChangedSignal();

protected slots:
    void openMovie();
    void handlePlayClicked();
    void handlePauseClicked();
    void handleSlowMotionClicked(bool checked);
    void handleTogglePlayerFullscreen(bool fullscreen);
    void handleToggleShowInset(bool visible);
    void handleAudioClicked(bool muted);
    void handleVolumeChanged(float);
    void handleStepBackButtonClicked();
    void handleStepForwardButtonClicked();
    void handleMovieTimeChanged(float newValue);
    void handlePlayingStoppedAtEnd();
    void handleScrubBegin();
    void handleScrubEnd();
    void handleScrubberMoved(qint64 clickValue);
    void handleScrubberChanged(qint64 clickValue);
    void handleClipScrubberBegin();
    void handleClipScrubberEnd();
    void handleClipScrubberMoved(qint64);
    void handleCurrentClipPointsChanged();
    void handleMapClicked(qint64 milliseconds);
    void handleMapDiagramClicked(qreal mediaTime);
    void handleMapDiagramDragBegin();
    void handleMapDiagramDragEnd();
    void handleMapDiagramDragMove(qreal mediaTime);
    void handleMapInitialized();
    void handleMapWindowHidden();
    void handleMovieUpdated(VObject* object, ObjectListUpdateType_t updateType);
    void handleFloatingWindowSwapVideoMap();
    void handleAppWindowMoved();
    void handleAppWindowHidden();
    void handleAppWindowShown();
    void handleSourceWidgetChangedCorner(int newCornerPosition);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void moviePositionChanged(UpdateSource source, float seconds);
    void loadGpsTrack(VMovie* movie);
    void createDropZoneOverlay();
    void openFullScreen();
    void closeFullScreen();
    void moveInsetToCorner();
    void showInsetInCorner();
    // Pauses the movie and tells the other views where it stopped.
    void pauseFacade();
    // Tells the other views where the paused movie stands.
    void reportPausedPosition();
    // The first move of a drag pauses the movie and stops its position reports.
    void pauseForDrag(bool showPaused);
    // After a clip bound's drag: the movie goes back to where it stood.
    void endClipPreview();
    PlayerView* playerView() const;
    bool facadeOpen() const;
    // Shows the open movie's stored clip on the scrubber (none: no clip),
    // without writing it back.
    void showStoredClip();
    // After a clip change the library could not keep: the scrubber shows the
    // clip that stays and the user is told. Runs once the scrubber is done
    // with the change.
    void undoUnsavedClip(const QPointer<VMovie>& movie);

    std::unique_ptr<Ui::Player> mUi;
    PlayerFloatingWindow* mInsetWindow = nullptr;
    PlayerFloatingWidget* mInsetContent = nullptr;
    MapGPSWidget* mTrackMap = nullptr;
    MapLocationWidget* mLocationMap = nullptr;
    MoviePlayerView* mFacade = nullptr;
    QPointer<VDropZoneOverlay> mOverlay;
    ScrubberWidget* mScrubber = nullptr;
    QPointer<PlayerFullScreen> mFullScreen;
    QPointer<VMovie> mOpenMovie;
    QPointer<VMovie> mPendingMovie;
    bool mFullScreenOn = false;
    bool mClosingFullScreen = false;
    bool mHasGps = false;
    bool mHasLocation = false;
    float mLength = 0.0f;
    bool mScrubPaused = false;
    float mClipPreviewFrom = -1.0f; // where a clip bound's drag began to move the movie; -1 none
    bool mWasPlaying = false;
    bool mScrubberChanging = false;
    bool mSpreadingPosition = false;
    bool mApplyingStoredClip = false;
    int mInsetCorner = 1;
};
