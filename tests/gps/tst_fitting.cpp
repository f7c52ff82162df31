#include "MwTestSupport.h"
#include "ReceiverNmea.h"

#include <VGpsTrack.h>

#include <limits>

namespace
{
const QDateTime kNoon(QDate(2011, 3, 23), QTime(12, 0, 0), Qt::UTC);

// Fixes one second apart from 12:00:00, without media time, straight into the list.
void fillPlain(VGpsTrack& track, int count)
{
    for (int i = 0; i < count; ++i) {
        VGpsData fix;
        fix.setDateTime(kNoon.addSecs(i));
        fix.setLatitude(47.0 + i * 1e-4);
        fix.setLongitude(8.0);
        fix.setStatusValid(true);
        fix.setSpeed(10);
        track.dataList().append(fix);
    }
}

// Fixes one second apart carrying media times from firstMs on.
VGpsData timedFix(int second, qint64 ms, bool valid = true)
{
    VGpsData fix;
    fix.setDateTime(kNoon.addSecs(second));
    fix.setMediaTime(VMediaTime(ms * 600 / 1000, 0, 600));
    fix.setLatitude(valid ? 47.0 + second * 1e-5 : -9999);
    fix.setLongitude(8.0);
    fix.setStatusValid(true);
    fix.setSpeed(5);
    fix.setAltitude(400 + second);
    return fix;
}

// An NMEA file of a receiver's cold start: two instants without a time or a
// position, then 20 fixes one second apart from 12:00:00, GGA first.
QByteArray coldStartNmea()
{
    QStringList bodies;
    for (int i = 0; i < 2; ++i)
        bodies << QStringLiteral("GPGGA,,,,,,0,00,,,M,,M,,") << QStringLiteral("GPRMC,,V,,,,,,,,,,N");
    for (int i = 0; i < 20; ++i) {
        const QString t = QStringLiteral("1200%1.00").arg(i, 2, 10, QLatin1Char('0'));
        const QString lat = QStringLiteral("4700.%1").arg(i * 6, 4, 10, QLatin1Char('0'));
        bodies << QStringLiteral("GPGGA,%1,%2,N,00800.0000,E,1,08,0.9,400.0,M,,M,,").arg(t, lat)
               << QStringLiteral("GPRMC,%1,A,%2,N,00800.0000,E,10.0,90.0,230311,,,A").arg(t, lat);
    }
    QByteArray out;
    for (const QString& body : bodies) {
        unsigned char sum = 0;
        for (const QChar c : body)
            sum ^= static_cast<unsigned char>(c.unicode());
        out += '$' + body.toLatin1() + '*' + QByteArray::number(sum, 16).rightJustified(2, '0').toUpper() + '\n';
    }
    return out;
}
} // namespace

class TestFitting : public QObject
{
    Q_OBJECT

private slots:

    // A track read from a cold-start receiver's file begins with fixes
    // without a time: they are not placed, the fitting counts from the first
    // timed fix and cuts at the movie's end; a lock later than the start
    // keeps the fixes from there on. The first timed fix is read whole.
    void fitLeavesOutFixesWithoutTime_data()
    {
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<int>("firstSecond");
        QTest::newRow("from the start") << qint64(0) << 0;
        QTest::newRow("locked 3 s later") << qint64(3000) << 3;
    }
    void fitLeavesOutFixesWithoutTime()
    {
        QFETCH(qint64, offset);
        QFETCH(int, firstSecond);
        VGpsTrack track;
        QVERIFY(track.parseNmea(coldStartNmea()));
        int timed = 0;
        for (const VGpsData& fix : track.dataList()) {
            if (fix.dateTime().isValid())
                ++timed;
            else
                QVERIFY2(!VGeoUtils::isValidPosition(fix.latitude(), fix.longitude()),
                         "a timed position read into a fix without a time");
        }
        QCOMPARE(timed, 20);
        VGpsTrack fitted;
        fitted = track;
        QVERIFY(fitted.fitToMovie(10000, offset));
        QCOMPARE(fitted.at(0).dateTime(), kNoon.addSecs(firstSecond));
        for (const VGpsData& fix : fitted.dataList())
            QVERIFY(fix.dateTime().isValid());
        const QDateTime last = fitted.at(fitted.count() - 1).dateTime();
        QVERIFY2(kNoon.addSecs(firstSecond).msecsTo(last) < 10000,
                 qPrintable(last.toString(Qt::ISODate)));
    }

