// One fix as a record of a GPS file format.
#define QT_USE_QSTRINGBUILDER
#include "VGpsData.h"

#include <QsLog.h>

#include <QCoreApplication>
#include <VStringUtils.h>

namespace
{
QString fixed(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

// The value with the given decimals when it passes its range test, else empty.
QString checked(GpsField_t field, double value, bool zeroAllowed, int decimals)
{
    return VGeoUtils::validateGpsValue(field, value, zeroAllowed) ? fixed(value, decimals) : QString();
}

void appendPadded(QString& out, qint64 value, int width)
{
    char digits[24];
    int n = 0;
    const bool negative = value < 0;
    quint64 v = negative ? quint64(-(value + 1)) + 1 : quint64(value);
    do {
        digits[n++] = char('0' + v % 10);
        v /= 10;
    } while (v);
    if (negative)
        out += QLatin1Char('-');
    for (int i = n + (negative ? 1 : 0); i < width; ++i)
        out += QLatin1Char('0');
    while (n)
        out += QLatin1Char(digits[--n]);
}

// hh:mm:ss.ss from seconds; hours take as many digits as they need.
QString mediaTimeText(double t)
{
    const qint64 hours = qint64(t / 3600.0);
    const qint64 minutes = qint64((t - double(hours) * 3600.0) / 60.0);
    const double seconds = t - double(hours) * 3600.0 - double(minutes) * 60.0;
    QString out;
    out.reserve(12);
    appendPadded(out, hours, 2);
    out += QLatin1Char(':');
    appendPadded(out, minutes, 2);
    out += QLatin1Char(':');
    const QString s = QString::number(seconds, 'f', 2);
    for (int i = s.size(); i < 5; ++i)
        out += QLatin1Char('0');
    out += s;
    return out;
}

// hh:mm:ss or hhmmss, then ".hh": the hundredths are the milliseconds
// divided by ten, truncated.
QString hundredthsTime(const QTime& time, bool separators)
{
    QString out;
    out.reserve(12);
    appendPadded(out, time.hour(), 2);
    if (separators)
        out += QLatin1Char(':');
    appendPadded(out, time.minute(), 2);
    if (separators)
        out += QLatin1Char(':');
    appendPadded(out, time.second(), 2);
    out += QLatin1Char('.');
    appendPadded(out, time.msec() / 10, 2);
    return out;
}

// The sentence from start to the end of out ends with "*"; the checksum
// digits and a line end follow it.
void finishSentence(QString& out, int start)
{
    unsigned char sum = 0;
    const QChar* data = out.constData();
    const int end = out.size() - 1; // the "*"
    for (int i = start + 1; i < end; ++i)
        sum ^= static_cast<unsigned char>(data[i].unicode() & 0xFF);
    static const char digits[] = "0123456789ABCDEF";
    out += QLatin1Char(digits[sum >> 4]);
    out += QLatin1Char(digits[sum & 0xF]);
    out += QLatin1Char('\n');
}

void appendSentence(QString& out, const QString& body)
{
    const int start = out.size();
    out += body;
    finishSentence(out, start);
}

QString dateText(const QDate& date, bool nmea)
{
    QString out;
    out.reserve(10);
    if (nmea) {
        appendPadded(out, date.day(), 2);
        appendPadded(out, date.month(), 2);
        appendPadded(out, date.year() % 100, 2);
    } else {
        appendPadded(out, date.month(), 2);
        out += QLatin1Char('/');
        appendPadded(out, date.day(), 2);
        out += QLatin1Char('/');
        appendPadded(out, date.year(), 4);
    }
    return out;
}

// Replaces %1 .. %99 in one pass.
QString fillTemplate(const QString& templ, const QString* values, int count)
{
    QString out;
    out.reserve(templ.size() + 128);
    const int n = templ.size();
    int copied = 0;
    for (int i = templ.indexOf(QLatin1Char('%')); i >= 0 && i + 1 < n; i = templ.indexOf(QLatin1Char('%'), i + 1)) {
        const int first = templ.at(i + 1).digitValue();
        if (first < 0)
            continue;
        int number = first;
        int length = 2;
        const int second = i + 2 < n ? templ.at(i + 2).digitValue() : -1;
        if (second >= 0 && first * 10 + second <= count) {
            number = first * 10 + second;
            length = 3;
        }
        if (number < 1 || number > count)
            continue;
        out += templ.midRef(copied, i - copied);
        out += values[number - 1];
        copied = i + length;
        i += length - 1;
    }
    out += templ.midRef(copied);
    return out;
}

// The day and month names come from the system's language; one date is
// formatted once per run of fixes.
QString textDate(const QDate& date)
{
    thread_local QDate lastDate;
    thread_local QString lastText;
    if (date != lastDate) {
        lastDate = date;
        lastText = date.toString(Qt::TextDate);
    }
    return lastText;
}

QString cell(const QString& text)
{
    return QStringLiteral("<td>") + text + QStringLiteral("</td>");
}
} // namespace

QString VGpsData::toString(const QString& format, bool metricUnits, bool includeMediaTime, bool reserved) const
{
    Q_UNUSED(reserved);
    return toText(format, metricUnits, includeMediaTime, false);
}

QString VGpsData::toNmeaRmcFirst(bool includeMediaTime) const
{
    return toText(QStringLiteral("nmea"), false, includeMediaTime, true);
}

QString VGpsData::toText(const QString& format, bool metricUnits, bool includeMediaTime, bool rmcFirst) const
{
    const bool gpx = format == QLatin1String("gpx");
    const bool csv = format == QLatin1String("csv");
    const bool txt = format == QLatin1String("txt");
    const bool debug = format == QLatin1String("debug-report");
    const bool raw = format == QLatin1String("nmea-raw");
    const bool nmea = format == QLatin1String("nmea") || (raw && mRawData.isEmpty());
    if (!gpx && !csv && !txt && !debug && !raw && !nmea)
        return QString();

    QString iso;
    if ((gpx || csv) && !mDateTime.isNull()) {
        // Milliseconds only where the time has them: whole seconds are
        // written as they always were.
        iso = mDateTime.toString(mDateTime.time().msec() != 0 ? Qt::ISODateWithMs : Qt::ISODate);
        if (iso.isEmpty()) {
            QLOG_ERROR() << "Error converting GPS date into an ISO string with:" << mDateTime;
        }
    }
    const QString mediaTime = (raw || nmea) ? QString() : mediaTimeText(mMediaTime.timeInSeconds());
    // A course of 0 is due north and a speed of 0 standing still: both are
    // written, only unset values stay empty.
    const QString courseText = checked(GpsFieldNmeaCourse, mCourse, true, 2);
    const QString status = mStatusValid ? QStringLiteral("A") : QStringLiteral("V");
    const QString statusDigit = mStatusValid ? QStringLiteral("1") : QStringLiteral("0");
    const QString altitudeText = checked(GpsFieldAltitude, mAltitude, true, 1);
    // An estimated speed is shown, never written as if it had been measured.
    const bool speedOk = !mSpeedIsEstimate && VGeoUtils::validateGpsValue(GpsFieldSpeed, mSpeed, true);
    // Every measured value is written, 0 as 0; only unset ones stay empty.
    auto dop = [](double value) { return checked(GpsFieldHorizontalDilution, value, true, 5); };
    QString satellitesText;
    if (VGeoUtils::validateGpsValue(GpsFieldSatellitesTracked, mSatellitesTrackedCount, true))
        appendPadded(satellitesText, mSatellitesTrackedCount, 2);
    // Only the fix types GPX and the readers know ("none", "2d", "3d", "dgps",
    // "pps"); an unset or unknown type is left out.
    const QString fixTypeName = mFixType >= 1 && mFixType <= 5 ? VGeoUtils::gpsFixTypeToString(mFixType) : QString();

    if (gpx) {
        // A point without a time or a position is left out: GPX requires
        // both, and other readers would take an empty position as 0, 0.
        const QString latitudeText = checked(GpsFieldLatitude, mLatitude, true, 6);
        const QString longitudeText = checked(GpsFieldLongitude, mLongitude, true, 6);
        if (iso.isEmpty() || latitudeText.isEmpty() || longitudeText.isEmpty())
            return QString();
        QString out;
        out.reserve(640);
        // A value the fix does not have is left out with its element: GPX
        // has no empty elements, and readers would take one for 0.
        auto element = [&out](const char* name, const QString& text) {
            if (text.isEmpty())
                return;
            out += QStringLiteral("        <") % QLatin1String(name) % QLatin1Char('>') % text % QStringLiteral("</")
                % QLatin1String(name) % QStringLiteral(">\n");
        };
        out += QStringLiteral("      <trkpt lat=\"") + latitudeText;
        out += QStringLiteral("\" lon=\"") + longitudeText;
        out += QStringLiteral("\">\n");
        element("time", iso);
        element("ele", altitudeText);
        element("speed", speedOk ? fixed(mSpeed, 1) : QString());
        element("course", courseText);
        element("magvar", checked(GpsFieldVariation, mVariation, true, 2));
        element("fix", fixTypeName);
        element("sat", satellitesText);
        element("hdop", dop(mHorizontalDilution));
        element("vdop", dop(mVerticalDilution));
        element("pdop", dop(mPositionDilution));
        element("geoidheight", checked(GpsFieldHeightOfGeoid, mHeightOfGeoid, true, 5));
        out += QStringLiteral("        <extensions>\n          <mediatime>") + mediaTime;
        out += QStringLiteral("</mediatime>\n          <qtmediatimescale>") + QString::number(mMediaTime.timeScale());
        out += QStringLiteral("</qtmediatimescale>\n          <qtmediatimevalue>")
            + QString::number(mMediaTime.timeValue());
        out += QStringLiteral("</qtmediatimevalue>\n          <valid>") + statusDigit;
        out += QStringLiteral("</valid>\n        </extensions>\n      </trkpt>\n");
        return out;
    }

    if (csv) {
        const QChar c(QLatin1Char(','));
        return mediaTime + c + iso + c + checked(GpsFieldLatitude, mLatitude, true, 6) + c
            + checked(GpsFieldLongitude, mLongitude, true, 6) + c + altitudeText + c
            + (speedOk ? fixed(mSpeed, 1) : QString()) + c + courseText + c
            + checked(GpsFieldVariation, mVariation, true, 2) + c + dop(mPositionDilution) + c
            + dop(mHorizontalDilution) + c + dop(mVerticalDilution) + c + fixTypeName + c + satellitesText + c
            + statusDigit + QLatin1Char('\n');
    }

    if (txt) {
        const char* metric = "Video Time: %1\nDate: %2\nTime: %3\nLatitude: %4 %5\nLongitude: %6 %7\nElevation: %8 "
                             "m\nSpeed: %9 km/h\nHeading: %10\n";
        const char* english = "Video Time: %1\nDate: %2\nTime: %3\nLatitude: %4 %5\nLongitude: %6 %7\nElevation: "
                              "%8 ft\nSpeed: %9 mph\nHeading: %10\n";
        const QString templ = metricUnits ? VStringUtils::translated(metric, "String Context: English units TEXT export template")
                                          : VStringUtils::translated(english, "String context: Metric units TEXT export template");
        // Unset values (and their hemisphere letters) stay empty.
        const bool latitudeOk = VGeoUtils::validateGpsValue(GpsFieldLatitude, mLatitude, true);
        const bool longitudeOk = VGeoUtils::validateGpsValue(GpsFieldLongitude, mLongitude, true);
        const QString north = !latitudeOk       ? QString()
                              : mLatitude < 0 ? VStringUtils::translated("S", "south")
                                              : VStringUtils::translated("N", "north");
        const QString east = !longitudeOk       ? QString()
                             : mLongitude < 0 ? VStringUtils::translated("W", "west")
                                              : VStringUtils::translated("E", "east");
        const QString altitude = altitudeText.isEmpty() ? QString()
                                 : metricUnits        ? fixed(mAltitude, 1)
                                                      : fixed(VGeoUtils::convert(mAltitude, UnitMeters, UnitFeet), 1);
        const QString speed =
            speedOk ? fixed(VGeoUtils::convert(mSpeed, UnitMetersPerSecond,
                                               metricUnits ? UnitKilometersPerHour : UnitMilesPerHour),
                            1)
                    : QString();
        // Filled in one pass, so no value is read as a place marker.
        const QString values[10] = {mediaTime,
                                    mDateTime.isNull() ? QString() : textDate(mDateTime.date()),
                                    mDateTime.isNull() ? QString() : mDateTime.time().toString(QStringLiteral("hh:mm:ss")),
                                    latitudeOk ? fixed(qAbs(mLatitude), 6) : QString(),
                                    north,
                                    longitudeOk ? fixed(qAbs(mLongitude), 6) : QString(),
                                    east,
                                    altitude,
                                    speed,
                                    courseText};
        return fillTemplate(templ, values, 10) + QStringLiteral("--------------------------------------\n");
    }

    if (debug) {
        QString out = cell(mediaTime);
        out += cell(mDateTime.isNull() ? QString() : dateText(mDateTime.date(), false));
        out += cell(mDateTime.isNull() ? QString() : hundredthsTime(mDateTime.time(), true));
        out += VGeoUtils::formatGeoPosition(mLatitude, mLongitude, GeoHtmlTableCells);
        out += cell(altitudeText);
        for (int type = 0; type < kGpsValidTypeCount; ++type) {
            out += valid(GpsValidType_t(type)) ? VStringUtils::translated("<td style=\"color:green\">yes</td>")
                                               : VStringUtils::translated("<td style=\"color:red\">no</td>");
        }
        return out;
    }

    QString emt;
    if (includeMediaTime) {
        const QChar c(QLatin1Char(','));
        emt = QStringLiteral("$GPEMT,") % QString::number(mMediaTime.timeInMilliSeconds()) % c
            % QString::number(mMediaTime.durationInMilliSeconds()) % c % QString::number(mMediaTime.timeValue()) % c
            % QString::number(mMediaTime.duration()) % c % QString::number(mMediaTime.timeScale())
            % QLatin1Char('*');
    }
    QString out;
    if (raw && !nmea) {
        if (includeMediaTime && mRawData.contains("$GPEMT,")) {
            // A fix read from a track file holds the media-time sentence
            // written with it: the one written now takes its place, so a
            // track written again keeps one per fix.
            for (const QByteArray& line : mRawData.split('\n')) {
                if (!line.trimmed().isEmpty() && !line.trimmed().startsWith("$GPEMT,"))
                    out += QString::fromUtf8(line) + QLatin1Char('\n');
            }
        } else {
            out = QString::fromUtf8(mRawData);
            if (!out.endsWith(QLatin1Char('\n')))
                out += QLatin1Char('\n');
        }
        if (includeMediaTime)
            appendSentence(out, emt);
        return out;
    }

    const QString nmeaTime = mDateTime.isNull() ? QString() : hundredthsTime(mDateTime.time(), false);
    const QString nmeaDate = mDateTime.isNull() ? QString() : dateText(mDateTime.date(), true);
    QString position = VGeoUtils::formatGeoPosition(mLatitude, mLongitude, GeoNmeaFields);
    if (position.isEmpty())
        position = QStringLiteral(",,,");
    const QString knots = speedOk ? fixed(VGeoUtils::convert(mSpeed, UnitMetersPerSecond, UnitKnots), 3) : QString();
    const QString kmh =
        speedOk ? fixed(VGeoUtils::convert(mSpeed, UnitMetersPerSecond, UnitKilometersPerHour), 3) : QString();
    const QString mode = mFixMode.isLetter() ? QString(mFixMode) : QString();
    // Readers take a GGA sentence as a fix only with a fix quality, and drop
    // the fix with one that has none. A fix of unknown quality (a GPX track
    // gives none) whose receiver status says valid is stated as quality 1, a
    // plain fix: the GGA form of that status. Without the status it stays empty.
    QString quality = VGeoUtils::gpsFixQualityToString(mFixQuality);
    if (quality.isEmpty() && mStatusValid && VGeoUtils::isValidPosition(mLatitude, mLongitude))
        quality = QStringLiteral("1");
    const QChar c(QLatin1Char(','));
    out.reserve(512);
    const QString gga = QStringLiteral("$GPGGA,") % nmeaTime % c % position % c % quality % c % satellitesText % c
        % dop(mHorizontalDilution) % c % altitudeText % QStringLiteral(",M,")
        % checked(GpsFieldHeightOfGeoid, mHeightOfGeoid, true, 5) % QStringLiteral(",M,,*");
    // GGA leads the sentences of a fix with a time: readers such as gpsbabel
    // join a GGA with the RMC after it, and would give an RMC-first fix the
    // position and height of the fix before. A GGA without a time cannot be
    // told from the fix before it: it follows its fix's RMC.
    const bool ggaFirst = !rmcFirst && !nmeaTime.isEmpty();
    if (ggaFirst)
        appendSentence(out, gga);
    int at = out.size();
    out += QStringLiteral("$GPRMC,") % nmeaTime % c % status % c % position % c % knots % c % courseText % c % nmeaDate
        % QStringLiteral(",,,") % mode % QLatin1Char('*');
    finishSentence(out, at);
    at = out.size();
    out += QStringLiteral("$GPVTG,") % courseText % QStringLiteral(",T,,M,") % knots % QStringLiteral(",N,") % kmh
        % QStringLiteral(",K,") % mode % QLatin1Char('*');
    finishSentence(out, at);
    if (!ggaFirst)
        appendSentence(out, gga);
    at = out.size();
    // GSA knows the fix modes 1 (none), 2 (2D) and 3 (3D) only.
    out += QStringLiteral("$GPGSA,A,") % (mFixType >= 1 && mFixType <= 3 ? QString::number(mFixType) : QString()) % c
        % satellitePrns(12) % c % dop(mPositionDilution) % c % dop(mHorizontalDilution) % c
        % dop(mVerticalDilution) % QLatin1Char('*');
    finishSentence(out, at);
    at = out.size();
    out += QStringLiteral("$GPGLL,") % position % c % nmeaTime % c % status % c % mode % QLatin1Char('*');
    finishSentence(out, at);
    if (includeMediaTime)
        appendSentence(out, emt);
    return out;
}
