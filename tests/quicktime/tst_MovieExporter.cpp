#include <MediaFixtures.h>
#include <MediaModule.h>
#include <MovieExporter.h>
#include <MovieFileLocks.h>
#include <MovieInterface.h>
#include <MovieMedia.h>
#include <MovieReader.h>
#include <MwTestSupport.h>
#include <StagedMovie.h>
#include <VideoPlayer.h>

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <memory>

using namespace QuickTime;

namespace
{
QStringList gDebugLines;
QtMessageHandler gPreviousHandler = nullptr;

void collectDebug(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtDebugMsg)
        gDebugLines.append(message);
    if (gPreviousHandler)
        gPreviousHandler(type, context, message);
}

// A disk that takes no more writes once the engine has written the clip.
class RefusingWriter : public MovieBoxes::PosixBoxFileWriter
{
public:
    bool writeAt(qint64, const QByteArray&) override
    {
        mError = QStringLiteral("disk full");
        return false;
    }
};
} // namespace

// The clip exporter over the engine built with the program: progress and
// completion, and the GPS text track carried into MP4 clips.
class TestMovieExporter : public QObject
{
    Q_OBJECT

    QTemporaryDir mDir;

    QString path(const QString& name) const { return mDir.filePath(name); }

    static QDateTime firstFix() { return QDateTime(QDate(2024, 5, 17), QTime(12, 0, 0), Qt::UTC); }

    // One fix a second for 12 s, one sample each, starting with the movie.
    static QVector<MediaFixtures::Sample> gpsSamples()
    {
        QVector<MediaFixtures::Sample> samples;
        for (int i = 0; i < 12; ++i)
            samples.append({MediaFixtures::rmc(firstFix().addSecs(i), 47.0 + 0.001 * i, 8.5), 1000});
        return samples;
    }

    // A GPS cold start: three samples without a time, then the fixes, the
    // first of them 3 s into the movie.
    static QVector<MediaFixtures::Sample> coldStartSamples()
    {
        QVector<MediaFixtures::Sample> samples;
        for (int i = 0; i < 3; ++i)
            samples.append({MediaFixtures::withChecksum("GPRMC,,V,,,,,,,,,,N"), 1000});
        return samples + gpsSamples().mid(0, 9);
    }

    // A movie recorded indoors: the receiver never had a fix.
    static QVector<MediaFixtures::Sample> indoorSamples()
    {
        QVector<MediaFixtures::Sample> samples;
        for (int i = 0; i < 12; ++i)
            samples.append({MediaFixtures::withChecksum("GPRMC,,V,,,,,,,,,,N"), 1000});
        return samples;
    }

    static bool waitForDone(QSignalSpy& done)
    {
        return done.count() > 0 || done.wait(30000);
    }

    // The GPS track of a movie, read through the movie media.
    static bool readGps(const QString& movie, VGpsTrack* track)
    {
        std::unique_ptr<MovieMedia> media(MediaModule::instantiateMovieMedia(movie));
        if (!media->open(movie, false))
            return false;
        const bool loaded = media->loadGpsTrack(track);
        return media->close() && loaded;
    }

