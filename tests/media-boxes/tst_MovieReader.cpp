/*
 * Checks MovieReader against fixture movies made by ffmpeg, comparing its track tables and
 * per-sample offsets, sizes, decode times and key flags with what ffprobe reports for the same
 * file. Each test asks for a fixture in the shared temporary directory, opens it with a fresh
 * reader and compares field by field. initTestCase skips the whole run when the tools are absent.
 * Further tests cover time-to-sample lookup, mdta metadata items, random byte damage inside the
 * movie box, and files the reader must refuse.
 */
#include "MovieFixtures.h"
#include "MovieReader.h"

#include <MwTestSupport.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

using namespace MovieBoxes;

Q_DECLARE_METATYPE(MovieFixtures::Kind)

namespace
{
// Maps a handler four-character code to ffprobe's codec_type words so track kinds can be compared
// as strings; three handler codes count as subtitle and any handler not listed is reported as
// "data".
QString codecTypeOf(quint32 handler)
{
    switch (handler) {
    case fourcc("vide"):
        return "video";
    case fourcc("soun"):
        return "audio";
    case fourcc("text"):
    case fourcc("sbtl"):
    case fourcc("subt"):
        return "subtitle";
    default:
        return "data";
    }
}
} // namespace

class TestMovieReader : public QObject
{
    Q_OBJECT

private:
    // Holds every fixture of the run and is deleted with the test object, so fixtures from
    // different tests share one directory.
    QTemporaryDir mDir;
    // Stops the whole run with qFatal when ffmpeg could not make the fixture, so no test goes on
    // with an empty path.
    QString fixture(MovieFixtures::Kind kind)
    {
        const QString path = MovieFixtures::make(mDir.path(), kind);
        if (path.isEmpty())
            qFatal("could not make a fixture with ffmpeg");
        return path;
    }

private slots:
    void initTestCase()
    {
        if (!MovieFixtures::toolsAvailable())
            QSKIP("ffmpeg/ffprobe not installed");
        QVERIFY(mDir.isValid());
    }

    // Each row names one fixture layout; samplesMatchFfprobePackets reuses these same rows.
    void tracksMatchFfprobe_data()
    {
        QTest::addColumn<MovieFixtures::Kind>("kind");
        QTest::newRow("mp4") << MovieFixtures::Mp4;
        QTest::newRow("mp4 fast start") << MovieFixtures::Mp4FastStart;
        QTest::newRow("mov text+timecode") << MovieFixtures::MovAll;
        QTest::newRow("mov 64-bit headers") << MovieFixtures::MovWideHeaders;
    }

    void tracksMatchFfprobe()
    {
        QFETCH(MovieFixtures::Kind, kind);
        const QString path = fixture(kind);
        MovieReader r;
        QVERIFY2(r.open(path), qPrintable(r.errorString()));
        const QJsonArray streams = MovieFixtures::streams(path);
        QCOMPARE(r.trackCount(), streams.size());
        for (int i = 0; i < streams.size(); ++i) {
            const QJsonObject s = streams[i].toObject();
            const TrackInfo t = r.track(i);
            QCOMPARE(codecTypeOf(t.handlerType), s.value("codec_type").toString());
            QCOMPARE(fourccToString(t.sampleEntryType), s.value("codec_tag_string").toString());
            // ffprobe writes the time base as a fraction, so a time scale of 12800 must read
            // "1/12800".
            QCOMPARE(QString("1/%1").arg(t.timeScale), s.value("time_base").toString());
            QCOMPARE(QString::number(t.sampleCount), s.value("nb_frames").toString());
            // ffprobe gives the duration after the edit list's start (audio priming).
            const qint64 skipped = t.edits.size() == 1 ? t.edits[0].mediaTime : 0;
            // Example: with one edit starting at media time 1024 and sample durations summing to
            // 45056, ffprobe's duration_ts must be 44032.
            QCOMPARE(qint64(t.sampleDurationSum) - skipped, qint64(s.value("duration_ts").toDouble()));
            if (t.handlerType == fourcc("vide")) {
                QCOMPARE(t.width, 160);
                QCOMPARE(t.height, 120);
            }
        }
        // isQuickTime must be true exactly for the .mov fixtures and false for the .mp4 ones.
        QCOMPARE(r.isQuickTime(), path.endsWith(".mov"));
    }

    // Offsets, sizes and times of every sample equal ffprobe's packets.
    void samplesMatchFfprobePackets_data() { tracksMatchFfprobe_data(); }

