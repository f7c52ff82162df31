#pragma once

#include <QMetaType>
#include <QtGlobal>

// A position and a length inside a movie in the movie's own time units.
// Every conversion truncates toward zero; see the .cpp for the exact order.
class VMediaTime
{
public:
    VMediaTime(qint64 timeValue = 0, qint64 duration = 0, qint64 timeScale = 0)
        : mTimeValue(timeValue), mDuration(duration), mTimeScale(timeScale)
    {
    }

    qint64 timeValue() const { return mTimeValue; }
    void setTimeValue(qint64 value) { mTimeValue = value; }
    qint64 duration() const { return mDuration; }
    void setDuration(qint64 value) { mDuration = value; }
    // Duration from this position to the end's position (scales are not compared).
    void setDuration(const VMediaTime& end) { mDuration = end.mTimeValue - mTimeValue; }
    qint64 timeScale() const { return mTimeScale; }
    void setTimeScale(qint64 value) { mTimeScale = value; }

    bool isEmpty() const { return mTimeValue == 0; }

    qint64 timeInMilliSeconds() const;
    qint64 durationInMilliSeconds() const;
    qint64 msecsTo(const VMediaTime& other) const;
    void setTimeInMilliSeconds(qint64 ms);
    void setDurationInMilliSeconds(qint64 ms);
    void addMilliSeconds(qint64 ms);
    double timeInSeconds() const;

    bool operator==(const VMediaTime& o) const
    {
        return mTimeValue == o.mTimeValue && mDuration == o.mDuration && mTimeScale == o.mTimeScale;
    }
    bool operator!=(const VMediaTime& o) const { return !(*this == o); }

private:
    qint64 mTimeValue;
    qint64 mDuration;
    qint64 mTimeScale;
};

Q_DECLARE_METATYPE(VMediaTime)
