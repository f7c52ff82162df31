/*
 * Checks VGpsData, one GPS fix, through its setters and getters. It covers the unset values of a
 * fresh fix, when a fix counts as empty, its validity for each GpsValidType_t purpose, filler
 * mode, how copying treats satellites, the PRN list text, media-time presence and distance to
 * another fix. Each slot builds its own fixes, and unset numbers read back as -9999.
 */
#include "MwTestSupport.h"

#include <VGpsData.h>

class TestGpsData : public QObject
{
    Q_OBJECT

private slots:
    void defaultFix()
    {
        // A fresh fix reports -9999 for counts and distance, -1 for quality, 0 for type and a null
        // QChar for mode.
        VGpsData fix;
        QVERIFY(fix.isEmpty());
        QVERIFY(!fix.haveMediaTime());
        for (int type = 0; type < kGpsValidTypeCount; ++type)
            QVERIFY(!fix.valid(GpsValidType_t(type)));
        // Distance between two fresh fixes is -9999 rather than 0.
        QCOMPARE(fix.distanceTo(VGpsData(), UnitMeters), -9999.0);
        QCOMPARE(fix.fixQuality(), -1);
        QCOMPARE(fix.fixType(), 0);
        QCOMPARE(fix.fixMode(), QChar(0));
        QCOMPARE(fix.satellitesInViewCount(), -9999);
        QCOMPARE(fix.satellitesTrackedCount(), -9999);
        QCOMPARE(fix.distanceTravelled(), -9999.0);
        QVERIFY(fix.dateTime().isNull());
        QVERIFY(!fix.isFiller());
    }

    // Latitude alone leaves the fix empty. Latitude 0 with longitude 10 and a valid status makes
    // it non-empty, yet it still fails the map and export purposes, which matches the zero rule in
    // VGeoUtils::validateGpsValue.
    void emptiness()
    {
        VGpsData fix;
        fix.setLatitude(47);
        QVERIFY(fix.isEmpty());
        fix.setLatitude(0);
        fix.setLongitude(10);
        fix.setStatusValid(true);
        QVERIFY(!fix.isEmpty());
        QVERIFY(!fix.valid(ForMap));
        QVERIFY(!fix.valid(ForExport));
    }

    // The expected text has one character per purpose 0..6. A void status fails every purpose
    // except 5. Zero altitude and speed fail purposes 2 and 3. An unset distance fails only
    // purpose 4.
    void validity_data()
    {
        QTest::addColumn<bool>("status");
        QTest::addColumn<double>("altitude");
        QTest::addColumn<double>("speed");
        QTest::addColumn<double>("distance");
        QTest::addColumn<QString>("expected"); // one letter per purpose 0..6
        QTest::newRow("void status") << false << 100.0 << 5.0 << 0.0 << "0000010";
        QTest::newRow("all good") << true << 100.0 << 5.0 << 0.0 << "1111111";
        QTest::newRow("zero altitude and speed") << true << 0.0 << 0.0 << 10.0 << "1100111";
        QTest::newRow("unset distance") << true << 100.0 << 5.0 << -9999.0 << "1111011";
    }
    void validity()
    {
        QFETCH(bool, status);
        QFETCH(double, altitude);
        QFETCH(double, speed);
        QFETCH(double, distance);
        QFETCH(QString, expected);
        VGpsData fix;
        fix.setLatitude(47.1);
        fix.setLongitude(8.5);
        fix.setStatusValid(status);
        fix.setAltitude(altitude);
        fix.setSpeed(speed);
        fix.setDistanceTravelled(distance);
        QString actual;
        for (int type = 0; type < kGpsValidTypeCount; ++type)
            actual += fix.valid(GpsValidType_t(type)) ? '1' : '0';
        QCOMPARE(actual, expected);
        // Purpose 7 lies past kGpsValidTypeCount and must report false.
        QVERIFY(!fix.valid(GpsValidType_t(7)));
    }

