#pragma once

#include <QString>

// One reference ellipsoid of the UTM conversion.
struct VEllipsoid
{
    int id;
    const char* name;
    double equatorialRadius;
    double eccentricitySquared;
};

// The fixed table of reference ellipsoids, indexed 0 to kEllipsoidCount - 1.
// Entry 0 is a placeholder; entry 23 is WGS-84.
extern const VEllipsoid kEllipsoids[];
constexpr int kEllipsoidCount = 24;
constexpr int kEllipsoidWgs84 = 23;

// Latitude and longitude (degrees) to UTM northing and easting (metres) on the
// ellipsoid at the given index. Returns the zone text, such as "32T", or a null
// text when the ellipsoid or a coordinate is unusable (unset -9999, not finite);
// northing and easting are then left as they were.
QString LLtoUTM(int ellipsoid, double latitude, double longitude, double& northing, double& easting);

// The UTM latitude band letter, 'Z' outside 80 S to 84 N.
char UTMLetterDesignator(double latitude);
