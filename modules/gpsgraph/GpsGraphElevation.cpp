/*
 * Fills the elevation graph from the fixes valid for the elevation profile. The track's worst
 * vertical dilution chooses the normalisation, and each appended point's track index is
 * remembered. clearData resets that dilution and the index map along with the base data.
 */
#include "GpsGraphElevation.h"

#include <VGpsTrack.h>

GpsGraphElevation::GpsGraphElevation(QWidget* parent) : GpsGraphWidget(parent)
{
    clearOffScreenBitmap();
}

void GpsGraphElevation::clearData()
{
    GpsGraphWidget::clearData();
    mHighestVerticalDilution = 0;
    mTrackIndexes.clear();
}

void GpsGraphElevation::setTrack(const VGpsTrack* track)
{
    // Clearing first keeps the points and indices of a previous track from mixing with the new
    // ones.
    clearData();
    mTrack = track;

    // For an empty track the dilution stays at the 0 left by clearData, and that is the value
    // rangeForDilution receives.
    if (!track->isEmpty())
        track->valueRange(GpsFieldVerticalDilution, nullptr, &mHighestVerticalDilution);
    const int precisionClass = track->rangeForDilution(mHighestVerticalDilution, false);
    // Precision class 0 passes normalizationY(); any other class passes 0.
    mGraph->setNormalization(0, precisionClass == 0 ? normalizationY() : 0.0f);

    const float precision = float(track->pysicalPrecisionAltitude());
    // nextValidDataPoint advances index from -1 and returns an empty fix after the last one. After
    // each call, index is the track index of the returned fix, so entry i of mTrackIndexes belongs
    // to point i.
    int index = -1;
    for (;;) {
        const VGpsData fix = track->nextValidDataPoint(&index, ElevationProfile);
        if (fix.isEmpty())
            break;
        // The error is the vertical dilution times the altitude precision; for example, dilution 2
        // and precision 5 give 10.
        mGraph->appendValue(float(fix.mediaTime().timeInSeconds()), float(fix.altitude()), fix.isFiller(),
                            float(fix.verticalDilution()) * precision);
        mTrackIndexes.append(index);
    }
    // Clearing the bitmap makes the next paint draw the new series.
    clearOffScreenBitmap();
}

void GpsGraphElevation::setMinimumRange(double metres)
{
    mGraph->setMinimumRange(QPointF(0, metres));
    clearOffScreenBitmap();
}

double GpsGraphElevation::minimumRange() const
{
    return mGraph->minimumRange().y();
}

void GpsGraphElevation::setScaleForError(const QPair<bool, bool>& scale)
{
    mScaleForError = scale;
    mGraph->setScaleForError(scale);
}

int GpsGraphElevation::trackIndexOfPoint(int pointIndex) const
{
    return pointIndex >= 0 && pointIndex < mTrackIndexes.size() ? mTrackIndexes.at(pointIndex) : -1;
}
