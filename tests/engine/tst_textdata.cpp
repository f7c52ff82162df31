// The GPS text track and the metadata items of a movie through the engine
// library: reading samples into the GPS record, adding and removing samples,
// and 'mdta' items.

#include "EngineLibrary.h"
#include "MovieFixtures.h"

#include <MwClaimedSampleSizes.h>
#include <MwPeakGrowth.h>
#include <MwTestSupport.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstring>

namespace
{
const QByteArray kRmc = "$GPRMC,001515.00,A,3709.95705,N,11310.27908,W,0.358,147.54,011010,,,*34";
const QByteArray kGga = "$GPGGA,001515,3709.95705,N,11310.27908,W,,13,1.09,1307.3,M,,M,,*76";

QByteArray withChecksum(const QByteArray& body)
{
    unsigned char sum = 0;
    for (char c : body)
        sum ^= static_cast<unsigned char>(c);
    return "$" + body + "*" + QByteArray::number(sum, 16).rightJustified(2, '0').toUpper();
}

const QByteArray kVtg = withChecksum("GPVTG,150.00,T,,M,1.500,N,2.778,K,");

QTMetaData freshRecord()
{
    QTMetaData record;
    std::memset(&record, 0, sizeof record);
    return record;
}

VMovieTextData textRequest(int operation, const QByteArray& text, intptr_t startMs, intptr_t durationMs)
{
    VMovieTextData request;
    std::memset(&request, 0, sizeof request);
    request.operation = operation;
    request.timeValue = startMs;
    request.duration = durationMs;
    request.length = text.size();
    request.data = const_cast<char*>(text.constData());
    return request;
}

VMovieTextData itemRequest(const QByteArray& key, int mode, void* value, intptr_t length)
{
    VMovieTextData request;
    std::memset(&request, 0, sizeof request);
    request.kindOrKey = reinterpret_cast<intptr_t>(key.constData());
    request.keyLength = key.size();
    request.operation = mode;
    request.data = value;
    request.length = length;
    return request;
}
} // namespace

class TestTextData : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup() { QCoreApplication::processEvents(); } // lets closed movies release their timers
    void nextMetaDataWalksTheTrack();
    void textDataRequestsAreChecked();
    void samplesAreAddedAndTheTrackRemoved();
    void metadataItemsRoundTrip();
    void stagedSamplesReachTheFile();
    void otherTextTracksAreLeftAlone_data();
    void otherTextTracksAreLeftAlone();
    void emptySamplesHideNoFix_data();
    void emptySamplesHideNoFix();
    void damagedSampleSizes();

private:
    QString path(const QString& name) const { return mDir.filePath(name); }
    int32_t open(const QString& name) { return mEngine.QTP_OpenMovieWithoutWindow(path(name).toUtf8().constData(), 1); }

    EngineLibrary mEngine;
    QTemporaryDir mDir;
};

void TestTextData::initTestCase()
{
    QVERIFY2(mEngine.load(), qPrintable(mEngine.library.errorString() + mEngine.missing.join(' ')));
    QVERIFY(mDir.isValid());
    // A QuickTime movie whose text track holds NMEA samples: RMC and GGA,
    // then VTG, then a sample too short to parse, then one of 3000 bytes.
    QFile srt(path("gps.srt"));
    QVERIFY(srt.open(QIODevice::WriteOnly));
    srt.write("1\n00:00:00,000 --> 00:00:01,000\n" + kRmc + "\n" + kGga + "\n\n");
    srt.write("2\n00:00:01,000 --> 00:00:02,000\n" + kVtg + "\n\n");
    srt.write("3\n00:00:02,000 --> 00:00:03,000\nshort\n\n");
    srt.write("4\n00:00:03,000 --> 00:00:04,000\n$GPZZZ," + QByteArray(2993, 'x') + "\n\n");
    srt.close();
    QVERIFY(MovieFixtures::ffmpeg({"-f", "lavfi", "-i", "testsrc=s=160x90:r=10:d=4", "-i", path("gps.srt"), "-c:v",
                                   "libx264", "-preset", "ultrafast", "-c:s", "mov_text", path("gps.mov")}));
    QVERIFY(MovieFixtures::makePatternMovie(path("plain.mp4"), "160x90", 10, "4"));
    QVERIFY(QFile::copy(path("plain.mp4"), path("items.mp4")));
}

