#pragma once

#include <QFrame>
#include <QString>

class MapLocationWidget;
class VGpsTrack;

namespace Ui
{
class LocationPickerWidget;
}

// Where a shared movie was made: a small web map with the movie's place or
// track, a location text with a search button that looks the text up on the
// map, and a check box that keeps the location private (the map gives way
// to a hidden-location picture). Stores nothing in the movie; the host reads
// the check box.
class LocationPickerWidget : public QFrame
{
    Q_OBJECT

public:
    explicit LocationPickerWidget(QWidget* parent = nullptr);
    ~LocationPickerWidget() override;

    virtual QWidget* widget() { return this; }

    // Creates the map, connects the controls and starts loading the map.
    // Once; later calls do nothing.
    void init();
    // A movie with GPS data shows its track and takes no typed location.
    void setHasGps(bool hasGps);
    void setIncludeLocation(bool include);
    bool locationIncluded() const;
    // The typed text, simplified.
    QString location() const;
    // With the longitude -9999 (no position) the map only zooms out.
    void mapAddMovieMarker(double latitude, double longitude, bool draggable);
    void mapAddTrack(float latitude, float longitude, const VGpsTrack* track);

    MapLocationWidget* mapWidget() const { return mMap; }

signals:
    void mapInitialized();
    void locationChanged();

public slots:
    void onLocationChanged();
    virtual void onMapInitialized();
    void onEditingFinishedLocation();
    void onMapUpdated(QString address, qreal latitude, qreal longitude);
    void onIncludeLocationCheckboxClicked();

private:
    Ui::LocationPickerWidget* ui;
    MapLocationWidget* mMap = nullptr;
};
