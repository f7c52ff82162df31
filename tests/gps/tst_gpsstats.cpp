/*
 * Checks how VGpsTrack::calculateStats fills VGpsStats from a track's fixes, and how VGpsStats
 * saves to XML, loads back and clones. fixAt builds fixes with a valid status at whole seconds
 * after a fixed UTC start, and the omitted position and speed are -9999. Some slots preset values
 * with setValue before calculating, to show which results the calculation overwrites and which it
 * leaves.
 */
#include "MwTestSupport.h"

#include <VGpsTrack.h>

#include <QDomDocument>

namespace
{
// A fixed UTC start keeps date-times, and so the time steps between fixes, the same on every run.
const QDateTime kStart(QDate(2011, 3, 23), QTime(12, 0, 0), Qt::UTC);

// seconds is the offset from kStart. Differences between fixes give the time steps used for
// vertical speed.
VGpsData fixAt(int seconds, double altitude, double lat = -9999, double lon = -9999, double speed = -9999)
{
    VGpsData fix;
    fix.setDateTime(kStart.addSecs(seconds));
    fix.setAltitude(altitude);
    fix.setLatitude(lat);
    fix.setLongitude(lon);
    fix.setSpeed(speed);
    fix.setStatusValid(true);
    return fix;
}
} // namespace

class TestGpsStats : public QObject
{
    Q_OBJECT

private slots:
    // On an empty track a forced calculation resets min elevation and max speed to -9999 and gain
    // and distance to 0. The preset average speed of 4 survives.
    void shortTrackWithForce()
    {
        VGpsTrack track;
        track.gpsStats().setValue(VGpsStats::AvgSpeed, 4);
        track.gpsStats().setValue(VGpsStats::MinElevation, 50);
        track.calculateStats(true);
        const VGpsStats& s = track.gpsStats();
        QCOMPARE(s.minElevation(), -9999.0);
        QCOMPARE(s.altitudeGain(), 0.0);
        QCOMPARE(s.distanceTraveled(), 0.0);
        QCOMPARE(s.avgSpeed(), 4.0);
        QCOMPARE(s.maxSpeed(), -9999.0);
    }

    // A rise of 10 m over 2 s gives a gain of 10 and a max vertical speed of 5 m/s. With no
    // descent, the preset min vertical speed of -1.5 is kept.
    void climb()
    {
        VGpsTrack track;
        track.append(fixAt(0, 100));
        track.append(fixAt(2, 110));
        track.gpsStats().setValue(VGpsStats::MinVertSpeed, -1.5);
        track.calculateStats(true);
        const VGpsStats& s = track.gpsStats();
        QCOMPARE(s.altitudeGain(), 10.0);
        QCOMPARE(s.maxVertSpeed(), 5.0);
        QCOMPARE(s.maxElevation(), 110.0);
        QCOMPARE(s.minElevation(), 100.0); // the first fix counts
        QCOMPARE(s.minVertSpeed(), -1.5);
    }

    // A fall of 100 m in 4 s gives -25 m/s. Descents are not subtracted from the gain, which stays
    // 0.
    void descentFromTheFirstFix()
    {
        VGpsTrack track;
        track.append(fixAt(0, 200));
        track.append(fixAt(4, 100));
        track.calculateStats(true);
        QCOMPARE(track.gpsStats().maxElevation(), 200.0);
        QCOMPARE(track.gpsStats().minElevation(), 100.0);
        QCOMPARE(track.gpsStats().minVertSpeed(), -25.0);
        QCOMPARE(track.gpsStats().altitudeGain(), 0.0);
    }

    void zeroTimeStepGivesNoInfiniteClimb()
    {
        VGpsTrack track;
        track.append(fixAt(0, 100));
        // The fix goes straight into dataList so it keeps the same date-time as the first one. The
        // gain still counts its 50 m, but vertical speed, which would divide by a 0 s step, stays
        // unset.
        track.dataList().append(fixAt(0, 150)); // same date-time
        track.calculateStats(true);
        QCOMPARE(track.gpsStats().altitudeGain(), 50.0);
        QCOMPARE(track.gpsStats().maxVertSpeed(), -9999.0);
        QVERIFY(qIsFinite(track.gpsStats().maxVertSpeed()));
    }

    // Fixes with speed 0 take no part in the speed stats. The preset average of 7 stays and max
    // speed stays -9999.
    void zeroSpeedsLeaveAverage()
    {
        VGpsTrack track;
        track.append(fixAt(0, 100, 47, 8, 0));
        track.append(fixAt(1, 100, 47.001, 8, 0));
        track.gpsStats().setValue(VGpsStats::AvgSpeed, 7);
        track.calculateStats(true);
        QCOMPARE(track.gpsStats().avgSpeed(), 7.0);
        QCOMPARE(track.gpsStats().maxSpeed(), -9999.0);
    }

    // With speeds 9, 3 and 6, the max is 9 and the mean is 18 / 3 = 6.
    void speeds()
    {
        VGpsTrack track;
        track.append(fixAt(0, -9999, 47, 8, 9));
        track.append(fixAt(1, -9999, 47, 8, 3));
        track.append(fixAt(2, -9999, 47, 8, 6));
        track.calculateStats(true);
        QCOMPARE(track.gpsStats().maxSpeed(), 9.0);
        QCOMPARE(track.gpsStats().avgSpeed(), 6.0);
    }