void TestTextData::nextMetaDataWalksTheTrack()
{
    const int32_t movie = open("gps.mov");
    QTMetaData record = freshRecord();

    // A record without time scale starts the walk at 0 and learns the scale;
    // the sample at 0 is reported as 0.0, not as a failure.
    QCOMPARE(mEngine.QTP_GetNextMetaData(movie, &record, 0.0f), 0.0f);
    QVERIFY(record.timeScale > 0);
    QCOMPARE(record.textFlag, 1);
    // The sample's bytes as stored (QuickTime text: a length, then the text).
    QVERIFY(QByteArray(record.text, sizeof record.text).contains(kRmc + "\n" + kGga));
    QCOMPARE(QByteArray(record.utc), QByteArray("001515"));
    QCOMPARE(QByteArray(record.date), QByteArray("011010"));
    QVERIFY(qAbs(record.latitude - 37.1659508) < 1e-6);
    QVERIFY(qAbs(record.longitude + 113.171318) < 1e-6);
    QCOMPARE(record.speed, 0.358f);
    QCOMPARE(record.satellitesTracked, 13);
    QCOMPARE(record.altitude, 1307.3f);
    QCOMPARE(record.valid, 0); // the GGA sentence came last, with no fix quality

    // Next sample: VTG replaces course and speed; the RMC and GGA fields stay.
    QCOMPARE(mEngine.QTP_GetNextMetaData(movie, &record, 0.0f), 1.0f);
    QCOMPARE(record.seconds, 1.0f);
    QCOMPARE(record.course, 150.0f);
    QCOMPARE(record.speed, 1.5f);
    QCOMPARE(record.satellitesTracked, 13);
    QCOMPARE(QByteArray(record.date), QByteArray("011010"));

    // A sample under 20 bytes: its time, but no text and no fields.
    const QByteArray before(record.text, sizeof record.text);
    QCOMPARE(mEngine.QTP_GetNextMetaData(movie, &record, 0.0f), 2.0f);
    QCOMPARE(record.textFlag, 0);
    QCOMPARE(QByteArray(record.text, sizeof record.text), before);
    QCOMPARE(record.course, 150.0f);

    // 3000 bytes: the first 2048 land in the record.
    QCOMPARE(mEngine.QTP_GetNextMetaData(movie, &record, 0.0f), 3.0f);
    QCOMPARE(record.textFlag, 1);
    QCOMPARE(int(std::strlen(record.text)), 2048);

    // Past the last sample (the muxer may close the track with empty ones).
    float next;
    int empty = 0;
    while ((next = mEngine.QTP_GetNextMetaData(movie, &record, 0.0f)) >= 0.0f && empty < 3) {
        QCOMPARE(record.textFlag, 0);
        ++empty;
    }
    QCOMPARE(next, -1.0f);
    QCOMPARE(mEngine.QTP_CloseMovie(movie), 1);

    // A movie without a text track leaves the record alone.
    const int32_t plain = open("plain.mp4");
    QTMetaData untouched = freshRecord();
    QCOMPARE(mEngine.QTP_GetNextMetaData(plain, &untouched, 0.0f), -1.0f);
    QCOMPARE(untouched.timeScale, intptr_t(0));
    QCOMPARE(mEngine.QTP_CloseMovie(plain), 1);
}

void TestTextData::textDataRequestsAreChecked()
{
    const int32_t movie = open("gps.mov");
    QTMetaData record = freshRecord();
    VMovieTextData request = textRequest(0, QByteArray(), 0, 0);
    request.data = &record;
    QCOMPARE(mEngine.QTP_GetTextData(movie, &request), 0); // the sample at 0 s
    QCOMPARE(record.textFlag, 1);
    request.timeScale = record.timeScale;
    request.timeValue = record.mediaTime;
    QCOMPARE(mEngine.QTP_GetTextData(movie, &request), 1);
    request.kindOrKey = 2;
    QCOMPARE(mEngine.QTP_GetTextData(movie, &request), -1);
    request.kindOrKey = 0;
    request.data = nullptr;
    QCOMPARE(mEngine.QTP_GetTextData(movie, &request), -1);
    QCOMPARE(mEngine.QTP_GetTextData(movie, nullptr), -1);
    QCOMPARE(mEngine.QTP_SetTextData(movie, nullptr), -1);
    QCOMPARE(mEngine.QTP_CloseMovie(movie), 1);
}

