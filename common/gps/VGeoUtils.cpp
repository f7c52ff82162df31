/*
 * Implements the stateless geographic helpers: great-circle distance, unit conversion, per-field
 * range tests, fix type and quality names, file-format names, position text in several notations,
 * and NMEA checksum testing and writing. Helpers in the anonymous namespace supply the unset test,
 * the per-unit factors to metres or metres per second, and the fixed-width NMEA coordinate text.
 * isValidPosition builds on validateGpsValue, and formatGeoPosition calls isValidPosition before
 * it writes any text.
 */
#include "VGeoUtils.h"

#include <QFileInfo>

#include <cmath>

namespace
{
constexpr double kPi = 3.141592653589793;

// Matches kUnset within 0.00001 either side, so a value a hair off -9999 still counts as unset.
bool isUnset(double value)
{
    return value > -9999.00001 && value < -9998.99999;
}

// Metres (lengths) or metres per second (speeds) per unit; 0 for no factor.
double lengthFactor(Unit_t unit)
{
    switch (unit) {
    case UnitMeters: return 1.0;
    case UnitFeet: return 1.0 / 3.2808399;
    case UnitMiles: return 1.0 / 0.00062137119224;
    case UnitNauticalMiles: return 1852.0;
    case UnitKilometers: return 1000.0;
    default: return 0.0;
    }
}

// Metres per second per unit, as lengthFactor gives for lengths. It returns 0 for every length
// unit, and lengthFactor returns 0 for every speed unit, which lets convert tell the two kinds
// apart.
double speedFactor(Unit_t unit)
{
    switch (unit) {
    case UnitMetersPerSecond: return 1.0;
    case UnitKnots: return 0.51444444444;
    case UnitMilesPerHour: return 1.0 / 2.2369362921;
    case UnitKilometersPerHour: return 1.0 / 3.6;
    case UnitFeetPerMinute: return 1.0 / 196.8503937;
    default: return 0.0;
    }
}

// "dd" or "ddd" degrees followed by the minutes as mm.mmmmm.
QString nmeaCoordinate(int degrees, double minutes, int degreeDigits)
{
    const QString degreeText = QString::number(degrees);
    const QString minuteText = QString::number(minutes, 'f', 5);
    QString out;
    out.reserve(degreeDigits + 10);
    // Degrees are padded with leading zeros to degreeDigits, and the five-decimal minutes are
    // padded to eight characters. For example, degrees 5 and minutes 7.5 at two degree digits give
    // "0507.50000".
    for (int i = degreeText.size(); i < degreeDigits; ++i)
        out += QLatin1Char('0');
    out += degreeText;
    for (int i = minuteText.size(); i < 8; ++i)
        out += QLatin1Char('0');
    out += minuteText;
    return out;
}
} // namespace

// Uses the spherical law of cosines. The central angle in degrees, times 60 nautical miles per
// degree and then 1.1515, gives statute miles, which are scaled to the unit asked for. One degree
// of latitude along one meridian comes to 69.09 miles, or about 111,190 metres. Speed units and
// any unit without its own case give metres.
double VGeoUtils::trigonometricGeoDistance(double lat1, double lon1, double lat2, double lon2, Unit_t unit)
{
    // The cosine sum of two equal positions can round just below 1, which
    // would give a few centimetres instead of nothing.
    if (lat1 == lat2 && lon1 == lon2)
        return 0.0;
    const double toRad = kPi / 180.0;
    const double la1 = lat1 * toRad, lo1 = lon1 * toRad, la2 = lat2 * toRad, lo2 = lon2 * toRad;
    double v = std::sin(la1) * std::sin(la2) + std::cos(la1) * std::cos(la2) * std::cos(lo1 - lo2);
    // Rounding can push the sum just past ±1, where acos would return NaN.
    if (v > 1.0)
        v = 1.0;
    else if (v < -1.0)
        v = -1.0;
    const double arcDegrees = std::acos(v) * 180.0 / kPi;
    const double miles = arcDegrees * 60.0 * 1.1515;
    switch (unit) {
    case UnitMiles: return miles;
    case UnitNauticalMiles: return miles * 0.8684;
    case UnitMeters: return miles * 1609.344;
    case UnitKilometers: return miles * 1.609344;
    case UnitFeet: return miles * 5280.0;
    default: return miles * 1609.344;
    }
}

bool VGeoUtils::isSet(double value)
{
    return !isUnset(value);
}