    void fitRefusals()
    {
        VGpsTrack empty;
        QVERIFY(!empty.fitToMovie(1000, 0));
        VGpsTrack one;
        fillPlain(one, 1);
        QVERIFY(!one.fitToMovie(1000, 0));
        QCOMPARE(one.count(), 1);
        // A cut that would keep only the first fix.
        VGpsTrack two;
        fillPlain(two, 3);
        two.setMediaTimeOffset(77);
        QVERIFY(!two.fitToMovie(500, 0));
        QCOMPARE(two.count(), 3);
        QCOMPARE(two.mediaTimeOffset(), qint64(77));
    }

    void fitPadsStartAndCuts()
    {
        VGpsTrack track;
        fillPlain(track, 10);
        track.setMediaTimeOffset(-3000);
        QVERIFY(track.fitToMovie(10000, -3000));
        QCOMPARE(track.count(), 10);
        QCOMPARE(track.at(0).dateTime(), kNoon.addSecs(-3));
        QCOMPARE(track.at(9).dateTime(), kNoon.addSecs(6));
        for (int i = 0; i < 10; ++i) {
            QCOMPARE(track.at(i).mediaTime().timeInMilliSeconds(), qint64(i * 1000));
            QCOMPARE(track.at(i).mediaTime().timeScale(), qint64(9000));
            QCOMPARE(track.at(i).mediaTime().duration(), i < 9 ? qint64(9000) : qint64(0));
            QVERIFY(!track.at(i).isFiller());
        }
        QCOMPARE(track.at(2).latitude(), 47.0); // fillers copy the first fix
        QCOMPARE(track.mediaTimeOffset(), qint64(0));
        QVERIFY(track.isSynchronizedWithMovie());
        QCOMPARE(track.validDataCount(ForMap), 10);
    }

    void fitDropsStart()
    {
        VGpsTrack track;
        fillPlain(track, 10);
        QVERIFY(track.fitToMovie(5000, 2000));
        QCOMPARE(track.count(), 5);
        QCOMPARE(track.at(0).dateTime(), kNoon.addSecs(2));
        QCOMPARE(track.at(4).dateTime(), kNoon.addSecs(6));
        QCOMPARE(track.at(0).distanceTravelled(), 0.0);
        QCOMPARE(track.at(4).mediaTime().timeInMilliSeconds(), qint64(4000));
    }

    void fitPadsEnd()
    {
        VGpsTrack track;
        fillPlain(track, 10);
        QVERIFY(track.fitToMovie(15000, 0));
        QCOMPARE(track.count(), 15);
        for (int i = 10; i < 15; ++i) {
            QCOMPARE(track.at(i).dateTime(), kNoon.addSecs(i));
            QCOMPARE(track.at(i).latitude(), track.at(9).latitude());
        }
        QCOMPARE(track.at(14).mediaTime().timeInMilliSeconds(), qint64(14000));
    }

    void fitKeepsOwnMediaTimes()
    {
        VGpsTrack track;
        for (int i = 0; i < 5; ++i)
            track.append(timedFix(i, 2000 + i * 1000));
        QVERIFY(track.fitToMovie(8000, 0));
        QCOMPARE(track.count(), 8);
        QCOMPARE(track.at(0).mediaTime().timeInMilliSeconds(), qint64(2000));
        // End fillers repeat the last fix's media time.
        QCOMPARE(track.at(7).mediaTime().timeInMilliSeconds(), qint64(6000));
    }

