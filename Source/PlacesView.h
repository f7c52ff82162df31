#pragma once

#include "VMainView.h"

class MapPlacesWidget;
class QToolButton;
class ToolBar;

// The main view of the places: the map of where the library's movies were
// recorded, with a bar below it to choose the kind of map and to zoom out to
// all places. Every opening loads the map page again.
class PlacesView : public VMainView
{
    Q_OBJECT

public:
    explicit PlacesView(QWidget* parent);

    ObjectType_t contentObjectType() const override { return kObjectType_Movie; }
    // Loads the map page the first time, reloads it afterwards.
    void load(bool) override;

    MapPlacesWidget* map() const { return mMap; }
    ToolBar* bottomBar() const { return mBottomBar; }

public slots:
    void onHybridClicked(bool inCheckedState);
    void onSatelliteClicked(bool inCheckedState);
    void onTerrainClicked(bool inCheckedState);
    void onZoomAllClicked();

private:
    ToolBar* mBottomBar;
    MapPlacesWidget* mMap = nullptr;
    QToolButton* mZoomButton = nullptr;
};
