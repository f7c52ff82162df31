/*
 * Plots each fix's distanceTravelled value through the shared setTrackValues helper.
 */
#include "GpsGraphDistanceTravelled.h"

#include <VGpsData.h>

void GpsGraphDistanceTravelled::setTrack(const VGpsTrack* track)
{
    setTrackValues(track, &VGpsData::distanceTravelled);
}
