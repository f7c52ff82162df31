/*
 * Tests how VGpsData::parseNmea reads one NMEA sentence into a fix: RMC, GGA, GSA, GSV, VTG and
 * GLL, plus an EMT sentence carrying a media time. It also tests how VGpsTrack::parseNmea and load
 * group the sentences of a log into fixes. withChecksum builds sentences with a correct checksum;
 * tests then corrupt it, drop it or leave it out to check when a sentence is refused. Single-fix
 * tests preset a field and then parse, so the result shows whether a sentence overwrote that
 * field, kept it or set it to VGpsData::kUnset. Track tests cover talker prefixes, sentence order
 * within an epoch, epochs without a fix, error texts, long files read from disk and speeds
 * estimated from neighbouring positions.
 */
#include "MwTestSupport.h"
#include "ReceiverNmea.h"

#include <VGpsTrack.h>

#include <QTemporaryDir>

namespace
{
// "$" + body + "*" + checksum.
QString withChecksum(const QString& body)
{
    // The star is always present here, so addNmeaChecksum can append its two hex digits; its
    // return value is not needed.
    QString sentence = QStringLiteral("$") + body + QStringLiteral("*");
    VGeoUtils::addNmeaChecksum(sentence);
    return sentence;
}

// Thirteen comma-separated fields counting the talker and sentence name; the last is mode letter
// A. There is no "$" and no checksum, so tests can add either.
const char* const kRmc = "GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230311,003.1,W,A";
} // namespace

class TestNmea : public QObject
{
    Q_OBJECT

private slots:
    void checksums()
    {
        QString sentence("$GPGLL,4916.45,N,12311.12,W,225444,A*");
        // addNmeaChecksum fills in the digits only after a trailing star. Without one it returns
        // false and leaves the string unchanged.
        QVERIFY(VGeoUtils::addNmeaChecksum(sentence));
        QCOMPARE(sentence, QString("$GPGLL,4916.45,N,12311.12,W,225444,A*31"));
        QString noStar("$GPGLL,4916.45");
        QVERIFY(!VGeoUtils::addNmeaChecksum(noStar));
        QCOMPARE(noStar, QString("$GPGLL,4916.45"));
        QCOMPARE(withChecksum(kRmc).right(2), QString("0A"));
        QVERIFY(VGeoUtils::verifyNmeaChecksum(QString(kRmc) + "*0A"));
        // Lower-case hex digits and a trailing CR LF still verify.
        QVERIFY(VGeoUtils::verifyNmeaChecksum(QString(kRmc) + "*0a\r\n"));
        QVERIFY(!VGeoUtils::verifyNmeaChecksum(QString(kRmc) + "*0B"));
        // Verification fails only when two checksum digits are present and wrong; with no star, or
        // a single digit, there is nothing to compare.
        QVERIFY(VGeoUtils::verifyNmeaChecksum(QString(kRmc))); // nothing to check
        QVERIFY(VGeoUtils::verifyNmeaChecksum(QString(kRmc) + "*0")); // too short to check
    }

    void rmcExample()
    {
        VGpsData fix;
        // 4807.038 is 48° plus 7.038/60, that is 48.1173. 01131.000 is 11° 31′. Speed 022.4 is
        // knots, times 0.514444 to give metres per second. Date 230311 is 23 March 2011.
        QVERIFY(fix.parseNmea(withChecksum(kRmc)));
        QVERIFY(fix.statusValid());
        QCOMPARE(fix.dateTime(), QDateTime(QDate(2011, 3, 23), QTime(12, 35, 19), Qt::UTC));
        QCOMPARE(fix.dateTime().timeSpec(), Qt::UTC);
        QVERIFY(qAbs(fix.latitude() - 48.1173) < 1e-9);
        QVERIFY(qAbs(fix.longitude() - (11 + 31.0 / 60)) < 1e-9);
        QVERIFY(qAbs(fix.speed() - 22.4 * 0.51444444444) < 1e-9);
        QCOMPARE(fix.course(), 84.4);
        QCOMPARE(fix.fixMode(), QChar('A'));
        // The "003.1,W" variation fields are not taken in: variation() stays at -9999.
        QCOMPARE(fix.variation(), -9999.0);
        QCOMPARE(fix.rawData(), withChecksum(kRmc));
    }

    void rmcFailures()
    {
        VGpsData fix;
        fix.setLatitude(1);
        // A wrong checksum makes the whole sentence unread: the latitude keeps the 1 set before.
        QVERIFY(!fix.parseNmea(QString("$") + kRmc + "*0B"));
        QCOMPARE(fix.latitude(), 1.0);
        QVERIFY(!fix.statusValid());
        QVERIFY(fix.parseNmea(QString("$") + kRmc)); // no checksum: no check
        QCOMPARE(fix.latitude(), 48.1173);
    }