    // After the fitting, the fix at each movie time is the fix the track's
    // look-up by media time gives there with the offset: also for a track
    // whose first fix comes after the movie's start (a GPS cold start; the
    // fitting used to count the movie from the first fix, 3 s early).
    void fitPutsTheFixOfTheOffsetAtTheStart_data()
    {
        QTest::addColumn<qint64>("firstMs"); // media time of the first fix; -1 for none (a GPX file)
        QTest::addColumn<qint64>("offset");
        QTest::newRow("fixes from the movie's start") << qint64(0) << qint64(0);
        QTest::newRow("no media times, later fix at the start") << qint64(-1) << qint64(2000);
        QTest::newRow("cold start, no change") << qint64(3000) << qint64(0);
        QTest::newRow("cold start, later fix at the start") << qint64(3000) << qint64(6000);
        QTest::newRow("cold start, track starts later") << qint64(3000) << qint64(-2000);
    }
    void fitPutsTheFixOfTheOffsetAtTheStart()
    {
        QFETCH(qint64, firstMs);
        QFETCH(qint64, offset);
        VGpsTrack track;
        for (int i = 0; i < 20; ++i) {
            VGpsData fix = timedFix(i, qMax<qint64>(firstMs, 0) + i * 1000);
            if (firstMs < 0)
                fix.setMediaTime(VMediaTime());
            track.append(fix);
        }
        track.setMediaTimeOffset(offset);
        VGpsTrack fitted;
        fitted = track;
        QVERIFY(fitted.fitToMovie(10000, offset));
        // The fitted track is written from its first fix on, at its date-times.
        const QDateTime movieStart = fitted.at(0).dateTime();
        for (qint64 t = 0; t < 10000; t += 1000) {
            int at = -1;
            for (int i = 0; i < fitted.count(); ++i) {
                if (movieStart.msecsTo(fitted.at(i).dateTime()) <= t)
                    at = i;
            }
            QVERIFY(at >= 0);
            const double shown = track.dataPointByMediaTime((t + 200) / 1000.0).latitude();
            QVERIFY2(fitted.at(at).latitude() == shown,
                     qPrintable(QStringLiteral("at %1 ms: %2 instead of %3")
                                    .arg(t)
                                    .arg(fitted.at(at).latitude(), 0, 'f', 5)
                                    .arg(shown, 0, 'f', 5)));
        }
    }

