/*
 * Checks VGpsTrack, an ordered list of fixes. Append derives media time and running distance from
 * date-times. The slots look up a fix by media time with an offset and a distance limit, passing
 * over fixes with no time or no usable position. They also cover the jump filter for the map, time
 * windows, value ranges, nearest point, dilution classes and a point limit read from remote
 * settings, copy, clone, clear and duration. mapFix and appendSeconds build fixes, and plainWalk
 * is the linear search the fast look-up must agree with. cleanup resets the settings after each
 * run so a settings file written for one row does not reach the next.
 */
#include "MwTestSupport.h"

#include <VAppSettings.h>
#include <VGpsTrack.h>

#include <QDomDocument>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <limits>

namespace
{
// A fixed UTC start makes every date-time offset reproducible.
const QDateTime kStart(QDate(2011, 3, 23), QTime(12, 0, 0), Qt::UTC);

// ms is both the date-time offset from kStart and the media time. scale sets the media time's
// units, and its value is ms × scale / 1000 in integer arithmetic, so 1500 ms at scale 600 gives
// 900.
VGpsData mapFix(double lat, double lon, qint64 ms = 0, qint64 scale = 1000)
{
    VGpsData fix;
    fix.setLatitude(lat);
    fix.setLongitude(lon);
    fix.setStatusValid(true);
    fix.setMediaTime(VMediaTime(ms * scale / 1000, 0, scale));
    fix.setDateTime(kStart.addMSecs(ms));
    return fix;
}

// The plain look-up walk: from the first fix, keep the nearest so far (the
// earlier of equally near ones) and stop at the first fix that is farther;
// fixes without a date-time are passed by.
int plainWalk(const VGpsTrack& track, qint64 target)
{
    // best starts at the largest qint64, so the first fix with a date-time is always taken.
    qint64 best = std::numeric_limits<qint64>::max();
    int index = -1;
    for (int i = 0; i < track.count(); ++i) {
        if (!track.at(i).dateTime().isValid())
            continue;
        const qint64 d = qAbs(track.at(i).mediaTime().timeInMilliSeconds() - target);
        // Strict < keeps the earlier of two equally near fixes. An equal distance does not end the
        // walk.
        if (d < best) {
            best = d;
            index = i;
        } else if (d > best) {
            break;
        }
    }
    // -1 means no fix has a date-time.
    return index;
}

// Fixes appended as a reader appends them: one a second from kStart at the
// given seconds, at latitude 47 + second / 1000; -1 gives a fix without a
// time or a position (a receiver's cold start or lost fix).
void appendSeconds(VGpsTrack& track, const QList<int>& seconds)
{
    for (int second : seconds) {
        VGpsData fix;
        if (second >= 0) {
            fix = mapFix(47.0 + second * 0.001, 8.0);
            // The media time from mapFix is cleared so that append derives one from the date-time.
            fix.setMediaTime(VMediaTime());
            fix.setDateTime(kStart.addSecs(second));
        }
        track.append(fix);
    }
}
} // namespace