    void rmcDatesAndTimes_data()
    {
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QDateTime>("expected");
        const QDateTime before(QDate(2001, 1, 1), QTime(1, 1, 1), Qt::UTC);
        // Two-digit years are read as 2000 + yy, so 94 gives 2094. Year 00, month 13 and day 00
        // are refused, leaving the preset date-time. A seconds fraction gives milliseconds (.25
        // gives 250, .259 gives 259). A four-digit time gives midnight of the date.
        QTest::newRow("year 94 is 2094") << "123519" << "230394"
                                         << QDateTime(QDate(2094, 3, 23), QTime(12, 35, 19), Qt::UTC);
        QTest::newRow("year 00 refused") << "123519" << "230300" << before;
        QTest::newRow("month 13 refused") << "123519" << "231394" << before;
        QTest::newRow("day 0 refused") << "123519" << "001394" << before;
        QTest::newRow("fraction") << "123519.25" << "230311"
                                  << QDateTime(QDate(2011, 3, 23), QTime(12, 35, 19, 250), Qt::UTC);
        QTest::newRow("fraction truncated") << "123519.259" << "230311"
                                            << QDateTime(QDate(2011, 3, 23), QTime(12, 35, 19, 259), Qt::UTC);
        QTest::newRow("short time") << "1235" << "230311" << QDateTime(QDate(2011, 3, 23), QTime(0, 0), Qt::UTC);
    }
    void rmcDatesAndTimes()
    {
        QFETCH(QString, time);
        QFETCH(QString, date);
        QFETCH(QDateTime, expected);
        VGpsData fix;
        // This preset is the "before" value that the refused rows expect back unchanged.
        fix.setDateTime(QDateTime(QDate(2001, 1, 1), QTime(1, 1, 1), Qt::UTC));
        QVERIFY(fix.parseNmea(withChecksum(
            QString("GPRMC,%1,A,4807.038,N,01131.000,E,022.4,084.4,%2,003.1,W,A").arg(time, date))));
        QCOMPARE(fix.dateTime(), expected);
    }

    void rmcFieldForms()
    {
        VGpsData fix;
        // Empty speed and course fields are unset, no longer 0: standing
        // still and due north are values of their own, written back as 0.
        QVERIFY(fix.parseNmea(withChecksum("GPRMC,123519,A,4807.038,N,01131.000,E,,,230311,003.1,W,A")));
        QCOMPARE(fix.speed(), VGpsData::kUnset);
        QCOMPARE(fix.course(), VGpsData::kUnset);
        QVERIFY(fix.parseNmea(withChecksum("GPRMC,123519,A,4807.038,N,01131.000,E,0.0,0.0,230311,003.1,W,A")));
        QCOMPARE(fix.speed(), 0.0);
        QCOMPARE(fix.course(), 0.0);
        // Unknown mode letter: logged and kept, still read.
        fix.setFixMode(QChar('D'));
        // The mode letter X is unknown, so fixMode keeps the preset D while the other fields are
        // still read and parseNmea succeeds.
        QVERIFY(fix.parseNmea(withChecksum("GPRMC,123519,A,4807.038,N,01131.000,E,1,2,230311,003.1,W,X")));
        QCOMPARE(fix.fixMode(), QChar('D'));
        // Twelve fields (no mode field) count as read.
        VGpsData old;
        QVERIFY(old.parseNmea(withChecksum("GPRMC,123519,A,4807.038,N,01131.000,E,1,2,230311,,")));
        QCOMPARE(old.latitude(), 48.1173);
        // A void status and empty position fields keep the position.
        QVERIFY(old.parseNmea(withChecksum("GPRMC,123520,V,,,,,,,230311,,,N")));
        QVERIFY(!old.statusValid());
        QCOMPARE(old.latitude(), 48.1173);
    }

    void ggaForms()
    {
        VGpsData compact;
        compact.setLatitude(5);
        // The compact GGA has one empty field where the full form has four position fields, with
        // the quality in the next field. The preset latitude 5 is left untouched.
        QVERIFY(compact.parseNmea(withChecksum("GPGGA,123519,,3,08,0.9,545.4,M,46.9,M,,")));
        QCOMPARE(compact.fixQuality(), 3);
        QCOMPARE(compact.satellitesTrackedCount(), 8);
        QCOMPARE(compact.horizontalDilution(), 0.9);
        QCOMPARE(compact.altitude(), 545.4);
        QCOMPARE(compact.heightOfGeoid(), 46.9);
        QCOMPARE(compact.latitude(), 5.0);

        // The full form with empty position fields, as our own writer emits it.
        VGpsData full;
        QVERIFY(full.parseNmea(withChecksum("GPGGA,123519.00,,,,,1,07,1.20000,412.0,M,47.00000,M,,")));
        QCOMPARE(full.fixQuality(), 1);
        QCOMPARE(full.satellitesTrackedCount(), 7);
        QCOMPARE(full.horizontalDilution(), 1.2);
        QCOMPARE(full.altitude(), 412.0);
        QCOMPARE(full.heightOfGeoid(), 47.0);
        // In the full form, empty position fields clear the latitude to -9999 instead of keeping
        // it.
        QCOMPARE(full.latitude(), -9999.0);

        VGpsData positioned;
        QVERIFY(positioned.parseNmea(withChecksum("GPGGA,123519,4807.038,S,01131.000,W,1,08,0.9,545.4,M,46.9,M,,")));
        QCOMPARE(positioned.latitude(), -48.1173);
        QVERIFY(positioned.longitude() < -11.5);

        VGpsData quality;
        QVERIFY(quality.parseNmea(withChecksum("GPGGA,123519,,9,08,0.9,545.4,M,46.9,M,,")));
        // Quality 9 is read as -1, while a GGA cut short after the longitude fails outright.
        QCOMPARE(quality.fixQuality(), -1);
        QVERIFY(!quality.parseNmea(withChecksum("GPGGA,123519,4807.038,N,01131.000")));
    }