    // The fitted track, written from its first fix on at its date-times
    // (as the movie media write it), shows at every moment of the movie the
    // fix that the track's look-up shows there with the offset: for a
    // receiver's file with fixes without a time at its start or in its
    // middle, GGA or RMC first, for a movie's own track that starts late,
    // and for offsets that fall between two fixes (the fitting used to put
    // the next fix at the movie's start and shift the whole track by the
    // rest of a step). In the movie's last half step the plain look-up may
    // show the first fix dated past the movie's end; the look-up by movie
    // time keeps the fix the fitted track holds there.
    void fittedTrackShowsTheFixOfEachMoment_data()
    {
        QTest::addColumn<int>("cold"); // instants without a fix before the first fix; -1: a movie's track
        QTest::addColumn<QList<int>>("lost"); // instants without a fix
        QTest::addColumn<bool>("ggaFirst");
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<int>("startFix"); // instant shown at the movie's start
        const QList<int> none;
        const QList<int> middle{3, 4};
        QTest::newRow("cold start, no offset") << 2 << none << false << qint64(0) << 0;
        QTest::newRow("cold start, GGA first, +3 s") << 2 << none << true << qint64(3000) << 3;
        QTest::newRow("cold start, +2.6 s") << 2 << none << false << qint64(2600) << 3;
        QTest::newRow("cold start, +2.4 s") << 2 << none << false << qint64(2400) << 2;
        QTest::newRow("cold start, -0.4 s") << 2 << none << false << qint64(-400) << 0;
        QTest::newRow("cold start, -2.5 s") << 2 << none << true << qint64(-2500) << 0;
        QTest::newRow("lost in the middle, no offset") << 0 << middle << true << qint64(0) << 0;
        QTest::newRow("lost in the middle, +3 s") << 0 << middle << false << qint64(3000) << 2;
        QTest::newRow("lost in the middle, GGA first, +1.4 s") << 0 << middle << true << qint64(1400) << 1;
        QTest::newRow("lost in the middle, +3.6 s") << 0 << middle << false << qint64(3600) << 5;
        QTest::newRow("movie's track from 3 s, +6.3 s") << -1 << none << false << qint64(6300) << 3;
        QTest::newRow("movie's track from 3 s, +1 s") << -1 << none << false << qint64(1000) << 0;
    }
    void fittedTrackShowsTheFixOfEachMoment()
    {
        QFETCH(int, cold);
        QFETCH(QList<int>, lost);
        QFETCH(bool, ggaFirst);
        QFETCH(qint64, offset);
        QFETCH(int, startFix);
        const qint64 length = 10000;
        VGpsTrack track;
        if (cold >= 0) {
            QVERIFY(track.parseNmea(ReceiverNmea::log(cold, 20, lost, ggaFirst)));
            QCOMPARE(track.count(), cold + 20);
        } else {
            // Samples of the movie from 3 s on, one a second.
            for (int i = 0; i < 20; ++i) {
                VGpsData fix = timedFix(i, 3000 + i * 1000);
                fix.setLatitude(ReceiverNmea::latitude(i));
                track.append(fix);
            }
        }
        track.setMediaTimeOffset(offset);
        VGpsTrack fitted;
        fitted = track;
        QVERIFY(fitted.fitToMovie(length, offset));
        QCOMPARE(fitted.mediaTimeOffset(), qint64(0));

        // Where the movie media put each fix: its date-time from the first.
        const QDateTime movieStart = fitted.at(0).dateTime();
        QVector<qint64> at;
        for (const VGpsData& fix : fitted.dataList()) {
            QVERIFY(fix.dateTime().isValid());
            at << movieStart.msecsTo(fix.dateTime());
            QVERIFY2(at.last() >= 0 && at.last() < length && (at.size() == 1 || at.last() >= at.at(at.size() - 2)),
                     qPrintable(QStringLiteral("a fix at %1 ms").arg(at.last())));
        }
        // The first fix kept has a media time of its own: the movie starts
        // the offset less that media time after the first fix placed.
        const VGpsDataList placed = track.placedDataList();
        const QDateTime trackStart =
            placed.first().dateTime().addMSecs(offset - placed.first().mediaTime().timeInMilliSeconds());

        for (qint64 t = 0; t < length; t += 10) {
            const VGpsData shown = track.dataPointByMovieTime((t + 0.5) / 1000.0, length);
            // The movie shows the fix whose place is nearest, the earlier of two.
            int saved = 0;
            for (int k = 1; k < at.size(); ++k) {
                if (qAbs(at.at(k) - t) < qAbs(at.at(saved) - t))
                    saved = k;
            }
            QVERIFY2(trackStart.msecsTo(shown.dateTime()) < length,
                     qPrintable(QStringLiteral("at %1 ms a fix past the end").arg(t)));
            if (t < length - 500) {
                QCOMPARE(track.dataPointByMediaTime((t + 0.5) / 1000.0).latitude(), shown.latitude());
            }
            QVERIFY2(fitted.at(saved).latitude() == shown.latitude(),
                     qPrintable(QStringLiteral("at %1 ms the movie shows the fix of instant %2, the track %3")
                                    .arg(t)
                                    .arg(ReceiverNmea::instantAt(fitted.at(saved).latitude()))
                                    .arg(ReceiverNmea::instantAt(shown.latitude()))));
        }
        QCOMPARE(ReceiverNmea::instantAt(fitted.at(0).latitude()), startFix);
    }

