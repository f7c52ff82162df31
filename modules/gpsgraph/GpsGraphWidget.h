#pragma once

#include <VXyGraphWidget.h>

class VGpsData;
class VGpsTrack;

// A graph widget with one series showing one quantity of a GPS track against
// media time in seconds. Values stay in SI units. The track is not owned and
// must outlive its use here (or be replaced, or cleared, first).
class GpsGraphWidget : public VXyGraphWidget
{
    Q_OBJECT

public:
    explicit GpsGraphWidget(QWidget* parent = nullptr);

    // Rebuilds the series from the track.
    virtual void setTrack(const VGpsTrack* track) = 0;
    virtual void clearData();
    // Moves the current point; only the position layer is drawn anew.
    void setCurrentXValue(double seconds);

    const VGpsTrack* track() const { return mTrack; }
    VXyGraph* graph() const { return mGraph; }

protected:
    void paintEvent(QPaintEvent* event) override;
    // One point for every fix of the track, in track order, without a
    // validity test: point i is fix i.
    void setTrackValues(const VGpsTrack* track, double (VGpsData::*value)() const);

    const VGpsTrack* mTrack = nullptr;
    VXyGraph* mGraph;
};