    // setIsFiller zeroes the speed only, and altitude and latitude keep their values.
    void filler()
    {
        VGpsData fix;
        fix.setSpeed(12.5);
        fix.setAltitude(300);
        fix.setLatitude(47);
        fix.setIsFiller();
        QVERIFY(fix.isFiller());
        QCOMPARE(fix.speed(), 0.0);
        QCOMPARE(fix.altitude(), 300.0);
        QCOMPARE(fix.latitude(), 47.0);
    }

    // The copy constructor drops the satellite list but copies position and raw data.
    void copyingKeepsSatellitesApart()
    {
        VGpsData source;
        source.setSatellites({VGpsSatellite(7), VGpsSatellite(12)});
        source.setLatitude(1.5);
        source.setRawData(QString("$GPRMC"));
        VGpsData copy(source);
        QVERIFY(copy.satellites().isEmpty());
        QCOMPARE(copy.latitude(), 1.5);
        QCOMPARE(copy.rawData(), QString("$GPRMC"));

        VGpsData target;
        target.setSatellites({VGpsSatellite(3)});
        // Assignment copies the position but leaves the target's own satellite, PRN 3, in place.
        target = source;
        QCOMPARE(target.satellites().size(), 1);
        QCOMPARE(target.satellites().at(0).prnNumber(), 3);
        QCOMPARE(target.latitude(), 1.5);
    }

    // satellitePrns(n) fills n comma-separated slots, so 3 gives two commas and 12 gives eleven.
    // PRNs are padded to two digits, and a default satellite leaves its slot blank. With 3
    // satellites and n = 4 the fourth slot stays empty ("07,,23,"). With -1 only the satellites
    // present are listed, and with none it gives an empty text.
    void satellitePrns()
    {
        VGpsData fix;
        QCOMPARE(fix.satellitePrns(3), QString(",,"));
        QCOMPARE(fix.satellitePrns(12), QString(11, ','));
        QVERIFY(fix.satellitePrns(-1).isEmpty());
        fix.setSatellites({VGpsSatellite(7), VGpsSatellite(), VGpsSatellite(23)});
        QCOMPARE(fix.satellitePrns(4), QString("07,,23,"));
        QCOMPARE(fix.satellitePrns(-1), QString("07,,23"));
    }

    void validTypeNames()
    {
        // Names are the enum identifiers themselves, and an out-of-range value gives a null
        // string.
        QCOMPARE(VGpsData::validTypeToString(DistanceTravelledProfile), QString("DistanceTravelledProfile"));
        QCOMPARE(VGpsData::validTypeToString(ValidField), QString("ValidField"));
        QCOMPARE(VGpsData::validTypeToString(GeoPosition), QString("GeoPosition"));
        QVERIFY(VGpsData::validTypeToString(GpsValidType_t(7)).isNull());
    }

    void mediaTimePresence()
    {
        VGpsData fix;
        // A media time whose value is 0 counts as absent.
        fix.setMediaTime(VMediaTime(0, 0, 600));
        QVERIFY(!fix.haveMediaTime());
        // mediaTime() hands back a writable reference, so setting its value to 1 makes the fix
        // report a media time.
        fix.mediaTime().setTimeValue(1);
        QVERIFY(fix.haveMediaTime());
    }

    // distanceTo matches trigonometricGeoDistance only while both fixes are usable for the map.
    // Making b void turns the result into -9999.
    void distanceNeedsBothOnMap()
    {
        VGpsData a, b;
        a.setLatitude(0.5);
        a.setLongitude(1);
        a.setStatusValid(true);
        b = a;
        b.setLongitude(2);
        QVERIFY(qAbs(a.distanceTo(b, UnitMeters) - VGeoUtils::trigonometricGeoDistance(0.5, 1, 0.5, 2, UnitMeters)) < 1e-6);
        b.setStatusValid(false);
        QCOMPARE(a.distanceTo(b, UnitMeters), -9999.0);
    }
};

MW_TEST_MAIN(TestGpsData)
#include "tst_gpsdata.moc"