    // A clip shorter than the track's step (one second of a track of one fix
    // a second), or one after the track's last fix, holds a single fix: the
    // clip keeps the fix shown at its start, where fitting a whole movie
    // refuses. Wherever the range holds more, the clip's fitting is the
    // movie's. At every moment the clip shows the fix the track shows there.
    void clipKeepsTheFixesOfItsRange_data()
    {
        QTest::addColumn<qint64>("firstMs"); // media time of the first of 12 fixes one second apart
        QTest::addColumn<qint64>("length");
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<QList<int>>("seconds"); // the fixes kept, in seconds after the first
        QTest::addColumn<bool>("movieFits"); // fitToMovie() makes the same track
        QTest::newRow("one second at the start") << qint64(0) << qint64(1000) << qint64(0) << QList<int>{0} << false;
        QTest::newRow("one second in the middle") << qint64(0) << qint64(1000) << qint64(5000) << QList<int>{5}
                                                  << false;
        QTest::newRow("the last second") << qint64(0) << qint64(1000) << qint64(11000) << QList<int>{11} << false;
        QTest::newRow("after the last fix") << qint64(0) << qint64(1000) << qint64(14000) << QList<int>{11} << false;
        QTest::newRow("half a second") << qint64(0) << qint64(500) << qint64(3000) << QList<int>{3} << false;
        // Fixes at 0.5 s, 1.5 s ...: the last second shows two of them.
        QTest::newRow("the last second, between fixes")
            << qint64(500) << qint64(1000) << qint64(11000) << QList<int>{10, 11, 11, 11} << false;
        QTest::newRow("two seconds in the middle") << qint64(0) << qint64(2000) << qint64(5000) << QList<int>{5, 6}
                                                   << true;
    }
    void clipKeepsTheFixesOfItsRange()
    {
        QFETCH(qint64, firstMs);
        QFETCH(qint64, length);
        QFETCH(qint64, offset);
        QFETCH(QList<int>, seconds);
        QFETCH(bool, movieFits);
        VGpsTrack track;
        for (int i = 0; i < 12; ++i)
            track.append(timedFix(i, firstMs + i * 1000));
        track.setMediaTimeOffset(offset);
        VGpsTrack fitted;
        fitted = track;
        QVERIFY(fitted.fitToClip(length, offset));
        QCOMPARE(fitted.count(), seconds.size());
        for (int i = 0; i < seconds.size(); ++i)
            QCOMPARE(fitted.at(i).latitude(), timedFix(seconds.at(i), 0).latitude());
        QVERIFY(fitted.isSynchronizedWithMovie());
        QCOMPARE(fitted.mediaTimeOffset(), qint64(0));
        // Written from its first fix on at its date-times: each fix shows
        // until the next one's date-time, the last to the clip's end.
        const QDateTime clipStart = fitted.at(0).dateTime();
        QCOMPARE(clipStart, kNoon.addMSecs(offset - firstMs));
        for (qint64 t = 0; t < length; t += 10) {
            int shown = 0;
            for (int k = 1; k < fitted.count(); ++k) {
                const qint64 at = clipStart.msecsTo(fitted.at(k).dateTime());
                QVERIFY(at >= 0 && at < length);
                if (qAbs(at - t) < qAbs(clipStart.msecsTo(fitted.at(shown).dateTime()) - t))
                    shown = k;
            }
            QCOMPARE(fitted.at(shown).latitude(), track.dataPointByMovieTime((t + 0.5) / 1000.0, length).latitude());
        }

        VGpsTrack movie;
        movie = track;
        QCOMPARE(movie.fitToMovie(length, offset), movieFits);
        if (movieFits) {
            QCOMPARE(movie.count(), fitted.count());
            for (int i = 0; i < movie.count(); ++i)
                QCOMPARE(movie.at(i).dateTime(), fitted.at(i).dateTime());
        } else {
            QCOMPARE(movie.count(), 12);
        }
        // A clip without a length holds no fix.
        QVERIFY(!track.fitToClip(0, offset));
        QCOMPARE(track.count(), 12);
    }

