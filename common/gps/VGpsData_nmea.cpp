// Reading NMEA 0183 sentence sets into one fix.
#include "VGpsData.h"
#include "VGpsReadLog.h"
#include "VNmeaFields.h"

#include <cstring>

namespace
{
// Each goes to the log at once, or into the count of the track being read.
void warn(const char* message, const QByteArray& sentence)
{
    VGPS_READ_LOG(WarnLevel, message, sentence);
}

void warn(const char* message, const QString& detail = QString())
{
    VGPS_READ_LOG(WarnLevel, message, detail);
}

// Logs the whole sentence on a failed checksum, so callers only return false.
bool checksumOk(const QByteArray& sentence)
{
    if (VGeoUtils::verifyNmeaChecksum(sentence.constData(), sentence.size()))
        return true;
    warn("Checksum failed on NMEA sentence", sentence);
    return false;
}

// The message is "Error parsing NMEA sentence", or the one given in its place.
bool enoughFields(const VNmeaFields& f, int needed, const QByteArray& sentence, const char* extra = nullptr)
{
    // needed includes field 0, the sentence name: RMC's 10 means indexes 0 to 9 exist.
    if (f.count >= needed)
        return true;
    warn(extra ? extra : "Error parsing NMEA sentence", sentence);
    return false;
}

// Accepts only a number within low to high inclusive and leaves value untouched otherwise: with 0
// to 90, "95" fails and "48" gives 48.
bool strictInt(const char* text, int length, int low, int high, int& value)
{
    qint64 parsed = 0;
    if (!VNmeaNumber::toInt(text, length, parsed) || parsed < low || parsed > high)
        return false;
    value = int(parsed);
    return true;
}
} // namespace

// Converted to UTF-8 and read by the byte overload below.
bool VGpsData::parseNmea(const QString& text)
{
    return parseNmea(text.toUtf8());
}

bool VGpsData::parseNmea(const QByteArray& text)
{
    // The input is kept as it came, so toText's nmea-raw format can write it back.
    mRawData = text;
    bool result = true;
    const char* data = text.constData();
    const int size = text.size();
    int start = 0;
    while (start < size) {
        // Pieces are cut at each '$' and exclude it: for "$GPGGA,...*47\r\n$GPRMC,..." the first
        // search finds index 0, giving an empty piece, and the next piece runs from "GPGGA"
        // through the line end to the next '$'.
        const char* next = static_cast<const char*>(std::memchr(data + start, '$', size_t(size - start)));
        const int end = next ? int(next - data) : size;
        // Empty pieces, as between "$$" or before a leading '$', are skipped.
        if (end > start) {
            const QByteArray piece = QByteArray::fromRawData(data + start, end - start);
            bool read = true;
            bool known = true;
            // Each parser updates only the members its sentence carries, so a set of sentences
            // builds up one fix.
            switch (VNmeaSentence::type(piece.constData(), piece.size())) {
            case VNmeaSentence::Gga: read = parseNmeaGga(piece); break;
            case VNmeaSentence::Rmc: read = parseNmeaRmc(piece); break;
            case VNmeaSentence::Gll: read = parseNmeaGll(piece); break;
            case VNmeaSentence::Gsv: read = parseNmeaGsv(piece); break;
            case VNmeaSentence::Vtg: read = parseNmeaVtg(piece); break;
            case VNmeaSentence::Gsa: read = parseNmeaGsa(piece); break;
            case VNmeaSentence::Emt: read = parseNmeaEmt(piece); break;
            case VNmeaSentence::Txt:
                warn("NMEA sentence TXT not supported yet.");
                read = false;
                break;
            case VNmeaSentence::Unknown: known = false; break;
            }
            // A failure is logged and makes the result false, but the loop goes on, so later
            // sentences still update the fix.
            if (known && !read) {
                warn("Error parsing NMEA sentence", piece);
                result = false;
            }
        }
        // end + 1 steps over the '$'; once no '$' is left, end is size and the loop stops.
        start = end + 1;
    }
    return result;
}

