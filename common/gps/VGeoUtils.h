#pragma once

#include <QString>

// Units of length and speed.
enum Unit_t
{
    UnitMeters = 0,
    UnitFeet = 1,
    UnitMiles = 2,
    UnitNauticalMiles = 3,
    UnitKilometers = 4,
    UnitMetersPerSecond = 5,
    UnitKnots = 6,
    UnitMilesPerHour = 7,
    UnitKilometersPerHour = 8,
    UnitFeetPerMinute = 9
};

// The quantities of a fix that can be range-tested or ranged over a track.
enum GpsField_t
{
    GpsFieldMediaTime = 0,
    GpsFieldDateTime = 1,
    GpsFieldUnused2 = 2,
    GpsFieldUnused3 = 3,
    GpsFieldLatitude = 4,
    GpsFieldLongitude = 5,
    GpsFieldSpeed = 6,
    GpsFieldDistanceTravelled = 7,
    GpsFieldCourse = 8,
    GpsFieldVariation = 9,
    GpsFieldAltitude = 10,
    GpsFieldPositionDilution = 11,
    GpsFieldHorizontalDilution = 12,
    GpsFieldVerticalDilution = 13,
    GpsFieldFixType = 14,
    GpsFieldFixQuality = 15,
    GpsFieldSatellitesInView = 16,
    GpsFieldSatellitesTracked = 17,
    GpsFieldHeightOfGeoid = 18,
    GpsFieldNmeaCourse = 19,
    GpsFieldAngle = 20
};

// Text forms of a position.
enum GeoPositionFormat_t
{
    GeoDecimalDegreesSigned = 0,
    GeoDecimalDegreesHemisphere = 1,
    GeoDegreesMinutesSigned = 2,
    GeoDegreesMinutesHemisphere = 3,
    GeoDegreesMinutesSecondsSigned = 4,
    GeoDegreesMinutesSecondsHemisphere = 5,
    GeoNmeaFields = 6,
    GeoHtmlTableCells = 7
};

// Static helpers for distances, unit conversion, value range tests, fix and
// format names, position texts and NMEA checksums. No state; re-entrant.
class VGeoUtils
{
public:
    static constexpr double kUnset = -9999.0;
    // False for the marker of a value that is not set (kUnset).
    static bool isSet(double value);

    static double trigonometricGeoDistance(double lat1, double lon1, double lat2, double lon2, Unit_t unit);
    static double convert(double value, Unit_t from, Unit_t to);
    static bool validateGpsValue(GpsField_t field, double value, bool zeroAllowed);
    // A real position: latitude and longitude both in range, set and not 0.
    static bool isValidPosition(double latitude, double longitude);

    static QString gpsFixTypeToString(int fixType);
    static int gpsFixTypeToInt(const QString& name);
    static QString gpsFixQualityToString(int fixQuality);

    static QString fileExtensionForGpsFormat(const QString& format);
    static QString gpsFormatFromPath(const QString& path);

    static QString formatGeoPosition(double latitude, double longitude, GeoPositionFormat_t format);

    // The sentence without its "$"; true when it carries no checksum to test.
    static bool verifyNmeaChecksum(const QString& sentence);
    static bool verifyNmeaChecksum(const char* sentence, int length);
    // Appends the two checksum digits after the first "*" of a "$..." sentence.
    static bool addNmeaChecksum(QString& sentence);
};
