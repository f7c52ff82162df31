/*
 * Drives the location picker's map page. The constructor shows only the hidden-location page, and
 * init() creates the map, wires the edit, search button and check box, and switches to the map
 * page. Typed text reaches the map through onLocationChanged(), and addresses the map reports are
 * written back into the edit. The check box switches the stack between the map and the
 * hidden-location page.
 */
#include "LocationPickerWidget.h"

#include "SharePickerResources.h"
#include "ui_LocationPickerWidget.h"

#include <MapLocationWidget.h>
#include <VUiUtils.h>

namespace
{
// The library's longitude of a movie without a position.
const double kNoLongitude = -9999.0;
} // namespace

LocationPickerWidget::LocationPickerWidget(QWidget* parent) : QFrame(parent), ui(new Ui::LocationPickerWidget)
{
    mwInitSharePickerResources();
    ui->setupUi(this);
    // Until init() runs there is no map, so the hidden-location page fills the stack.
    ui->mMapPrivateStackedWidget->setCurrentWidget(ui->mHiddenLocationPage);
}

LocationPickerWidget::~LocationPickerWidget()
{
    VUiUtils::disconnectChildren(this);
    delete ui;
}

void LocationPickerWidget::init()
{
    // Guards against a second map and a second set of connections when init() is called again.
    if (mMap)
        return;
    mMap = new MapLocationWidget(ui->mMapFrame);
    VUiUtils::insertWidget(ui->mMapFrame, mMap, 0);
    connect(mMap, &MapLocationWidget::initialized, this, &LocationPickerWidget::onMapInitialized);
    connect(mMap, &MapLocationWidget::updated, this, &LocationPickerWidget::onMapUpdated);
    connect(ui->mLocationEdit, &QLineEdit::returnPressed, this, &LocationPickerWidget::onEditingFinishedLocation);
    connect(ui->mLocationEdit, &QLineEdit::editingFinished, this, &LocationPickerWidget::onEditingFinishedLocation);
    connect(ui->mIncludeGpsInfoCheckbox, &QCheckBox::clicked, this,
            &LocationPickerWidget::onIncludeLocationCheckboxClicked);
    // The search button acts as finishing the edit.
    connect(ui->mSearchButton, &QToolButton::clicked, ui->mLocationEdit, &QLineEdit::editingFinished);
    ui->mMapPrivateStackedWidget->setCurrentWidget(ui->mMapPage);
    mMap->initialize();
}

void LocationPickerWidget::setHasGps(bool hasGps)
{
    if (hasGps)
        ui->mLocationEditFrame->hide();
}

void LocationPickerWidget::setIncludeLocation(bool include)
{
    ui->mIncludeGpsInfoCheckbox->setChecked(include);
}

bool LocationPickerWidget::locationIncluded() const
{
    return ui->mIncludeGpsInfoCheckbox->isChecked();
}

QString LocationPickerWidget::location() const
{
    return ui->mLocationEdit->text().simplified();
}

void LocationPickerWidget::mapAddMovieMarker(double latitude, double longitude, bool draggable)
{
    if (!mMap)
        return;
    // The library stores exactly -9999.0 for a movie without a position, so an exact comparison
    // finds it, and such a movie only zooms the map out.
    if (longitude == kNoLongitude)
        mMap->zoomAll();
    else
        mMap->addMovieMarker(latitude, longitude, draggable);
}

void LocationPickerWidget::mapAddTrack(float latitude, float longitude, const VGpsTrack* track)
{
    if (mMap && track)
        mMap->addTrack(latitude, longitude, track);
}

void LocationPickerWidget::onLocationChanged()
{
    // Before init() there is no map, so the typed text stays in the edit only.
    if (!mMap)
        return;
    const QString text = location();
    // The map quotes the text for its page itself.
    mMap->setLocation(text);
    // An empty location removes the previous markers and shows the whole map instead of keeping
    // the last place.
    if (text.isEmpty()) {
        mMap->clearMarkers();
        mMap->zoomAll();
    }
}

void LocationPickerWidget::onMapInitialized()
{
    emit mapInitialized();
}

void LocationPickerWidget::onEditingFinishedLocation()
{
    onLocationChanged();
    emit locationChanged();
}

void LocationPickerWidget::onMapUpdated(QString address, qreal, qreal)
{
    // Only an address that differs is written back, so the edit is left as it is when the map
    // reports the text already typed.
    if (ui->mLocationEdit->text() != address)
        ui->mLocationEdit->setText(address);
}

void LocationPickerWidget::onIncludeLocationCheckboxClicked()
{
    // A checked box puts the hidden-location page in front of the map; unchecking shows the map
    // again.
    ui->mMapPrivateStackedWidget->setCurrentWidget(ui->mIncludeGpsInfoCheckbox->isChecked() ? ui->mHiddenLocationPage
                                                                                            : ui->mMapPage);
}
