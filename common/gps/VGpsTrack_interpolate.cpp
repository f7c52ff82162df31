// Rate, interpolation and smoothing of a track's fixes.
#include "VGeoUtils.h"
#include "VGpsTrack.h"

#include <cmath>

int VGpsTrack::frequencyInHertz() const
{
    // The rate is the number of steps between fixes per second of the track, rounded up. For
    // example, 11 fixes over 1000 ms give 10 / 1.0 = 10 Hz; the 1e-9 keeps a quotient a hair above
    // 10 from rounding up to 11.
    const qint64 ms = durationInMilliSeconds();
    if (fixes().size() < 2 || ms <= 0)
        return 0;
    return static_cast<int>(std::ceil((fixes().size() - 1) / (ms / 1000.0) - 1e-9));
}

// Puts n fixes between each pair of neighbours, at the fractions k / (n + 1). For example, n = 1
// puts one fix halfway, at f = 0.5. The last fix is kept as it is.
void VGpsTrack::addInterpolatePoints(int n)
{
    if (n < 1 || fixes().size() < 2)
        return;
    invalidateLookup();
    VGpsDataList result;
    // Each of the size - 1 gaps gains n fixes.
    result.reserve(fixes().size() + (fixes().size() - 1) * n);
    auto mix = [](double a, double b, double f) { return a + (b - a) * f; };
    for (int i = 0; i < fixes().size(); ++i) {
        const VGpsData& left = fixes().at(i);
        if (i + 1 == fixes().size()) {
            result.append(left);
            break;
        }
        const VGpsData& right = fixes().at(i + 1);
        const qint64 span = right.mediaTime().timeValue() - left.mediaTime().timeValue();
        // Without two date-times, ms stays 0, so the new fixes keep the left fix's date-time.
        const qint64 ms = left.dateTime().isValid() && right.dateTime().isValid()
                              ? left.dateTime().msecsTo(right.dateTime())
                              : 0;
        VGpsData first = left;
        if (span > 0)
            first.mediaTime().setDuration(span / (n + 1));
        result.append(first);
        // Where either position is invalid, the new fixes keep the left fix's position rather than
        // mixing in an invalid one.
        const bool positions = VGeoUtils::isValidPosition(left.latitude(), left.longitude())
                               && VGeoUtils::isValidPosition(right.latitude(), right.longitude());
        for (int k = 1; k <= n; ++k) {
            const double f = double(k) / (n + 1);
            VGpsData fix = left;
            if (positions) {
                fix.setLatitude(mix(left.latitude(), right.latitude(), f));
                fix.setLongitude(mix(left.longitude(), right.longitude(), f));
            }
            fix.setAltitude(mix(left.altitude(), right.altitude(), f));
            // Mixed speeds are marked as estimates.
            fix.setEstimatedSpeed(mix(left.speed(), right.speed(), f));
            fix.setDistanceTravelled(mix(left.distanceTravelled(), right.distanceTravelled(), f));
            if (left.dateTime().isValid())
                fix.setDateTime(left.dateTime().addMSecs(qint64(std::llround(ms * f))));
            VMediaTime time = left.mediaTime();
            time.setTimeValue(left.mediaTime().timeValue() + qint64(std::llround(span * f)));
            if (span > 0)
                time.setDuration(span / (n + 1));
            fix.setMediaTime(time);
            result.append(fix);
        }
    }
    changedFixes() = result;
    setValidDataCounts();
}

void VGpsTrack::interpolateShiftPoints()
{
    if (fixes().size() < 3)
        return;
    invalidateLookup();
    // Averages are taken from this copy, so each fix is smoothed with its unsmoothed neighbours
    // and not with ones already changed. The first and last fixes stay as they are.
    const VGpsDataList original = fixes();
    for (int i = 1; i + 1 < original.size(); ++i) {
        const VGpsData& a = original.at(i - 1);
        const VGpsData& b = original.at(i);
        const VGpsData& c = original.at(i + 1);
        if (!VGeoUtils::isValidPosition(a.latitude(), a.longitude())
            || !VGeoUtils::isValidPosition(b.latitude(), b.longitude())
            || !VGeoUtils::isValidPosition(c.latitude(), c.longitude()))
            continue;
        changedFixes()[i].setLatitude((a.latitude() + b.latitude() + c.latitude()) / 3.0);
        changedFixes()[i].setLongitude((a.longitude() + b.longitude() + c.longitude()) / 3.0);
    }
}