// Equal units return the value unchanged, whatever the unit. Pairs with their own line below use
// their own constants, and all other pairs are scaled through lengthFactor or speedFactor.
double VGeoUtils::convert(double value, Unit_t from, Unit_t to)
{
    if (from == to)
        return value;
    // The pairs the program uses, with their own constants.
    switch (from) {
    case UnitMeters:
        if (to == UnitFeet) return value * 3.2808399;
        if (to == UnitMiles) return value * 0.00062137119224;
        if (to == UnitKilometers) return value * 0.001;
        break;
    case UnitFeet:
        if (to == UnitMeters) return value / 3.2808399;
        break;
    case UnitMetersPerSecond:
        if (to == UnitKnots) return value / 0.51444444444;
        if (to == UnitMilesPerHour) return value * 2.2369362921;
        if (to == UnitKilometersPerHour) return value * 3.6;
        if (to == UnitFeetPerMinute) return value * 196.8503937;
        break;
    case UnitKnots:
        if (to == UnitMetersPerSecond) return value * 0.51444444444;
        if (to == UnitMilesPerHour) return value * 1.15077945;
        if (to == UnitKilometersPerHour) return value * 1.852;
        break;
    default:
        break;
    }
    // Any other pair of the same kind goes through metres or metres per second.
    const double fromLength = lengthFactor(from), toLength = lengthFactor(to);
    if (fromLength > 0 && toLength > 0)
        return value * fromLength / toLength;
    const double fromSpeed = speedFactor(from), toSpeed = speedFactor(to);
    if (fromSpeed > 0 && toSpeed > 0)
        return value * fromSpeed / toSpeed;
    // Reached for a length paired with a speed, or for any unit that has no factor.
    return kUnset;
}

// The zero test comes first, so with zeroAllowed false an exact 0 (within 0.00001) fails even
// where 0 lies in the field's range, such as a speed of 0. Unset values always fail. Fields
// without a case (media time, date time and the unused ones) return false.
bool VGeoUtils::validateGpsValue(GpsField_t field, double v, bool zeroAllowed)
{
    if (!zeroAllowed && v > -0.00001 && v < 0.00001)
        return false;
    if (isUnset(v))
        return false;
    switch (field) {
    case GpsFieldLatitude: return v >= -90.0 && v <= 90.0;
    case GpsFieldLongitude: return v >= -180.0 && v <= 180.0;
    case GpsFieldSpeed: return v >= 0.0 && v < 100000.0;
    case GpsFieldDistanceTravelled: return v >= 0.0 && v < 8046722.0;
    // Course accepts 360 itself, while the NMEA course and angle below stop just short of it.
    case GpsFieldCourse: return v >= 0.0 && v <= 360.0;
    case GpsFieldVariation: return v > -360.0 && v < 360.0;
    case GpsFieldAltitude: return v >= -500.0 && v < 200000.0;
    case GpsFieldPositionDilution:
    case GpsFieldHorizontalDilution:
    case GpsFieldVerticalDilution:
    case GpsFieldFixType:
    case GpsFieldFixQuality: return v >= 0.0 && v < 1000.0;
    case GpsFieldSatellitesInView: return v >= 0.0 && v < 200.0;
    case GpsFieldSatellitesTracked: return v >= 0.0 && v < 100.0;
    case GpsFieldHeightOfGeoid: return v > -500.0 && v < 10000.0;
    case GpsFieldNmeaCourse:
    case GpsFieldAngle: return v >= 0.0 && v < 360.0;
    default: return false;
    }
}

// Zero is rejected for both coordinates, so a point with latitude exactly 0 or longitude exactly 0
// is not a valid position.
bool VGeoUtils::isValidPosition(double latitude, double longitude)
{
    return validateGpsValue(GpsFieldLatitude, latitude, false) && validateGpsValue(GpsFieldLongitude, longitude, false);
}

// Types 0 and 1 both read "none", and anything outside 0 to 5 reads "n/a".
QString VGeoUtils::gpsFixTypeToString(int fixType)
{
    switch (fixType) {
    case 0:
    case 1: return QStringLiteral("none");
    case 2: return QStringLiteral("2d");
    case 3: return QStringLiteral("3d");
    case 4: return QStringLiteral("dgps");
    case 5: return QStringLiteral("pps");
    default: return QStringLiteral("n/a");
    }
}

