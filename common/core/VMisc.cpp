/*
 * Scales a size to fit another, keeping its aspect ratio, and centres it.
 */
#include "VMisc.h"

#include <algorithm>

QRect VMisc::fitAndCenterWithConstantAspectRatio(const QSize& source, const QSize& target)
{
    if (source.width() <= 0 || source.height() <= 0)
        return QRect(target.width() / 2, target.height() / 2, 0, 0);
    // Example: a 200 by 100 source in a 100 by 100 target takes scale min(1.0, 0.5) = 0.5 and
    // gives QRect(0, 25, 100, 50).
    const float scale = std::min(float(target.height()) / float(source.height()),
                                 float(target.width()) / float(source.width()));
    const int width = int(float(source.width()) * scale);
    const int height = int(float(source.height()) * scale);
    return QRect((target.width() - width) / 2, (target.height() - height) / 2, width, height);
}