    // Filler fixes come no closer than 100 ms and at most 36000 at one end,
    // however close the track's two end fixes lie and however long the
    // movie: the track still reaches the movie's end (its last fix lasts to
    // it). Two fixes 1 ms apart at the end of a track fitted to an hour's
    // movie used to give 3.6 million fillers.
    void fitPaddingIsBounded_data()
    {
        QTest::addColumn<QList<qint64>>("fixesMs"); // date-times after 12:00:00
        QTest::addColumn<qint64>("length");
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<qint64>("minStep"); // between neighbouring fillers
        const QList<qint64> tail{0, 1000, 1001};
        const QList<qint64> head{0, 1, 1001, 2001};
        const QList<qint64> seconds{0, 1000, 2000};
        QTest::newRow("1 ms tail, an hour") << tail << qint64(3600000) << qint64(0) << qint64(100);
        QTest::newRow("1 ms tail, 10 hours") << tail << qint64(36000000) << qint64(0) << qint64(999);
        QTest::newRow("1 ms head, an hour before") << head << qint64(3602500) << qint64(-3600000) << qint64(100);
        QTest::newRow("1 s steps, 20 hours") << seconds << qint64(72000000) << qint64(0) << qint64(1999);
        QTest::newRow("1 s steps, 10 s") << seconds << qint64(10000) << qint64(0) << qint64(1000);
    }
    void fitPaddingIsBounded()
    {
        QFETCH(QList<qint64>, fixesMs);
        QFETCH(qint64, length);
        QFETCH(qint64, offset);
        QFETCH(qint64, minStep);
        VGpsTrack track;
        for (int i = 0; i < fixesMs.size(); ++i) {
            VGpsData fix = timedFix(i, 0);
            fix.setDateTime(kNoon.addMSecs(fixesMs.at(i)));
            fix.setMediaTime(VMediaTime());
            track.append(fix);
        }
        QVERIFY(track.fitToMovie(length, offset));
        QVERIFY2(track.count() <= fixesMs.size() + 36000, qPrintable(QString::number(track.count())));
        const QDateTime start = kNoon.addMSecs(offset);
        QCOMPARE(track.at(0).dateTime(), start);
        for (int i = 1; i < track.count(); ++i) {
            const qint64 step = track.at(i - 1).dateTime().msecsTo(track.at(i).dateTime());
            const bool ownPair = fixesMs.contains(kNoon.msecsTo(track.at(i).dateTime()))
                                 && fixesMs.contains(kNoon.msecsTo(track.at(i - 1).dateTime()));
            QVERIFY2(step >= (ownPair ? 1 : minStep), qPrintable(QStringLiteral("%1 ms at #%2").arg(step).arg(i)));
        }
        // The last fix lasts from its date-time to the movie's end, within a step.
        const VGpsData& last = track.at(track.count() - 1);
        const qint64 lastAt = start.msecsTo(last.dateTime());
        QVERIFY2(lastAt < length && length - lastAt <= qMax<qint64>(minStep + 1, 1000),
                 qPrintable(QString::number(lastAt)));
        QCOMPARE(lastAt + last.mediaTime().durationInMilliSeconds(), length);
    }

    // Lengths from a movie header are outside input: the longest ones (a
    // crafted header) end with a refusal that leaves the track as it was,
    // lengths up to a thousand years with a bounded track that reaches the
    // end. A length within 30 s of the largest 64-bit value used to make
    // the padding's sum overflow and never end.
    void fitToTheLongestLengthsEnds_data()
    {
        QTest::addColumn<bool>("clip");
        QTest::addColumn<qint64>("length");
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<bool>("fitted");
        const qint64 top = std::numeric_limits<qint64>::max();
        const qint64 bottom = std::numeric_limits<qint64>::min();
        const qint64 thousandYears = 1000LL * 366 * 24 * 3600 * 1000;
        for (const bool clip : {false, true}) {
            const char* kind = clip ? "clip" : "movie";
            QTest::addRow("%s, largest length", kind) << clip << top << qint64(0) << false;
            QTest::addRow("%s, largest length less 1 ms", kind) << clip << top - 1 << qint64(0) << false;
            QTest::addRow("%s, largest length less 29999 ms", kind) << clip << top - 29999 << qint64(0) << false;
            QTest::addRow("%s, largest length less 1 s, offset -1 s", kind)
                << clip << top - 1000 << qint64(-1000) << false;
            QTest::addRow("%s, half the largest length", kind) << clip << top / 2 << qint64(0) << false;
            QTest::addRow("%s, an hour, smallest offset", kind) << clip << qint64(3600000) << bottom << false;
            QTest::addRow("%s, an hour, largest offset", kind) << clip << qint64(3600000) << top << false;
            QTest::addRow("%s, a thousand years", kind) << clip << thousandYears << qint64(0) << true;
            QTest::addRow("%s, a thousand years, a thousand years before", kind)
                << clip << thousandYears << -thousandYears << true;
        }
    }
    void fitToTheLongestLengthsEnds()
    {
        QFETCH(bool, clip);
        QFETCH(qint64, length);
        QFETCH(qint64, offset);
        QFETCH(bool, fitted);
        VGpsTrack track;
        for (int i = 0; i < 3; ++i) {
            VGpsData fix = timedFix(i, 0);
            fix.setMediaTime(VMediaTime());
            track.append(fix);
        }
        track.setValidDataCounts();
        const bool result = clip ? track.fitToClip(length, offset) : track.fitToMovie(length, offset);
        QCOMPARE(result, fitted);
        if (!fitted) {
            QCOMPARE(track.count(), 3);
            for (int i = 0; i < 3; ++i)
                QCOMPARE(track.at(i).dateTime(), kNoon.addSecs(i));
            return;
        }
        // At most 36000 fillers at either end, and the last fix within one
        // filler step of the end.
        QVERIFY2(track.count() <= 3 + 2 * 36000 + 2, qPrintable(QString::number(track.count())));
        const QDateTime start = track.at(0).dateTime();
        QVERIFY(start.isValid());
        const VGpsData& last = track.at(track.count() - 1);
        QVERIFY(last.dateTime().isValid());
        const qint64 rest = length - start.msecsTo(last.dateTime());
        QVERIFY2(rest > 0 && rest <= length / 36000 + 1000, qPrintable(QString::number(rest)));
    }