    void samplesMatchFfprobePackets()
    {
        QFETCH(MovieFixtures::Kind, kind);
        const QString path = fixture(kind);
        MovieReader r;
        QVERIFY(r.open(path));
        const QJsonArray packets = MovieFixtures::packets(path);
        // ffprobe lists packets interleaved across tracks, so a per-track counter turns each
        // packet into that track's next sample index.
        QVector<quint32> next(r.trackCount(), 0);
        for (const QJsonValue& v : packets) {
            const QJsonObject p = v.toObject();
            const int track = p.value("stream_index").toInt();
            const quint32 index = next[track]++;
            SampleInfo s;
            QVERIFY(r.sampleInfo(track, index, &s));
            // ffprobe's JSON gives pos and size as strings, hence the string-to-number conversion.
            QCOMPARE(s.offset, qint64(p.value("pos").toString().toLongLong()));
            QCOMPARE(qint64(s.size), qint64(p.value("size").toString().toLongLong()));
            const TrackInfo t = r.track(track);
            // Decode times are compared only when the track has a single edit, shifted by its
            // media time; e.g. a decode time of 2048 with media time 1024 must equal dts 1024.
            if (t.edits.size() == 1) {
                const qint64 dts = qint64(s.decodeTime) - t.edits[0].mediaTime;
                QCOMPARE(dts, qint64(p.value("dts").toDouble()));
            }
            // ffprobe's packet flags start with 'K' for key frames, which must agree with the
            // reader's sync flag.
            QCOMPARE(s.sync, p.value("flags").toString().startsWith('K'));
        }
        // ffmpeg leaves out a text sample that its edit list does not reach.
        for (int t = 0; t < r.trackCount(); ++t) {
            // A text track may end one sample short of the reader's count; every other track must
            // have had each of its samples matched to a packet.
            if (r.track(t).handlerType == fourcc("text"))
                QVERIFY(next[t] + 1 >= r.track(t).sampleCount);
            else
                QCOMPARE(next[t], r.track(t).sampleCount);
        }
        // The bytes read are the packet's bytes (checked on the last text sample).
        const int text = r.firstTrackOfType(fourcc("text"));
        // Only runs when the fixture has a text track; sample 1 must read back as the exact
        // expected payload bytes.
        if (text >= 0) {
            const QByteArray sample = r.readSample(text, 1);
            QCOMPARE(sample, QByteArray("\x00\x05Hello", 7));
        }
    }

    void sampleAtTime_data()
    {
        QTest::addColumn<quint64>("time");
        QTest::addColumn<qint64>("index");
        // Video of 25 frames/s in a 1/12800 time base: 512 units a frame.
        QTest::newRow("start") << quint64(0) << qint64(0);
        QTest::newRow("inside first") << quint64(511) << qint64(0);
        QTest::newRow("boundary") << quint64(512) << qint64(1);
        // 99 × 512 + 3 = 50691 lies inside frame 99, which spans 50688 to 51199.
        QTest::newRow("last") << quint64(99 * 512 + 3) << qint64(99);
        // 100 × 512 = 51200 is the first time past the 100-frame video, so no sample is found.
        QTest::newRow("at end") << quint64(100 * 512) << qint64(-1);
        QTest::newRow("far past end") << quint64(1) << qint64(-1);
    }

    void sampleAtTime()
    {
        QFETCH(quint64, time);
        QFETCH(qint64, index);
        MovieReader r;
        QVERIFY(r.open(fixture(MovieFixtures::Mp4)));
        const int video = r.firstTrackOfType(fourcc("vide"));
        QVERIFY(video >= 0);
        // The row times assume 512 units a frame, which holds only for a 12800 time base, so that
        // is checked first.
        QCOMPARE(r.track(video).timeScale, 12800u);
        // The "far past end" row's time is set here to 2^40 units, far beyond the movie's length.
        if (QByteArray(QTest::currentDataTag()) == "far past end")
            time = quint64(1) << 40;
        QCOMPARE(r.sampleIndexAtTime(video, time), index);
    }

    void mdtaItems()
    {
        MovieReader r;
        QVERIFY(r.open(fixture(MovieFixtures::MovAll)));
        MetadataItem item;
        // The MovAll fixture carries one mdta item under this key; a missing key must return false
        // even with a null output pointer.
        QVERIFY(r.metadataItem("com.travlen.test", &item));
        QCOMPARE(item.text(), QString("hello"));
        QCOMPARE(item.dataType, 1u);
        QVERIFY(!r.metadataItem("com.travlen.absent", nullptr));
        MovieReader plain;
        QVERIFY(plain.open(fixture(MovieFixtures::Mp4)));
        QVERIFY(plain.metadataItems().isEmpty());
    }