// The inverse of gpsFixTypeToString, with names matched without regard to case. Only 0 to 3 are
// also accepted as digits. "none", "0" and "1" all give 1, so type 0 comes back as 1. Anything
// else gives -1.
int VGeoUtils::gpsFixTypeToInt(const QString& name)
{
    if (name.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0 || name == QLatin1String("0")
        || name == QLatin1String("1"))
        return 1;
    if (name.compare(QLatin1String("2d"), Qt::CaseInsensitive) == 0 || name == QLatin1String("2"))
        return 2;
    if (name.compare(QLatin1String("3d"), Qt::CaseInsensitive) == 0 || name == QLatin1String("3"))
        return 3;
    if (name.compare(QLatin1String("dgps"), Qt::CaseInsensitive) == 0)
        return 4;
    if (name.compare(QLatin1String("pps"), Qt::CaseInsensitive) == 0)
        return 5;
    return -1;
}

// Qualities 0 to 8 come back as one digit, and any other value gives empty text.
QString VGeoUtils::gpsFixQualityToString(int fixQuality)
{
    if (fixQuality >= 0 && fixQuality <= 8)
        return QString::number(fixQuality);
    return QString(QLatin1String(""));
}

// Returns the lower-case extension for a format name matched without regard to case; "nmea-raw"
// shares "nmea". Unknown names give QString().
QString VGeoUtils::fileExtensionForGpsFormat(const QString& format)
{
    const QString f = format.toLower();
    if (f == QLatin1String("csv"))
        return QStringLiteral("csv");
    if (f == QLatin1String("gpx"))
        return QStringLiteral("gpx");
    if (f == QLatin1String("nmea") || f == QLatin1String("nmea-raw"))
        return QStringLiteral("nmea");
    if (f == QLatin1String("txt"))
        return QStringLiteral("txt");
    if (f == QLatin1String("svg"))
        return QString(QLatin1String("")); // a folder of pictures, not one file
    return QString();
}

// Only the file name is searched, so dots in folder names are ignored. The part after the last dot
// is lower-cased and returned when it is one of the five format names: "track.GPX" gives "gpx". A
// name without a dot, or with another suffix, gives QString().
QString VGeoUtils::gpsFormatFromPath(const QString& path)
{
    const QString fileName = QFileInfo(path).fileName();
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return QString();
    const QString suffix = fileName.mid(dot + 1).toLower();
    for (const char* name : {"csv", "gpx", "nmea", "txt", "svg"}) {
        if (suffix == QLatin1String(name))
            return suffix;
    }
    return QString();
}

