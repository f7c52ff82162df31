/*
 * Converts geographic latitude and longitude to Universal Transverse Mercator coordinates on one
 * of a fixed table of reference ellipsoids. LLtoUTM wraps the longitude, picks the six-degree zone
 * with its northern exceptions, and evaluates the transverse Mercator series around the zone's
 * central meridian. It then appends the latitude band letter from UTMLetterDesignator to the zone
 * number. The table is read by index, and LLtoUTM refuses entry 0.
 */
#include "VUtm.h"

#include <cmath>

// Each entry gives the equatorial radius in metres and the squared eccentricity. The entries are
// stored so that each id equals its index.
const VEllipsoid kEllipsoids[kEllipsoidCount] = {
    {-1, "Placeholder", 0, 0},
    {1, "Airy", 6377563, 0.00667054},
    {2, "Australian National", 6378160, 0.006694542},
    {3, "Bessel 1841", 6377397, 0.006674372},
    {4, "Bessel 1841 (Nambia) ", 6377484, 0.006674372},
    {5, "Clarke 1866", 6378206, 0.006768658},
    {6, "Clarke 1880", 6378249, 0.006803511},
    {7, "Everest", 6377276, 0.006637847},
    {8, "Fischer 1960 (Mercury) ", 6378166, 0.006693422},
    {9, "Fischer 1968", 6378150, 0.006693422},
    {10, "GRS 1967", 6378160, 0.006694605},
    {11, "GRS 1980", 6378137, 0.00669438},
    {12, "Helmert 1906", 6378200, 0.006693422},
    {13, "Hough", 6378270, 0.00672267},
    {14, "International", 6378388, 0.00672267},
    {15, "Krassovsky", 6378245, 0.006693422},
    {16, "Modified Airy", 6377340, 0.00667054},
    {17, "Modified Everest", 6377304, 0.006637847},
    {18, "Modified Fischer 1960", 6378155, 0.006693422},
    {19, "South American 1969", 6378160, 0.006694542},
    {20, "WGS 60", 6378165, 0.006693422},
    {21, "WGS 66", 6378145, 0.006694542},
    {22, "WGS-72", 6378135, 0.006694318},
    {23, "WGS-84", 6378137, 0.00669438},
};

namespace
{
bool usable(double value)
{
    // Rejects NaN, infinities and any value within 0.00001 of -9999, the unset coordinate.
    return std::isfinite(value) && !(value > -9999.00001 && value < -9998.99999);
}
} // namespace

