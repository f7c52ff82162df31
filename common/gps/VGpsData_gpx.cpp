// Reading GPX track points and waypoints into one fix.
#include "VGpsData.h"
#include "VGpxPoint.h"
#include "VNmeaFields.h"

#include <VStringUtils.h>

#include <QCoreApplication>
#include <QDomElement>

namespace
{
const char* const kChildNames[VGpxPoint::kChildCount] = {"time", "ele",  "speed", "course", "magvar",     "fix",
                                                        "sat",  "pdop", "hdop",  "vdop",   "geoidheight"};
const char* const kExtensionNames[VGpxPoint::kExtensionCount] = {"qtmediatimevalue", "qtmediatimescale", "valid"};

// Short plain numbers are read without allocating; anything else goes through
// the string helpers, which decide the same way.
bool quickNumber(const QStringRef& text, double& value)
{
    char buffer[40];
    const int n = text.size();
    if (n == 0 || n >= int(sizeof(buffer)))
        return false;
    const QChar* c = text.constData();
    for (int i = 0; i < n; ++i) {
        const ushort u = c[i].unicode();
        if (!((u >= '0' && u <= '9') || u == '.' || u == '-'))
            return false;
        buffer[i] = char(u);
    }
    return VNmeaNumber::toDouble(buffer, n, value);
}

// An absent element gives the default; an empty text the default; a text
// that is not a number gives 0.
double elementFloat(const VGpxPoint& point, int slot, double defaultValue)
{
    if (!point.has(slot))
        return defaultValue;
    const QStringRef text = point.text(slot);
    double value = 0;
    if (quickNumber(text, value))
        return value;
    return VStringUtils::stringToDouble(text.toString(), defaultValue);
}

int elementInt(const VGpxPoint& point, int slot, int defaultValue)
{
    if (!point.has(slot))
        return defaultValue;
    const QStringRef text = point.text(slot);
    double value = 0;
    if (quickNumber(text, value) && value > -2147483648.0 && value < 2147483648.0 && value == double(qint64(value))
        && !text.contains(QLatin1Char('.')))
        return int(value);
    return VStringUtils::stringToInt(text.toString(), defaultValue);
}

int twoDigits(const QChar* c)
{
    return (c[0].unicode() - '0') * 10 + (c[1].unicode() - '0');
}

bool digitsAt(const QStringRef& text, int from, int count)
{
    for (int i = from; i < from + count; ++i) {
        const ushort c = text.at(i).unicode();
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// ISO 8601 date and time. The usual forms ("2010-12-12T12:47:52", with a
// fraction, with "Z") are read directly; anything else goes to Qt's parser.
// A time without a zone designator is taken as UTC, as GPX files mean it.
QDateTime parseGpxTime(const QStringRef& text)
{
    const int n = text.size();
    if (n >= 19 && digitsAt(text, 0, 4) && text.at(4) == QLatin1Char('-') && digitsAt(text, 5, 2)
        && text.at(7) == QLatin1Char('-') && digitsAt(text, 8, 2) && text.at(10) == QLatin1Char('T')
        && digitsAt(text, 11, 2) && text.at(13) == QLatin1Char(':') && digitsAt(text, 14, 2)
        && text.at(16) == QLatin1Char(':') && digitsAt(text, 17, 2)) {
        int pos = 19;
        int millis = 0;
        bool ok = true;
        if (pos < n && text.at(pos) == QLatin1Char('.')) {
            ++pos;
            int digits = 0;
            while (pos < n && text.at(pos).unicode() >= '0' && text.at(pos).unicode() <= '9') {
                if (digits < 3)
                    millis = millis * 10 + (text.at(pos).unicode() - '0');
                ++digits;
                ++pos;
            }
            ok = digits > 0;
            for (int d = digits; d < 3; ++d)
                millis *= 10;
        }
        if (ok && pos < n && text.at(pos) == QLatin1Char('Z'))
            ++pos;
        if (ok && pos == n) {
            const QChar* c = text.constData();
            const int year = twoDigits(c) * 100 + twoDigits(c + 2);
            const QDate date(year, twoDigits(c + 5), twoDigits(c + 8));
            const QTime time(twoDigits(c + 11), twoDigits(c + 14), twoDigits(c + 17), millis);
            if (date.isValid() && time.isValid())
                return QDateTime(date, time, Qt::UTC);
            return QDateTime();
        }
    }
    QDateTime parsed = QDateTime::fromString(text.toString(), Qt::ISODate);
    if (parsed.isValid() && parsed.timeSpec() == Qt::LocalTime)
        parsed.setTimeSpec(Qt::UTC);
    return parsed.isValid() ? parsed : QDateTime();
}

QString translated(const char* text, const char* comment)
{
    return QCoreApplication::translate("QObject", text, comment);
}

void fillFromElement(const QDomElement& element, VGpxPoint& point, bool withExtensions)
{
    point.clear();
    if (element.hasAttribute(QStringLiteral("lat")))
        point.set(VGpxPoint::Lat, element.attribute(QStringLiteral("lat")));
    if (element.hasAttribute(QStringLiteral("lon")))
        point.set(VGpxPoint::Lon, element.attribute(QStringLiteral("lon")));
    for (int i = 0; i < VGpxPoint::kChildCount; ++i) {
        const QDomElement child = element.firstChildElement(QString::fromLatin1(kChildNames[i]));
        if (!child.isNull())
            point.set(VGpxPoint::Time + i, child.text());
    }
    if (!withExtensions)
        return;
    const QDomElement extensions = element.firstChildElement(QStringLiteral("extensions"));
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

int VGpxPoint::childSlot(const QStringRef& name)
{
    for (int i = 0; i < kChildCount; ++i) {
        if (name == QLatin1String(kChildNames[i]))
            return Time + i;
    }
    return -1;
}

int VGpxPoint::extensionSlot(const QStringRef& name)
{
    for (int i = 0; i < kExtensionCount; ++i) {
        if (name == QLatin1String(kExtensionNames[i]))
            return MediaTimeValue + i;
    }
    return -1;
}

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
    return child.isNull() ? QString() : nonNull(child.text());
}

int VGpsData::parseGpxElementInt(const QDomElement& element, const QString& name, int defaultValue)
{
    const QString text = parseGpxElementString(element, name);
    return text.isNull() ? defaultValue : VStringUtils::stringToInt(text, defaultValue);
}

double VGpsData::parseGpxElementFloat(const QDomElement& element, const QString& name, double defaultValue)
{
    const QString text = parseGpxElementString(element, name);
    return text.isNull() ? defaultValue : VStringUtils::stringToDouble(text, defaultValue);
}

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
    if (!point.has(VGpxPoint::Lat) || !point.has(VGpxPoint::Lon)) {
        mLatestError = translated("Missing attribute \"lat\" or \"lon\"", "GPS Import error: missing latitude error");
        return false;
    }
    mLatitude = elementFloat(point, VGpxPoint::Lat, kUnset);
    mLongitude = elementFloat(point, VGpxPoint::Lon, kUnset);

    if (!point.has(VGpxPoint::Time)) {
        mLatestError = translated("Missing \"time\" tag", "GPS Import error: missing time error");
        return false;
    }
    const QStringRef timeText = point.text(VGpxPoint::Time);
    mDateTime = parseGpxTime(timeText);
    if (mDateTime.isNull()) {
        if (trackPoint && timeText.isEmpty())
            mLatestError = translated("Found empty \"time\" tag.", "GPS Import error: bad date format error ");
        else
            mLatestError = translated("Failed to parse the \"time\" tag - must be of format: '2010-12-12T12:47:52'",
                                      "GPS Import error: bad date format error ");
        return false;
    }

    mAltitude = elementFloat(point, VGpxPoint::Ele, kUnset);
    const bool hasFix = point.has(VGpxPoint::Fix);
    const QString fixText = point.text(VGpxPoint::Fix).toString();
    if (trackPoint) {
        mSpeed = elementFloat(point, VGpxPoint::Speed, kUnset);
        mCourse = elementFloat(point, VGpxPoint::Course, kUnset);
        mVariation = elementFloat(point, VGpxPoint::Magvar, kUnset);
        if (fixText.isEmpty()) {
            mFixType = 0;
            mFixQuality = -1;
        } else {
            mFixType = VGeoUtils::gpsFixTypeToInt(fixText);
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

    mSatellitesTrackedCount = elementInt(point, VGpxPoint::Sat, int(kUnset));
    mPositionDilution = elementFloat(point, VGpxPoint::Pdop, kUnset);
    mHorizontalDilution = elementFloat(point, VGpxPoint::Hdop, kUnset);
    mVerticalDilution = elementFloat(point, VGpxPoint::Vdop, kUnset);
    mHeightOfGeoid = elementFloat(point, VGpxPoint::Geoidheight, kUnset);

    if (trackPoint && point.hasExtensions) {
        mMediaTime.setTimeValue(elementInt(point, VGpxPoint::MediaTimeValue, 0));
        mMediaTime.setTimeScale(elementInt(point, VGpxPoint::MediaTimeScale, 0));
        mStatusValid = elementInt(point, VGpxPoint::Valid, 0) != 0;
    }

    if (!mStatusValid && !hasFix) {
        mStatusValid = VGeoUtils::validateGpsValue(GpsFieldLatitude, mLatitude, true)
            && VGeoUtils::validateGpsValue(GpsFieldLongitude, mLongitude, true);
    }
    return true;
}
