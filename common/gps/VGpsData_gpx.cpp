// Reading GPX track points and waypoints into one fix.
#include "VGpsData.h"
#include "VGpxPoint.h"
#include "VNmeaFields.h"

#include <VStringUtils.h>

#include <QCoreApplication>
#include <QDomElement>

#include <cstring>

namespace
{
// Each name's position is its slot's offset from VGpxPoint::Time: fillFromElement stores the i-th
// child at Time + i and childSlot returns the same, so reordering this array moves a value into
// another slot.
const char* const kChildNames[VGpxPoint::kChildCount] = {"time", "ele",  "speed", "course", "magvar",     "fix",
                                                        "sat",  "pdop", "hdop",  "vdop",   "geoidheight"};
// Indexed from VGpxPoint::MediaTimeValue in the same way, so "valid" is read into MediaTimeValue +
// 2.
const char* const kExtensionNames[VGpxPoint::kExtensionCount] = {"qtmediatimevalue", "qtmediatimescale", "valid"};

// An absent element, an empty one and one whose text is not a finite
// number give the default (the unset value): nothing a receiver measured.
double elementFloat(const VGpxPoint& point, int slot, double defaultValue)
{
    // text() trims spaces, tabs and line ends first, so " 12.5\n" reads as 12.5.
    return point.has(slot) ? VNmeaNumber::doubleOr(point.text(slot), defaultValue) : defaultValue;
}

// Read as a signed 32-bit integer: a fraction or a larger number is not one.
int elementInt(const VGpxPoint& point, int slot, int defaultValue)
{
    return point.has(slot) ? int(VNmeaNumber::intOr(point.text(slot), defaultValue)) : defaultValue;
}

// The media time's numbers are signed 64-bit, as the writer writes them.
qint64 elementInt64(const VGpxPoint& point, int slot, qint64 defaultValue)
{
    // A failed toInt64 puts the default back, so nothing it may have stored in value on failure is
    // returned.
    qint64 value = defaultValue;
    if (point.has(slot) && !VNmeaNumber::toInt64(point.text(slot), value))
        value = defaultValue;
    return value;
}

// The caller must have checked that both characters are digits; "47" gives 4 * 10 + 7 = 47.
int twoDigits(const char* c)
{
    return (c[0] - '0') * 10 + (c[1] - '0');
}

// Reads text[from] to text[from + count - 1] with no length check: the caller must prove those
// bytes exist, as parseGpxTime does with n >= 19.
bool digitsAt(const char* text, int from, int count)
{
    for (int i = from; i < from + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
    }
    return true;
}

// ISO 8601 date and time. The usual forms ("2010-12-12T12:47:52", with a
// fraction, with "Z") are read directly; anything else goes to Qt's parser.
// A time without a zone designator is taken as UTC, as GPX files mean it.
QDateTime parseGpxTime(const QByteArray& bytes)
{
    const char* text = bytes.constData();
    const int n = bytes.size();
    // The fixed layout yyyy-mm-ddThh:mm:ss fills indexes 0 to 18, which n >= 19 puts inside the
    // text before any character is read.
    if (n >= 19 && digitsAt(text, 0, 4) && text[4] == '-' && digitsAt(text, 5, 2) && text[7] == '-'
        && digitsAt(text, 8, 2) && text[10] == 'T' && digitsAt(text, 11, 2) && text[13] == ':'
        && digitsAt(text, 14, 2) && text[16] == ':' && digitsAt(text, 17, 2)) {
        int pos = 19;
        int millis = 0;
        // Reads an optional fraction from index 19 and moves pos past it; a zero result refuses
        // the text for this direct path.
        const bool ok = VNmeaNumber::fractionMillis(text, n, pos, millis) != 0;
        if (ok && pos < n && text[pos] == 'Z')
            ++pos;
        // Anything left after the seconds, the fraction and "Z", such as an offset "+02:00", sends
        // the text on to Qt's parser below.
        if (ok && pos == n) {
            // The year is read as two pairs: "2010" gives 20 * 100 + 10 = 2010.
            const QDate date(twoDigits(text) * 100 + twoDigits(text + 2), twoDigits(text + 5), twoDigits(text + 8));
            const QTime time(twoDigits(text + 11), twoDigits(text + 14), twoDigits(text + 17), millis);
            // A well-formed text with impossible values, such as month 13 or hour 25, gives a null
            // date-time here and never reaches Qt's parser.
            if (date.isValid() && time.isValid())
                return QDateTime(date, time, Qt::UTC);
            return QDateTime();
        }
    }
    QDateTime parsed = QDateTime::fromString(QString::fromUtf8(bytes), Qt::ISODate);
    // setTimeSpec keeps the wall-clock fields and only relabels them as UTC, so 12:47:52 stays
    // 12:47:52.
    if (parsed.isValid() && parsed.timeSpec() == Qt::LocalTime)
        parsed.setTimeSpec(Qt::UTC);
    // An invalid result becomes a null QDateTime, which parseGpxPoint tests with isNull.
    return parsed.isValid() ? parsed : QDateTime();
}

void fillFromElement(const QDomElement& element, VGpxPoint& point, bool withExtensions)
{
    // Clearing first means a point reused for several elements keeps nothing from the previous
    // one.
    point.clear();
    // The attribute's presence, not its content, sets the slot: lat="" passes parseGpxPoint's
    // presence check and then reads as kUnset.
    if (element.hasAttribute(QStringLiteral("lat")))
        point.set(VGpxPoint::Lat, element.attribute(QStringLiteral("lat")));
    if (element.hasAttribute(QStringLiteral("lon")))
        point.set(VGpxPoint::Lon, element.attribute(QStringLiteral("lon")));
    for (int i = 0; i < VGpxPoint::kChildCount; ++i) {
        // Only the first child element of each name is taken; repeated children are ignored.
        const QDomElement child = element.firstChildElement(QString::fromLatin1(kChildNames[i]));
        if (!child.isNull())
            point.set(VGpxPoint::Time + i, child.text());
    }
    // Waypoints pass false and stop here, so their extensions are never read.
    if (!withExtensions)
        return;
    const QDomElement extensions = element.firstChildElement(QStringLiteral("extensions"));
    // hasExtensions is true for any extensions element, even one without a known child;
    // parseGpxPoint then takes 0 for a missing media time value or scale.
    point.hasExtensions = !extensions.isNull();
    if (point.hasExtensions) {
        for (int i = 0; i < VGpxPoint::kExtensionCount; ++i) {
            const QDomElement child = extensions.firstChildElement(QString::fromLatin1(kExtensionNames[i]));
            if (!child.isNull())
                point.set(VGpxPoint::MediaTimeValue + i, child.text());
        }
    }
}

// A null text stays null and an empty one empty, as the readers tell them apart.
QString nonNull(const QString& text)
{
    return text.isNull() ? QString(QLatin1String("")) : text;
}
} // namespace