    // An empty altitude is unset, as an empty speed or course is; a written
    // height, 0 included, is read as it stands. Both GGA forms agree.
    void ggaAltitude_data()
    {
        QTest::addColumn<QString>("sentence");
        QTest::addColumn<double>("altitude");
        QTest::newRow("compact, empty") << "GPGGA,123519,,1,08,0.9,,M,46.9,M,," << VGpsData::kUnset;
        QTest::newRow("compact, zero") << "GPGGA,123519,,1,08,0.9,0.0,M,46.9,M,," << 0.0;
        QTest::newRow("full, empty") << "GPGGA,123519.00,4807.03800,N,01131.00000,E,1,08,0.9,,M,,M,,"
                                     << VGpsData::kUnset;
        QTest::newRow("full, zero") << "GPGGA,123519.00,4807.03800,N,01131.00000,E,1,08,0.9,0.0,M,,M,," << 0.0;
        QTest::newRow("full, height") << "GPGGA,123519.00,,,,,1,08,0.9,545.4,M,46.9,M,," << 545.4;
        QTest::newRow("below the sea") << "GPGGA,123519,,1,08,0.9,-12.5,M,46.9,M,," << -12.5;
    }

    void ggaAltitude()
    {
        QFETCH(QString, sentence);
        QFETCH(double, altitude);
        VGpsData fix;
        // The preset 777 shows that an empty altitude field actively sets kUnset rather than
        // leaving the old value.
        fix.setAltitude(777);
        QVERIFY(fix.parseNmea(withChecksum(sentence)));
        QCOMPARE(fix.altitude(), altitude);
        QCOMPARE(fix.fixQuality(), 1);
        QCOMPARE(fix.satellitesTrackedCount(), 8);
    }

    void otherSentences()
    {
        VGpsData fix;
        fix.setHorizontalDilution(7);
        // With fix type 1 the dilution fields are not taken: horizontal dilution keeps the preset
        // 7. With type 3 the position and vertical dilutions are read.
        QVERIFY(fix.parseNmea(withChecksum("GPGSA,A,1,,,,,,,,,,,,,2.5,1.3,2.1")));
        QCOMPARE(fix.fixType(), 1);
        QCOMPARE(fix.horizontalDilution(), 7.0);
        QVERIFY(fix.parseNmea(withChecksum("GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1")));
        QCOMPARE(fix.positionDilution(), 2.5);
        QCOMPARE(fix.verticalDilution(), 2.1);

        QVERIFY(fix.parseNmea(withChecksum("GPGSV,2,1,08,01,40,083,46")));
        QCOMPARE(fix.satellitesInViewCount(), 8);
        // A satellites-in-view count of 101 makes the sentence fail.
        QVERIFY(!fix.parseNmea(withChecksum("GPGSV,2,1,101,01,40,083,46")));

        fix.setSpeed(3);
        // A course of 0 is due north and a speed of 0 standing still (they
        // used to be refused).
        QVERIFY(fix.parseNmea(withChecksum("GPVTG,0.0,T,,M,0.0,N,0.0,K,A")));
        QCOMPARE(fix.course(), 0.0);
        QCOMPARE(fix.speed(), 0.0);
        // A course of 360.5 clears the course to -9999. The speed of -1.0 is not taken, so the
        // speed stays at the 0.0 from the previous VTG.
        QVERIFY(fix.parseNmea(withChecksum("GPVTG,360.5,T,,M,-1.0,N,0.0,K,A")));
        QCOMPARE(fix.course(), -9999.0);
        QCOMPARE(fix.speed(), 0.0);
        QVERIFY(fix.parseNmea(withChecksum("GPVTG,054.7,T,034.4,M,005.5,N,010.2,K,A")));
        QCOMPARE(fix.course(), 54.7);
        // The speed comes from the knots field (005.5), not the km/h field.
        QVERIFY(qAbs(fix.speed() - 5.5 * 0.51444444444) < 1e-9);

        fix.setStatusValid(true);
        QVERIFY(fix.parseNmea(withChecksum("GPGLL,4916.45,N,12311.12,W,225444,A")));
        QVERIFY(!fix.statusValid()); // "A*31" is not exactly "A"
        QVERIFY(fix.parseNmea(withChecksum("GPGLL,4916.45,N,12311.12,W,225444,A,A")));
        QVERIFY(fix.statusValid());

        QVERIFY(!fix.parseNmea(withChecksum("GPTXT,01,01,02,hello")));
        // A proprietary sentence is not read, whatever its letters.
        VGpsData other;
        // The sentence is accepted and stored as raw data, but its proprietary name means no field
        // of the fix is filled.
        QVERIFY(other.parseNmea(withChecksum(QString(kRmc).replace("GPRMC", "PGRMC"))));
        QVERIFY(other.isEmpty());
        QVERIFY(!other.rawData().isEmpty());
    }

