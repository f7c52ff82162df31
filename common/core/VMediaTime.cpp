#include "VMediaTime.h"

namespace
{
// Units to milliseconds divides by the scale before multiplying by 1000;
// milliseconds to units divides by 1000 first. The order is part of the result.
// Without a time scale there is no conversion: 0, never an undefined cast of
// an infinite or NaN quotient.
qint64 unitsToMs(qint64 units, qint64 scale)
{
    if (scale == 0)
        return 0;
    return qint64(double(units) / double(scale) * 1000.0);
}

qint64 msToUnits(qint64 ms, qint64 scale)
{
    return qint64(double(ms) / 1000.0 * double(scale));
}
} // namespace

qint64 VMediaTime::timeInMilliSeconds() const
{
    return unitsToMs(mTimeValue, mTimeScale);
}

qint64 VMediaTime::durationInMilliSeconds() const
{
    return unitsToMs(mDuration, mTimeScale);
}

qint64 VMediaTime::msecsTo(const VMediaTime& other) const
{
    return unitsToMs(other.mTimeValue - mTimeValue, mTimeScale);
}

void VMediaTime::setTimeInMilliSeconds(qint64 ms)
{
    mTimeValue = msToUnits(ms, mTimeScale);
}

void VMediaTime::setDurationInMilliSeconds(qint64 ms)
{
    mDuration = msToUnits(ms, mTimeScale);
}

void VMediaTime::addMilliSeconds(qint64 ms)
{
    mTimeValue += msToUnits(ms, mTimeScale);
}

double VMediaTime::timeInSeconds() const
{
    if (mTimeValue <= 0 || mTimeScale <= 0)
        return 0.0;
    return double(mTimeValue) / double(mTimeScale);
}