void TestTextData::samplesAreAddedAndTheTrackRemoved()
{
    QVERIFY(QFile::copy(path("plain.mp4"), path("written.mp4")));
    const int32_t movie = open("written.mp4");
    const QByteArray first = kRmc + "\r\n" + kGga + "\r\n";
    const QByteArray second = withChecksum("GPRMC,001516.00,A,3710.00000,N,11310.00000,W,1.0,90.0,011010,,,") + "\r\n";
    VMovieTextData add = textRequest(0, first, 0, 1000);
    QCOMPARE(mEngine.QTP_SetTextData(movie, &add), 0);
    add = textRequest(0, second, 1000, 1000);
    QCOMPARE(mEngine.QTP_SetTextData(movie, &add), 0);
    // Samples go at the end of the track; a start inside it is refused.
    add = textRequest(0, second, 500, 1000);
    QCOMPARE(mEngine.QTP_SetTextData(movie, &add), -1);

    QTMetaData record = freshRecord();
    QCOMPARE(mEngine.QTP_GetNextMetaData(movie, &record, 0.0f), 0.0f);
    QCOMPARE(record.valid, 0);
    QCOMPARE(mEngine.QTP_GetNextMetaData(movie, &record, 0.0f), 1.0f);
    QCOMPARE(record.valid, 1);
    QVERIFY(qAbs(record.latitude - (37.0 + 10.0 / 60.0)) < 1e-6);
    QCOMPARE(mEngine.QTP_GetNextMetaData(movie, &record, 0.0f), -1.0f);

    // The file is still a sound movie with a text track of two samples.
    QCOMPARE(MovieFixtures::probeStreamCount(path("written.mp4")), 2);
    bool decoded = false;
    MovieFixtures::run("ffmpeg", {"-nostdin", "-v", "error", "-xerror", "-i", path("written.mp4"), "-map", "0:v",
                                  "-f", "null", "-"},
                       &decoded);
    QVERIFY(decoded);

    VMovieTextData remove = textRequest(1, QByteArray(), 0, 0);
    QCOMPARE(mEngine.QTP_SetTextData(movie, &remove), 0);
    record = freshRecord();
    QCOMPARE(mEngine.QTP_GetNextMetaData(movie, &record, 0.0f), -1.0f);
    QCOMPARE(mEngine.QTP_SetTextData(movie, &remove), -1); // nothing left to remove
    QCOMPARE(MovieFixtures::probeStreamCount(path("written.mp4")), 1);
    QCOMPARE(mEngine.QTP_CloseMovie(movie), 1);
}