    void mediaTimeSentence()
    {
        VGpsData fix;
        // The third to fifth fields make the VMediaTime, in the same order as its constructor
        // arguments. An empty last field gives time scale 0, and a non-numeric third field gives 0
        // while the other two are kept.
        QVERIFY(fix.parseNmea(withChecksum("GPEMT,1000,40,600,24,600")));
        QCOMPARE(fix.mediaTime(), VMediaTime(600, 24, 600));
        QVERIFY(fix.parseNmea(withChecksum("GPEMT,1000,40,600,24,")));
        QCOMPARE(fix.mediaTime().timeScale(), qint64(0));
        QVERIFY(fix.parseNmea(withChecksum("GPEMT,1000,40,x,24,600")));
        QCOMPARE(fix.mediaTime(), VMediaTime(0, 24, 600));
    }

    // Multi-constellation receivers name other talkers; the sentences are the same.
    void talkers_data()
    {
        QTest::addColumn<QString>("talker");
        for (const char* talker : {"GP", "GN", "GL", "GA", "GB", "BD"})
            QTest::newRow(talker) << QString(talker);
    }
    void talkers()
    {
        QFETCH(QString, talker);
        QStringList lines;
        for (int i = 0; i < 2; ++i) {
            const QString time = QString("12351%1.00").arg(i);
            // Each of the two epochs writes RMC, GGA, GSA and GSV for one time. Altitude 54%3.4
            // with i gives 540.4 and then 541.4, which tells which GGA joined which fix.
            lines << withChecksum(QString("%1RMC,%2,A,4807.0380,N,01131.0000,E,022.4,084.4,230311,,,A").arg(talker, time))
                  << withChecksum(QString("%1GGA,%2,4807.0380,N,01131.0000,E,1,12,0.8,54%3.4,M,46.9,M,,")
                                      .arg(talker, time)
                                      .arg(i))
                  << withChecksum(talker + "GSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1")
                  << withChecksum(talker + "GSV,2,1,08,01,40,083,46");
        }
        VGpsTrack track;
        // Lines end in CR LF here; each epoch's four sentences merge into one fix, whatever the
        // talker.
        QVERIFY(track.parseNmea(lines.join("\r\n")));
        QCOMPARE(track.count(), 2);
        for (int i = 0; i < 2; ++i) {
            const VGpsData& fix = track.at(i);
            QCOMPARE(fix.dateTime(), QDateTime(QDate(2011, 3, 23), QTime(12, 35, 10 + i), Qt::UTC));
            QCOMPARE(fix.latitude(), 48.1173);
            QVERIFY(fix.statusValid());
            QCOMPARE(fix.fixMode(), QChar('A'));
            QCOMPARE(fix.altitude(), 540.4 + i);
            QCOMPARE(fix.satellitesTrackedCount(), 12);
            QCOMPARE(fix.fixType(), 3);
            QCOMPARE(fix.verticalDilution(), 2.1);
            QCOMPARE(fix.satellitesInViewCount(), 8);
        }
    }

    // A 10 Hz log whose receiver writes GGA (and GSA) before RMC gives the
    // fixes of the same data written RMC first: each GGA goes with the RMC of
    // its own time. The last epoch has no fix.
    void sentenceOrder_data()
    {
        QTest::addColumn<bool>("ggaFirst");
        QTest::newRow("RMC first") << false;
        QTest::newRow("GGA first") << true;
    }
    void sentenceOrder()
    {
        QFETCH(bool, ggaFirst);
        QStringList lines;
        for (int i = 0; i < 4; ++i) {
            // 19.0 + i·0.1, written 5 wide with 2 decimals, gives "19.00", "19.10" and so on, that
            // is 10 Hz times from 12:35:19.00. The minutes give "07.000", "07.006" and "07.012".
            const QString time = QString("1235%1").arg(19.0 + i * 0.1, 5, 'f', 2, QChar('0'));
            const bool hasFix = i < 3;
            const QString minutes = QString("%1").arg(7.0 + i * 0.006, 6, 'f', 3, QChar('0'));
            const QString rmc = hasFix
                ? withChecksum(QString("GNRMC,%1,A,48%2,N,01131.000,E,022.4,084.4,230311,,,A").arg(time, minutes))
                : withChecksum(QString("GNRMC,%1,V,,,,,,,230311,,,N").arg(time));
            const QString gga = hasFix
                ? withChecksum(QString("GNGGA,%1,48%2,N,01131.000,E,%3,08,0.9,%4,M,46.9,M,,")
                                   .arg(time, minutes)
                                   .arg(i == 1 ? 2 : 1)
                                   .arg(500.0 + i, 0, 'f', 1))
                : withChecksum(QString("GNGGA,%1,,,,,0,00,99.9,,,,,,").arg(time));
            const QString gsa = withChecksum(QString("GNGSA,A,%1,04,05,,09,12,,,24,,,,,2.5,1.3,2.1").arg(hasFix ? 3 : 1));
            if (ggaFirst)
                lines << gga << gsa << rmc;
            else
                lines << rmc << gga << gsa;
        }
        VGpsTrack track;
        QVERIFY(track.parseNmea(lines.join("\n")));
        QCOMPARE(track.count(), 4);
        const QDateTime first(QDate(2011, 3, 23), QTime(12, 35, 19), Qt::UTC);
        const double latitudes[3] = {48 + 7.0 / 60, 48 + 7.006 / 60, 48 + 7.012 / 60};
        for (int i = 0; i < 3; ++i) {
            const VGpsData& fix = track.at(i);
            QCOMPARE(fix.dateTime(), first.addMSecs(i * 100));
            QVERIFY(qAbs(fix.latitude() - latitudes[i]) < 1e-9);
            QCOMPARE(fix.altitude(), 500.0 + i);
            QCOMPARE(fix.fixQuality(), i == 1 ? 2 : 1);
            QCOMPARE(fix.fixType(), 3);
            QVERIFY(fix.statusValid());
        }
        QCOMPARE(track.at(3).dateTime(), first.addMSecs(300));
        QCOMPARE(track.at(3).fixQuality(), 0);
        QCOMPARE(track.at(3).fixType(), 1);
        QVERIFY(!track.at(3).statusValid());
        // The epoch without a fix still gives a fix of its own, with its time but no position, so
        // it counts as empty.
        QVERIFY(track.at(3).isEmpty());
    }