// Reads four fields from k: latitude ddmm.mmm, N or S, longitude dddmm.mmm, E or W. The members
// are set only at the end, so any failure keeps the previous position.
bool VGpsData::parseLatitudeAndLongitude(const VNmeaFields& f, int k)
{
    if (f.count < k + 4) {
        warn("Error parsing the geo position: not enough array elements.");
        return false;
    }
    if (!f.equals(k + 1, "S") && !f.equals(k + 1, "N")) {
        warn("Error parsing the geo position: invalid hemisphere for latitude.");
        return false;
    }
    // More than two characters leaves at least one minute digit after the two degree digits.
    if (f.size(k) <= 2) {
        warn("Error parsing the geo position: latitude doesn't have 3 digits.");
        return false;
    }
    int latDegrees = 0;
    if (!strictInt(f.begin[k], 2, 0, 90, latDegrees)) {
        warn("Error parsing the geo position: latitude minutes invalid with", QString::fromLatin1(f.begin[k], 2));
        return false;
    }
    double latMinutes = 0;
    // Everything after the degrees is minutes: "4807.038" gives 48 + 7.038 / 60 = 48.1173.
    const bool latParsed = VNmeaNumber::toDouble(f.begin[k] + 2, f.length[k] - 2, latMinutes);
    // The negated test also refuses a NaN, for which every comparison is false.
    if (!latParsed || !(latMinutes / 60.0 >= 0.0 && latMinutes / 60.0 <= 60.0)) {
        warn("Error parsing the geo position: latitude seconds invalid with", QString::number(latMinutes / 60.0));
        return false;
    }
    double latitude = latDegrees + latMinutes / 60.0;
    if (f.equals(k + 1, "S"))
        latitude = -latitude;

    if (!f.equals(k + 3, "W") && !f.equals(k + 3, "E")) {
        warn("Error parsing the geo position: invalid hemisphere for longitude.");
        return false;
    }
    const int lonIndex = k + 2;
    if (f.size(lonIndex) <= 3) {
        warn("Error parsing the geo position: longitude doesn't have 4 digits.");
        return false;
    }
    const char* lon = f.begin[lonIndex];
    const int lonLength = f.length[lonIndex];
    // Longitude degrees have no fixed width: they are the digits before the two minute digits that
    // precede the '.'. In "01131.000" the '.' is at 5, "011" gives 11, and "31.000" gives 11 + 31
    // / 60 = 11.5167.
    const void* dot = std::memchr(lon, '.', size_t(lonLength));
    const int p = dot ? int(static_cast<const char*>(dot) - lon) : -1;
    // No '.' (p = -1), or fewer than two characters before it, leaves no room for the minutes.
    if (p < 2) {
        warn("Error parsing the geo position: longitude does not contain the period point at the expected "
             "position.");
        return false;
    }
    int lonDegrees = 0;
    if (!strictInt(lon, p - 2, 0, 180, lonDegrees)) {
        warn("Error parsing the geo position: longitude minutes invalid with", QString::fromLatin1(lon, p - 2));
        return false;
    }
    double lonMinutes = 0;
    const bool lonParsed = VNmeaNumber::toDouble(lon + p - 2, lonLength - (p - 2), lonMinutes);
    if (!lonParsed || !(lonMinutes / 60.0 >= 0.0 && lonMinutes / 60.0 <= 60.0)) {
        warn("Error parsing the geo position: longitude seconds invalid with", QString::number(lonMinutes / 60.0));
        return false;
    }
    double longitude = lonDegrees + lonMinutes / 60.0;
    if (f.equals(k + 3, "W"))
        longitude = -longitude;

    // Both are assigned together, so latitude and longitude never come from different sentences.
    mLatitude = latitude;
    mLongitude = longitude;
    return true;
}