    // Without force, the preset max speed of 50 is kept and the gain stays -9999, so nothing is
    // recalculated. With force, the values come from the fixes: max speed 6 and max elevation 120
    // replace the presets.
    void forceRules()
    {
        VGpsTrack track;
        track.append(fixAt(0, 100, 47, 8, 5));
        track.append(fixAt(1, 120, 47.001, 8, 6));
        track.gpsStats().setValue(VGpsStats::MaxSpeed, 50);
        track.gpsStats().setValue(VGpsStats::MaxElevation, 5000);
        track.calculateStats(false);
        QCOMPARE(track.gpsStats().maxSpeed(), 50.0);
        QCOMPARE(track.gpsStats().altitudeGain(), -9999.0);
        track.calculateStats(true);
        QCOMPARE(track.gpsStats().maxSpeed(), 6.0);
        QCOMPARE(track.gpsStats().maxElevation(), 120.0);
    }

    // Distance travelled is the sum of the legs between consecutive fixes.
    void distances()
    {
        VGpsTrack track;
        track.append(fixAt(0, -9999, 0.5, 1.0));
        track.append(fixAt(1, -9999, 0.5, 2.0));
        track.append(fixAt(2, -9999, 0.5, 3.0));
        track.calculateStats(true);
        const double ab = VGeoUtils::trigonometricGeoDistance(0.5, 1, 0.5, 2, UnitMeters);
        const double bc = VGeoUtils::trigonometricGeoDistance(0.5, 2, 0.5, 3, UnitMeters);
        const double ac = VGeoUtils::trigonometricGeoDistance(0.5, 1, 0.5, 3, UnitMeters);
        QVERIFY(qAbs(track.gpsStats().distanceTraveled() - (ab + bc)) < 1e-6);
        QVERIFY(qAbs(track.gpsStats().directDistance() - ac) < 1e-6); // from the first fix
    }

    // Only values that are set are written, so a single child appears. Values are written with six
    // significant digits: 12.3456789 becomes "12.3457" and 1234567 becomes "1.23457e+06". Each
    // child carries a unit attribute, m/s for speed and m for distance.
    void xmlRoundTrip()
    {
        VGpsStats stats;
        stats.setValue(VGpsStats::MaxSpeed, 12.3456789);
        QDomDocument doc;
        QDomElement root = doc.createElement("movie");
        doc.appendChild(root);
        stats.saveToXml(doc, root);
        const QDomElement element = root.firstChildElement("gps-stats");
        QVERIFY(!element.isNull());
        QCOMPARE(element.childNodes().count(), 1);
        const QDomElement child = element.firstChildElement();
        QCOMPARE(child.tagName(), QString("max-speed"));
        QCOMPARE(child.attribute("unit"), QString("m/s"));
        QCOMPARE(child.text(), QString("12.3457"));

        VGpsStats read;
        QVERIFY(read.loadFromXml(root));
        // Loading back gives the rounded text value, not the original number.
        QCOMPARE(read.maxSpeed(), 12.3457);
        QCOMPARE(read.avgSpeed(), -9999.0);

        VGpsStats big;
        big.setValue(VGpsStats::DistanceTraveled, 1234567);
        QDomElement root2 = doc.createElement("other");
        big.saveToXml(doc, root2);
        QCOMPARE(root2.firstChildElement("gps-stats").firstChildElement("distance-traveled").text(),
                 QString("1.23457e+06"));
        QCOMPARE(root2.firstChildElement("gps-stats").firstChildElement().attribute("unit"), QString("m"));
    }

    // The text "fast" does not parse, so avg speed becomes -9999 over the preset 3. The unknown
    // colour element is passed over, and loading still returns true.
    void xmlReadingOddElements()
    {
        QDomDocument doc;
        QVERIFY(doc.setContent(QString("<movie><gps-stats><avg-speed unit=\"m/s\">fast</avg-speed>"
                                       "<colour>3</colour><max-elevation>812.5</max-elevation></gps-stats></movie>")));
        VGpsStats stats;
        stats.setValue(VGpsStats::AvgSpeed, 3);
        QVERIFY(stats.loadFromXml(doc.documentElement()));
        QCOMPARE(stats.avgSpeed(), -9999.0);
        QCOMPARE(stats.maxElevation(), 812.5);
        QVERIFY(!stats.isEmpty());

        VGpsStats untouched;
        // An element with no gps-stats child still loads with true and leaves the stats empty.
        QVERIFY(untouched.loadFromXml(doc.createElement("none")));
        QVERIFY(untouched.isEmpty());
    }

    // The clone takes the given parent and keeps its own value after the source changes.
    void cloneIsIndependent()
    {
        VGpsStats stats;
        stats.setValue(VGpsStats::MaxSpeed, 1);
        QObject parent;
        VGpsStats* copy = stats.clone(&parent);
        stats.setValue(VGpsStats::MaxSpeed, 2);
        QCOMPARE(copy->maxSpeed(), 1.0);
        QCOMPARE(copy->parent(), &parent);
    }
};

MW_TEST_MAIN(TestGpsStats)
#include "tst_gpsstats.moc"