    // Seconds of the movie's first track with this handler, from the sample
    // durations, or as presented (its track header, after its edit list).
    static double trackSeconds(const QString& movie, quint32 handler, bool presented = false)
    {
        MovieBoxes::MovieReader reader;
        if (!reader.open(movie))
            return -1.0;
        const int index = reader.firstTrackOfType(handler);
        if (index < 0)
            return -1.0;
        const MovieBoxes::TrackInfo info = reader.track(index);
        if (presented)
            return double(info.trackDuration) / reader.movieTimeScale();
        return info.timeScale ? double(info.sampleDurationSum) / info.timeScale : -1.0;
    }

private slots:
    void initTestCase()
    {
        gPreviousHandler = qInstallMessageHandler(collectDebug);
        QVERIFY(MovieInterface::initReelvane());
        QVERIFY(MediaFixtures::ffmpegAvailable());
        QVERIFY(mDir.isValid());
        // 12 s at 10 frames a second with a key frame every second.
        QVERIFY(MediaFixtures::makeVideo(path("source.mp4"), 120));
        QVERIFY(MediaFixtures::makeVideo(path("nogps.mp4"), 120));
        QVERIFY(MediaFixtures::makeVideo(path("source.mov"), 120));
        QVERIFY(MediaFixtures::addTextTrack(path("source.mp4"), gpsSamples(), 1000));
        QVERIFY(MediaFixtures::addTextTrack(path("source.mov"), gpsSamples(), 1000));
        // A key frame every 2.5 s only.
        QVERIFY(MediaFixtures::ffmpeg({"-f", "lavfi", "-i", "color=c=black:s=64x48:r=10", "-frames:v", "120", "-c:v",
                                       "libx264", "-preset", "ultrafast", "-bf", "0", "-g", "25", "-keyint_min", "25",
                                       "-sc_threshold", "0", "-pix_fmt", "yuv420p", path("sparse.mp4")}));
        QVERIFY(MediaFixtures::addTextTrack(path("sparse.mp4"), gpsSamples(), 1000));
        QVERIFY(QFile::copy(path("nogps.mp4"), path("coldstart.mp4")));
        QVERIFY(MediaFixtures::addTextTrack(path("coldstart.mp4"), coldStartSamples(), 1000));

        // Movies as the cameras record them, picture and sound, each with
        // its GPS text track; and the same without one.
        const QList<QPair<QString, QString>> soundMovies = {{"FILE0005.MOV", "pcm_s16le"},
                                                            {"twos.mov", "pcm_s16be"},
                                                            {"aac.mov", "aac"},
                                                            {"FILE0006.MP4", "aac"},
                                                            {"aac.m4v", "aac"}};
        for (const auto& movie : soundMovies) {
            QVERIFY(MediaFixtures::makeSoundVideo(path(movie.first), 12, movie.second));
            QVERIFY(MediaFixtures::addTextTrack(path(movie.first), gpsSamples(), 1000));
        }
        QVERIFY(MediaFixtures::makeSoundVideo(path("nogps.mov"), 12, "pcm_s16le"));
        QVERIFY(QFile::copy(path("nogps.mov"), path("coldstart.mov")));
        QVERIFY(MediaFixtures::addTextTrack(path("coldstart.mov"), coldStartSamples(), 1000));
        QVERIFY(QFile::copy(path("nogps.mp4"), path("indoor.mp4")));
        QVERIFY(MediaFixtures::addTextTrack(path("indoor.mp4"), indoorSamples(), 1000));
        QVERIFY(QFile::copy(path("nogps.mov"), path("indoor.mov")));
        QVERIFY(MediaFixtures::addTextTrack(path("indoor.mov"), indoorSamples(), 1000));
        QVERIFY(MediaFixtures::makeSoundVideo(path("nogps.avi"), 12, "pcm_s16le"));
        // A GPS text track that ffmpeg muxed: each sample has a length before
        // its sentence.
        QVector<QByteArray> sentences;
        for (const MediaFixtures::Sample& sample : gpsSamples())
            sentences.append(sample.data);
        QVERIFY(MediaFixtures::makeSoundVideoWithSubtitleTrack(path("muxed.mov"), 12, "pcm_s16le", sentences));
    }

    void cleanupTestCase()
    {
        qInstallMessageHandler(gPreviousHandler);
    }