QString LLtoUTM(int ellipsoid, double latitude, double longitude, double& northing, double& easting)
{
    // Index 0, indices past the table and unset coordinates are refused, and northing and easting
    // are left untouched then.
    if (ellipsoid < 1 || ellipsoid >= kEllipsoidCount || !usable(latitude) || !usable(longitude))
        return QString();

    const double a = kEllipsoids[ellipsoid].equatorialRadius;
    const double eccSquared = kEllipsoids[ellipsoid].eccentricitySquared;
    // 0.9996 is the UTM scale factor on the central meridian, and deg2rad is pi/180 to ten digits.
    const double k0 = 0.9996;
    const double deg2rad = 0.0174532925;

    // Into -180 .. 180 (floor, so that negative longitudes wrap as well).
    const double lonTemp = (longitude + 180.0) - std::floor((longitude + 180.0) / 360.0) * 360.0 - 180.0;

    // Zones are six degrees wide, counted from -180. A lonTemp of 10 gives int(190/6)+1 = 32, and
    // -180 gives zone 1.
    int zoneNumber = int((lonTemp + 180.0) / 6.0) + 1;
    // Between 56 and 64 north, longitudes 3 to 12 east go to the widened zone 32. For example,
    // latitude 60, longitude 5 gives 32 instead of 31.
    if (latitude >= 56.0 && latitude < 64.0 && lonTemp >= 3.0 && lonTemp < 12.0)
        zoneNumber = 32;
    // From 72 to 84 north, zones 32, 34 and 36 are not used, and their ground goes to the odd
    // zones 31 to 37 as listed.
    if (latitude >= 72.0 && latitude < 84.0) {
        if (lonTemp >= 0.0 && lonTemp < 9.0)
            zoneNumber = 31;
        else if (lonTemp >= 9.0 && lonTemp < 21.0)
            zoneNumber = 33;
        else if (lonTemp >= 21.0 && lonTemp < 33.0)
            zoneNumber = 35;
        else if (lonTemp >= 33.0 && lonTemp < 42.0)
            zoneNumber = 37;
    }
    // The zone's central meridian: zone 32 gives 31*6-180+3 = 9 degrees.
    const double lonOrigin = (zoneNumber - 1) * 6 - 180 + 3;

    const double latRad = latitude * deg2rad;
    const double lonRad = lonTemp * deg2rad;
    const double lonOriginRad = lonOrigin * deg2rad;

    // N is the radius of curvature in the prime vertical and T and C are the tangent and
    // eccentricity terms. A is the longitude offset from the central meridian scaled by cos(lat),
    // and M is the meridian arc from the equator, as in the standard transverse Mercator series.
    const double eccPrimeSquared = eccSquared / (1 - eccSquared);
    const double sinLat = std::sin(latRad), cosLat = std::cos(latRad), tanLat = std::tan(latRad);
    const double N = a / std::sqrt(1 - eccSquared * sinLat * sinLat);
    const double T = tanLat * tanLat;
    const double C = eccPrimeSquared * cosLat * cosLat;
    const double A = cosLat * (lonRad - lonOriginRad);
    const double e2 = eccSquared, e4 = e2 * e2, e6 = e4 * e2;
    const double M = a
        * ((1 - e2 / 4 - 3 * e4 / 64 - 5 * e6 / 256) * latRad
           - (3 * e2 / 8 + 3 * e4 / 32 + 45 * e6 / 1024) * std::sin(2 * latRad)
           + (15 * e4 / 256 + 45 * e6 / 1024) * std::sin(4 * latRad) - (35 * e6 / 3072) * std::sin(6 * latRad));

    // The 500000 m false easting keeps eastings positive: a point on the central meridian has A =
    // 0 and an easting of exactly 500000.
    easting = k0 * N
            * (A + (1 - T + C) * A * A * A / 6
               + (5 - 18 * T + T * T + 72 * C - 58 * eccPrimeSquared) * A * A * A * A * A / 120)
        + 500000.0;
    northing = k0
        * (M
           + N * tanLat
               * (A * A / 2 + (5 - T + 9 * C + 4 * C * C) * A * A * A * A / 24
                  + (61 - 58 * T + T * T + 600 * C - 330 * eccPrimeSquared) * A * A * A * A * A * A / 720));
    // Southern latitudes get the 10000000 m false northing so that their northings stay positive.
    if (latitude < 0)
        northing += 10000000.0;

    // The band letter uses the latitude as given, so latitude 45, longitude 9 gives "32T".
    return QString::number(zoneNumber) + QLatin1Char(UTMLetterDesignator(latitude));
}

char UTMLetterDesignator(double lat)
{
    if (lat <= 84 && lat >= 72) return 'X';
    if (lat < 72 && lat >= 64) return 'W';
    if (lat < 64 && lat >= 56) return 'V';
    if (lat < 56 && lat >= 48) return 'U';
    if (lat < 48 && lat >= 40) return 'T';
    if (lat < 40 && lat >= 32) return 'S';
    if (lat < 32 && lat >= 24) return 'R';
    if (lat < 24 && lat >= 16) return 'Q';
    if (lat < 16 && lat >= 8) return 'P';
    if (lat < 8 && lat >= 0) return 'N';
    if (lat < 0 && lat >= -8) return 'M';
    if (lat < -8 && lat >= -16) return 'L';
    if (lat < -16 && lat >= -24) return 'K';
    if (lat < -24 && lat >= -32) return 'J';
    if (lat < -32 && lat >= -40) return 'H';
    if (lat < -40 && lat >= -48) return 'G';
    if (lat < -48 && lat >= -56) return 'F';
    if (lat < -56 && lat >= -64) return 'E';
    if (lat < -64 && lat >= -72) return 'D';
    if (lat < -72 && lat >= -80) return 'C';
    // Latitudes below -80 or above 84, and NaN, fall through every test to 'Z'.
    return 'Z';
}