class TestGpsTrack : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls cleanup after every test function and each data row. This undoes settings
    // loaded through remoteSettingsDownloadComplete.
    void cleanup() { VAppSettings::resetForTesting(); }

    void appendCompletesMediaTimeAndDistance()
    {
        VGpsTrack track;
        VGpsData first = mapFix(0.5, 1.0);
        // The first fix sits at 600 units on a scale of 600, which is 1000 ms. Its distance
        // travelled starts at 0.
        first.setMediaTime(VMediaTime(600, 0, 600)); // 1000 ms
        track.append(first);
        QCOMPARE(track.at(0).distanceTravelled(), 0.0);

        VGpsData second = mapFix(0.5, 2.0);
        second.setMediaTime(VMediaTime());
        second.setDateTime(first.dateTime().addSecs(1));
        track.append(second);
        // The second fix has no media time and a date-time 1 s later. Append places it at 2000 ms
        // on the first fix's scale. It also gives the first fix a duration of 600 units, the
        // one-second gap.
        QCOMPARE(track.at(1).mediaTime().timeInMilliSeconds(), qint64(2000));
        QCOMPARE(track.at(1).mediaTime().timeScale(), qint64(600));
        QCOMPARE(track.at(0).mediaTime().duration(), qint64(600));
        QVERIFY(qAbs(track.at(1).distanceTravelled() - VGeoUtils::trigonometricGeoDistance(0.5, 1, 0.5, 2, UnitMeters)) < 1e-6);

        // No position: the distance carries over.
        VGpsData third;
        third.setDateTime(first.dateTime().addSecs(2));
        track.append(third);
        QCOMPARE(track.at(2).distanceTravelled(), track.at(1).distanceTravelled());
        QCOMPARE(track.at(2).mediaTime().timeInMilliSeconds(), qint64(3000));

        // Same date-time as before: logged, appended at the media time of the
        // fix before it (it used to go to 0, the track's start).
        VGpsData fourth = mapFix(0.5, 2.0);
        fourth.setMediaTime(VMediaTime());
        fourth.setDateTime(third.dateTime());
        track.append(fourth);
        // The count of 4 shows the fix with the repeated time is kept, not dropped.
        QCOMPARE(track.count(), 4);
        QCOMPARE(track.at(3).mediaTime().timeInMilliSeconds(), qint64(3000));
        QCOMPARE(track.at(3).mediaTime().timeScale(), qint64(600));
    }

    // A receiver's file: fixes without a time (a cold start, a lost fix)
    // show with the fix before them, the fixes after them at their own time
    // from the first fix with one (they used to come at 0), and the look-up
    // walks past them and past a repeated time to the fix nearest in time.
    void fixesWithoutTimeShowWithTheFixBefore_data()
    {
        QTest::addColumn<QList<int>>("seconds"); // -1: no time, no position
        QTest::addColumn<QList<int>>("targetsMs");
        QTest::addColumn<QList<int>>("shown"); // second of the fix shown at each target
        QTest::addColumn<double>("maxMediaTime");
        // In the cold-start row the two fixes without a time get 0, the time of the first timed
        // fix. 4600 ms is 400 ms from the fix at 5 s and 600 ms from the one at 4 s, so second 5
        // is shown. 9000 ms lies past the end and gets the last fix.
        QTest::newRow("cold start") << QList<int>{-1, -1, 0, 1, 2, 3, 4, 5} << QList<int>{0, 2200, 4600, 9000}
                                    << QList<int>{0, 2, 5, 5} << 5.0;
        // The two fixes without a time sit at 2000 ms with the fix before them. At 3400 ms the fix
        // at 2 s is 1400 ms away and the one at 5 s is 1600 ms away, so second 2 wins. At 3700 ms
        // the distances are 1700 and 1300, so second 5 wins.
        QTest::newRow("lost in the middle") << QList<int>{0, 1, 2, -1, -1, 5, 6, 7}
                                            << QList<int>{2200, 3400, 3700, 6200} << QList<int>{2, 2, 5, 6} << 7.0;
        QTest::newRow("lost at the end") << QList<int>{0, 1, 2, -1, -1} << QList<int>{1200, 2600, 9000}
                                         << QList<int>{1, 2, 2} << 2.0;
        QTest::newRow("same time twice") << QList<int>{0, 1, 1, 2, 3} << QList<int>{900, 2900}
                                         << QList<int>{1, 3} << 3.0;
        // When no fix has a time, the look-up finds nothing and maxMediaTime is 0.
        QTest::newRow("only fixes without time") << QList<int>{-1, -1} << QList<int>{0, 5000} << QList<int>{-1, -1}
                                                 << 0.0;
    }
    void fixesWithoutTimeShowWithTheFixBefore()
    {
        QFETCH(QList<int>, seconds);
        QFETCH(QList<int>, targetsMs);
        QFETCH(QList<int>, shown);
        QFETCH(double, maxMediaTime);
        VGpsTrack track;
        appendSeconds(track, seconds);
        QCOMPARE(track.count(), seconds.size());
        // Media times count from the first fix with a time, so its second is subtracted below.
        int firstTimed = -1;
        for (int second : seconds) {
            if (firstTimed < 0 && second >= 0)
                firstTimed = second;
        }
        // A fix with a time sits at it, counted from the first one with a
        // time; one without sits with the fix before it and is not placed
        // (where no fix has a time, every fix is).
        qint64 previousMs = 0;
        for (int i = 0; i < seconds.size(); ++i) {
            const qint64 ms = track.at(i).mediaTime().timeInMilliSeconds();
            // Leading fixes without a time expect 0, the starting previousMs.
            QCOMPARE(ms, seconds.at(i) >= 0 ? qint64(seconds.at(i) - firstTimed) * 1000 : previousMs);
            QCOMPARE(track.isPlaced(i), seconds.at(i) >= 0 || firstTimed < 0);
            previousMs = ms;
        }
        // Every fix is placed when none has a time. Otherwise only the timed ones are.
        QCOMPARE(track.placedDataList().size(), firstTimed < 0 ? seconds.size() : seconds.size() - seconds.count(-1));
        QCOMPARE(track.maxMediaTime(), maxMediaTime);
        for (int k = 0; k < targetsMs.size(); ++k) {
            // The look-up takes seconds, while the rows give milliseconds.
            const VGpsData found = track.dataPointByMediaTime(targetsMs.at(k) / 1000.0);
            // The second is recovered from latitude 47 + second / 1000, and qRound absorbs
            // floating error. An empty result is -1.
            const int second = found.isEmpty() ? -1 : qRound((found.latitude() - 47.0) * 1000);
            QVERIFY2(second == shown.at(k), qPrintable(QStringLiteral("at %1 ms the fix of %2 s, not of %3 s")
                                                           .arg(targetsMs.at(k))
                                                           .arg(second)
                                                           .arg(shown.at(k))));
        }
    }

    // A first fix with neither position nor media time starts the distance at 0 and gets a time
    // scale of 9000.
    void firstFixWithoutPositionStartsAtZero()
    {
        VGpsTrack track;
        track.append(VGpsData());
        QCOMPARE(track.at(0).distanceTravelled(), 0.0);
        QCOMPARE(track.at(0).mediaTime().timeScale(), qint64(9000));
    }

    // An empty track gives -1 for maxMediaTime and mediaTimeByPosition and 0 for valueRange, which
    // also accepts null out-pointers. nearestPoint leaves the index at 42 rather than writing to
    // it.
    void emptyTrack()
    {
        VGpsTrack track;
        QVERIFY(track.dataPointByMediaTime(1.0).isEmpty());
        QCOMPARE(track.maxMediaTime(), -1.0);
        QCOMPARE(track.mediaTimeByPosition(0), -1.0);
        QCOMPARE(track.valueRange(GpsFieldAltitude, nullptr, nullptr), 0.0);
        int index = 42;
        QVERIFY(track.nearestPoint(47, 8, &index).isEmpty());
        QCOMPARE(index, 42);
        QCOMPARE(track.durationInMilliSeconds(), qint64(0));
        QVERIFY(track.dataList(-1, -1).isEmpty());
    }

    void lookupAppliesOffset()
    {
        VGpsTrack track;
        // The fixes sit at 0, 1000 and 2000 ms.
        for (int i = 0; i < 3; ++i)
            track.append(mapFix(47 + i * 0.001, 8, i * 1000));
        track.setMediaTimeOffset(500);
        QCOMPARE(track.dataPointByMediaTime(1.0).mediaTime().timeInMilliSeconds(), qint64(1000));
        track.setMediaTimeOffset(0);
        // With no offset, 2.7 s is 700 ms from the fix at 2000.
        QCOMPARE(track.dataPointByMediaTime(2.7).mediaTime().timeInMilliSeconds(), qint64(2000));
        qint64 limit = 100;
        // The optional limit caps how far the nearest fix may be. 100 ms rejects the 700 ms gap,
        // and 700 ms accepts it, so the limit counts as reached when the distance equals it.
        QVERIFY(track.dataPointByMediaTime(2.7, &limit).isEmpty());
        limit = 700;
        QVERIFY(!track.dataPointByMediaTime(2.7, &limit).isEmpty());
    }

    // A nearest fix that has no place on the map (a drop-out with a time but
    // no valid position) gives the last fix before it that has one, or the
    // first one after it at the start of a track; it used to give the
    // track's first fix wherever the drop-out lay.
    void invalidNearestShowsTheLastValidBefore_data()
    {
        QTest::addColumn<QList<bool>>("valid"); // fixes a second apart
        QTest::addColumn<int>("targetMs");
        QTest::addColumn<int>("shown"); // index of the fix shown; -1: none
        QTest::newRow("drop-out in the middle") << QList<bool>{true, true, false, true} << 2000 << 1;
        // At 3200 ms the nearest fix, index 3, is a drop-out, and so is index 2 before it. Index 1
        // is shown.
        QTest::newRow("drop-out of two") << QList<bool>{true, true, false, false, true} << 3200 << 1;
        // At 200 ms the nearest fix, index 0, has no valid fix before it, so the first valid one
        // after it, index 2, is shown.
        QTest::newRow("drop-out at the start") << QList<bool>{false, false, true, true} << 200 << 2;
        QTest::newRow("drop-out at the end") << QList<bool>{true, true, true, false} << 5000 << 2;
        QTest::newRow("nothing valid") << QList<bool>{false, false} << 500 << -1;
    }
    void invalidNearestShowsTheLastValidBefore()
    {
        QFETCH(QList<bool>, valid);
        QFETCH(int, targetMs);
        QFETCH(int, shown);
        VGpsTrack track;
        for (int i = 0; i < valid.size(); ++i) {
            VGpsData fix = mapFix(47.0 + i * 0.1, 8, i * 1000);
            fix.setStatusValid(valid.at(i));
            track.append(fix);
        }
        // indexByMediaTime must give the same index whose fix dataPointByMediaTime returns.
        QCOMPARE(track.indexByMediaTime(targetMs / 1000.0), shown);
        const VGpsData found = track.dataPointByMediaTime(targetMs / 1000.0);
        if (shown < 0)
            QVERIFY(found.isEmpty());
        else
            QCOMPARE(found.latitude(), track.at(shown).latitude());
    }

    // Kind 0 rises on every step. Kind 1 repeats a time about one step in ten. Kind 2 sometimes
    // jumps back by up to 2000 ms. Kind 3 adds fixes without a date-time, including the first
    // three.
    void lookupMatchesPlainWalk_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("rising") << 0;
        QTest::newRow("repeated times") << 1;
        QTest::newRow("unordered") << 2;
        QTest::newRow("fixes without time") << 3;
    }
    void lookupMatchesPlainWalk()
    {
        QFETCH(int, kind);
        // The seed depends on the kind, so every run builds the same tracks and targets.
        QRandomGenerator random(1234 + kind);
        VGpsTrack track;
        qint64 ms = 0;
        for (int i = 0; i < 400; ++i) {
            if (kind == 0 || random.bounded(10) > 0)
                ms += random.bounded(1, 300);
            if (kind == 2 && random.bounded(20) == 0)
                ms -= random.bounded(0, 2000);
            // Latitude 10 + i × 0.0001 identifies fix i.
            VGpsData fix = mapFix(10 + i * 0.0001, 8, 0);
            fix.setMediaTime(VMediaTime(ms, 0, 1000));
            // Some without a time: runs of them, also at the start.
            if (kind == 3 && (i < 3 || random.bounded(6) == 0)) {
                // A fix without a date-time gets a random media time of 0..5000 ms. Both searches
                // must pass it by because of its date-time, whatever its time.
                fix.setDateTime(QDateTime());
                fix.setMediaTime(VMediaTime(random.bounded(0, 5000), 0, 1000));
            }
            // Fixes go straight into dataList so append does not recompute the media times the
            // test sets.
            track.dataList().append(fix);
        }
        // Forward playback, jumps back and forth, and targets outside the track.
        QList<qint64> targets;
        // Targets run every 100 ms from 500 ms before the track to 1000 ms past its end. 300
        // random jumps follow.
        for (qint64 t = -500; t < ms + 1000; t += 100)
            targets << t;
        for (int i = 0; i < 300; ++i)
            targets << random.bounded(-1000, int(ms) + 2000);
        for (qint64 target : targets) {
            // The look-up takes seconds: compare with the milliseconds it
            // makes of them (8.049 s can be 8048 ms).
            const double seconds = double(target) / 1000.0;
            const int expected = plainWalk(track, qint64(seconds * 1000.0));
            const VGpsData found = track.dataPointByMediaTime(seconds);
            // A failure here means the look-up and plainWalk chose different fixes for the same
            // target.
            QCOMPARE(found.latitude(), track.at(expected).latitude());
        }
    }

    void jumpTest()
    {
        VGpsTrack track;
        VGpsData a = mapFix(47.0, 8.0, 0);
        a.setSpeed(10);
        // The first fix moves at 10 m/s.
        track.append(a);
        // About 1000 m north, one second later: ratio 100.
        track.append(mapFix(47.0 + 1000.0 / 111189.6, 8.0, 1000));
        int index = -1;
        // nextValidDataPoint searches from the fix after *index, so -1 starts at index 0.
        VGpsData found = track.nextValidDataPoint(&index, ForMap);
        QCOMPARE(index, 0);
        QCOMPARE(found.latitude(), 47.0);
        // From index 0 the second fix is rejected as a jump. The call returns an empty fix and
        // leaves index at 2, the count.
        found = track.nextValidDataPoint(&index, ForMap);
        QVERIFY(found.isEmpty());
        QCOMPARE(index, 2);

        // 15 m: ratio 1.5, accepted.
        track.dataList()[1].setLatitude(47.0 + 15.0 / 111189.6);
        index = 0;
        found = track.nextValidDataPoint(&index, ForMap);
        // The search starts again after index 0 and now accepts the fix at index 1.
        QCOMPARE(index, 1);
        QVERIFY(!found.isEmpty());
        // Another purpose has no jump test.
        track.dataList()[1].setLatitude(47.0 + 1000.0 / 111189.6);
        index = 0;
        QVERIFY(!track.nextValidDataPoint(&index, ForExport).isEmpty());
    }

    // Fixes sit at 0, 500, 1000 and 1500 ms. dataList(start, length) includes both ends: 0..1000
    // holds three fixes and 500..1000 holds two, while -1, -1 gives the whole track.
    void dataListWindow()
    {
        VGpsTrack track;
        for (int ms : {0, 500, 1000, 1500})
            track.append(mapFix(47, 8 + ms / 1e5, ms));
        const VGpsDataList window = track.dataList(0, 1000);
        QCOMPARE(window.size(), 3);
        QCOMPARE(track.dataList(500, 500).size(), 2);
        QCOMPARE(track.dataList(-1, -1).size(), 4);
    }

    // The range includes the unset -9999, so 3.4 - (-9999) = 10002.4. Date-time and media time are
    // measured in seconds across fixes at 0..2000 ms, which gives 2.0. Fix quality is -1 on every
    // fix, so its range is 0.
    void valueRanges()
    {
        VGpsTrack track;
        for (double vdop : {1.2, -9999.0, 3.4}) {
            VGpsData fix = mapFix(47, 8, track.count() * 1000);
            fix.setVerticalDilution(vdop);
            track.append(fix);
        }
        double low = 0, high = 0;
        QCOMPARE(track.valueRange(GpsFieldVerticalDilution, &low, &high), 10002.4);
        QCOMPARE(low, -9999.0);
        QCOMPARE(high, 3.4);
        QCOMPARE(track.valueRange(GpsFieldDateTime, nullptr, nullptr), 2.0);
        QCOMPARE(track.valueRange(GpsFieldMediaTime, nullptr, nullptr), 2.0);
        QCOMPARE(track.valueRange(GpsFieldFixQuality, &low, &high), 0.0);

        // On a track of empty fixes the high end is -9999.
        VGpsTrack unset;
        unset.append(VGpsData());
        unset.append(VGpsData());
        unset.valueRange(GpsFieldVerticalDilution, &low, &high);
        QCOMPARE(high, -9999.0);
    }

    // Latitude 47.4 is nearest to the equal fixes at indices 1 and 2, and the earlier one, index
    // 1, is returned.
    void nearestPoint()
    {
        VGpsTrack track;
        track.append(mapFix(47.0, 8.0, 0));
        track.append(mapFix(47.5, 8.0, 1000));
        track.append(mapFix(47.5, 8.0, 2000));
        int index = -1;
        QCOMPARE(track.nearestPoint(47.4, 8.0, &index).mediaTime().timeInMilliSeconds(), qint64(1000));
        QCOMPARE(index, 1);
    }

    // Default classes: 17 is 0, 17.5 and 20 are 1, and 20.1 and 30 are 2. The 2|4|6 override
    // changes the horizontal classes only, so 3 becomes 1 and 5 becomes 2 while vertical keeps the
    // default. One entry that is not a number makes the whole override ignored.
    void dilutionClasses_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("horizontal");
        QTest::addColumn<int>("vertical");
        QTest::newRow("default 17") << QString() << 17.0 << 0 << 0;
        QTest::newRow("default 17.5") << QString() << 17.5 << 1 << 1;
        QTest::newRow("default 20") << QString() << 20.0 << 1 << 1;
        QTest::newRow("default 20.1") << QString() << 20.1 << 2 << 2;
        QTest::newRow("default 30") << QString() << 30.0 << 2 << 2;
        QTest::newRow("override 3") << "2|4|6" << 3.0 << 1 << 0;
        QTest::newRow("override 5") << "2|4|6" << 5.0 << 2 << 0;
        QTest::newRow("override bad entry keeps default") << "x|4|6" << 3.0 << 0 << 0;
    }
    void dilutionClasses()
    {
        QFETCH(QString, setting);
        QFETCH(double, value);
        QFETCH(int, horizontal);
        QFETCH(int, vertical);
        QTemporaryDir dir;
        if (!setting.isEmpty()) {
            const QString path = dir.filePath("remote.ini");
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The setting is written as an INI line in a temporary file and loaded as if
            // downloaded. The file goes when dir leaves scope.
            file.write("GpsHorizontalDilutionRanges=\"" + setting.toUtf8() + "\"\n");
            file.close();
            VAppSettings::remoteSettingsDownloadComplete(path);
        }
        VGpsTrack track;
        QCOMPARE(track.rangeForDilution(value, true), horizontal);
        QCOMPARE(track.rangeForDilution(value, false), vertical);
        // pysicalPrecisionAltitude stays 20 in every row.
        QCOMPARE(track.pysicalPrecisionAltitude(), 20.0);
    }

    // The default is 100000. 250 is taken, while 50 and non-numeric text leave the default.
    void maxGpsPoints_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<int>("expected");
        QTest::newRow("unset") << QString() << 100000;
        QTest::newRow("50") << "50" << 100000;
        QTest::newRow("250") << "250" << 250;
        QTest::newRow("text") << "many" << 100000;
    }
    void maxGpsPoints()
    {
        QFETCH(QString, setting);
        QFETCH(int, expected);
        QTemporaryDir dir;
        if (!setting.isEmpty()) {
            const QString path = dir.filePath("remote.ini");
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("MaxGpsPointsInTrack=" + setting.toUtf8() + "\n");
            file.close();
            VAppSettings::remoteSettingsDownloadComplete(path);
        }
        QCOMPARE(VGpsTrack::maxGpsPointsInTrack(), expected);
    }

    void assignmentAndCloneAreIndependent()
    {
        VGpsTrack track;
        track.append(mapFix(47, 8, 0));
        track.append(mapFix(47.001, 8, 1000));
        track.setMediaTimeOffset(250);
        track.setSynchronizedWithMovie(true);
        track.setLatestError("oops");
        track.gpsStats().setValue(VGpsStats::MaxSpeed, 3);

        VGpsTrack copy;
        // Assignment carries over the fixes, the offset, the sync flag, the error text and the
        // stats.
        copy = track;
        QCOMPARE(copy.count(), 2);
        QCOMPARE(copy.validDataCount(ForMap), 2);
        QCOMPARE(copy.mediaTimeOffset(), qint64(250));
        QVERIFY(copy.isSynchronizedWithMovie());
        QCOMPARE(copy.latestError(), QString("oops"));
        QCOMPARE(copy.gpsStats().maxSpeed(), 3.0);

        QObject parent;
        VGpsTrack* cloned = track.clone(&parent);
        QCOMPARE(cloned->parent(), &parent);
        // Changing the source afterwards must not reach the copy or the clone, which checks that
        // both are deep copies.
        track.dataList()[0].setLatitude(1);
        track.append(mapFix(47.002, 8, 2000));
        track.gpsStats().setValue(VGpsStats::MaxSpeed, 9);
        for (VGpsTrack* other : {&copy, cloned}) {
            QCOMPARE(other->count(), 2);
            QCOMPARE(other->at(0).latitude(), 47.0);
            QCOMPARE(other->gpsStats().maxSpeed(), 3.0);
        }

        // clear also resets the offset, the sync flag, the stats and the error text, not only the
        // fixes.
        track.clear();
        QVERIFY(track.isEmpty());
        QCOMPARE(track.mediaTimeOffset(), qint64(0));
        QVERIFY(!track.isSynchronizedWithMovie());
        QVERIFY(track.gpsStats().isEmpty());
        QVERIFY(track.latestError().isEmpty());
        QCOMPARE(track.validDataCount(ForExport), 0);
    }

    void durationAddsLastSample()
    {
        VGpsTrack track;
        track.append(mapFix(47, 8, 0));
        VGpsData last = mapFix(47, 8, 2000);
        // Duration is the last fix's time plus its own duration: 2000 + 500 = 2500 ms.
        last.mediaTime().setDuration(500);
        track.append(last);
        QCOMPARE(track.durationInMilliSeconds(), qint64(2500));
    }
};

MW_TEST_MAIN(TestGpsTrack)
#include "tst_gpstrack.moc"
