#pragma once

#include "GpsGraphWidget.h"

#include <QPair>
#include <QVector>

// Altitude in metres of the fixes valid for the elevation profile. Each point
// carries the fix's vertical uncertainty as its error, and remembers the
// track index of its fix, since its own indices skip the invalid fixes.
//
// A track whose worst vertical dilution is within the first threshold is
// drawn normalised (the span fills the fraction normalizationY() of the
// height); a poorer one is drawn from altitude 0, which flattens it.
class GpsGraphElevation : public GpsGraphWidget
{
    Q_OBJECT

public:
    explicit GpsGraphElevation(QWidget* parent = nullptr);

    void setTrack(const VGpsTrack* track) override;
    void clearData() override;

    void setMinimumRange(double metres);
    double minimumRange() const;
    void setScaleForError(const QPair<bool, bool>& scale);
    QPair<bool, bool> scaleForError() const { return mScaleForError; }
    double highestVerticalDilution() const { return mHighestVerticalDilution; }
    // The track index of the fix behind a point of the series; -1 outside it.
    int trackIndexOfPoint(int pointIndex) const;

private:
    double mHighestVerticalDilution = 0;
    QPair<bool, bool> mScaleForError{true, true};
    QVector<int> mTrackIndexes;
};
