/*
 * Plots each fix's speed value through the shared setTrackValues helper.
 */
#include "GpsGraphSpeed.h"

#include <VGpsData.h>

void GpsGraphSpeed::setTrack(const VGpsTrack* track)
{
    setTrackValues(track, &VGpsData::speed);
}
