#pragma once

#include <QRect>
#include <QSize>

// Small geometry helpers of the user interface.
class VMisc
{
public:
    // The rectangle of source scaled by the smaller of the two side ratios
    // (target / source) so it fits target, sides cut toward zero, centred
    // in target (offsets cut toward zero). An empty source gives an empty
    // rectangle at the target's centre.
    static QRect fitAndCenterWithConstantAspectRatio(const QSize& source, const QSize& target);
};
