/*
 * Implements the conversions between milliseconds and slider units and the step arithmetic that
 * both scrubbers share.
 */
#include "ScrubberPosition.h"

namespace
{
const qint64 kCoarsePixelMs = 1000;
const qint64 kBackMs = 501;
const qint64 kForwardMs = 1499;

qint64 wholeSecond(qint64 ms)
{
    // Cuts down to a whole second, so 2499 gives 2000. A negative ms has a negative remainder in
    // C++, so it is cut toward zero.
    return ms - ms % 1000;
}
} // namespace

int ScrubberPosition::msToUnits(qint64 ms, qint64 totalMs, int maximumUnits)
{
    if (totalMs <= 0)
        return 0;
    return qRound(static_cast<float>(ms) / static_cast<float>(totalMs) * static_cast<float>(maximumUnits));
}

qint64 ScrubberPosition::unitsToMs(int units, qint64 totalMs, int maximumUnits)
{
    if (totalMs <= 0 || maximumUnits == 0)
        return 0;
    return qRound64(static_cast<float>(units) / static_cast<float>(maximumUnits) * static_cast<float>(totalMs));
}

qint64 ScrubberPosition::stepBack(qint64 currentMs, qint64 msPerPixel)
{
    qint64 position;
    if (msPerPixel >= kCoarsePixelMs)
        position = currentMs - msPerPixel;
    else
    {
        position = currentMs - kBackMs;
        // Only a position of 0 or more is cut. For example, 3000 ms with fine pixels gives 3000 -
        // 501 = 2499, cut to 2000, which is exactly one second back.
        if (position >= 0)
            position = wholeSecond(position);
    }
    return position < 0 ? 0 : position;
}

qint64 ScrubberPosition::stepForward(qint64 currentMs, qint64 msPerPixel, qint64 totalMs)
{
    const qint64 step = msPerPixel >= kCoarsePixelMs ? msPerPixel : kForwardMs;
    // For example, 3000 ms with fine pixels gives 3000 + 1499 = 4499, cut to 4000, which is one
    // whole second forward.
    const qint64 position = wholeSecond(currentMs + step);
    return position > totalMs ? totalMs : position;
}