    void clipCarriesFittedGpsTrack_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<float>("start");
        QTest::addColumn<float>("stop");
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<qint64>("length");
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("coldSeconds"); // seconds of the source before its first fix
        QTest::newRow("3.7 to 9.2 s") << "source.mp4" << 3.7f << 9.2f << qint64(3000) << qint64(5000) << 5 << 0;
        QTest::newRow("2.5 to 6.9 s") << "source.mp4" << 2.5f << 6.9f << qint64(2000) << qint64(4000) << 4 << 0;
        QTest::newRow("whole movie") << "source.mp4" << 0.0f << 12.0f << qint64(0) << qint64(12000) << 12 << 0;
        // Key frames at 2.5 s and 5 s: the pictures from 2.5 s are there for
        // decoding only; the clip presents 3 s to 8 s.
        QTest::newRow("between key frames") << "sparse.mp4" << 3.7f << 9.2f << qint64(3000) << qint64(5000) << 5
                                            << 0;
        // The clip from 5 s starts with the fix shown at 5 s, the third (it
        // got the fix 5 s after the first).
        QTest::newRow("cold start") << "coldstart.mp4" << 5.0f << 9.0f << qint64(5000) << qint64(4000) << 4 << 3;
        // The same from QuickTime movies, clipped into QuickTime movies.
        QTest::newRow("MOV, 3.7 to 9.2 s") << "source.mov" << 3.7f << 9.2f << qint64(3000) << qint64(5000) << 5 << 0;
        QTest::newRow("MOV, cold start") << "coldstart.mov" << 5.0f << 9.0f << qint64(5000) << qint64(4000) << 4
                                         << 3;
    }

    void clipCarriesFittedGpsTrack()
    {
        QFETCH(QString, source);
        QFETCH(float, start);
        QFETCH(float, stop);
        QFETCH(qint64, offset);
        QFETCH(qint64, length);
        QFETCH(int, points);
        QFETCH(int, coldSeconds);
        const QString clip = path(QStringLiteral("clip-%1.%2")
                                      .arg(QString::fromLatin1(QTest::currentDataTag()).remove(' ').remove(','),
                                           QFileInfo(source).suffix()));
        auto exporter = std::make_unique<MovieExporter>();
        QSignalSpy done(exporter.get(), &MovieExporter::saveClipDone);
        QSignalSpy progress(exporter.get(), &MovieExporter::saveClipProgress);
        const int id = exporter->SaveClipToMovie(path(source), clip, start, stop);
        QVERIFY(id > 0);
        QCOMPARE(exporter->clipId(), id);
        QVERIFY(waitForDone(done));
        QCOMPARE(done.count(), 1);
        QCOMPARE(done.first().first().toInt(), 1);
        QVERIFY(progress.count() > 0);
        for (const QList<QVariant>& call : progress)
            QVERIFY(call.first().toInt() >= 0 && call.first().toInt() <= 100);

        // Fitted to the stretch of the source the engine wrote.
        qint64 fittedOffset = -1;
        qint64 fittedLength = -1;
        exporter->fittingRange(&fittedOffset, &fittedLength);
        QCOMPARE(fittedOffset, offset);
        QCOMPARE(fittedLength, length);

        QCOMPARE(MediaFixtures::textTrackCount(clip), 1);
        VGpsTrack track;
        QVERIFY(readGps(clip, &track));
        QCOMPARE(track.count(), points);
        const int firstSecond = int((offset + 999) / 1000) - coldSeconds;
        QCOMPARE(track.at(0).dateTime(), firstFix().addSecs(firstSecond));
        QVERIFY(qAbs(track.at(0).latitude() - (47.0 + 0.001 * firstSecond)) < 1e-5);
        // The track ends where the clip ends.
        const double video = trackSeconds(clip, MovieBoxes::fourcc("vide"), true);
        QVERIFY2(qAbs(video - length / 1000.0) <= 0.1, qPrintable(QString::number(video)));
        QVERIFY2(qAbs(trackSeconds(clip, MovieBoxes::fourcc("text")) - video) <= 0.1, qPrintable(QString::number(video)));

        // Each sample as a camera writes it, RMC first, and its media-time
        // sentence holds the clip's own time of the sample: 0 for the first,
        // not the source's time of the fix.
        const QVector<QByteArray> samples = MediaFixtures::textTrackSamples(clip, 0);
        QCOMPARE(samples.size(), points);
        for (int k = 0; k < samples.size(); ++k) {
            const QList<QByteArray> lines = samples.at(k).trimmed().split('\n');
            QVERIFY2(lines.first().startsWith("$GPRMC,"), samples.at(k).constData());
            QVERIFY2(lines.last().startsWith("$GPEMT,"), samples.at(k).constData());
            const qint64 emtMs = lines.last().mid(7).split(',').value(0).toLongLong();
            QCOMPARE(emtMs, track.at(0).dateTime().msecsTo(track.at(k).dateTime()));
            QVERIFY2(qAbs(emtMs - track.at(k).mediaTime().timeInMilliSeconds()) <= 1, samples.at(k).constData());
        }
        // ffprobe and an ffmpeg decode read the clip without a word.
        QCOMPARE(MediaFixtures::peerErrors(clip), QByteArray());

        gDebugLines.clear();
        exporter.reset();
        QVERIFY(gDebugLines.contains(QStringLiteral("Closing QT movie interface #%1").arg(id)));
    }

    void exporterStartedOnAnotherThread()
    {
        // As the export task does it: made and started on its own thread,
        // deleted with deleteLater() from the done slot after that thread ended.
        QPointer<MovieExporter> exporter;
        QList<int> codes;
        QList<int> percents;
        int id = 0;
        const QString clip = path("threaded.mp4");
        std::unique_ptr<QThread> worker(QThread::create([&] {
            auto* made = new MovieExporter();
            exporter = made;
            QObject::connect(made, &MovieExporter::saveClipProgress, made, [&](int p) { percents.append(p); },
                             Qt::DirectConnection);
            QObject::connect(made, &MovieExporter::saveClipDone, made,
                             [&, made](int code) {
                                 codes.append(code);
                                 made->deleteLater();
                             },
                             Qt::DirectConnection);
            id = made->SaveClipToMovie(path("source.mp4"), clip, 3.7f, 9.2f);
        }));
        worker->start();
        QTRY_VERIFY_WITH_TIMEOUT(worker->isFinished(), 30000);
        QVERIFY(id > 0);
        QTRY_COMPARE_WITH_TIMEOUT(codes, QList<int>{1}, 30000);
        QVERIFY(!percents.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(exporter.isNull(), 30000);
        VGpsTrack track;
        QVERIFY(readGps(clip, &track));
        QCOMPARE(track.count(), 5);
    }

    // A clip of every kind of movie the cameras record keeps the GPS track
    // of its range, timed from the clip's start, as ffprobe and the
    // program's own reader see it; its picture and sound stay as they were.
    void clipOfEachMovieKindCarriesItsGpsTrack_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("clip");
        QTest::addColumn<QString>("sound");
        QTest::newRow("MOV, PCM") << "FILE0005.MOV" << "FILE0005-clip.MOV" << "pcm_s16le";
        QTest::newRow("MOV, big-endian PCM") << "twos.mov" << "twos-clip.mov" << "pcm_s16be";
        QTest::newRow("MOV, AAC") << "aac.mov" << "aac-clip.mov" << "aac";
        QTest::newRow("MP4, AAC") << "FILE0006.MP4" << "FILE0006-clip.MP4" << "aac";
        QTest::newRow("M4V, AAC") << "aac.m4v" << "aac-clip.m4v" << "aac";
        QTest::newRow("MOV, track muxed by ffmpeg") << "muxed.mov" << "muxed-clip.mov" << "pcm_s16le";
        QTest::newRow("MOV into MP4") << "aac.mov" << "aac-clip.mp4" << "aac";
    }

    void clipOfEachMovieKindCarriesItsGpsTrack()
    {
        QFETCH(QString, source);
        QFETCH(QString, clip);
        QFETCH(QString, sound);
        clip = path(clip);
        MovieExporter exporter;
        QSignalSpy done(&exporter, &MovieExporter::saveClipDone);
        // The clip 0:02 to 0:08.
        QVERIFY(exporter.SaveClipToMovie(path(source), clip, 2.0f, 8.0f) > 0);
        QVERIFY(waitForDone(done));
        QCOMPARE(done.count(), 1);
        QCOMPARE(done.first().first().toInt(), 1);

        QCOMPARE(MediaFixtures::probeStreams(clip),
                 (QStringList{"video h264", "audio " + sound, "subtitle mov_text"}));
        QCOMPARE(MediaFixtures::peerErrors(clip), QByteArray());
        // One sample a second from the clip's start; the last reaches the
        // end of the picture, or in an MP4 the end of the movie, which its
        // sound (AAC with its padding) makes a little longer.
        const QVector<MediaFixtures::ProbedPacket> packets = MediaFixtures::probePackets(clip, "subtitle");
        QCOMPARE(packets.size(), 6);
        for (int i = 0; i < packets.size(); ++i)
            QVERIFY2(qAbs(packets.at(i).start - i) < 0.001, qPrintable(QString::number(packets.at(i).start)));
        for (int i = 0; i < packets.size() - 1; ++i)
            QVERIFY2(qAbs(packets.at(i).duration - 1.0) < 0.001, qPrintable(QString::number(packets.at(i).duration)));
        const double videoEnd = MediaFixtures::packetsEnd(MediaFixtures::probePackets(clip, "video"));
        const double movieEnd = MediaFixtures::probeDuration(clip);
        const double gpsEnd = MediaFixtures::packetsEnd(packets);
        QVERIFY2(qAbs(videoEnd - 6.0) < 0.001, qPrintable(QString::number(videoEnd)));
        QVERIFY2(gpsEnd > videoEnd - 0.001 && gpsEnd < qMax(videoEnd, movieEnd) + 0.001,
                 qPrintable(QStringLiteral("%1 %2 %3").arg(gpsEnd).arg(videoEnd).arg(movieEnd)));

        // The fixes of 0:02 to 0:07, each at its time in the clip.
        VGpsTrack track;
        QVERIFY(readGps(clip, &track));
        QCOMPARE(track.count(), 6);
        for (int i = 0; i < track.count(); ++i) {
            QCOMPARE(track.at(i).dateTime(), firstFix().addSecs(2 + i));
            QVERIFY(qAbs(track.at(i).latitude() - (47.0 + 0.001 * (2 + i))) < 1e-5);
            QCOMPARE(track.at(i).mediaTime().timeInMilliSeconds(), qint64(1000 * i));
        }
        QVERIFY(!MovieFileLocks::isLocked(MovieFileLocks::keyForPath(path(source))));
        QVERIFY(!MovieFileLocks::isLocked(MovieFileLocks::keyForPath(clip)));
    }

    // A clip in a format that holds no text track (the user named it .mkv):
    // the clip plays, and the end says that it lacks the GPS track.
    void clipInAFormatWithoutTextTracksSaysSo()
    {
        MovieExporter exporter;
        QSignalSpy done(&exporter, &MovieExporter::saveClipDone);
        const QString clip = path("FILE0005-clip.mkv");
        QVERIFY(exporter.SaveClipToMovie(path("FILE0005.MOV"), clip, 2.0f, 8.0f) > 0);
        QVERIFY(waitForDone(done));
        QCOMPARE(done.count(), 1);
        QCOMPARE(done.first().first().toInt(), int(MovieExporter::kClipWithoutGpsTrack));
        QCOMPARE(MediaFixtures::probeStreams(clip), (QStringList{"video h264", "audio pcm_s16le"}));
        QCOMPARE(MediaFixtures::peerErrors(clip), QByteArray());
        QVERIFY(!MovieFileLocks::isLocked(MovieFileLocks::keyForPath(path("FILE0005.MOV"))));
        QVERIFY(!MovieFileLocks::isLocked(MovieFileLocks::keyForPath(clip)));
    }

    // A source without a GPS track, or with one that holds no fix (recorded
    // indoors), gives a clip without one, and that is no failure; no media
    // file stays open.
    void sourceWithoutGpsLeavesNoFileOpen_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("clip");
        QTest::newRow("MP4") << "nogps.mp4" << "clip-nogps.mp4";
        QTest::newRow("MOV") << "nogps.mov" << "clip-nogps.mov";
        QTest::newRow("MP4 recorded indoors") << "indoor.mp4" << "clip-indoor.mp4";
        QTest::newRow("MOV recorded indoors") << "indoor.mov" << "clip-indoor.mov";
        // The box layer lists an AVI through libavformat: no text track.
        QTest::newRow("AVI") << "nogps.avi" << "clip-nogps.avi";
    }

    void sourceWithoutGpsLeavesNoFileOpen()
    {
        QFETCH(QString, source);
        QFETCH(QString, clip);
        clip = path(clip);
        MovieExporter exporter;
        QSignalSpy done(&exporter, &MovieExporter::saveClipDone);
        QVERIFY(exporter.SaveClipToMovie(path(source), clip, 2.0f, 5.0f) > 0);
        QVERIFY(waitForDone(done));
        QCOMPARE(done.first().first().toInt(), 1);
        // The box layer does not read an AVI at all (-1).
        QCOMPARE(MediaFixtures::textTrackCount(clip), clip.endsWith(".avi") ? -1 : 0);
        QCOMPARE(MediaFixtures::probePackets(clip, "subtitle").size(), 0);
        QVERIFY(!MovieFileLocks::isLocked(MovieFileLocks::keyForPath(path(source))));
        QVERIFY(!MovieFileLocks::isLocked(MovieFileLocks::keyForPath(clip)));
        std::unique_ptr<MovieMedia> media(MediaModule::instantiateMovieMedia(clip));
        QVERIFY(media->open(clip, true));
        QVERIFY(media->close());
    }

    // The shortest clip, one second, of a movie with one fix a second holds
    // one fix: the clip carries it from its start to its end, at the
    // movie's start, in its middle and at its end.
    void clipOfOneSecondCarriesItsFix_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("clip");
        QTest::addColumn<int>("second");
        QTest::newRow("MP4, start") << "FILE0006.MP4" << "second-0.MP4" << 0;
        QTest::newRow("MP4, middle") << "FILE0006.MP4" << "second-5.MP4" << 5;
        QTest::newRow("MP4, end") << "FILE0006.MP4" << "second-11.MP4" << 11;
        QTest::newRow("MOV, start") << "FILE0005.MOV" << "second-0.MOV" << 0;
        QTest::newRow("MOV, middle") << "FILE0005.MOV" << "second-5.MOV" << 5;
        QTest::newRow("MOV, end") << "FILE0005.MOV" << "second-11.MOV" << 11;
    }

    void clipOfOneSecondCarriesItsFix()
    {
        QFETCH(QString, source);
        QFETCH(QString, clip);
        QFETCH(int, second);
        clip = path(clip);
        MovieExporter exporter;
        QSignalSpy done(&exporter, &MovieExporter::saveClipDone);
        QVERIFY(exporter.SaveClipToMovie(path(source), clip, float(second), float(second + 1)) > 0);
        QVERIFY(waitForDone(done));
        QCOMPARE(done.count(), 1);
        QCOMPARE(done.first().first().toInt(), 1);

        QCOMPARE(MediaFixtures::peerErrors(clip), QByteArray());
        const QVector<MediaFixtures::ProbedPacket> packets = MediaFixtures::probePackets(clip, "subtitle");
        QCOMPARE(packets.size(), 1);
        QVERIFY2(qAbs(packets.first().start) < 0.001, qPrintable(QString::number(packets.first().start)));
        const double videoEnd = MediaFixtures::packetsEnd(MediaFixtures::probePackets(clip, "video"));
        QVERIFY2(qAbs(videoEnd - 1.0) < 0.001, qPrintable(QString::number(videoEnd)));
        QVERIFY2(MediaFixtures::packetsEnd(packets) > videoEnd - 0.001,
                 qPrintable(QString::number(MediaFixtures::packetsEnd(packets))));

        VGpsTrack track;
        QVERIFY(readGps(clip, &track));
        QCOMPARE(track.count(), 1);
        QCOMPARE(track.at(0).dateTime(), firstFix().addSecs(second));
        QVERIFY(qAbs(track.at(0).latitude() - (47.0 + 0.001 * second)) < 1e-5);
        QCOMPARE(track.at(0).mediaTime().timeInMilliSeconds(), qint64(0));
        QVERIFY(!MovieFileLocks::isLocked(MovieFileLocks::keyForPath(clip)));
    }

    void failedSaveCopiesNothing_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<float>("start");
        QTest::addColumn<float>("stop");
        QTest::newRow("missing source") << "absent.mp4" << 1.0f << 3.0f;
        // Less than a whole second: the engine has nothing to write.
        QTest::newRow("1.001 to 2.0 s") << "source.mp4" << 1.001f << 2.0f;
    }

    void failedSaveCopiesNothing()
    {
        QFETCH(QString, source);
        QFETCH(float, start);
        QFETCH(float, stop);
        LogCapture log;
        MovieExporter exporter;
        QSignalSpy done(&exporter, &MovieExporter::saveClipDone);
        const QString clip = path("failed.mp4");
        QVERIFY(exporter.SaveClipToMovie(path(source), clip, start, stop) > 0);
        QVERIFY(waitForDone(done));
        QTest::qWait(50);
        QCOMPARE(done.count(), 1);
        QCOMPARE(done.first().first().toInt(), -128);
        QVERIFY(!log.contains(QStringLiteral("MovieExporter::")));
    }

    // The clip is written, but its GPS track cannot be written into it (the
    // disk is full by then): the clip stays as the engine wrote it, and the
    // end says that it lacks the track rather than that all went well.
    void clipWhoseTrackCannotBeWrittenSaysSo_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("clip");
        QTest::newRow("MP4") << "source.mp4" << "clip-track-refused.mp4";
        QTest::newRow("MOV, PCM") << "FILE0005.MOV" << "clip-track-refused.MOV";
    }

    void clipWhoseTrackCannotBeWrittenSaysSo()
    {
        QFETCH(QString, source);
        QFETCH(QString, clip);
        clip = path(clip);
        MovieExporter exporter;
        QSignalSpy done(&exporter, &MovieExporter::saveClipDone);
        StagedMovie::setWriterFactoryForTests([] { return std::make_unique<RefusingWriter>(); });
        const int id = exporter.SaveClipToMovie(path(source), clip, 2.0f, 5.0f);
        const bool ended = id > 0 && waitForDone(done);
        StagedMovie::setWriterFactoryForTests(nullptr);
        QVERIFY(ended);
        QCOMPARE(done.count(), 1);
        QCOMPARE(done.first().first().toInt(), int(MovieExporter::kClipWithoutGpsTrack));
        QCOMPARE(MediaFixtures::textTrackCount(clip), 0);
        QVERIFY(!MovieFileLocks::isLocked(MovieFileLocks::keyForPath(clip)));
        QVERIFY(trackSeconds(clip, MovieBoxes::fourcc("vide"), true) > 2.5);
    }

    void cancelledSaveTouchesNothing()
    {
        MovieExporter exporter;
        QSignalSpy done(&exporter, &MovieExporter::saveClipDone);
        QSignalSpy progress(&exporter, &MovieExporter::saveClipProgress);
        const QString clip = path("cancelled.mp4");
        QVERIFY(exporter.SaveClipToMovie(path("source.mp4"), clip, 1.0f, 3.0f) > 0);
        QVERIFY(waitForDone(done));
        QCOMPARE(done.takeFirst().first().toInt(), 1);

        // A clip without a GPS track in the destination's place: a cancel
        // reported for this exporter leaves it as it is.
        QVERIFY(QFile::remove(clip));
        QVERIFY(QFile::copy(path("nogps.mp4"), clip));
        QVERIFY(QFile::setPermissions(clip, QFile::ReadOwner | QFile::WriteOwner));
        const QByteArray before = MediaFixtures::fileBytes(clip);
        progress.clear();
        MySaveClipProgressCallbackFunc(&exporter, 42);
        MySaveClipDoneCallbackFunc(&exporter, -1);
        QCOMPARE(progress.count(), 1);
        QCOMPARE(progress.first().first().toInt(), 42);
        QCOMPARE(done.count(), 1);
        QCOMPARE(done.first().first().toInt(), -1);
        QCOMPARE(MediaFixtures::fileBytes(clip), before);

        // Without a context the callbacks do nothing.
        MySaveClipDoneCallbackFunc(nullptr, 1);
        MySaveClipProgressCallbackFunc(nullptr, 1);
        QCOMPARE(done.count(), 1);
    }

    void unstartedExporterReleasesNothing()
    {
        gDebugLines.clear();
        {
            MovieExporter exporter;
            QCOMPARE(exporter.clipId(), 0);
        }
        QVERIFY(gDebugLines.filter(QStringLiteral("Closing QT movie interface")).isEmpty());
    }
};

MW_TEST_MAIN(TestMovieExporter)

#include "tst_MovieExporter.moc"
