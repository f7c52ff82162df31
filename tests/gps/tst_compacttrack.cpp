#include "MwTestSupport.h"
#include "ReceiverNmea.h"

#include <VAppSettings.h>
#include <VGpsTrack.h>

#include <QTemporaryDir>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace
{
// A camera's log at 10 Hz, written here: each fix an RMC, VTG, GGA, GSA and
// GSV sentence, moving north-east at 24 knots from 47 N 8 E.
QByteArray cameraLog(int fixes)
{
    QByteArray out;
    out.reserve(fixes * 400);
    const QDateTime start(QDate(2011, 3, 23), QTime(10, 0), Qt::UTC);
    for (int i = 0; i < fixes; ++i) {
        const QDateTime at = start.addMSecs(i * 100LL);
        const QByteArray time = at.toString(QStringLiteral("hhmmss.zz")).left(9).toLatin1();
        const double minutes = i * 0.0001;
        const QByteArray lat = "47" + QByteArray::number(minutes, 'f', 4).rightJustified(7, '0');
        const QByteArray lon = "008" + QByteArray::number(minutes * 0.7, 'f', 4).rightJustified(7, '0');
        out += ReceiverNmea::sentence("GPRMC," + time + ",A," + lat + ",N," + lon + ",E,024.3,087.5,230311,,,A");
        out += ReceiverNmea::sentence("GPVTG,087.5,T,,M,024.3,N,045.0,K,A");
        out += ReceiverNmea::sentence("GPGGA," + time + "," + lat + ",N," + lon + ",E,1,09,0.9,"
                                      + QByteArray::number(400 + (i % 600) / 10.0, 'f', 1) + ",M,47.0,M,,");
        out += ReceiverNmea::sentence("GPGSA,A,3,04,05,09,12,17,24,28,,,,,,1.8,0.9,1.5");
        out += ReceiverNmea::sentence("GPGSV,3,1,11,04,40,083,46,05,17,308,41,09,07,344,39,12,22,228,45");
    }
    return out;
}

bool write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// What a fix shows.
QString shown(const VGpsData& fix)
{
    return QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10")
        .arg(fix.mediaTime().timeValue())
        .arg(fix.mediaTime().duration())
        .arg(fix.dateTime().toMSecsSinceEpoch())
        .arg(fix.latitude(), 0, 'f', 9)
        .arg(fix.longitude(), 0, 'f', 9)
        .arg(fix.speed())
        .arg(fix.speedIsEstimate())
        .arg(fix.distanceTravelled(), 0, 'f', 6)
        .arg(fix.altitude())
        .arg(fix.course());
}

// What a fix shows and what is written of it.
QString describe(const VGpsData& fix)
{
    return shown(fix) + QLatin1Char(' ') + fix.toString(QStringLiteral("nmea-raw"), true, true, false);
}
} // namespace

// A track read with loadCompact() keeps its file's text compressed: its fixes
// can be let go, and come back as they were read.
class TestCompactTrack : public QObject
{
    Q_OBJECT

    QTemporaryDir mDir;

    QString logFile(const QString& name, const QByteArray& text)
    {
        const QString path = mDir.filePath(name);
        return write(path, text) ? path : QString();
    }

private slots:
    void cleanup() { VAppSettings::resetForTesting(); }

    // An hour at 10 Hz: the list and its texts take hundreds of bytes a fix,
    // the kept text some tens, and what the track shows without its fixes
    // (their number, the counts, the statistics) stays.
    void hourAt10HzHeldCompact()
    {
        const QString path = logFile(QStringLiteral("hour.nmea"), cameraLog(36000));
        QVERIFY(!path.isEmpty());
        VGpsTrack track;
        QVERIFY(track.loadCompact(path));
        track.calculateStats(false);
        QCOMPARE(track.count(), 36000);
        QVERIFY(track.isCompact());
        const qint64 full = track.heldBytes();
        QVERIFY2(full > 36000LL * 300, qPrintable(QString::number(full)));
        const int forMap = track.validDataCount(ForMap);
        QCOMPARE(forMap, 36000);
        const double maxSpeed = track.gpsStats().maxSpeed();

        track.letFixesGo();
        QVERIFY(!track.holdsFixes());
        const qint64 kept = track.heldBytes();
        QVERIFY2(kept < 36000LL * 55, qPrintable(QStringLiteral("%1 bytes a fix").arg(kept / 36000.0)));
        qInfo("held: %.1f bytes a fix, compact: %.1f", full / 36000.0, kept / 36000.0);
        QCOMPARE(track.count(), 36000);
        QVERIFY(!track.isEmpty());
        QCOMPARE(track.validDataCount(ForMap), forMap);
        QCOMPARE(track.calculateValidDataCount(ForMap), forMap);
        QCOMPARE(track.gpsStats().maxSpeed(), maxSpeed);
        QVERIFY(!track.holdsFixes());

        QCOMPARE(track.at(35999).latitude(), 47.0 + 3.5999 / 60.0);
        QVERIFY(track.holdsFixes());
        QCOMPARE(track.heldBytes(), full);
    }