// RMC fields: 1 time, 2 status, 3 to 6 position, 7 speed in knots, 8 course, 9 date, 12 mode.
bool VGpsData::parseNmeaRmc(const QByteArray& sentence)
{
    if (!checksumOk(sentence))
        return false;
    const VNmeaFields f(sentence.constData(), sentence.size());
    if (!enoughFields(f, 10, sentence))
        return false;

    // Only "A" is valid; "V", an empty field or any other text gives invalid.
    mStatusValid = f.equals(2, "A");

    // Time hhmmss[.sss]: the fraction gives the milliseconds, truncated. A
    // field too short to be a time stands for midnight; a longer one that is
    // not a time of day is refused, and the date-time is left as it was.
    int timeOfDay = 0;
    bool timeOk = true;
    if (f.size(1) < 6) {
        warn("No valid time found in NMEA sentence", sentence);
    } else if (!VNmeaSentence::utcTime(f.begin[1], f.length[1], timeOfDay)) {
        warn("No valid time found in NMEA sentence", sentence);
        timeOk = false;
    }

    // Date ddmmyy; two-digit years are 20yy.
    bool dateOk = false;
    int day = 0, month = 0, year = 0;
    // Each pair is checked on its own: "230394" gives day 23, month 3 and year 94, which becomes
    // 2094 below; an empty time with it gives 00:00:00 UTC.
    if (f.size(9) != 6) {
        warn("No valid date found in NMEA sentence", sentence);
    } else if (!strictInt(f.begin[9], 2, 1, 31, day)) {
        warn("No valid week day found in NMEA sentence", sentence);
    } else if (!strictInt(f.begin[9] + 2, 2, 1, 12, month)) {
        warn("No valid month found in NMEA sentence", sentence);
    } else if (!strictInt(f.begin[9] + 4, 2, 1, 3000, year)) {
        warn("No valid year found in NMEA sentence", sentence);
    } else {
        dateOk = true;
    }
    if (dateOk && timeOk) {
        if (year < 100)
            year += 2000;
        const QDate date(year, month, day);
        // QDate refuses days the month lacks, such as 31 April; the date-time then stays as it
        // was.
        if (date.isValid())
            mDateTime = QDateTime(date, QTime::fromMSecsSinceStartOfDay(timeOfDay), Qt::UTC);
        else
            warn("No valid date/time found in NMEA sentence", sentence);
    } else {
        warn("No valid date/time found in NMEA sentence", sentence);
    }

    // The position is read only when all four fields are filled; an empty position keeps the
    // previous one, while a malformed one fails the sentence after status and time are set.
    if (!f.isEmpty(3) && !f.isEmpty(4) && !f.isEmpty(5) && !f.isEmpty(6)) {
        if (!parseLatitudeAndLongitude(f, 3)) {
            warn("Error parsing geo coordinates (lat/lon) in NMEA sentence", sentence);
            return false;
        }
    }
    // An empty speed or course is unset, not 0: a fix written again keeps
    // its empty fields.
    const double knots = VNmeaNumber::doubleOr(f.field(7), kUnset);
    // The unset value is passed through rather than scaled like a speed, so it still reads as
    // unset.
    setSpeed(knots == kUnset ? kUnset : VGeoUtils::convert(knots, UnitKnots, UnitMetersPerSecond));
    mCourse = VNmeaNumber::doubleOr(f.field(8), kUnset);

    // NMEA 2.3 mode indicator; older logs have 10 to 12 fields and none.
    if (f.count >= 13 && !f.isEmpty(12)) {
        // at(12, 0) is the field's first character; '*' or ' ' there means no mode and is skipped
        // quietly. strchr also matches the terminating '\0', hence the separate test.
        const char mode = f.at(12, 0);
        if (mode != '*' && mode != ' ') {
            if (std::strchr("ADENS", mode) && mode != '\0')
                mFixMode = QChar(QLatin1Char(mode));
            else
                warn("Error parsing fix mode in NMEA sentence", sentence);
        }
    }
    return true;
}

