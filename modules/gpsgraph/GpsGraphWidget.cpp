/*
 * Fills the widget's single series from a GPS track and forwards the current media time to it;
 * subclasses choose the plotted quantity by passing a VGpsData member to setTrackValues.
 */
#include "GpsGraphWidget.h"

#include <VGpsTrack.h>

GpsGraphWidget::GpsGraphWidget(QWidget* parent) : VXyGraphWidget(parent), mGraph(new VXyGraph())
{
    setPadding(VPadding(4, 4, 4, 4));
    addGraph(mGraph);
}

void GpsGraphWidget::clearData()
{
    mTrack = nullptr;
    mGraph->clearData();
    clearOffScreenBitmap();
}

void GpsGraphWidget::setCurrentXValue(double seconds)
{
    mGraph->setCurrentXValue(float(seconds));
    update();
}

void GpsGraphWidget::paintEvent(QPaintEvent*)
{
    draw();
}

void GpsGraphWidget::setTrackValues(const VGpsTrack* track, double (VGpsData::*value)() const)
{
    // The old points go first, so the series never mixes two tracks.
    clearData();
    mTrack = track;
    const int count = track->count();
    for (int i = 0; i < count; ++i) {
        const VGpsData& fix = track->at(i);
        // Point i takes fix i's media time in seconds as x and the member's value as y, and keeps
        // the fix's filler flag.
        mGraph->appendValue(float(fix.mediaTime().timeInSeconds()), float((fix.*value)()), fix.isFiller(), 0);
    }
}