    // The fixes read again are those the file gave, with the media times,
    // distances and estimated speeds the reading worked out, whatever the
    // receiver left out; the look-ups find the same fixes.
    void fixesReadAgainAsRead_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("camera at 10 Hz") << cameraLog(3000);
        QTest::newRow("cold start and lost fixes, GGA first") << ReceiverNmea::log(3, 40, {5, 6, 20}, true);
        QTest::newRow("cold start and lost fixes, RMC first") << ReceiverNmea::log(2, 40, {0, 39}, false);
    }

    void fixesReadAgainAsRead()
    {
        QFETCH(QByteArray, text);
        const QString path = logFile(QStringLiteral("log.nmea"), text);
        VGpsTrack plain;
        QVERIFY(plain.load(path, QStringLiteral("nmea-raw")));
        VGpsTrack compact;
        QVERIFY(compact.loadCompact(path));
        compact.letFixesGo();
        QVERIFY(!compact.holdsFixes());
        QCOMPARE(compact.count(), plain.count());
        for (int i = 0; i < plain.count(); ++i)
            QCOMPARE(describe(compact.at(i)), describe(plain.at(i)));
        QCOMPARE(compact.latestError(), plain.latestError());
        for (int type = 0; type < kGpsValidTypeCount; ++type)
            QCOMPARE(compact.validDataCount(GpsValidType_t(type)), plain.validDataCount(GpsValidType_t(type)));
        compact.letFixesGo();
        const double last = plain.maxMediaTime();
        for (double seconds : {0.0, last / 3, last / 2, last})
            QCOMPARE(compact.indexByMediaTime(seconds), plain.indexByMediaTime(seconds));
    }

    // A change makes the kept text stale: the track holds its fixes from
    // then on, changed, and so does a copy of it.
    void changeKeepsTheFixes_data()
    {
        QTest::addColumn<int>("change");
        QTest::newRow("through the list") << 0;
        QTest::newRow("fitting to a movie") << 1;
        QTest::newRow("smoothing") << 2;
        QTest::newRow("appended fix") << 3;
    }

    void changeKeepsTheFixes()
    {
        QFETCH(int, change);
        const QString path = logFile(QStringLiteral("change.nmea"), cameraLog(600));
        VGpsTrack track;
        QVERIFY(track.loadCompact(path));
        track.letFixesGo();
        switch (change) {
        case 0: track.dataList()[10].setLatitude(12.5); break;
        case 1: QVERIFY(track.fitToMovie(30000, 0)); break;
        case 2: track.interpolateShiftPoints(); break;
        default: track.append(track.at(599)); break;
        }
        QVERIFY(!track.isCompact());
        const QString changed = describe(track.at(10)) + QString::number(track.count());
        track.letFixesGo();
        QVERIFY(track.holdsFixes());
        QCOMPARE(describe(track.at(10)) + QString::number(track.count()), changed);
        VGpsTrack copy;
        copy = track;
        QVERIFY(!copy.isCompact());
        QCOMPARE(describe(copy.at(10)) + QString::number(copy.count()), changed);
    }

    // A track read from elsewhere (a movie's own track, as an import reads
    // it) becomes compact once written to a file that reads back as the
    // same fixes, their texts then with the media time the file gave them;
    // one the file gives otherwise stays as it is, held.
    void compactAsWritten_data()
    {
        QTest::addColumn<bool>("changedAfterReading");
        QTest::newRow("as read") << false;
        QTest::newRow("changed after reading") << true;
    }

    void compactAsWritten()
    {
        QFETCH(bool, changedAfterReading);
        VGpsTrack track;
        QVERIFY(track.parseNmea(cameraLog(900)));
        if (changedAfterReading)
            track.dataList()[5].setLatitude(12.5); // the raw text, which is written, says otherwise
        QVERIFY(!track.isCompact());
        const QString path = mDir.filePath(QStringLiteral("written.nmea"));
        QVERIFY(track.save(path, QString(), QStringLiteral("nmea-raw"), true, false, false, 1.0, false, true, true,
                           true, true, QStringLiteral("png")));
        const QString fifth = shown(track.at(5));
        const QByteArray fifthText = track.at(5).rawDataBytes();
        QCOMPARE(track.keepCompactAsWritten(path), !changedAfterReading);
        QCOMPARE(track.isCompact(), !changedAfterReading);
        track.letFixesGo();
        QCOMPARE(track.holdsFixes(), changedAfterReading);
        QCOMPARE(track.count(), 900);
        QCOMPARE(shown(track.at(5)), fifth);
        QVERIFY(track.at(5).rawDataBytes().startsWith(fifthText));
    }

    // Several threads may read one track that none changes: a reader that
    // looks while another reads the let-go fixes again sees the whole track
    // (its number of fixes, the fixes themselves), never a half-read one.
    void readersDuringReadingAgainSeeTheWholeTrack()
    {
        const QString path = logFile(QStringLiteral("shared.nmea"), cameraLog(20000));
        VGpsTrack track;
        QVERIFY(track.loadCompact(path));
        const int n = track.count();
        const QString last = describe(track.at(n - 1));
        for (int round = 0; round < 5; ++round) {
            track.letFixesGo();
            std::atomic<bool> done{false};
            std::thread first([&track, &done] {
                (void)track.at(0);
                done = true;
            });
            int partial = 0;
            while (!done.load()) {
                if (track.count() != n)
                    ++partial;
            }
            first.join();
            QCOMPARE(partial, 0);
            QCOMPARE(track.count(), n);
            QCOMPARE(describe(track.at(n - 1)), last);
        }
    }

    // A track read from its file and written again gives the same file: one
    // media-time sentence a fix, however often it is saved and read back.
    void trackWrittenAgainKeepsItsFile()
    {
        const QString path = mDir.filePath(QStringLiteral("again.nmea"));
        VGpsTrack track;
        QVERIFY(track.parseNmea(cameraLog(50)));
        const auto save = [&path](const VGpsTrack& t) {
            return t.save(path, QString(), QStringLiteral("nmea-raw"), true, false, false, 1.0, false, true, true,
                          true, true, QStringLiteral("png"));
        };
        const auto contents = [&path] {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        QVERIFY(save(track));
        QVERIFY(track.keepCompactAsWritten(path));
        const QByteArray first = contents();
        QCOMPARE(first.count("$GPEMT,"), 50);
        for (int round = 0; round < 2; ++round) {
            VGpsTrack read;
            QVERIFY(read.loadCompact(path));
            read.letFixesGo();
            QVERIFY(save(read));
            QCOMPARE(contents(), first);
        }
    }

    // A copy of a compact track is compact, independent of its source.
    void copiesStayCompact()
    {
        const QString path = logFile(QStringLiteral("copy.nmea"), cameraLog(600));
        VGpsTrack track;
        QVERIFY(track.loadCompact(path));
        const QString first = describe(track.at(0));
        track.letFixesGo();
        std::unique_ptr<VGpsTrack> copy(track.clone());
        QVERIFY(!copy->holdsFixes());
        QCOMPARE(copy->count(), 600);
        QCOMPARE(copy->validDataCount(ForMap), track.validDataCount(ForMap));
        QCOMPARE(describe(copy->at(0)), first);
        QVERIFY(!track.holdsFixes());
        copy->dataList()[0].setLatitude(1.0);
        QCOMPARE(describe(track.at(0)), first);
    }

    // Tracks that their owner lets rest hold their fixes after a look at
    // them until a few others were looked at: what is held stays bounded
    // however many are looked at, and none goes while it is being read.
    void restingTracksLetGoAfterOthers()
    {
        const QString path = logFile(QStringLiteral("rest.nmea"), cameraLog(300));
        std::vector<std::unique_ptr<VGpsTrack>> tracks;
        for (int i = 0; i < 7; ++i) {
            tracks.emplace_back(new VGpsTrack);
            QVERIFY(tracks.back()->loadCompact(path));
            tracks.back()->letFixesGo();
            tracks.back()->setLetGoWhenIdle(true);
        }
        for (auto& track : tracks)
            QCOMPARE(track->at(299).dateTime(), tracks.front()->at(299).dateTime());
        // Nothing goes before the event loop runs.
        for (auto& track : tracks)
            QVERIFY(track->holdsFixes());
        const auto held = [&tracks] {
            int count = 0;
            for (auto& track : tracks)
                count += track->holdsFixes() ? 1 : 0;
            return count;
        };
        QTRY_COMPARE(held(), 4);
        QVERIFY(!tracks[0]->holdsFixes());
        QVERIFY(!tracks[2]->holdsFixes());
        QVERIFY(tracks[6]->holdsFixes());
        // A track that ends with a letting go queued is simply gone.
        tracks[0]->at(0);
        tracks.erase(tracks.begin() + 3);
        QCoreApplication::processEvents();
        QVERIFY(tracks[0]->holdsFixes());
        QVERIFY(held() <= 4);
        // A track its owner lets rest that is read from its file anew
        // counts as looked at.
        QVERIFY(tracks[3]->loadCompact(path));
        QVERIFY(tracks[3]->holdsFixes());
        for (int i = 4; i < 6; ++i)
            tracks[i]->letFixesGo();
        for (int i = 4; i < 6; ++i)
            tracks[i]->at(0);
        tracks[0]->letFixesGo();
        tracks[0]->at(0);
        tracks[1]->letFixesGo();
        tracks[1]->at(0);
        QTRY_VERIFY(!tracks[3]->holdsFixes());
        // Left alone by its owner, a track keeps what it holds.
        tracks[1]->at(0);
        tracks[1]->setLetGoWhenIdle(false);
        for (int i = 2; i < 6; ++i) {
            tracks[i]->letFixesGo();
            tracks[i]->at(0);
        }
        QCoreApplication::processEvents();
        QVERIFY(tracks[1]->holdsFixes());
    }
};

MW_TEST_MAIN(TestCompactTrack)
#include "tst_compacttrack.moc"