    void cleanFillsTheStart_data()
    {
        QTest::addColumn<int>("firstMs");
        QTest::addColumn<bool>("filler");
        QTest::newRow("three") << 3000 << false;
        QTest::newRow("six") << 6000 << true;
    }
    void cleanFillsTheStart()
    {
        QFETCH(int, firstMs);
        QFETCH(bool, filler);
        VGpsTrack track;
        for (int i = 0; i < 4; ++i)
            track.dataList().append(timedFix(i, firstMs + i * 1000));
        QVERIFY(track.cleanGPSData(0));
        const int n = firstMs / 1000;
        QCOMPARE(track.count(), 4 + n);
        for (int k = 0; k < n; ++k) {
            QCOMPARE(track.at(k).mediaTime().timeInMilliSeconds(), qint64(k * 1000));
            QCOMPARE(track.at(k).dateTime(), kNoon.addMSecs(-firstMs + k * 1000));
            QCOMPARE(track.at(k).isFiller(), filler);
        }
        QVERIFY(!track.at(n).isFiller());
        QVERIFY(track.isSynchronizedWithMovie());
        QVERIFY(!track.gpsStats().isEmpty());
    }

    void cleanDropsLeadingInvalidFixes()
    {
        VGpsTrack track;
        track.dataList().append(timedFix(0, 0, false));
        track.dataList().append(timedFix(1, 1000, false));
        for (int i = 2; i < 6; ++i)
            track.dataList().append(timedFix(i, i * 1000));
        QVERIFY(track.cleanGPSData(0));
        // Fillers now stand where the unusable fixes were.
        QCOMPARE(track.count(), 6);
        QCOMPARE(track.at(0).latitude(), track.at(2).latitude());
        QCOMPARE(track.validDataCount(ForMap), 6);

        VGpsTrack none;
        none.dataList().append(timedFix(0, 0, false));
        QVERIFY(!none.cleanGPSData(1000));
        QCOMPARE(none.count(), 1);
    }