    // Damaged movie boxes are refused or read within bounds, never a crash
    // (this test is most useful in a sanitizer build).
    void damagedMovieBoxesAreSafe()
    {
        QFile f(fixture(MovieFixtures::MovAll));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray original = f.readAll();
        // The size field sits 4 bytes before the type, so this is the start of the last "moov" box
        // found.
        const int moov = original.lastIndexOf("moov") - 4;
        QVERIFY(moov > 0);
        const QString path = QDir(mDir.path()).filePath("damaged.mov");
        quint32 seed = 12345;
        // Fixed-seed generator, so every run damages the same bytes and a failure repeats; the
        // shift drops the low bits.
        auto random = [&seed] {
            seed = seed * 1103515245u + 12345u;
            return seed >> 8;
        };
        int opened = 0;
        for (int round = 0; round < 300; ++round) {
            QByteArray bytes = original;
            // Round r changes 1 + r % 4 bytes (round 5 changes 2) anywhere from the movie box to
            // the file end; every third round writes 0xFF, the rest write random bytes.
            for (int k = 0; k < 1 + round % 4; ++k) {
                const int at = moov + int(random() % quint32(bytes.size() - moov));
                bytes[at] = char(round % 3 == 0 ? 0xFF : random());
            }
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(bytes);
            out.close();
            MovieReader r;
            // Refusal is an accepted outcome; only files that still open are read further.
            if (!r.open(path))
                continue;
            ++opened;
            for (int t = 0; t < r.trackCount(); ++t) {
                const TrackInfo info = r.track(t);
                SampleInfo s;
                if (info.sampleCount > 0) {
                    r.sampleInfo(t, info.sampleCount - 1, &s);
                    r.readSample(t, 0);
                    r.readSample(t, info.sampleCount - 1);
                }
                // One past the last sample must be refused even in a damaged file.
                QVERIFY(!r.sampleInfo(t, info.sampleCount, &s));
                r.sampleIndexAtTime(t, info.sampleDurationSum / 2);
            }
            r.metadataItems();
        }
        // At least one damaged file must open, otherwise the reading calls above were never
        // exercised.
        QVERIFY(opened > 0);
    }

    void refusesUnusableFiles_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("fragmented") << "fragmented";
        QTest::newRow("missing") << "missing";
        QTest::newRow("empty") << "empty";
        QTest::newRow("not a movie") << "text";
        QTest::newRow("movie box cut short") << "cut";
        QTest::newRow("box size past parent") << "badsize";
    }

    // Builds one bad file per row: "missing" writes nothing, so the path does not exist, and
    // "empty" writes zero bytes.
    void refusesUnusableFiles()
    {
        QFETCH(QString, what);
        QString path = QDir(mDir.path()).filePath("bad-" + what);
        if (what == "fragmented") {
            path = fixture(MovieFixtures::Mp4Fragmented);
        } else if (what != "missing") {
            QByteArray bytes;
            if (what == "text") {
                bytes = QByteArray("this is not a movie file at all, just words\n").repeated(10);
            } else if (what == "cut" || what == "badsize") {
                QFile f(fixture(MovieFixtures::Mp4FastStart));
                QVERIFY(f.open(QIODevice::ReadOnly));
                // "cut" keeps only these bytes, so the movie box ends before its stated size.
                bytes = f.read(600); // ftyp and the start of the movie box
                if (what == "badsize") {
                    // readAll returns the rest after the first read, so prepending rebuilds the
                    // whole file.
                    bytes = f.readAll().prepend(bytes);
                    // The first box inside the movie box claims more than its parent holds.
                    const int moov = bytes.indexOf("moov");
                    QVERIFY(moov > 0);
                    // Four bytes past the "moov" type is the first byte of the first child box's
                    // big-endian size, so this makes that size far larger than the movie box.
                    bytes[moov + 4] = char(0x7F);
                }
            }
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        MovieReader r;
        // After a refusal the reader must be closed, explain why, report no tracks and refuse
        // sample lookups.
        QVERIFY(!r.open(path));
        QVERIFY(!r.isOpen());
        QVERIFY(!r.errorString().isEmpty());
        QCOMPARE(r.trackCount(), 0);
        SampleInfo s;
        QVERIFY(!r.sampleInfo(0, 0, &s));
    }
};

MW_TEST_MAIN(TestMovieReader)
#include "tst_MovieReader.moc"