// Linear, case-sensitive search over the child names; any other name gives -1, which callers must
// check before using it as a slot.
int VGpxPoint::childSlot(const char* name)
{
    for (int i = 0; i < kChildCount; ++i) {
        if (std::strcmp(name, kChildNames[i]) == 0)
            return Time + i;
    }
    return -1;
}

// The same search over the extension names, giving slots from MediaTimeValue, or -1.
int VGpxPoint::extensionSlot(const char* name)
{
    for (int i = 0; i < kExtensionCount; ++i) {
        if (std::strcmp(name, kExtensionNames[i]) == 0)
            return MediaTimeValue + i;
    }
    return -1;
}

// An absent slot gives a null array; an all-blank one gives an empty array.
QByteArray VGpxPoint::text(int slot) const
{
    if (!has(slot))
        return QByteArray();
    const char* begin = buffer.constData() + start[slot];
    const char* end = begin + length[slot];
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (begin < end && blank(*begin))
        ++begin;
    while (end > begin && blank(end[-1]))
        --end;
    // fromRawData does not copy: the result points into buffer and is usable only while the point
    // lives and its buffer is unchanged.
    return QByteArray::fromRawData(begin, int(end - begin));
}

// No range check: index must lie in 0 to kChildCount - 1; extensionName below has the same rule
// for kExtensionCount.
const char* VGpxPoint::childName(int index)
{
    return kChildNames[index];
}

const char* VGpxPoint::extensionName(int index)
{
    return kExtensionNames[index];
}

QString VGpsData::parseGpxElementString(const QDomElement& element, const QString& name)
{
    const QDomElement child = element.firstChildElement(name);
    // A missing child gives a null string, a child with no text an empty one.
    return child.isNull() ? QString() : nonNull(child.text());
}

int VGpsData::parseGpxElementInt(const QDomElement& element, const QString& name, int defaultValue)
{
    const QString text = parseGpxElementString(element, name);
    // A missing element returns defaultValue without parsing; an empty one is still handed to
    // stringToInt.
    return text.isNull() ? defaultValue : VStringUtils::stringToInt(text, defaultValue);
}

double VGpsData::parseGpxElementFloat(const QDomElement& element, const QString& name, double defaultValue)
{
    const QString text = parseGpxElementString(element, name);
    return text.isNull() ? defaultValue : VStringUtils::stringToDouble(text, defaultValue);
}

// Track points read their extensions; parseGpxWaypointElement below reads the same children
// without them.
bool VGpsData::parseGpxTrackpointElement(const QDomElement& element)
{
    VGpxPoint point;
    fillFromElement(element, point, true);
    return parseGpxPoint(point, true);
}

bool VGpsData::parseGpxWaypointElement(const QDomElement& element)
{
    VGpxPoint point;
    fillFromElement(element, point, false);
    return parseGpxPoint(point, false);
}

