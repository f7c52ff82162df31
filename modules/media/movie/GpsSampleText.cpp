/*
 * Builds the text of one GPS text-track sample from a point as six NMEA sentences ($GPRMC, $GPVTG,
 * $GPGGA, $GPGSA, $GPGLL and the media-time $GPEMT). Each sentence gets its checksum from
 * VGeoUtils and then a newline. Each field is computed once and reused by every sentence that
 * carries it. A value that fails its range test becomes an empty field, so each sentence keeps its
 * comma count. parse() hands the bytes back to the point's own NMEA reader.
 */
#include "GpsSampleText.h"

#include <VGeoUtils.h>
#include <VGpsData.h>

#include <QStringList>

namespace
{
QString number(double value, int decimals)
{
    // Fixed notation never gives an exponent; for example, number(3.14159, 2) gives "3.14".
    return QString::number(value, 'f', decimals);
}

// The value's text when it passes its range test, else an empty field.
QString field(GpsField_t kind, double value, bool zeroAllowed, int decimals)
{
    // Only altitude passes zeroAllowed as true, so an altitude of 0 is still written while a zero
    // speed, course, dilution or geoid height stays empty.
    return VGeoUtils::validateGpsValue(kind, value, zeroAllowed) ? number(value, decimals) : QString();
}

QString sentence(const QString& body)
{
    QString text = body;
    // The checksum goes on before the newline is appended, so each sentence ends with its checksum
    // and then a line break.
    VGeoUtils::addNmeaChecksum(text);
    text.append(QLatin1Char('\n'));
    return text;
}
} // namespace

namespace GpsSampleText
{
QString format(const VGpsData& p)
{
    const QDateTime& when = p.dateTime();
    QString nmeaTime;
    QString nmeaDate;
    // A null date-time leaves both time and date empty, and their fields stay as empty slots in
    // RMC, GGA and GLL.
    if (!when.isNull()) {
        const QTime t = when.time();
        // Hundredths of a second are msec / 10, padded to two digits; for example, 12:34:56.789
        // gives "123456.78".
        nmeaTime = t.toString(QStringLiteral("hhmmss")) + QLatin1Char('.') +
                   QStringLiteral("%1").arg(t.msec() / 10, 2, 10, QLatin1Char('0'));
        nmeaDate = when.date().toString(QStringLiteral("ddMMyy"));
    }
    QString position = VGeoUtils::formatGeoPosition(p.latitude(), p.longitude(), GeoNmeaFields);
    // The three commas stand in for four empty position fields, so an unusable position keeps the
    // sentences' field layout.
    if (position.isEmpty())
        position = QStringLiteral(",,,");
    // Speed is tested once, so knots and km/h are either both written or both empty; for example,
    // 10 m/s gives "19.438" knots and "36.000" km/h.
    const bool haveSpeed = VGeoUtils::validateGpsValue(GpsFieldSpeed, p.speed(), false);
    const QString knots =
        haveSpeed ? number(VGeoUtils::convert(p.speed(), UnitMetersPerSecond, UnitKnots), 3) : QString();
    const QString kmh =
        haveSpeed ? number(VGeoUtils::convert(p.speed(), UnitMetersPerSecond, UnitKilometersPerHour), 3) : QString();
    const QString course = field(GpsFieldNmeaCourse, p.course(), false, 2);
    const QString status = p.statusValid() ? QStringLiteral("A") : QStringLiteral("V");
    const QChar modeChar = p.fixMode();
    // A fix mode that is not a letter leaves the mode field empty.
    const QString mode = modeChar.isLetter() ? QString(modeChar) : QString();
    const QString quality = VGeoUtils::gpsFixQualityToString(p.fixQuality());
    const int tracked = p.satellitesTrackedCount();
    // The unset count is written as the literal "-9999"; any other count is zero-padded to two
    // digits, so 7 gives "07".
    const QString satellites = tracked == int(VGpsData::kUnset) ? QStringLiteral("-9999")
                                                                : QStringLiteral("%1").arg(tracked, 2, 10, QLatin1Char('0'));
    // All three dilutions are tested against the horizontal-dilution range.
    const QString hdop = field(GpsFieldHorizontalDilution, p.horizontalDilution(), false, 5);
    const QString pdop = field(GpsFieldHorizontalDilution, p.positionDilution(), false, 5);
    const QString vdop = field(GpsFieldHorizontalDilution, p.verticalDilution(), false, 5);
    const QString altitude = field(GpsFieldAltitude, p.altitude(), true, 1);
    const QString geoid = field(GpsFieldHeightOfGeoid, p.heightOfGeoid(), false, 5);
    // A fix type of 0 leaves the field empty.
    const QString fixType = p.fixType() == 0 ? QString() : QString::number(p.fixType());

    QString text;
    // The multi-argument arg() fills %1 to %7 in one pass, so a '%' inside a value is not taken as
    // a placeholder.
    text += sentence(QStringLiteral("$GPRMC,%1,%2,%3,%4,%5,%6,,,%7*")
                         .arg(nmeaTime, status, position, knots, course, nmeaDate, mode));
    text += sentence(QStringLiteral("$GPVTG,%1,T,,M,%2,N,%3,K,%4*").arg(course, knots, kmh, mode));
    text += sentence(QStringLiteral("$GPGGA,%1,%2,%3,%4,%5,%6,M,%7,M,,*")
                         .arg(nmeaTime, position, quality, satellites, hdop, altitude, geoid));
    text += sentence(QStringLiteral("$GPGSA,A,%1,%2,%3,%4,%5*").arg(fixType, p.satellitePrns(12), pdop, hdop, vdop));
    text += sentence(QStringLiteral("$GPGLL,%1,%2,%3,%4*").arg(position, nmeaTime, status, mode));
    const VMediaTime& m = p.mediaTime();
    // Each chained arg() fills the lowest remaining placeholder, so the order of the calls gives
    // the order of the fields.
    text += sentence(QStringLiteral("$GPEMT,%1,%2,%3,%4,%5*")
                         .arg(m.timeInMilliSeconds())
                         .arg(m.durationInMilliSeconds())
                         .arg(m.timeValue())
                         .arg(m.duration())
                         .arg(m.timeScale()));
    return text;
}

bool parse(const QByteArray& text, VGpsData* point)
{
    return point->parseNmea(text);
}
} // namespace GpsSampleText
