#include "MwTestSupport.h"

#include <VAppSettings.h>
#include <VGpsTrack.h>

#include <QDomDocument>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <limits>

namespace
{
const QDateTime kStart(QDate(2011, 3, 23), QTime(12, 0, 0), Qt::UTC);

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

// The plain look-up walk: from the first fix, stop at the first fix
// that is not nearer than the nearest so far.
int plainWalk(const VGpsTrack& track, qint64 target)
{
    qint64 best = std::numeric_limits<qint64>::max();
    int index = -1;
    for (int i = 0; i < track.count(); ++i) {
        const qint64 d = qAbs(track.at(i).mediaTime().timeInMilliSeconds() - target);
        if (d < best) {
            best = d;
            index = i;
        } else {
            break;
        }
    }
    return index;
}
} // namespace

class TestGpsTrack : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { VAppSettings::resetForTesting(); }

    void appendCompletesMediaTimeAndDistance()
    {
        VGpsTrack track;
        VGpsData first = mapFix(0.5, 1.0);
        first.setMediaTime(VMediaTime(600, 0, 600)); // 1000 ms
        track.append(first);
        QCOMPARE(track.at(0).distanceTravelled(), 0.0);

        VGpsData second = mapFix(0.5, 2.0);
        second.setMediaTime(VMediaTime());
        second.setDateTime(first.dateTime().addSecs(1));
        track.append(second);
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

        // Same date-time as before: logged, appended with time value 0.
        VGpsData fourth = mapFix(0.5, 2.0);
        fourth.setMediaTime(VMediaTime());
        fourth.setDateTime(third.dateTime());
        track.append(fourth);
        QCOMPARE(track.count(), 4);
        QCOMPARE(track.at(3).mediaTime().timeValue(), qint64(0));
        QCOMPARE(track.at(3).mediaTime().timeScale(), qint64(9000));
    }

    void firstFixWithoutPositionStartsAtZero()
    {
        VGpsTrack track;
        track.append(VGpsData());
        QCOMPARE(track.at(0).distanceTravelled(), 0.0);
        QCOMPARE(track.at(0).mediaTime().timeScale(), qint64(9000));
    }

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
        for (int i = 0; i < 3; ++i)
            track.append(mapFix(47 + i * 0.001, 8, i * 1000));
        track.setMediaTimeOffset(500);
        QCOMPARE(track.dataPointByMediaTime(1.0).mediaTime().timeInMilliSeconds(), qint64(1000));
        track.setMediaTimeOffset(0);
        QCOMPARE(track.dataPointByMediaTime(2.7).mediaTime().timeInMilliSeconds(), qint64(2000));
        qint64 limit = 100;
        QVERIFY(track.dataPointByMediaTime(2.7, &limit).isEmpty());
        limit = 700;
        QVERIFY(!track.dataPointByMediaTime(2.7, &limit).isEmpty());
    }

    void invalidNearestFallsBackToFirstValid()
    {
        VGpsTrack track;
        track.append(mapFix(47.0, 8, 0));
        track.append(mapFix(47.1, 8, 1000));
        VGpsData invalid = mapFix(47.2, 8, 2000);
        invalid.setStatusValid(false);
        track.append(invalid);
        track.append(mapFix(47.3, 8, 3000));
        QCOMPARE(track.dataPointByMediaTime(2.0).latitude(), 47.0);
    }

    void lookupMatchesPlainWalk_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("rising") << 0;
        QTest::newRow("repeated times") << 1;
        QTest::newRow("unordered") << 2;
    }
    void lookupMatchesPlainWalk()
    {
        QFETCH(int, kind);
        QRandomGenerator random(1234 + kind);
        VGpsTrack track;
        qint64 ms = 0;
        for (int i = 0; i < 400; ++i) {
            if (kind == 0 || random.bounded(10) > 0)
                ms += random.bounded(1, 300);
            if (kind == 2 && random.bounded(20) == 0)
                ms -= random.bounded(0, 2000);
            VGpsData fix = mapFix(10 + i * 0.0001, 8, 0);
            fix.setMediaTime(VMediaTime(ms, 0, 1000));
            track.dataList().append(fix);
        }
        // Forward playback, jumps back and forth, and targets outside the track.
        QList<qint64> targets;
        for (qint64 t = -500; t < ms + 1000; t += 100)
            targets << t;
        for (int i = 0; i < 300; ++i)
            targets << random.bounded(-1000, int(ms) + 2000);
        for (qint64 target : targets) {
            const int expected = plainWalk(track, target);
            const VGpsData found = track.dataPointByMediaTime(double(target) / 1000.0);
            QCOMPARE(found.latitude(), track.at(expected).latitude());
        }
    }

    void jumpTest()
    {
        VGpsTrack track;
        VGpsData a = mapFix(47.0, 8.0, 0);
        a.setSpeed(10);
        track.append(a);
        // About 1000 m north, one second later: ratio 100.
        track.append(mapFix(47.0 + 1000.0 / 111189.6, 8.0, 1000));
        int index = -1;
        VGpsData found = track.nextValidDataPoint(&index, ForMap);
        QCOMPARE(index, 0);
        QCOMPARE(found.latitude(), 47.0);
        found = track.nextValidDataPoint(&index, ForMap);
        QVERIFY(found.isEmpty());
        QCOMPARE(index, 2);

        // 15 m: ratio 1.5, accepted.
        track.dataList()[1].setLatitude(47.0 + 15.0 / 111189.6);
        index = 0;
        found = track.nextValidDataPoint(&index, ForMap);
        QCOMPARE(index, 1);
        QVERIFY(!found.isEmpty());
        // Another purpose has no jump test.
        track.dataList()[1].setLatitude(47.0 + 1000.0 / 111189.6);
        index = 0;
        QVERIFY(!track.nextValidDataPoint(&index, ForExport).isEmpty());
    }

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

        VGpsTrack unset;
        unset.append(VGpsData());
        unset.append(VGpsData());
        unset.valueRange(GpsFieldVerticalDilution, &low, &high);
        QCOMPARE(high, -9999.0);
    }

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
            file.write("GpsHorizontalDilutionRanges=\"" + setting.toUtf8() + "\"\n");
            file.close();
            VAppSettings::remoteSettingsDownloadComplete(path);
        }
        VGpsTrack track;
        QCOMPARE(track.rangeForDilution(value, true), horizontal);
        QCOMPARE(track.rangeForDilution(value, false), vertical);
        QCOMPARE(track.pysicalPrecisionAltitude(), 20.0);
    }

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
        track.dataList()[0].setLatitude(1);
        track.append(mapFix(47.002, 8, 2000));
        track.gpsStats().setValue(VGpsStats::MaxSpeed, 9);
        for (VGpsTrack* other : {&copy, cloned}) {
            QCOMPARE(other->count(), 2);
            QCOMPARE(other->at(0).latitude(), 47.0);
            QCOMPARE(other->gpsStats().maxSpeed(), 3.0);
        }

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
        last.mediaTime().setDuration(500);
        track.append(last);
        QCOMPARE(track.durationInMilliSeconds(), qint64(2500));
    }
};

MW_TEST_MAIN(TestGpsTrack)
#include "tst_gpstrack.moc"
