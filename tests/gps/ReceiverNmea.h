#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QtMath>

// NMEA logs of a GPS receiver, written here by hand for the tests: instants
// one second apart, each a GGA and an RMC sentence (GGA first or RMC first).
// The fix of instant i lies at latitude 47 + i / 10000, longitude 8, altitude
// 400 + i metres, dated 12:00:00 + i s on 23 March 2011; its speed (20 knots)
// carries it from one fix to the next, so that every fix is drawn on a map.
// An instant without a fix (a receiver's cold start, a lost fix) has neither
// a time nor a position.
namespace ReceiverNmea
{
inline const QDateTime& firstTime()
{
    static const QDateTime time(QDate(2011, 3, 23), QTime(12, 0), Qt::UTC);
    return time;
}

inline double latitude(int instant)
{
    return 47.0 + instant * 0.0001;
}

// The instant of a fix at a latitude; -1 for an empty fix.
inline int instantAt(double latitude)
{
    return latitude < 0 ? -1 : qRound((latitude - 47.0) * 10000.0);
}

inline QByteArray sentence(const QByteArray& body)
{
    unsigned char sum = 0;
    for (char c : body)
        sum ^= static_cast<unsigned char>(c);
    return '$' + body + '*' + QByteArray::number(sum, 16).rightJustified(2, '0').toUpper() + "\r\n";
}

// `cold` instants without a fix, then `instants` instants from 12:00:00 of
// which those listed in `lost` have no fix.
inline QByteArray log(int cold, int instants, const QList<int>& lost, bool ggaFirst)
{
    QByteArray out;
    const QByteArray noFixGga = sentence("GPGGA,,,,,,0,00,,,M,,M,,");
    const QByteArray noFixRmc = sentence("GPRMC,,V,,,,,,,,,,N");
    for (int i = 0; i < cold; ++i)
        out += ggaFirst ? noFixGga + noFixRmc : noFixRmc + noFixGga;
    for (int i = 0; i < instants; ++i) {
        if (lost.contains(i)) {
            out += ggaFirst ? noFixGga + noFixRmc : noFixRmc + noFixGga;
            continue;
        }
        const QByteArray time = firstTime().addSecs(i).toString(QStringLiteral("hhmmss.00")).toLatin1();
        const QByteArray lat = "47" + QString::number(i * 0.006, 'f', 4).rightJustified(7, QLatin1Char('0')).toLatin1();
        const QByteArray gga = sentence("GPGGA," + time + "," + lat + ",N,00800.0000,E,1,08,0.9,"
                                        + QByteArray::number(400 + i) + ".0,M,47.0,M,,");
        const QByteArray rmc = sentence("GPRMC," + time + ",A," + lat + ",N,00800.0000,E,20.0,0.0,230311,,,A");
        out += ggaFirst ? gga + rmc : rmc + gga;
    }
    return out;
}
} // namespace ReceiverNmea