void TestTextData::metadataItemsRoundTrip()
{
    const int32_t movie = open("items.mp4");
    const QByteArray key = "com.travlen.mirrowscape.title";
    QByteArray value = "Ridge road";
    VMovieTextData set = itemRequest(key, 0, value.data(), value.size());
    QCOMPARE(mEngine.QTP_SetMovieData(movie, &set), 0);

    // Size first, then the value into a buffer of that size.
    VMovieTextData size = itemRequest(key, 1, nullptr, 0);
    QCOMPARE(mEngine.QTP_GetMovieData(movie, &size), 0);
    QCOMPARE(size.length, intptr_t(value.size()));
    QByteArray buffer(value.size(), '\0');
    VMovieTextData get = itemRequest(key, 0, buffer.data(), buffer.size());
    QCOMPARE(mEngine.QTP_GetMovieData(movie, &get), 0);
    QCOMPARE(buffer, value);
    // A buffer too small for the value is refused and left alone.
    QByteArray small(4, '#');
    VMovieTextData tooSmall = itemRequest(key, 0, small.data(), small.size());
    QCOMPARE(mEngine.QTP_GetMovieData(movie, &tooSmall), -1);
    QCOMPARE(small, QByteArray(4, '#'));

    // Another program reads the item as well.
    bool ok = false;
    const QByteArray tags = MovieFixtures::run(
        "ffprobe", {"-v", "error", "-show_entries", "format_tags", "-of", "flat", path("items.mp4")}, &ok);
    QVERIFY2(tags.contains("com_travlen_mirrowscape_title=\"Ridge road\""), tags.constData());

    // Replacing keeps one item; mode 1 removes it.
    QByteArray other = "Lake shore";
    set = itemRequest(key, 0, other.data(), other.size());
    QCOMPARE(mEngine.QTP_SetMovieData(movie, &set), 0);
    QCOMPARE(mEngine.QTP_GetMovieData(movie, &get), 0);
    QCOMPARE(buffer, other);
    VMovieTextData removeOnly = itemRequest(key, 1, nullptr, 0);
    QCOMPARE(mEngine.QTP_SetMovieData(movie, &removeOnly), 0);
    QCOMPARE(mEngine.QTP_GetMovieData(movie, &size), -1);

    // Absent keys and broken requests fail.
    const QByteArray absent = "com.travlen.absent";
    VMovieTextData query = itemRequest(absent, 1, nullptr, 0);
    QCOMPARE(mEngine.QTP_GetMovieData(movie, &query), -1);
    VMovieTextData noKey = itemRequest(QByteArray(), 1, nullptr, 0);
    QCOMPARE(mEngine.QTP_GetMovieData(movie, &noKey), -1);
    QCOMPARE(mEngine.QTP_SetMovieData(movie, nullptr), -1);
    QCOMPARE(mEngine.QTP_CloseMovie(movie), 1);
}

// Samples added in a burst are written together: once the calls pause, and
// at the latest when the movie closes.
void TestTextData::stagedSamplesReachTheFile()
{
    QVERIFY(QFile::copy(path("plain.mp4"), path("burst.mp4")));
    QVERIFY(QFile::copy(path("plain.mp4"), path("closed.mp4")));
    QVector<QByteArray> texts;
    for (int i = 0; i < 30; ++i)
        texts.append(withChecksum(QString("GPRMC,0015%1.00,A,3709.95705,N,11310.27908,W,0.3,147.5,011010,,,")
                                      .arg(i, 2, 10, QChar('0'))
                                      .toLatin1()));
    for (const QString name : {"burst.mp4", "closed.mp4"}) {
        const qint64 sizeBefore = QFileInfo(path(name)).size();
        const int32_t movie = open(name);
        for (int i = 0; i < texts.size(); ++i) {
            VMovieTextData add = textRequest(0, texts[i], i * 100, 100);
            QCOMPARE(mEngine.QTP_SetTextData(movie, &add), 0);
        }
        if (name == "closed.mp4") {
            QCOMPARE(mEngine.QTP_CloseMovie(movie), 1);
            QVERIFY(QFileInfo(path(name)).size() > sizeBefore);
        } else {
            // Nothing else is called: the pause alone writes them.
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(path(name)).size() > sizeBefore, 10000);
            QCOMPARE(mEngine.QTP_CloseMovie(movie), 1);
        }
        QCOMPARE(MovieFixtures::probeStreamCount(path(name)), 2);
        // All in one track, in order.
        const int32_t again = open(name);
        QTMetaData record = freshRecord();
        for (int i = 0; i < texts.size(); ++i) {
            QCOMPARE(mEngine.QTP_GetNextMetaData(again, &record, 0.0f), float(i * 100) / 1000.0f);
            QVERIFY(QByteArray(record.text).startsWith(texts[i]));
        }
        QCOMPARE(mEngine.QTP_CloseMovie(again), 1);
    }
}

void TestTextData::otherTextTracksAreLeftAlone_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::newRow("mp4") << "mp4"; // subtitles 'tx3g', chapters a 'text' track
    QTest::newRow("mov") << "mov"; // subtitles and chapters both 'text' tracks
}