    void invalidRunsAreReplaced_data()
    {
        QTest::addColumn<int>("run");
        QTest::addColumn<bool>("filler");
        QTest::newRow("four") << 4 << false;
        QTest::newRow("five") << 5 << true;
    }
    void invalidRunsAreReplaced()
    {
        QFETCH(int, run);
        QFETCH(bool, filler);
        VGpsTrack track;
        track.dataList().append(timedFix(0, 0));
        for (int i = 1; i <= run; ++i)
            track.dataList().append(timedFix(i, i * 1000, false));
        track.dataList().append(timedFix(run + 1, (run + 1) * 1000));
        track.dataList().append(timedFix(run + 2, (run + 2) * 1000, false)); // after the last valid fix
        track.cleanInvalidData(ForMap);
        for (int i = 1; i <= run; ++i) {
            QCOMPARE(track.at(i).latitude(), track.at(0).latitude());
            QCOMPARE(track.at(i).altitude(), track.at(0).altitude());
            QCOMPARE(track.at(i).dateTime(), kNoon.addSecs(i));
            QCOMPARE(track.at(i).isFiller(), filler);
            QCOMPARE(track.at(i).speed(), filler ? 0.0 : 5.0);
        }
        QCOMPARE(track.at(run + 2).latitude(), track.at(run + 1).latitude());
        QCOMPARE(track.at(run + 2).dateTime(), kNoon.addSecs(run + 2));
    }

    void cleanFillsTheEnd()
    {
        VGpsTrack track;
        for (int i = 0; i <= 12; ++i)
            track.dataList().append(timedFix(i, i * 1000));
        QVERIFY(track.cleanGPSData(20000));
        QCOMPARE(track.count(), 13 + 7);
        for (int k = 1; k <= 7; ++k) {
            const VGpsData& fix = track.at(12 + k);
            QCOMPARE(fix.dateTime(), kNoon.addSecs(12 + k));
            QCOMPARE(fix.mediaTime().timeInMilliSeconds(), qint64((12 + k) * 1000));
            QVERIFY(fix.isFiller());
        }
    }

    // A movie length far beyond the track (a broken duration) adds at most
    // the track's own length in fillers; the rest stays a gap.
    void fillIsBounded_data()
    {
        QTest::addColumn<qint64>("durationMs");
        QTest::addColumn<int>("count");
        QTest::newRow("within the track's length") << qint64(20000) << 13 + 7;
        QTest::newRow("12 s beyond the track") << qint64(25000) << 13 + 12;
        QTest::newRow("1e9 seconds") << qint64(1000000000000LL) << 13 + 13;
    }
    void fillIsBounded()
    {
        QFETCH(qint64, durationMs);
        QFETCH(int, count);
        VGpsTrack track;
        for (int i = 0; i <= 12; ++i)
            track.dataList().append(timedFix(i, i * 1000));
        QVERIFY(track.cleanGPSData(durationMs));
        QCOMPARE(track.count(), count);
        QCOMPARE(track.at(count - 1).dateTime(), kNoon.addSecs(count - 1));
        QVERIFY(track.at(count - 1).isFiller());
    }

    // Media times far into a movie (a broken media-time sentence) put at
    // most a fixed number of fillers in front; the fill at the end stays as
    // the movie needs it.
    void startFillIsCapped()
    {
        VGpsTrack track;
        for (int i = 0; i < 3; ++i) {
            VGpsData fix = timedFix(i, 0);
            fix.setMediaTime(VMediaTime(520203300 + i * 600, 0, 600)); // 867005.5 s on
            track.dataList().append(fix);
        }
        QVERIFY(track.cleanGPSData(600000));
        QCOMPARE(track.count(), 36000 + 3 + 597); // fillers dated 3 s to 599 s after the first fix
        QCOMPARE(track.at(0).mediaTime().timeInMilliSeconds(), qint64(0));
        QCOMPARE(track.at(35999).mediaTime().timeInMilliSeconds(), qint64(35999000));
        QCOMPARE(track.at(36000).mediaTime().timeValue(), qint64(520203300));
        QVERIFY(track.at(36000 + 3 + 596).isFiller());
    }

    void timeStampDelta()
    {
        VGpsTrack track;
        track.dataList().append(timedFix(0, 0));
        VGpsData same = timedFix(0, 500);
        track.dataList().append(same);
        VGpsData later = timedFix(0, 1000);
        later.setDateTime(kNoon.addMSecs(200));
        track.dataList().append(later);
        QCOMPARE(track.milliTimeStampDelta(), qint64(200));
        VGpsTrack single;
        single.dataList().append(timedFix(0, 0));
        QCOMPARE(single.milliTimeStampDelta(), qint64(0));
    }
};

MW_TEST_MAIN(TestFitting)
#include "tst_fitting.moc"
