/*
 * Builds the places page: a MapPlacesWidget above a bottom bar with a zoom button on the left, a
 * stretch, and three radio buttons for the kind of map on the right. Each button's slot passes a
 * map type string to the map, and load chooses between a first load and a reload.
 */
#include "PlacesView.h"

#include "MoviesViewDelegate.h"
#include "ToolBar.h"

#include <MapPlacesWidget.h>

#include <QHBoxLayout>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

PlacesView::PlacesView(QWidget* parent) : VMainView(MainViewPlaces, parent), mBottomBar(new ToolBar(this))
{
    // The zoom button's pictures live with the library views' button pictures.
    mwInitLibraryGridResources();
    mZoomButton = mBottomBar->makeToolButton(QStringLiteral("myPlacesZoomButton"), tr("Zoom all", "tool tip text"),
                                             QString(), false);
    mZoomButton->setEnabled(true);
    mBottomBar->addWidget(mZoomButton);

    // This expanding spacer pushes the map-kind buttons to the right end of the bar.
    auto* stretch = new QWidget(mBottomBar);
    stretch->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    mBottomBar->addWidget(stretch);

    auto* kinds = new QWidget(mBottomBar);
    auto* kindsLayout = new QHBoxLayout(kinds);
    kindsLayout->setContentsMargins(0, 0, 10, 0);
    kindsLayout->setSpacing(20);
    // The three radio buttons share one parent, so they are auto-exclusive: checking one unchecks
    // the others.
    auto* terrain = new QRadioButton(tr("TERRAIN"), kinds);
    auto* satellite = new QRadioButton(tr("SATELLITE"), kinds);
    auto* hybrid = new QRadioButton(tr("HYBRID"), kinds);
    // setChecked emits no clicked signal, so this sets only the shown state and does not call
    // setMapType.
    terrain->setChecked(true);
    kindsLayout->addWidget(terrain);
    kindsLayout->addWidget(satellite);
    kindsLayout->addWidget(hybrid);
    mBottomBar->addWidget(kinds);

    mMap = new MapPlacesWidget(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(mMap);
    layout->addWidget(mBottomBar);

    connect(mZoomButton, &QToolButton::clicked, this, &PlacesView::onZoomAllClicked);
    connect(terrain, &QRadioButton::clicked, this, &PlacesView::onTerrainClicked);
    connect(satellite, &QRadioButton::clicked, this, &PlacesView::onSatelliteClicked);
    connect(hybrid, &QRadioButton::clicked, this, &PlacesView::onHybridClicked);
}

void PlacesView::load(bool)
{
    // The flag is not used; the map itself tracks whether its page was loaded.
    if (mMap->isPlacesViewLoaded())
        mMap->reloadPlacesView();
    else
        mMap->loadPlacesView();
}

void PlacesView::onHybridClicked(bool inCheckedState)
{
    // Only a click that leaves the button checked changes the map type.
    if (inCheckedState)
        mMap->setMapType(QStringLiteral("Hybrid"));
}

void PlacesView::onSatelliteClicked(bool inCheckedState)
{
    if (inCheckedState)
        mMap->setMapType(QStringLiteral("Satellite"));
}

void PlacesView::onTerrainClicked(bool inCheckedState)
{
    if (inCheckedState)
        mMap->setMapType(QStringLiteral("Terrain"));
}

void PlacesView::onZoomAllClicked()
{
    // The zoom button goes through setMapType as well, with its own string.
    mMap->setMapType(QStringLiteral("Zoom all"));
}
