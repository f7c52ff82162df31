#pragma once

#include <VGpsTrack.h>

#include <QWidget>

class GpsGraphStack;
class MapGPSWidget;
class MapLocationWidget;
class MoviePlayerView;
class QFrame;

namespace Ui
{
class PlayerFloatingWidget;
}

// The content of the player's inset window: one of the widgets the player
// page owns (the movie, the track map or the location map) above the stacked
// GPS graphs of the movie's track. It keeps its own copy of the track and
// passes media times on to the map and the graphs.
class PlayerFloatingWidget : public QWidget
{
    Q_OBJECT

public:
    enum CurrentWidgetType
    {
        WidgetNone = 0,
        WidgetMovie = 1,
        WidgetTrackMap = 2,
        WidgetLocationMap = 3
    };

    // None of the three widgets is owned; trackMap may be null.
    PlayerFloatingWidget(QWidget* parent, MoviePlayerView* facade, MapGPSWidget* trackMap,
                         MapLocationWidget* locationMap);
    ~PlayerFloatingWidget() override;

    // Copies the track, completes the copy to the open movie's length and
    // hands it to the track map and the graphs. A null track is ignored.
    void setTrack(VGpsTrack* track);
    // Clears the track on the track map; the copy and the graphs stay.
    void clearTrack();
    void setMapMediaTime(float seconds);
    void setGraphMediaTime(float seconds);
    // Puts the chosen widget into the content and shows or hides the graphs.
    void setCurrentWidget(CurrentWidgetType type, bool showGraphs);
    CurrentWidgetType currentWidget() const { return mCurrentWidgetType; }
    // The track map's media time; 0 without a track or a track map.
    float mediaTime() const;

    // The widgets handed in at construction, wherever they sit now.
    MoviePlayerView* facade() const { return mMoviePlayer; }
    MapGPSWidget* trackMap() const { return mMapGpsWidget; }
    MapLocationWidget* locationMap() const { return mMapLocationWidget; }

    // For the owners and tests.
    const VGpsTrack& track() const { return mTrack; }
    GpsGraphStack* graphStack() const { return mGraphStack; }
    QFrame* holderFrame() const { return mHolderFrame; }

signals:
    void mapClicked(qint64 milliseconds);
    void diagramClicked(qreal mediaTime);
    void diagramDragBegin();
    void diagramDragMove(qreal mediaTime);
    void diagramDragEnd();
    void signalContentsChanged();

protected slots:
    void onMapClicked(qint64 milliseconds);
    void onContentsChanged();

private:
    Ui::PlayerFloatingWidget* ui = nullptr;
    CurrentWidgetType mCurrentWidgetType = WidgetNone;
    MoviePlayerView* mMoviePlayer = nullptr;
    MapGPSWidget* mMapGpsWidget = nullptr;
    MapLocationWidget* mMapLocationWidget = nullptr;
    VGpsTrack mTrack;
    GpsGraphStack* mGraphStack = nullptr;
    QFrame* mHolderFrame = nullptr;
};