    // A receiver's instants without a fix (no time, no position), at the
    // start or in the middle, give one fix each whichever sentence comes
    // first, and leave the fixes around them whole: a GGA without a time
    // written first used to join the fix before it and wipe its altitude.
    void instantsWithoutFixKeepToThemselves_data()
    {
        QTest::addColumn<int>("cold");
        QTest::addColumn<QList<int>>("lost");
        QTest::addColumn<bool>("ggaFirst");
        QTest::newRow("cold start, RMC first") << 2 << QList<int>{} << false;
        QTest::newRow("cold start, GGA first") << 2 << QList<int>{} << true;
        QTest::newRow("lost in the middle, RMC first") << 0 << QList<int>{3, 4} << false;
        QTest::newRow("lost in the middle, GGA first") << 0 << QList<int>{3, 4} << true;
        QTest::newRow("both, GGA first") << 1 << QList<int>{7, 8, 9} << true;
    }
    void instantsWithoutFixKeepToThemselves()
    {
        QFETCH(int, cold);
        QFETCH(QList<int>, lost);
        QFETCH(bool, ggaFirst);
        VGpsTrack track;
        // ReceiverNmea::log's output is expected to give cold leading fixes plus 12 instants, some
        // of which may be lost.
        QVERIFY(track.parseNmea(ReceiverNmea::log(cold, 12, lost, ggaFirst)));
        QCOMPARE(track.count(), cold + 12);
        for (int k = 0; k < track.count(); ++k) {
            const VGpsData& fix = track.at(k);
            // Fixes are numbered by instant after the cold ones. For example, with cold 2, k = 5
            // is instant 3: time firstTime + 3 s, altitude 403 and media time 3000 ms. Lost
            // instants still take up their place, so later instants keep their numbers.
            const int instant = k - cold;
            if (instant < 0 || lost.contains(instant)) {
                QVERIFY(!fix.dateTime().isValid());
                QVERIFY(!VGeoUtils::isValidPosition(fix.latitude(), fix.longitude()));
                // A fix without time or position cannot be placed in the track.
                QVERIFY(!track.isPlaced(k));
                continue;
            }
            QCOMPARE(fix.dateTime(), ReceiverNmea::firstTime().addSecs(instant));
            QVERIFY(qAbs(fix.latitude() - ReceiverNmea::latitude(instant)) < 1e-9);
            QCOMPARE(fix.altitude(), 400.0 + instant);
            QCOMPARE(fix.fixQuality(), 1);
            QCOMPARE(fix.satellitesTrackedCount(), 8);
            QVERIFY(fix.valid(ForMap));
            QCOMPARE(fix.mediaTime().timeInMilliSeconds(), qint64(instant) * 1000);
        }
    }

    // A file that gives no fix at all says why, naming the file.
    void noFixNamesTheCause_data()
    {
        QTest::addColumn<bool>("written");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        const QString noFix = QStringLiteral("The file \"fixes.nmea\" holds no GPS fix: none of its NMEA sentences "
                                             "gives a position with a correct checksum.");
        QString wrong = withChecksum("GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230311,,,A");
        // Overwriting the two checksum digits with "00" makes each line fail verification, so no
        // sentence yields a position.
        wrong.replace(wrong.size() - 2, 2, QStringLiteral("00"));
        QTest::newRow("no file") << false << QString() << "The file \"fixes.nmea\" could not be read.";
        QTest::newRow("0 bytes") << true << QString() << "The file \"fixes.nmea\" is empty.";
        QTest::newRow("every checksum wrong") << true << wrong + "\r\n" + wrong + "\r\n" << noFix;
    }
    void noFixNamesTheCause()
    {
        QFETCH(bool, written);
        QFETCH(QString, text);
        QFETCH(QString, error);
        QTemporaryDir dir;
        QFile file(dir.filePath("fixes.nmea"));
        // The "no file" row writes nothing and leaves no file. The "0 bytes" row creates an empty
        // file.
        if (written) {
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(text.toLatin1());
            file.close();
        }
        VGpsTrack track;
        QVERIFY(!track.load(file.fileName(), "nmea"));
        // The three causes give different texts, each quoting the file name: unreadable, empty, or
        // no sentence with a position and a valid checksum.
        QCOMPARE(track.latestError(), error);
        QVERIFY(track.isEmpty());
    }

