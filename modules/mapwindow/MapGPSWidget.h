#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>

class VGpsTrack;
class VScriptQueue;
class VWebPage;
class VWebView;

namespace Ui
{
class MapGPSWidget;
}

// The GPS track of a movie on a web map, with start, end and position
// markers; a click on the track reports the media time of the nearest fix.
// The page ":/module_mapwindow/html/mapgpswidget.html" is set up by the first
// setMode(); script calls wait until it has loaded.
class MapGPSWidget : public QWidget
{
    Q_OBJECT

public:
    enum MapMode
    {
        InsetMap = 1,
        FullMap = 2
    };
    // Side of the full map's controls: 0 left, any other value right.
    enum FullMapControlsPosition
    {
        ControlsLeft = 0,
        ControlsRight = 1
    };

    explicit MapGPSWidget(QWidget* parent = nullptr);
    ~MapGPSWidget() override;

    void setMode(MapMode mode);
    // Shows track (not copied, not owned: the caller keeps it alive while
    // this widget may use it) and sets the media time to 0; null sends nothing.
    void setTrack(const VGpsTrack* track);
    void clearTrack();
    // The length of the movie the track is to be fitted to (0, the default:
    // none). Before the movie's end the marker shows the fix the fitted
    // track holds there, never one the fitting cuts at the end.
    void setMovieLength(qint64 milliseconds) { mMovieLengthMs = milliseconds; }
    // Moves the position marker to the fix at seconds of media time.
    void setMediaTime(float seconds);
    float mediaTime() const { return mMediaTime; }
    void setFullMapControlsPosition(FullMapControlsPosition position);
    void addJsRequest(const QString& script);
    // The coordinates of the fix at seconds ("0" and "0" without a track or
    // before any media time was set, by setTrack() or setMediaTime()).
    void getLatLongFromTrackPosition(float seconds, QString& latitude, QString& longitude);

signals:
    // The user clicked the track near a fix: the marker is on that fix, shown
    // at this movie time (the fix's own time less the track's offset).
    void mapClicked(qint64 milliseconds);

public slots:
    void centerMapToCurrentMediaTime();

protected slots:
    void onJavaScriptWindowObjectCleared();
    void onPageLoadFinished(bool inLoadedState);
    void onLinkClicked(QUrl url);
    void onClickedOnTrack(QString latitude, QString longitude);
    void onMapLoaded();

private:
    void setUpPage();

    Ui::MapGPSWidget* ui;
    VWebView* mWebView = nullptr;
    VWebPage* mPage = nullptr;
    VScriptQueue* mScripts = nullptr;
    const VGpsTrack* mTrack = nullptr;
    float mMediaTime = -1.0f;
    // A media time was set: -1 s is a time like any other (a fix a second
    // before the movie's start, where the track is offset against it).
    bool mHaveMediaTime = false;
    qint64 mMovieLengthMs = 0;
};