// Latitude is written first, then longitude, each from its absolute value. The sign is added
// afterwards as a leading minus, as a hemisphere letter after a blank, or as an NMEA ",N", ",S",
// ",E" or ",W" field. For example, -33.5, 151.25 in GeoDegreesMinutesHemisphere gives "33° 30.000'
// S, 151° 15.000' E". Invalid positions and unknown formats give empty text.
QString VGeoUtils::formatGeoPosition(double latitude, double longitude, GeoPositionFormat_t format)
{
    if (!isValidPosition(latitude, longitude))
        return QString();

    const QChar degreeSign(0x00B0);
    QString texts[2];
    const double values[2] = {latitude, longitude};
    for (int k = 0; k < 2; ++k) {
        const double absolute = std::fabs(values[k]);
        int degrees = int(absolute);
        double minutes = (absolute - degrees) * 60.0;
        // Minutes that round up to 60 in the written digits carry into the
        // degrees (46.99999999 is 47 degrees 0 minutes, not 46 degrees 60).
        const bool minuteForm = format == GeoNmeaFields || format == GeoDegreesMinutesSigned
            || format == GeoDegreesMinutesHemisphere || format == GeoHtmlTableCells;
        // The test uses the same number of decimals the format writes: 5 for NMEA, 3 for the other
        // minute forms. The seconds forms are not in the list, so their minutes are never carried.
        if (minuteForm
            && QString::number(minutes, 'f', format == GeoNmeaFields ? 5 : 3).startsWith(QLatin1String("60"))) {
            ++degrees;
            minutes = 0.0;
        }
        const int wholeMinutes = int(minutes);
        const double seconds = (minutes - wholeMinutes) * 60.0;
        QString& text = texts[k];
        switch (format) {
        case GeoDecimalDegreesSigned:
        case GeoDecimalDegreesHemisphere:
            // Decimal degrees keep six decimals, so 48.8584 gives "48.858400°".
            text = QString::number(absolute, 'f', 6) + degreeSign;
            break;
        case GeoDegreesMinutesSigned:
        case GeoDegreesMinutesHemisphere:
        case GeoHtmlTableCells:
            text = QStringLiteral("%1%2 %3'").arg(degrees).arg(degreeSign).arg(minutes, 0, 'f', 3);
            break;
        case GeoDegreesMinutesSecondsSigned:
        case GeoDegreesMinutesSecondsHemisphere:
            text = QStringLiteral("%1%2 %3' %4\"")
                       .arg(degrees)
                       .arg(degreeSign)
                       .arg(wholeMinutes)
                       .arg(seconds, 0, 'f', 1);
            break;
        case GeoNmeaFields:
            // Fixed-width degrees, so a reader can tell degrees from minutes.
            text = nmeaCoordinate(degrees, minutes, k == 0 ? 2 : 3);
            break;
        default:
            return QString();
        }
        // Reached only for the formats handled above, because the first switch returns early for
        // any other.
        const bool negative = values[k] < 0;
        switch (format) {
        case GeoDecimalDegreesHemisphere:
        case GeoDegreesMinutesHemisphere:
        case GeoDegreesMinutesSecondsHemisphere:
        case GeoHtmlTableCells:
            text += k == 0 ? (negative ? QLatin1String(" S") : QLatin1String(" N"))
                           : (negative ? QLatin1String(" W") : QLatin1String(" E"));
            break;
        case GeoNmeaFields:
            text += k == 0 ? (negative ? QLatin1String(",S") : QLatin1String(",N"))
                           : (negative ? QLatin1String(",W") : QLatin1String(",E"));
            break;
        default:
            if (negative)
                text.prepend(QLatin1Char('-'));
            break;
        }
    }
    // The HTML form puts each coordinate in its own cell. The NMEA form joins with a bare comma,
    // so the four fields stay in sentence order. All other forms join with a comma and a blank.
    if (format == GeoHtmlTableCells)
        return QStringLiteral("<td>%1</td><td>%2</td>").arg(texts[0], texts[1]);
    if (format == GeoNmeaFields)
        return texts[0] + QLatin1Char(',') + texts[1];
    return texts[0] + QLatin1String(", ") + texts[1];
}

// Only the bytes before the star are XORed, starting at index 0, so the text must not begin with
// "$". For example, "AB*03" passes, since 0x41 ^ 0x42 is 0x03. Text without a star, with two or
// more stars, or with fewer than two characters after the star passes unchecked.
bool VGeoUtils::verifyNmeaChecksum(const char* s, int length)
{
    int star = -1;
    for (int i = 0; i < length; ++i) {
        if (s[i] == '*') {
            if (star >= 0)
                return true; // more than one "*": nothing to check
            star = i;
        }
    }
    if (star < 0 || length - star - 1 < 2)
        return true;
    auto hexValue = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    const int high = hexValue(s[star + 1]), low = hexValue(s[star + 2]);
    // A non-hex checksum digit makes the expected value 0, so the sentence then passes only when
    // the XOR itself is 0.
    const int expected = (high < 0 || low < 0) ? 0 : high * 16 + low;
    unsigned char sum = 0;
    for (int i = 0; i < star; ++i)
        sum ^= static_cast<unsigned char>(s[i]);
    return sum == expected;
}

// Characters outside Latin-1 become "?" in toLatin1 and enter the XOR as that character.
bool VGeoUtils::verifyNmeaChecksum(const QString& sentence)
{
    const QByteArray bytes = sentence.toLatin1();
    return verifyNmeaChecksum(bytes.constData(), bytes.size());
}

// Unlike the verifier, this skips index 0 (the "$") and looks for the star only from index 1. The
// two upper-case digits are appended at the end of the text, so they land right after the star
// only when the star is the last character: "$AB*" becomes "$AB*03". Returns false, with the text
// unchanged, when no star follows the first character.
bool VGeoUtils::addNmeaChecksum(QString& sentence)
{
    const int star = sentence.indexOf(QLatin1Char('*'), 1);
    if (star < 0)
        return false;
    unsigned char sum = 0;
    for (int i = 1; i < star; ++i)
        sum ^= static_cast<unsigned char>(sentence.at(i).toLatin1());
    static const char digits[] = "0123456789ABCDEF";
    sentence.append(QLatin1Char(digits[sum >> 4]));
    sentence.append(QLatin1Char(digits[sum & 0xF]));
    return true;
}