    // A file that gives no fix with a date cannot be placed in time.
    void noDatedFix_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reason");
        const QString gga = withChecksum("GNGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
        const QString gga2 = withChecksum("GNGGA,123520,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
        QTest::newRow("GGA only") << gga + "\n" + gga2 + "\n" << "it has no RMC sentence";
        // The RMC's year 00 is refused (as in rmcDatesAndTimes), so its fix has no date even with
        // a GGA beside it.
        QTest::newRow("no valid date")
            << withChecksum("GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230300,,,A") + "\n" + gga
            << "none of its RMC sentences has a valid date";
    }
    void noDatedFix()
    {
        QFETCH(QString, text);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QFile file(dir.filePath("fixes.nmea"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text.toLatin1());
        file.close();
        VGpsTrack track;
        QVERIFY(!track.load(file.fileName()));
        QVERIFY2(track.latestError().contains(reason), qPrintable(track.latestError()));
        QVERIFY(track.latestError().startsWith("The NMEA data holds no fix with a date"));
        // One dated fix is enough.
        QVERIFY(file.open(QIODevice::Append));
        file.write(withChecksum("GPRMC,123521,A,4807.038,N,01131.000,E,022.4,084.4,230311,,,A").toLatin1());
        file.close();
        // A second load on the same track succeeds once a dated RMC is appended, and it clears the
        // previous error text.
        QVERIFY(track.load(file.fileName()));
        QVERIFY(track.latestError().isEmpty());
    }

    // Fields out of range are refused as invalid, without undefined
    // behaviour; the date-time keeps its earlier value.
    void outOfRangeFields_data()
    {
        QTest::addColumn<QString>("sentence");
        // This row's checksum is written out rather than computed by withChecksum.
        QTest::newRow("nan seconds") << QString("$GPRMC,0000nan,A,,,,,,,140712,,,*6A");
        QTest::newRow("huge seconds") << withChecksum("GPRMC,00001e12,A,,,,,,,140712,,,");
        QTest::newRow("24 hours") << withChecksum("GPRMC,240000,A,,,,,,,140712,,,");
        QTest::newRow("60 minutes") << withChecksum("GPRMC,126000,A,,,,,,,140712,,,");
        QTest::newRow("60 seconds") << withChecksum("GPRMC,123560,A,,,,,,,140712,,,");
        QTest::newRow("inf") << withChecksum("GPRMC,infinity,A,,,,,,,140712,,,");
        QTest::newRow("negative") << withChecksum("GPRMC,-12345,A,,,,,,,140712,,,");
        QTest::newRow("trailing text") << withChecksum("GPRMC,123519x,A,,,,,,,140712,,,");
        QTest::newRow("31 February") << withChecksum("GPRMC,123519,A,,,,,,,310212,,,");
    }
    void outOfRangeFields()
    {
        QFETCH(QString, sentence);
        const QDateTime before(QDate(2001, 1, 1), QTime(1, 1, 1), Qt::UTC);
        VGpsData fix;
        fix.setDateTime(before);
        // Each out-of-range time or date still lets the sentence parse and sets the status valid;
        // only the date-time stays at its preset.
        QVERIFY(fix.parseNmea(sentence));
        QCOMPARE(fix.dateTime(), before);
        QVERIFY(fix.statusValid());
    }

    // A field that is not a number is not a value: unset, as an empty one
    // (it was read as 0, which a save then wrote as measured).
    void outOfRangeNumbers()
    {
        VGpsData fix;
        QVERIFY(fix.parseNmea(withChecksum("GPRMC,123519,A,4807.038,N,01131.000,E,nan,inf,230311,,,A")));
        QCOMPARE(fix.speed(), VGpsData::kUnset);
        QCOMPARE(fix.course(), VGpsData::kUnset);
        QVERIFY(fix.parseNmea(withChecksum("GPGGA,123519,4807.038,N,01131.000,E,1,99999999999,nan,1e999,M,-inf,M,,")));
        // The satellite count 99999999999 does not fit an int, so it becomes kUnset converted to
        // int.
        QCOMPARE(fix.satellitesTrackedCount(), int(VGpsData::kUnset));
        QCOMPARE(fix.horizontalDilution(), VGpsData::kUnset);
        QCOMPARE(fix.altitude(), VGpsData::kUnset);
        QCOMPARE(fix.heightOfGeoid(), VGpsData::kUnset);
        QVERIFY(fix.parseNmea(withChecksum("GPGSA,A,4294967299,,,,,,,,,,,,,2.5,1.3,2.1")));
        // 4294967299 is 2^32 + 3, so a value cut down to 32 bits would read as fix type 3; the
        // expected 0 shows it is refused instead.
        QCOMPARE(fix.fixType(), 0);
        // 4294967304 is 2^32 + 8: the count is refused and the sentence fails, rather than the
        // count being read as 8.
        QVERIFY(!fix.parseNmea(withChecksum("GPGSV,2,1,4294967304,01,40,083,46")));
        // The media time's numbers are 64-bit: past that, refused.
        QVERIFY(fix.parseNmea(withChecksum("GPEMT,1000,40,4294967896,24,600")));
        // 4294967896 is 2^32 + 600 and fits in 64 bits, so it is kept exactly.
        QCOMPARE(fix.mediaTime(), VMediaTime(4294967896, 24, 600));
        QVERIFY(fix.parseNmea(withChecksum("GPEMT,1000,40,9223372036854775808,24,600")));
        // 9223372036854775808 is 2^63, one past the largest signed 64-bit value, so the value
        // becomes 0 while the other two numbers stay.
        QCOMPARE(fix.mediaTime(), VMediaTime(0, 24, 600));
    }

    void coordinates_data()
    {
        QTest::addColumn<QString>("lat");
        QTest::addColumn<QString>("lon");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        // Latitude is ddmm.mmm and longitude dddmm.mmm, but a longitude with two degree digits is
        // accepted: "1131.000" is 11° 31′. A period placed too early, no degree digits, a short
        // latitude or latitude 91 fails the parse and leaves the preset 1 and 2, latitude
        // included.
        QTest::newRow("no leading zero") << "4807.038" << "1131.000" << true << 48.1173 << 11.0 + 31.0 / 60;
        QTest::newRow("period too early") << "4807.038" << "1.234" << false << 1.0 << 2.0;
        QTest::newRow("no degree digits") << "4807.038" << "11.5" << false << 1.0 << 2.0;
        QTest::newRow("short latitude") << "48" << "01131.000" << false << 1.0 << 2.0;
        QTest::newRow("latitude 91") << "9107.038" << "01131.000" << false << 1.0 << 2.0;
        // "0805.25" is 8 + 5.25/60 = 8.0875; "15115.0" is 151 + 15/60 = 151.25.
        QTest::newRow("three-digit lon") << "0805.25" << "15115.0" << true << 8.0875 << 151.25;
    }
    void coordinates()
    {
        QFETCH(QString, lat);
        QFETCH(QString, lon);
        QFETCH(bool, ok);
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        VGpsData fix;
        fix.setLatitude(1);
        fix.setLongitude(2);
        QCOMPARE(fix.parseNmea(withChecksum(QString("GPGLL,%1,N,%2,E,225444,A,A").arg(lat, lon))), ok);
        QVERIFY(qAbs(fix.latitude() - latitude) < 1e-9);
        QVERIFY(qAbs(fix.longitude() - longitude) < 1e-9);
    }

    void southernLatitude()
    {
        VGpsData fix;
        QVERIFY(fix.parseNmea(withChecksum("GPGLL,4807.038,S,01131.000,E,225444,A,A")));
        QCOMPARE(fix.latitude(), -48.1173);
    }

    void cameraLog()
    {
        VGpsTrack track;
        QVERIFY(track.load(MwTest::fixturePath("gps/camera.nmea")));
        // In this file the fix at index i has media time i·600 at scale 600, that is i seconds,
        // matching the date-time one second per fix.
        QCOMPARE(track.count(), 12);
        QVERIFY(!track.isSynchronizedWithMovie());
        QCOMPARE(track.validDataCount(ForMap), 12);
        for (int i = 1; i < track.count(); ++i) {
            const VGpsData& fix = track.at(i);
            QCOMPARE(fix.mediaTime(), VMediaTime(i * 600, 600, 600));
            QCOMPARE(fix.dateTime(), QDateTime(QDate(2011, 3, 23), QTime(12, 35, 19), Qt::UTC).addSecs(i));
            QCOMPARE(fix.fixQuality(), 1);
            QCOMPARE(fix.fixType(), 3);
            QCOMPARE(fix.satellitesInViewCount(), 8);
            QCOMPARE(fix.verticalDilution(), 2.1);
            QCOMPARE(fix.altitude(), 545.4 + i);
            QVERIFY(fix.distanceTravelled() > track.at(i - 1).distanceTravelled());
        }
        // The first set's media time is 0: completed as the start.
        QCOMPARE(track.at(0).mediaTime().timeValue(), qint64(0));
        QCOMPARE(track.at(0).mediaTime().timeScale(), qint64(600));
        // 5.2 s selects the fix at 5000 ms.
        QCOMPARE(track.dataPointByMediaTime(5.2).mediaTime().timeInMilliSeconds(), qint64(5000));
    }

    void setsAndBadChecksums()
    {
        QStringList lines;
        for (int i = 0; i < 3; ++i) {
            lines << withChecksum(QString("GPRMC,12351%1,A,4807.038,N,01131.000,E,022.4,084.4,230311,003.1,W,A").arg(i))
                  << withChecksum(QString("GPGGA,12351%1,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,").arg(i));
        }
        VGpsTrack track;
        // Each RMC and GGA pair with the same time forms one fix, with lines ending in CR LF or
        // LF.
        QVERIFY(track.parseNmea(lines.join("\r\n")));
        QCOMPARE(track.count(), 3);
        QVERIFY(track.parseNmea(lines.join("\n") + "\n"));
        QCOMPARE(track.count(), 3);
        // A fix's raw data is its own sentences joined by "\n": here the second epoch's RMC and
        // GGA.
        QCOMPARE(track.at(1).rawData(), lines.at(2) + "\n" + lines.at(3));
        lines[2].replace(lines[2].size() - 2, 2, "00");
        // Each parseNmea replaces the earlier contents. Breaking the second RMC's checksum leaves
        // 2 fixes in place of 3.
        QVERIFY(track.parseNmea(lines.join("\n")));
        QCOMPARE(track.count(), 2);
        QVERIFY(track.parseNmea(QString("garbage\n\n")));
        QCOMPARE(track.count(), 1); // a set of its own, with nothing recognised
        // Empty text succeeds and leaves the track empty.
        QVERIFY(track.parseNmea(QString()));
        QCOMPARE(track.count(), 0);
    }

    // A file read in blocks gives what the same text gives in one piece.
    void longFileInBlocks()
    {
        QByteArray text;
        for (int i = 0; i < 9000; ++i) {
            const QTime time = QTime(10, 0).addSecs(i);
            const QString gga = withChecksum(
                QString("GPGGA,%1,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,").arg(time.toString("hhmmss")));
            // Minutes 7.0 + i·0.0001, written 7 wide with 4 decimals, give "07.0000", "07.0001"
            // and so on, so every fix has its own latitude. The times run from 10:00:00 in steps
            // of one second.
            text += withChecksum(QString("GPRMC,%1,A,48%2,N,01131.000,E,022.4,084.4,230311,003.1,W,A")
                                     .arg(time.toString("hhmmss"))
                                     .arg(7.0 + i * 0.0001, 7, 'f', 4, QChar('0')))
                        .toLatin1()
                + "\r\n" + gga.toLatin1() + "\r\n";
        }
        // The text is over 1 MiB, so the file is longer than any text in the other tests.
        QVERIFY(text.size() > (1 << 20));
        QTemporaryDir dir;
        QFile file(dir.filePath("long.nmea"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The final CR LF is dropped, so the file's last line ends without a line end, while
        // fromText keeps it.
        file.write(text.left(text.size() - 2)); // no final line end
        file.close();
        VGpsTrack fromFile, fromText;
        QVERIFY(fromFile.load(file.fileName()));
        QVERIFY(fromText.parseNmea(text));
        QCOMPARE(fromFile.count(), 9000);
        QCOMPARE(fromText.count(), 9000);
        for (int i = 0; i < 9000; i += 997) {
            QCOMPARE(fromFile.at(i).rawData(), fromText.at(i).rawData());
            QCOMPARE(fromFile.at(i).latitude(), fromText.at(i).latitude());
        }
        QCOMPARE(fromFile.at(8999).dateTime(), fromText.at(8999).dateTime());
    }

    void twelveFieldLog()
    {
        VGpsTrack track;
        // The file is read as "nmea-raw": five RMCs with twelve fields each, one second apart,
        // whose media times follow the date-times (4 s gives 4000 ms).
        QVERIFY(track.load(MwTest::fixturePath("gps/rmc12.nmea"), "nmea-raw"));
        QCOMPARE(track.count(), 5);
        QCOMPARE(track.at(4).dateTime(), QDateTime(QDate(2010, 6, 1), QTime(12, 0, 4), Qt::UTC));
        QCOMPARE(track.at(4).mediaTime().timeInMilliSeconds(), qint64(4000));
    }

    void missingSpeedNeedsTwoPositions()
    {
        VGpsTrack track;
        QVERIFY(track.parseNmea(withChecksum("GPRMC,120000,A,4722.614,N,00832.502,E,,,010610,,") + "\n"
                                + withChecksum("GPRMC,120002,A,4722.6680,N,00832.502,E,,,010610,,") + "\n"
                                + withChecksum("GPRMC,120004,A,,,,,,,010610,,") + "\n"));
        QCOMPARE(track.count(), 3);
        // The first fix has an empty speed field and no fix before it, so nothing can estimate its
        // speed.
        QCOMPARE(track.at(0).speed(), VGpsData::kUnset); // an empty field, no neighbour before it
        const double d = VGeoUtils::trigonometricGeoDistance(track.at(0).latitude(), track.at(0).longitude(),
                                                             track.at(1).latitude(), track.at(1).longitude(),
                                                             UnitMeters);
        // The second fix's speed is estimated from the distance to the first fix over the 2 s
        // between them, giving d/2 metres per second.
        QVERIFY(qAbs(track.at(1).speed() - d / 2) < 1e-6);
        QCOMPARE(track.at(2).speed(), VGpsData::kUnset); // no position: no estimate
    }

    void emulateMissingData()
    {
        VGpsTrack track;
        for (int i = 0; i < 4; ++i) {
            VGpsData fix;
            fix.setLatitude(47.0 + (i == 3 ? 100.0 / 111189.6 : 0));
            fix.setLongitude(8.0);
            // Fixes 0 to 2 stand at one place at 0, 1 and 2 s. Fix 3 is at 4 s, and its latitude
            // step is chosen so that the expected speed works out to 50.
            fix.setDateTime(QDateTime(QDate(2011, 1, 1), QTime(12, 0, 0), Qt::UTC).addSecs(i == 3 ? 4 : i));
            track.dataList().append(fix);
        }
        VGpsData& fix = track.dataList()[3];
        QVERIFY(fix.emulateMissingData(&track, 3));
        // Fix 3 is 100 m from fix 2 and 2 s later (t = 2 to t = 4), so the emulated speed is 100/2
        // = 50 m/s.
        QVERIFY(qAbs(fix.speed() - 50.0) < 1e-3);
        fix.setSpeed(5);
        // Once the speed is set, there is nothing to emulate and the call returns false.
        QVERIFY(!fix.emulateMissingData(&track, 3));
        fix.setSpeed(-9999);
        // At index 0 there is no fix before to measure from, so even with speed -9999 the call
        // returns false.
        QVERIFY(!fix.emulateMissingData(&track, 0));
    }
};

MW_TEST_MAIN(TestNmea)
#include "tst_nmea.moc"