bool VGpsData::parseNmeaGga(const QByteArray& sentence)
{
    if (!checksumOk(sentence))
        return false;
    const VNmeaFields f(sentence.constData(), sentence.size());
    if (!enoughFields(f, 3, sentence, "Error parsing NMEA sentence (too little fields found)"))
        return false;
    // The full form has four position fields (empty or not); the compact form
    // has one empty field in their place. The field count tells them apart.
    int q = 6;
    // Full form: position in fields 2 to 5, quality at 6. An empty field 2 skips the position and
    // keeps the previous one.
    if (f.count >= 14) {
        if (!f.isEmpty(2) && !parseLatitudeAndLongitude(f, 2)) {
            warn("Error parsing the geo location in NMEA sentence", sentence);
            return false;
        }
    } else if (f.isEmpty(2)) {
        if (!enoughFields(f, 11, sentence, "Error parsing NMEA sentence (too little fields found)"))
            return false;
        q = 3;
    } else {
        // Here count is below 14 and field 2 holds text, so this always fails with the
        // too-few-fields message.
        return enoughFields(f, 14, sentence, "Error parsing NMEA sentence (too little fields found)");
    }

    // A field the receiver left empty is unknown, not 0: an empty fix quality
    // is not "no fix", empty satellites not "00", an empty altitude (no 3D
    // fix) not sea level. An explicit 0 stays 0.
    const qint64 quality = VNmeaNumber::intOr(f.field(q), -1);
    // -1 from an empty field is stored silently; an explicit "-1" is stored with a warning. A
    // value outside -1 to 8, such as 9, is warned about and keeps the previous quality.
    if (quality >= -1 && quality <= 8) {
        mFixQuality = int(quality);
        if (quality == -1 && !f.isEmpty(q))
            warn("Invalid fix quality in NMEA sentence", sentence);
    } else {
        warn("Invalid fix quality in NMEA sentence", sentence);
    }
    // Offsets from q: satellites 1, HDOP 2, altitude 3, its unit 4 (skipped), geoid height 5; in
    // the full form, fields 7, 8, 9 and 11.
    mSatellitesTrackedCount = int(VNmeaNumber::intOr(f.field(q + 1), qint64(kUnset)));
    mHorizontalDilution = VNmeaNumber::doubleOr(f.field(q + 2), kUnset);
    mAltitude = VNmeaNumber::doubleOr(f.field(q + 3), kUnset);
    mHeightOfGeoid = VNmeaNumber::doubleOr(f.field(q + 5), kUnset);
    return true;
}

// GSA: field 2 fix mode, 3 to 14 satellite numbers, 15 PDOP, 16 HDOP, 17 VDOP followed by the
// checksum.
bool VGpsData::parseNmeaGsa(const QByteArray& sentence)
{
    if (!checksumOk(sentence))
        return false;
    const VNmeaFields f(sentence.constData(), sentence.size());
    if (!enoughFields(f, 18, sentence))
        return false;
    // An empty fix type is 0, the unset type; empty dilutions are unset.
    mFixType = int(VNmeaNumber::intOr(f.field(2), 0));
    // Dilutions are taken only with a 2D or 3D fix; otherwise the previous ones stay. beforeStar
    // strips the checksum after field 17.
    if (mFixType > 1) {
        mPositionDilution = VNmeaNumber::doubleOr(f.field(15), kUnset);
        mHorizontalDilution = VNmeaNumber::doubleOr(f.field(16), kUnset);
        mVerticalDilution = VNmeaNumber::doubleOr(f.beforeStar(17), kUnset);
    }
    return true;
}

// Only field 3, the total count of satellites in view, is read; field 1 and 2 are ignored, so each
// sentence of a set sets the count again.
bool VGpsData::parseNmeaGsv(const QByteArray& sentence)
{
    if (!checksumOk(sentence))
        return false;
    const VNmeaFields f(sentence.constData(), sentence.size());
    if (!enoughFields(f, 4, sentence))
        return false;
    qint64 inView = 0;
    // A count outside 0 to 100, or not a number, fails the sentence and keeps the previous count.
    if (!VNmeaNumber::toInt(f.field(3), inView) || inView < 0 || inView > 100) {
        warn("Error parsing the number of satellites in view in NMEA sentence", sentence);
        return false;
    }
    mSatellitesInViewCount = int(inView);
    return true;
}

