/*
 * Checks VMediaTime, which holds a time value and a duration counted in units of a time scale per
 * second, and its conversions to and from milliseconds and seconds. The rows pin down that each
 * conversion truncates toward zero instead of rounding, that a zero scale yields zero, and that
 * emptiness depends on the time value alone.
 */
#include <MwTestSupport.h>
#include <VMediaTime.h>

class TestMediaTime : public QObject
{
    Q_OBJECT

private slots:
    void toMilliseconds_data()
    {
        QTest::addColumn<qint64>("value");
        QTest::addColumn<qint64>("scale");
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<double>("seconds");
        // 1001 units at 600 per second are 1668.33 ms, cut to 1668.
        QTest::newRow("cut, not rounded") << qint64(1001) << qint64(600) << qint64(1668) << 1001.0 / 600.0;
        // -1001 cuts to -1668, not -1669, and timeInSeconds is expected to give 0 for this
        // negative value.
        QTest::newRow("negative cut toward zero") << qint64(-1001) << qint64(600) << qint64(-1668) << 0.0;
        QTest::newRow("whole seconds") << qint64(90000) << qint64(90000) << qint64(1000) << 1.0;
        // With scale 0 both conversions give 0 instead of dividing by zero.
        QTest::newRow("zero scale gives zero seconds") << qint64(5) << qint64(0) << qint64(0) << 0.0;
    }
    void toMilliseconds()
    {
        QFETCH(qint64, value);
        QFETCH(qint64, scale);
        QFETCH(qint64, ms);
        QFETCH(double, seconds);
        const VMediaTime t(value, value, scale);
        QCOMPARE(t.timeInMilliSeconds(), ms);
        QCOMPARE(t.durationInMilliSeconds(), ms);
        QVERIFY(qAbs(t.timeInSeconds() - seconds) < 1e-9);
    }

    void fromMilliseconds()
    {
        VMediaTime t(0, 0, 600);
        t.setTimeInMilliSeconds(1999);
        QCOMPARE(t.timeValue(), qint64(1199)); // 1199.4 cut
        t.setDurationInMilliSeconds(1999);
        QCOMPARE(t.duration(), qint64(1199));
    }

    void addMillisecondsTruncatesEachStep()
    {
        VMediaTime t(0, 0, 600);
        t.addMilliSeconds(1); // 0.6 units are lost
        QCOMPARE(t.timeValue(), qint64(0));
        // 1000 ms adds exactly 600 units; the 0.6 lost before stays lost.
        t.addMilliSeconds(1000);
        QCOMPARE(t.timeValue(), qint64(600));
    }

    void msecsToAndDuration()
    {
        const VMediaTime later(6000, 0, 600);
        VMediaTime earlier(1200, 0, 600);
        // 6000 - 1200 = 4800 units at 600 per second are 8000 ms; the reversed order gives the
        // negative.
        QCOMPARE(earlier.msecsTo(later), qint64(8000));
        QCOMPARE(later.msecsTo(earlier), qint64(-8000));
        // Stores the units from this time to later as the duration: 6000 - 1200 = 4800.
        earlier.setDuration(later);
        QCOMPARE(earlier.duration(), qint64(4800));
    }

    void emptyLooksAtTimeValueOnly()
    {
        QVERIFY(VMediaTime().isEmpty());
        // A nonzero duration alone doesn't make the time non-empty.
        QVERIFY(VMediaTime(0, 500, 600).isEmpty());
        // A nonzero value counts as non-empty even with scale 0.
        QVERIFY(!VMediaTime(1, 0, 0).isEmpty());
        const VMediaTime none;
        QCOMPARE(none.timeScale(), qint64(0));
    }
};

MW_TEST_MAIN(TestMediaTime)
#include "tst_mediatime.moc"