bool VGpsData::parseGpxPoint(const VGpxPoint& point, bool trackPoint)
{
    // The checks run in this order and stop at the first failure, after earlier fields are
    // written: a point without a time has still replaced the latitude and longitude.
    if (!point.has(VGpxPoint::Lat) || !point.has(VGpxPoint::Lon)) {
        mLatestError = VStringUtils::translated("Missing attribute \"lat\" or \"lon\"", "GPS Import error: missing latitude error");
        return false;
    }
    // A lat or lon that is not a number is no error here; it becomes kUnset and later counts as an
    // out-of-range position.
    mLatitude = elementFloat(point, VGpxPoint::Lat, kUnset);
    mLongitude = elementFloat(point, VGpxPoint::Lon, kUnset);

    if (!point.has(VGpxPoint::Time)) {
        mLatestError = VStringUtils::translated("Missing \"time\" tag", "GPS Import error: missing time error");
        return false;
    }
    const QByteArray timeText = point.text(VGpxPoint::Time);
    mDateTime = parseGpxTime(timeText);
    if (mDateTime.isNull()) {
        // Only track points get the empty-tag message; an empty time on a waypoint gets the format
        // message.
        if (trackPoint && timeText.isEmpty())
            mLatestError = VStringUtils::translated("Found empty \"time\" tag.", "GPS Import error: bad date format error ");
        else
            mLatestError = VStringUtils::translated("Failed to parse the \"time\" tag - must be of format: '2010-12-12T12:47:52'",
                                      "GPS Import error: bad date format error ");
        return false;
    }

    mAltitude = elementFloat(point, VGpxPoint::Ele, kUnset);
    // An absent fix element gives a null array and so an empty fixText, the same as an empty
    // element.
    const QString fixText = QString::fromUtf8(point.text(VGpxPoint::Fix));
    if (trackPoint) {
        setSpeed(elementFloat(point, VGpxPoint::Speed, kUnset));
        mCourse = elementFloat(point, VGpxPoint::Course, kUnset);
        mVariation = elementFloat(point, VGpxPoint::Magvar, kUnset);
        // A track point without a fix resets the type to 0 and the quality to -1, while a waypoint
        // without one keeps the previous fix type.
        if (fixText.isEmpty()) {
            mFixType = 0;
            mFixQuality = -1;
        } else {
            mFixType = VGeoUtils::gpsFixTypeToInt(fixText);
            // Fix types 1 to 5 map to qualities 0, 1, 1, 2 and 3: types 2 and 3 share quality 1,
            // and any other type gives -1.
            switch (mFixType) {
            case 1: mFixQuality = 0; break;
            case 2:
            case 3: mFixQuality = 1; break;
            case 4: mFixQuality = 2; break;
            case 5: mFixQuality = 3; break;
            default: mFixQuality = -1; break;
            }
        }
    } else if (!fixText.isEmpty()) {
        mFixType = VGeoUtils::gpsFixTypeToInt(fixText);
    }

    // Set for both kinds of point; an absent element resets its field to the unset value rather
    // than keeping the previous one.
    mSatellitesTrackedCount = elementInt(point, VGpxPoint::Sat, int(kUnset));
    mPositionDilution = elementFloat(point, VGpxPoint::Pdop, kUnset);
    mHorizontalDilution = elementFloat(point, VGpxPoint::Hdop, kUnset);
    mVerticalDilution = elementFloat(point, VGpxPoint::Vdop, kUnset);
    mHeightOfGeoid = elementFloat(point, VGpxPoint::Geoidheight, kUnset);

    // Without an extensions element the media time keeps its previous value.
    if (trackPoint && point.hasExtensions) {
        mMediaTime.setTimeValue(elementInt64(point, VGpxPoint::MediaTimeValue, 0));
        mMediaTime.setTimeScale(elementInt64(point, VGpxPoint::MediaTimeScale, 0));
    }

    // Validity: our own files say it in their extension. Other programs and
    // receivers say it with the fix type ("none" is no fix; 2d, 3d, dgps and
    // pps are fixes); with neither, a point with a position is valid.
    const int fixType = fixText.isEmpty() ? 0 : VGeoUtils::gpsFixTypeToInt(fixText);
    // The valid element decides only on track points, and a non-numeric valid text reads as 0, so
    // invalid. A waypoint with fix "none" is invalid even with an in-range position.
    if (trackPoint && point.hasExtensions && point.has(VGpxPoint::Valid))
        mStatusValid = elementInt(point, VGpxPoint::Valid, 0) != 0;
    else if (fixType == 1)
        mStatusValid = false;
    else if (fixType >= 2 && fixType <= 5)
        mStatusValid = true;
    else
        mStatusValid = VGeoUtils::validateGpsValue(GpsFieldLatitude, mLatitude, true)
            && VGeoUtils::validateGpsValue(GpsFieldLongitude, mLongitude, true);
    return true;
}