// A movie with chapters and subtitles: the GPS track is added, read and
// removed beside them, and their packets stay as they were.
void TestTextData::otherTextTracksAreLeftAlone()
{
    QFETCH(QString, suffix);
    QFile chapters(path("chapters.txt"));
    QVERIFY(chapters.open(QIODevice::WriteOnly));
    chapters.write(";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=2000\ntitle=One\n"
                   "[CHAPTER]\nTIMEBASE=1/1000\nSTART=2000\nEND=4000\ntitle=Two\n");
    chapters.close();
    QFile srt(path("subtitles.srt"));
    QVERIFY(srt.open(QIODevice::WriteOnly));
    srt.write("1\n00:00:00,500 --> 00:00:01,500\nHello\n\n2\n00:00:02,000 --> 00:00:03,000\nWorld\n\n");
    srt.close();
    const QString name = "tracks." + suffix;
    QVERIFY(MovieFixtures::ffmpeg({"-f", "lavfi", "-i", "testsrc=s=160x90:r=10:d=4", "-i", path("subtitles.srt"), "-i",
                                   path("chapters.txt"), "-map", "0", "-map", "1", "-map_chapters", "2", "-c:v",
                                   "libx264", "-preset", "ultrafast", "-c:s", "mov_text", path(name)}));
    // ffprobe hands out no packets of a chapter track; it reads the chapter
    // titles from its samples.
    auto packets = [&](const QString& stream) {
        bool ok = false;
        const QByteArray out = MovieFixtures::run(
            "ffprobe", {"-v", "error", "-select_streams", stream, "-show_data_hash", "md5", "-show_entries",
                        "stream=index,codec_tag_string,nb_frames,duration_ts:packet=stream_index,pts,duration,size,"
                        "data_hash:chapter=start,end:chapter_tags",
                        "-of", "compact", path(name)},
            &ok);
        return ok ? out : QByteArray();
    };
    const QByteArray subtitles = packets("1");
    const QByteArray chapterTrack = packets("2");
    QVERIFY2(subtitles.contains("packet|"), subtitles.constData());
    QVERIFY2(chapterTrack.contains("tag:title=Two") && chapterTrack.contains("nb_frames=2"), chapterTrack.constData());
    QCOMPARE(MovieFixtures::probeStreamCount(path(name)), 3);

    const int32_t movie = open(name);
    QTMetaData record = freshRecord();
    QCOMPARE(mEngine.QTP_GetNextMetaData(movie, &record, 0.0f), -1.0f); // no GPS track yet
    const QByteArray first = kRmc + "\r\n";
    const QByteArray second = withChecksum("GPRMC,001516.00,A,3710.00000,N,11310.00000,W,1.0,90.0,011010,,,");
    VMovieTextData add = textRequest(0, first, 0, 1000);
    QCOMPARE(mEngine.QTP_SetTextData(movie, &add), 0);
    add = textRequest(0, second, 1000, 3000);
    QCOMPARE(mEngine.QTP_SetTextData(movie, &add), 0);
    record = freshRecord();
    QCOMPARE(mEngine.QTP_GetNextMetaData(movie, &record, 0.0f), 0.0f);
    QCOMPARE(QByteArray(record.utc), QByteArray("001515"));
    QCOMPARE(mEngine.QTP_GetNextMetaData(movie, &record, 0.0f), 1.0f);
    QVERIFY(qAbs(record.latitude - (37.0 + 10.0 / 60.0)) < 1e-6);
    QCOMPARE(MovieFixtures::probeStreamCount(path(name)), 4);
    QCOMPARE(packets("1"), subtitles);
    QCOMPARE(packets("2"), chapterTrack);

    VMovieTextData remove = textRequest(1, QByteArray(), 0, 0);
    QCOMPARE(mEngine.QTP_SetTextData(movie, &remove), 0);
    QCOMPARE(mEngine.QTP_SetTextData(movie, &remove), -1); // the other text tracks stay
    QCOMPARE(MovieFixtures::probeStreamCount(path(name)), 3);
    QCOMPARE(packets("1"), subtitles);
    QCOMPARE(packets("2"), chapterTrack);
    QCOMPARE(mEngine.QTP_CloseMovie(movie), 1);
}

void TestTextData::emptySamplesHideNoFix_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::newRow("mov") << "mov"; // a 'text' track
    QTest::newRow("mp4") << "mp4"; // a subtitle track ('sbtl', 'tx3g' samples)
}

