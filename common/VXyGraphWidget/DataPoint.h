#pragma once

// One point of a graph series. The error is the uncertainty of y, in the units
// of y; a filler point stands for a gap in the data (carried, not drawn
// differently).
class DataPoint
{
public:
    DataPoint() = default;
    DataPoint(float x, float y, bool isFiller, float error) : mX(x), mY(y), mIsFiller(isFiller), mError(error) {}
    DataPoint(const DataPoint&) = default;
    DataPoint& operator=(const DataPoint&) = default;

    float x() const { return mX; }
    float y() const { return mY; }
    bool isFiller() const { return mIsFiller; }
    float error() const { return mError; }
    void setX(float x) { mX = x; }
    void setY(float y) { mY = y; }
    void setIsFiller(bool isFiller) { mIsFiller = isFiller; }
    void setError(float error) { mError = error; }

    // Resets x, the filler flag and the error; y stays.
    void clear()
    {
        mX = 0;
        mIsFiller = false;
        mError = 0;
    }

private:
    float mX = 0;
    float mY = 0;
    bool mIsFiller = false;
    float mError = 0;
};
