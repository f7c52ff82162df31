#pragma once

#include <QtGlobal>

// The position arithmetic that both scrubbers share: conversions between
// milliseconds and slider units, and the frame steps of their step buttons.
//
// Conversions run in single precision, each operand converted to float
// first, and round to the nearest unit or millisecond, the same way in both
// directions (a truncation each way lost up to a step, so 5 s came back as
// 4.998 s). A total time that is not above 0 gives 0 in both directions.
class ScrubberPosition
{
public:
    static int msToUnits(qint64 ms, qint64 totalMs, int maximumUnits);
    static qint64 unitsToMs(int units, qint64 totalMs, int maximumUnits);

    // One step back from currentMs. With a pixel of 1000 ms or more the step
    // is exactly one pixel; otherwise the position less 501 ms cut down to a
    // whole second. Never below 0.
    static qint64 stepBack(qint64 currentMs, qint64 msPerPixel);
    // One step forward: one pixel (1000 ms or more) or else 1499 ms, the sum
    // cut down to a whole second and limited to totalMs.
    static qint64 stepForward(qint64 currentMs, qint64 msPerPixel, qint64 totalMs);

private:
    ScrubberPosition() = delete;
};