// A GPS track that ffmpeg's muxer wrote from subtitles following one
// another at once, in a millisecond time base: an empty sample of no
// duration before each fix after the first, starting with it. The walk by
// time reads every fix, in order, in a MOV and in an MP4 file.
void TestTextData::emptySamplesHideNoFix()
{
    QFETCH(QString, suffix);
    const QString name = "backtoback." + suffix;
    QFile srt(path("backtoback.srt"));
    QVERIFY(srt.open(QIODevice::WriteOnly));
    const int fixes = 20;
    for (int i = 0; i <= fixes; ++i) {
        const QByteArray text =
            i < fixes ? withChecksum(QString("GPRMC,0015%1.%2,A,3709.95705,N,11310.27908,W,0.3,147.5,011010,,,")
                                         .arg(i / 10, 2, 10, QChar('0'))
                                         .arg(i % 10 * 10, 2, 10, QChar('0'))
                                         .toLatin1())
                      : QByteArray("end"); // the time-base filter drops the last cue
        srt.write(QByteArray::number(i + 1) + "\n00:00:0" + QByteArray::number(i / 10) + ","
                  + QByteArray::number(i % 10 * 100).rightJustified(3, '0') + " --> 00:00:0"
                  + QByteArray::number((i + 1) / 10) + ","
                  + QByteArray::number((i + 1) % 10 * 100).rightJustified(3, '0') + "\n" + text + "\n\n");
    }
    srt.close();
    QVERIFY(MovieFixtures::ffmpeg({"-f", "lavfi", "-i", "testsrc=s=160x90:r=10:d=3", "-i", path("backtoback.srt"),
                                   "-c:v", "libx264", "-preset", "ultrafast", "-c:s", "mov_text", "-bsf:s",
                                   "setts=time_base=1/1000", path(name)}));
    const int32_t movie = open(name);
    QTMetaData record = freshRecord();
    int read = 0;
    for (int calls = 0; calls < 200; ++calls) {
        const float at = mEngine.QTP_GetNextMetaData(movie, &record, 0.0f);
        if (at < 0.0f)
            break;
        if (record.textFlag == 1) {
            QCOMPARE(at, float(read) / 10.0f);
            QCOMPARE(QByteArray(record.utc).left(6), QByteArray("0015") + QByteArray::number(read / 10).rightJustified(2, '0'));
            ++read;
        }
    }
    QCOMPARE(read, fixes);
    QCOMPARE(mEngine.QTP_CloseMovie(movie), 1);
}

// Text samples whose sizes each claim the rest of a 300 MB file (a damaged
// size table): the GPS track is found and walked from the start of each
// sample, and no sample is read that far.
void TestTextData::damagedSampleSizes()
{
    QVERIFY(QFile::copy(path("gps.mov"), path("claims-the-rest.mov")));
    QFile::setPermissions(path("claims-the-rest.mov"), QFile::ReadOwner | QFile::WriteOwner);
    QVERIFY(MwTest::claimRestOfFile(path("claims-the-rest.mov"), 300LL * 1024 * 1024));
    const MwTest::PeakGrowth growth;
    const int32_t movie = open("claims-the-rest.mov");
    QVERIFY(movie > 0);
    QTMetaData record = freshRecord();
    QCOMPARE(mEngine.QTP_GetNextMetaData(movie, &record, 0.0f), 0.0f);
    QCOMPARE(record.textFlag, 1);
    QVERIFY(QByteArray(record.text, sizeof record.text).contains(kRmc + "\n" + kGga));
    QCOMPARE(QByteArray(record.utc), QByteArray("001515"));
    QCOMPARE(mEngine.QTP_GetNextMetaData(movie, &record, 0.0f), 1.0f);
    QCOMPARE(record.course, 150.0f);
    QCOMPARE(mEngine.QTP_CloseMovie(movie), 1);
    QVERIFY2(growth.bytes() < MwTest::kMaxRefusedGrowthBytes, qPrintable(QString::number(growth.bytes())));
}

MW_TEST_MAIN(TestTextData)
#include "tst_textdata.moc"