// VTG: true course in field 1 with "T" in 2, speed in knots in 5 with "N" in 6; the magnetic
// course and km/h fields are not read.
bool VGpsData::parseNmeaVtg(const QByteArray& sentence)
{
    if (!checksumOk(sentence))
        return false;
    const VNmeaFields f(sentence.constData(), sentence.size());
    if (!enoughFields(f, 8, sentence))
        return false;
    if (!f.isEmpty(1)) {
        // A wrong unit letter only warns; the sentence still succeeds with that value skipped.
        if (!f.equals(2, "T")) {
            warn("Expected to find a 'T' at position 2 in NMEA sentence", sentence);
        } else {
            double course = 0;
            if (!VNmeaNumber::toDouble(f.field(1), course)
                || !VGeoUtils::validateGpsValue(GpsFieldNmeaCourse, course, true)) {
                // An unreadable or out-of-range course becomes unset, whereas a bad speed below
                // keeps the previous speed.
                warn("Error parsing the true magnetic course in NMEA sentence", sentence);
                mCourse = kUnset;
            } else {
                mCourse = course;
            }
        }
    }
    if (!f.isEmpty(6)) {
        if (!f.equals(6, "N")) {
            warn("Expected to find a 'N' at position 6 in NMEA sentence", sentence);
        } else {
            double knots = 0;
            if (VNmeaNumber::toDouble(f.field(5), knots) && VGeoUtils::validateGpsValue(GpsFieldSpeed, knots, true))
                setSpeed(VGeoUtils::convert(knots, UnitKnots, UnitMetersPerSecond));
            else
                warn("Error parsing the ground speed in NMEA sentence", sentence);
        }
    }
    return true;
}

// GLL: position in fields 1 to 4, time in 5 (not read), status in 6.
bool VGpsData::parseNmeaGll(const QByteArray& sentence)
{
    if (!checksumOk(sentence))
        return false;
    const VNmeaFields f(sentence.constData(), sentence.size());
    if (!enoughFields(f, 6, sentence))
        return false;
    if (!f.isEmpty(1) && !f.isEmpty(2) && !f.isEmpty(3) && !f.isEmpty(4)) {
        if (!parseLatitudeAndLongitude(f, 1)) {
            warn("Error parsing geo coordinates (lat/lon) in NMEA sentence", sentence);
            return false;
        }
    }
    // A sentence without a status field leaves the status alone.
    if (f.count > 6)
        mStatusValid = f.equals(6, "A");
    return true;
}

// EMT holds the media time in the order toText writes it: time and duration in milliseconds, time
// value, duration, time scale.
bool VGpsData::parseNmeaEmt(const QByteArray& sentence)
{
    if (!checksumOk(sentence))
        return false;
    const VNmeaFields f(sentence.constData(), sentence.size());
    if (!enoughFields(f, 5, sentence))
        return false;
    static const char* const messages[5] = {
        "Error parsing the mediatime in milliseconds in NMEA sentence",
        "Error parsing the duration in milliseconds in NMEA sentence",
        "Error parsing the time value in NMEA sentence",
        "Error parsing the duration in NMEA sentence",
        "Error parsing the time scale in NMEA sentence",
    };
    // Each field is a signed 64-bit number, as the media time holds it and
    // as the writer writes it: a track of time scale 1,000,000 passes 2^31
    // units after 35:47.
    VMediaTime mediaTime(0, 0, 0);
    // Starting from zeros, a field that is missing, empty or unreadable becomes 0 in the new media
    // time instead of keeping its old value.
    for (int i = 1; i <= 5; ++i) {
        if (f.isEmpty(i))
            continue;
        // Field 5 is last and carries the checksum, which beforeStar removes; a field of only the
        // checksum then becomes empty and is skipped.
        const QByteArray text = i == 5 ? f.beforeStar(5) : f.field(i);
        qint64 value = 0;
        if (text.isEmpty())
            continue;
        // An unreadable number only warns; the sentence still succeeds.
        if (!VNmeaNumber::toInt64(text, value)) {
            warn(messages[i - 1], sentence);
            continue;
        }
        switch (i) {
        case 1: mediaTime.setTimeInMilliSeconds(value); break;
        case 2: mediaTime.setDurationInMilliSeconds(value); break;
        case 3: mediaTime.setTimeValue(value); break;
        case 4: mediaTime.setDuration(value); break;
        case 5: mediaTime.setTimeScale(value); break;
        }
    }
    // The whole media time is replaced, even when every field was skipped.
    mMediaTime = mediaTime;
    return true;
}
