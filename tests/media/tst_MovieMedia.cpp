/*
 * Tests for the movie-media layer: choosing a reader class from the file name, track lists, time
 * scales and lengths, text-sample trimming, failures on missing or damaged files, the per-file
 * lock, and other containers opened through libavformat. initTestCase writes the shared fixtures
 * (mMov, mMp4, mMovNtsc) into one temporary folder with ffmpeg, and the tests that open them
 * depend on it having run first. Each test makes its own MovieMedia objects and closes what it
 * opens, so the per-file locks are free again before the next test.
 */
#include "MediaFixtures.h"

#include <MediaModule.h>
#include <MovieFileLocks.h>
#include <MovieMediaMP4.h>
#include <MovieMediaQuickTime.h>
#include <MwTestSupport.h>
#include <VGpsTrack.h>

#include <QAtomicInt>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <memory>

using namespace MediaFixtures;

// The movie-media interface: factory, track list, length, the per-file lock
// and the libavformat listing of other containers.
class TestMovieMedia : public QObject
{
    Q_OBJECT

private:
    // Holds every generated movie; the folder and its files go away when the test object is
    // destroyed.
    QTemporaryDir mDir;
    // Builds an absolute name inside the temporary folder, so tests never touch files outside it.
    QString path(const QString& name) const { return mDir.filePath(name); }
    QString mMov;   // video, audio, NMEA text, subtitle text, timecode
    QString mMp4;   // 300 frames at 30000/1001
    QString mMovNtsc;

private slots:
    // Runs once before all tests; without ffmpeg the whole class is skipped, because every fixture
    // movie is generated by it.
    void initTestCase()
    {
        QVERIFY(mDir.isValid());
        if (!ffmpegAvailable())
            QSKIP("ffmpeg is not installed");
        QFile srt(path("nmea.srt"));
        QVERIFY(srt.open(QIODevice::WriteOnly));
        const QDateTime t0(QDate(2011, 3, 23), QTime(12, 0, 0), Qt::UTC);
        // Writes three cues one second apart, each holding an RMC sentence stamped t0 + i seconds.
        // The "00:00:0%2" pattern gives valid times only while i stays below 10.
        for (int i = 0; i < 3; ++i)
            srt.write(QStringLiteral("%1\n00:00:0%2,000 --> 00:00:0%3,000\n").arg(i + 1).arg(i).arg(i + 1).toLatin1() +
                      rmc(t0.addSecs(i), 48.1173, 11.5167) + "\n\n");
        srt.close();
        QFile sub(path("hello.srt"));
        QVERIFY(sub.open(QIODevice::WriteOnly));
        sub.write("1\n00:00:00,000 --> 00:00:01,000\nHello\n\n2\n00:00:01,000 --> 00:00:02,000\nWorld\n\n");
        sub.close();
        mMov = path("all.mov");
        // Maps the four inputs into one QuickTime file: H.264 video without B-frames, AAC audio,
        // and both SRT files as mov_text. -timecode adds a fifth, timecode track, which trackList
        // expects to report as "(not set)".
        QVERIFY(ffmpeg({"-f", "lavfi", "-i", "color=c=black:s=64x48:r=10:d=3", "-f", "lavfi", "-i",
                        "sine=frequency=440:duration=3", "-i", path("nmea.srt"), "-i", path("hello.srt"), "-map",
                        "0", "-map", "1", "-map", "2", "-map", "3", "-c:v", "libx264", "-preset", "ultrafast", "-bf",
                        "0", "-c:a", "aac", "-c:s", "mov_text", "-timecode", "00:00:00:00", mMov}));
        mMp4 = path("ntsc.mp4");
        // The same 300-frame NTSC clip in both containers, so sampleDuration can compare how MP4
        // and QuickTime report it.
        QVERIFY(makeVideo(mMp4, 300, "30000/1001"));
        mMovNtsc = path("ntsc.mov");
        QVERIFY(makeVideo(mMovNtsc, 300, "30000/1001"));
    }

    // The suffix decides the class, case-insensitively, and only the last suffix counts:
    // ".mp4.bak" and a folder named "movies.mp4" both give QuickTime.
    void factory_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("mp4");
        QTest::newRow("clip.mp4") << "/movies/clip.mp4" << true;
        QTest::newRow("CLIP.MP4") << "/movies/CLIP.MP4" << true;
        QTest::newRow("clip.Mp4") << "clip.Mp4" << true;
        QTest::newRow("clip.mov") << "/movies/clip.mov" << false;
        QTest::newRow("no suffix") << "/movies/clip" << false;
        QTest::newRow("clip.mp4.bak") << "/movies/clip.mp4.bak" << false;
        QTest::newRow("dotted folder") << "/movies.mp4/clip" << false;
    }
    void factory()
    {
        QFETCH(QString, file);
        QFETCH(bool, mp4);
        std::unique_ptr<MovieMedia> media(MediaModule::instantiateMovieMedia(file));
        QVERIFY(media);
        QCOMPARE(qobject_cast<MovieMediaMP4*>(media.get()) != nullptr, mp4);
        QCOMPARE(qobject_cast<MovieMediaQuickTime*>(media.get()) != nullptr, !mp4);
        // A freshly made object has opened nothing, so it reports closed with a length of 0.
        QVERIFY(!media->isOpen());
        QCOMPARE(media->length(), qint64(0));
    }

    void trackNames()
    {
        // Each known value has a name; values past the end give a null string, not an empty one,
        // which the isNull checks tell apart.
        QCOMPARE(MovieTrack::trackTypeToString(0), QString("video"));
        QCOMPARE(MovieTrack::trackTypeToString(1), QString("audio"));
        QCOMPARE(MovieTrack::trackTypeToString(2), QString("text"));
        QCOMPARE(MovieTrack::trackTypeToString(3), QString("(not set)"));
        QVERIFY(MovieTrack::trackTypeToString(7).isNull());
        QCOMPARE(MovieTrack::textTrackTypeToString(0), QString("camera information"));
        QCOMPARE(MovieTrack::textTrackTypeToString(1), QString("NMEA"));
        QCOMPARE(MovieTrack::textTrackTypeToString(2), QString("(not set)"));
        QVERIFY(MovieTrack::textTrackTypeToString(5).isNull());
        QVERIFY(MovieTrack::textTrackTypeToString(-1).isNull());
    }

    void trackCopy()
    {
        QObject owner;
        // The text track gets a parent, so the copies below can show whether the parent is carried
        // over.
        MovieTrack a(TrackTypeText, &owner);
        a.setTextTrackType(TextTrackTypeNmea);
        a.setCount(5);
        a.setContent("x");
        a.setTimeScale(600);
        a.setDuration(1200);
        a.setSampleDuration(20);
        MovieTrack b(a);
        // The copy constructor takes the source's parent, while assignment at 112 leaves the
        // target's own parent, which is null here.
        QCOMPARE(b.parent(), &owner);
        MovieTrack c;
        c = a;
        QCOMPARE(c.parent(), nullptr);
        for (const MovieTrack* t : {&b, &c}) {
            QCOMPARE(t->type(), TrackTypeText);
            QCOMPARE(t->textTrackType(), TextTrackTypeNmea);
            // setCount(5) is read back compared against true.
            QCOMPARE(t->count(), true);
            QCOMPARE(t->content(), QString("x"));
            QCOMPARE(t->timeScale(), qint64(600));
            QCOMPARE(t->duration(), qint64(1200));
            QCOMPARE(t->sampleDuration(), qint64(20));
        }
    }

    // The start character says where the text begins: bytes before its first occurrence (here a
    // two-byte prefix) are skipped, the text ends at a NUL or the buffer's end, and surrounding
    // whitespace and CR LF are trimmed. With no start character only whitespace is trimmed.
    void trimSampleData_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("text");
        const QByteArray s = withChecksum("GPRMC,120000.00,A,4807.03800,N,01131.00000,E,1.000,84.40,230311,,,A");
        QTest::newRow("plain") << s << "$" << QString::fromLatin1(s);
        QTest::newRow("length prefix, CR LF")
            << QByteArray("\x00\x49", 2) + s + "\r\n" << "$" << QString::fromLatin1(s);
        QTest::newRow("prefix is a letter") << QByteArray("\x00\x41", 2) + s << "$" << QString::fromLatin1(s);
        QTest::newRow("no start char") << QByteArray("  \t\nab c \n") << QString() << "ab c";
        QTest::newRow("stops at NUL") << QByteArray("$AB\0CD", 6) << "$" << "$AB";
        // When the start character is absent, or appears only as the last byte so nothing can
        // follow it, the result is a null string.
        QTest::newRow("start char missing") << QByteArray("1RES:abc") << "$" << QString();
        QTest::newRow("start only in the last byte") << QByteArray("abc$") << "$" << QString();
        QTest::newRow("one byte") << QByteArray("$") << "$" << QString();
        // "1" as start character skips the prefix and the leading space, and the trailing CR LF is
        // trimmed, leaving "1RES:1920x1080".
        QTest::newRow("camera record") << QByteArray("\x00\x10", 2) + " 1RES:1920x1080\r\n" << "1" << "1RES:1920x1080";
    }
    void trimSampleData()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, start);
        QFETCH(QString, text);
        // A null pointer is passed when the row has no start character; the QChar only has to live
        // as long as the call.
        const QChar c = start.isEmpty() ? QChar() : start.at(0);
        const QString got = MovieMedia::trimGPSSampleData(reinterpret_cast<const unsigned char*>(data.constData()),
                                                         unsigned(data.size()), start.isEmpty() ? nullptr : &c);
        QCOMPARE(got, text);
        // QCOMPARE treats a null and an empty QString as equal, so nullness is checked on its own.
        QCOMPARE(got.isNull(), text.isNull());
    }

    void openFailures()
    {
        LogCapture log;
        // Both factory choices are tried, and each must log the missing path in quotes.
        for (QString file : {path("missing.mov"), path("missing.mp4")}) {
            std::unique_ptr<MovieMedia> media(MediaModule::instantiateMovieMedia(file));
            QVERIFY(!media->open(file, false));
            QVERIFY(!media->isOpen());
            QVERIFY(log.contains(QStringLiteral("::open(): did not find the movie file \"%1\"").arg(file)));
        }
        const QString junk = path("junk.mov");
        QFile f(junk);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // A hundred bytes of 'x' are not a movie, so open fails; the check after it shows the
        // failed open left no lock on the file.
        f.write(QByteArray(100, 'x'));
        f.close();
        MovieMediaQuickTime media;
        QVERIFY(!media.open(junk, false));
        QVERIFY(!MovieFileLocks::isLocked(MovieFileLocks::keyForPath(junk)));
    }

    // A movie whose index lies at its start (ffmpeg's +faststart), cut
    // short: the index reads, but its samples run past the end of the file.
    // It is refused as damaged, for reading and for writing, and not listed
    // through libavformat instead; the whole file opens.
    void cutMovieWithItsIndexAtTheStartIsDamaged_data()
    {
        QTest::addColumn<QString>("suffix");
        // Rows with a positive cut drop that many bytes from the end, so "last byte" removes one.
        QTest::addColumn<int>("cut");  // bytes taken off: 0 none, -1 half the file
        QTest::addColumn<QStringList>("audio");
        const QStringList aac{"-c:a", "aac"};
        QTest::newRow("mp4, whole") << "mp4" << 0 << aac;
        QTest::newRow("mp4, half") << "mp4" << -1 << aac;
        QTest::newRow("mp4, last byte") << "mp4" << 1 << aac;
        QTest::newRow("mov, whole") << "mov" << 0 << aac;
        QTest::newRow("mov, half") << "mov" << -1 << aac;
        // QuickTime sound whose table gives each sound sample one byte,
        // where about two of them share a byte: a chunk's bytes are not its
        // samples' count, and the last chunk seems to run past the end.
        const QStringList adpcm{"-c:a", "adpcm_ms", "-ac", "1", "-ar", "22050"};
        QTest::newRow("mov, MS ADPCM, whole") << "mov" << 0 << adpcm;
        QTest::newRow("mov, MS ADPCM, half") << "mov" << -1 << adpcm;
    }

    void cutMovieWithItsIndexAtTheStartIsDamaged()
    {
        QFETCH(QString, suffix);
        QFETCH(int, cut);
        QFETCH(QStringList, audio);
        // The name carries suffix, cut and audio codec, so every row writes its own file and none
        // reuses another's.
        const QString movie = path(QStringLiteral("faststart-%1-%2-%3.%4").arg(suffix).arg(cut).arg(audio.at(1), suffix));
        QVERIFY(ffmpeg(QStringList{"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:d=3", "-f", "lavfi", "-i",
                                   "sine=frequency=440:duration=3", "-c:v", "libx264", "-preset", "ultrafast"}
                       + audio + QStringList{"-movflags", "+faststart", movie}));
        const qint64 size = QFileInfo(movie).size();
        // Half the file for -1, otherwise size minus cut bytes; cut 0 keeps the file whole.
        if (cut != 0)
            QVERIFY(QFile::resize(movie, cut < 0 ? size / 2 : size - cut));
        // Snapshot taken before both opens, so the last check proves neither the read-only nor the
        // writable open changed a byte.
        const QByteArray before = fileBytes(movie);

        LogCapture log;
        // Each pass makes a fresh object; a refused open must leave the object closed and the file
        // unlocked, or the writable pass could not lock it.
        for (bool writable : {false, true}) {
            std::unique_ptr<MovieMedia> media(MediaModule::instantiateMovieMedia(movie));
            QCOMPARE(media->open(movie, writable), cut == 0);
            if (cut == 0) {
                // The clip is three seconds long, and lengths are in milliseconds, as trackList's
                // 3000 shows.
                QVERIFY(media->length() > 2500);
                QVERIFY(media->close());
            } else {
                QVERIFY(!media->isOpen());
                QVERIFY(!MovieFileLocks::isLocked(MovieFileLocks::keyForPath(movie)));
            }
        }
        // Both messages must appear for every cut file and never for a whole one.
        QCOMPARE(log.contains(QStringLiteral("the movie is damaged or incomplete")), cut != 0);
        QCOMPARE(log.contains(QStringLiteral("lie outside the file")), cut != 0);
        QCOMPARE(fileBytes(movie), before);
    }

    void closedObject()
    {
        LogCapture log;
        MovieMediaMP4 mp4;
        QVERIFY(mp4.open(mMp4, false));
        // Opening an already open object fails and logs rather than reopening; a second close
        // fails the same way.
        QVERIFY(!mp4.open(mMp4, false));
        QVERIFY(log.contains("MovieMediaMP4::open() called on an open movie."));
        QVERIFY(mp4.close());
        QVERIFY(!mp4.close());
        QVERIFY(log.contains("MovieMediaMP4::close() called on a closed movie."));
        MovieMediaQuickTime qt;
        // The QuickTime object is never opened, so every operation below must fail and log a
        // message naming the method.
        VGpsTrack track;
        QVERIFY(!qt.loadGpsTrack(&track));
        QVERIFY(!qt.saveGpsTrack(&track));
        QVERIFY(!qt.containsTextTrack(TextTrackTypeNmea));
        QVERIFY(!qt.deleteTextTrack(TextTrackTypeNmea, 1));
        QVERIFY(qt.frame(0, QSize(10, 10)).isNull());
        QVERIFY(!qt.close());
        for (const char* op : {"loadGpsTrack", "saveGpsTrack", "containsTextTrack", "deleteTextTrack", "frame", "close"})
            QVERIFY2(log.contains(QStringLiteral("MovieMediaQuickTime::%1() called on a closed movie.").arg(op)), op);
        // Checked after the log loop: a null track on a closed movie also just returns false.
        QVERIFY(!qt.loadGpsTrack(nullptr));
    }

    void trackList()
    {
        MovieMediaQuickTime media;
        QVERIFY(media.open(mMov, false));
        const QList<MovieTrack> tracks = media.tracks();
        QStringList types;
        QStringList classes;
        for (const MovieTrack& t : tracks) {
            types << MovieTrack::trackTypeToString(t.type());
            classes << MovieTrack::textTrackTypeToString(t.textTrackType());
        }
        // Order follows the file: video, audio, the NMEA subtitle (recognised as NMEA by its
        // content), the plain subtitle (text, class not set) and the timecode track, whose type
        // has no name of its own.
        QCOMPARE(types, QStringList({"video", "audio", "text", "text", "(not set)"}));
        QCOMPARE(classes, QStringList({"(not set)", "(not set)", "NMEA", "(not set)", "(not set)"}));
        QCOMPARE(media.length(), qint64(3000));
        QCOMPARE(media.mediaTime().timeValue(), qint64(0));
        QVERIFY(media.mediaTime().timeScale() > 0);
        QCOMPARE(media.mediaTime().durationInMilliSeconds(), qint64(3000));
        // At 10 fps each frame lasts 1024 units of a 10240 scale, that is 0.1 s.
        QCOMPARE(media.track(TrackTypeVideo).timeScale(), qint64(10240));
        QCOMPARE(media.track(TrackTypeVideo).sampleDuration(), qint64(1024));
        QVERIFY(media.containsTextTrack(TextTrackTypeNmea));
        QVERIFY(!media.containsTextTrack(TextTrackTypeCameraInfo));
        QVERIFY(!media.isDirty());
        QVERIFY(media.close());
        // Closing does not clear the track list; all five tracks are still reported.
        QCOMPARE(media.tracks().size(), 5);

        MovieMediaMP4 noAudio;
        QVERIFY(noAudio.open(mMp4, false));
        // Asking for a track the file lacks gives a default track: type and class not set, and all
        // times 0.
        const MovieTrack audio = noAudio.track(TrackTypeAudio);
        QCOMPARE(audio.type(), TrackTypeNotSet);
        QCOMPARE(audio.textTrackType(), TextTrackTypeNotSet);
        QCOMPARE(audio.timeScale(), qint64(0));
        QCOMPARE(audio.duration(), qint64(0));
        QCOMPARE(audio.sampleDuration(), qint64(0));
    }

    // MP4 reports the sum of a track's sample durations, QuickTime the first's.
    void sampleDuration()
    {
        MovieMediaMP4 mp4;
        QVERIFY(mp4.open(mMp4, false));
        const MovieTrack v = mp4.track(TrackTypeVideo);
        // 300 frames of 1001 units each at a 30000 scale: the MP4 sum is 300 × 1001 = 300300, and
        // 300300 / 30000 s is 10.01 s, reported as 10010 ms.
        QCOMPARE(v.timeScale(), qint64(30000));
        QCOMPARE(v.sampleDuration(), qint64(300300));
        QCOMPARE(mp4.length(), qint64(10010));
        MovieMediaQuickTime mov;
        QVERIFY(mov.open(mMovNtsc, false));
        // QuickTime reports one frame's duration, 1001, and carries the 300300 total as the track
        // duration.
        QCOMPARE(mov.track(TrackTypeVideo).sampleDuration(), qint64(1001));
        QCOMPARE(mov.track(TrackTypeVideo).duration(), qint64(300300));
    }

    // Each object has its own file: two MP4 objects hold two files at once.
    void independentObjects()
    {
        const QString other = path("other.mp4");
        // A copy, because two objects on the same file would share its lock and the writable open
        // would wait for the reader.
        QVERIFY(QFile::copy(mMp4, other));
        MovieMediaMP4 a;
        MovieMediaMP4 b;
        QVERIFY(a.open(mMp4, false));
        QVERIFY(b.open(other, true));
        QVERIFY(a.isOpen() && b.isOpen());
        QVERIFY(a.close());
        QVERIFY(!a.isOpen());
        QVERIFY(b.isOpen());
        QVERIFY(b.close());
    }

    // Readers share a key and stack: two shared acquires both succeed, and an exclusive one with a
    // wait of 20 fails while they hold it.
    void fileLocks()
    {
        const QString key = MovieFileLocks::keyForPath(mMp4);
        QVERIFY(MovieFileLocks::acquire(key, false, 0));
        QVERIFY(MovieFileLocks::acquire(key, false, 0));
        QVERIFY(!MovieFileLocks::acquire(key, true, 20));
        MovieFileLocks::release(key, false);
        MovieFileLocks::release(key, false);
        // The key is free only after one release per shared acquire.
        QVERIFY(!MovieFileLocks::isLocked(key));
        QVERIFY(MovieFileLocks::acquire(key, true, 0));
        // A held exclusive lock refuses both shared and exclusive acquires.
        QVERIFY(!MovieFileLocks::acquire(key, false, 20));
        QVERIFY(!MovieFileLocks::acquire(key, true, 20));
        MovieFileLocks::release(key, true);
        QVERIFY(!MovieFileLocks::isLocked(key));
        // Another path to the same file is the same key.
        QCOMPARE(MovieFileLocks::keyForPath(mDir.path() + "/./ntsc.mp4"), key);
    }

    // A reader on another thread waits for the writer of the same file and
    // then sees the written movie; the writer never sees the reader's file.
    void readerWaitsForWriter()
    {
        const QString file = path("shared.mp4");
        QVERIFY(QFile::copy(mMp4, file));
        QAtomicInt writerClosed(0);
        QAtomicInt readerResult(-1);
        QAtomicInt readerSawClosed(0);
        MovieMediaMP4 writer;
        QVERIFY(writer.open(file, true));
        // The reader's open blocks on the writer's exclusive lock; it records whether the writer
        // had already begun closing when open returned.
        QThread* thread = QThread::create([&] {
            MovieMediaMP4 reader;
            const bool ok = reader.open(file, false);
            readerSawClosed = writerClosed.loadAcquire();
            readerResult = ok ? 1 : 0;
            if (ok)
                reader.close();
        });
        thread->start();
        QThread::msleep(100);
        // After 100 ms the reader must still be waiting: -1 means its open has not returned.
        QCOMPARE(readerResult.loadAcquire(), -1);
        // The flag is set before close, so a reader that can only get past open after close always
        // sees 1; setting it after close would race with the reader.
        writerClosed = 1;
        QVERIFY(writer.close());
        // The wait is bounded so a reader that never gets the lock fails the test instead of
        // hanging it.
        QVERIFY(thread->wait(10000));
        delete thread;
        QCOMPARE(readerResult.loadAcquire(), 1);
        QCOMPARE(readerSawClosed.loadAcquire(), 1);
    }

    void otherContainers_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("codecs");
        // AVI and MPEG-PS are neither MP4 nor QuickTime, so they are listed through libavformat.
        QTest::newRow("avi") << "clip.avi" << QStringList{"-c:v", "mpeg4", "-c:a", "pcm_s16le"};
        QTest::newRow("mpg") << "clip.mpg" << QStringList{"-c:v", "mpeg1video", "-c:a", "mp2"};
    }
    void otherContainers()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, codecs);
        const QString file = path(name);
        QVERIFY(ffmpeg(QStringList{"-f", "lavfi", "-i", "color=c=black:s=64x48:r=25:d=2", "-f", "lavfi", "-i",
                                   "sine=duration=2"} +
                       codecs + QStringList{file}));
        LogCapture log;
        std::unique_ptr<MovieMedia> media(MediaModule::instantiateMovieMedia(file));
        // Opening for writing succeeds here, but nothing can be written, as the GPS checks and the
        // byte comparison show.
        QVERIFY(media->open(file, true));
        // Container rounding is allowed for: a length within 100 ms of the two seconds passes.
        QVERIFY(qAbs(media->length() - 2000) <= 100);
        QCOMPARE(media->mediaTime().durationInMilliSeconds(), media->length());
        const QList<MovieTrack> tracks = media->tracks();
        QCOMPARE(tracks.size(), 2);
        QCOMPARE(tracks.at(0).type(), TrackTypeVideo);
        QCOMPARE(tracks.at(1).type(), TrackTypeAudio);
        QVERIFY(tracks.at(0).timeScale() > 0);
        VGpsTrack gps;
        QVERIFY(!media->containsTextTrack(TextTrackTypeNmea));
        QVERIFY(!media->loadGpsTrack(&gps));
        // With no GPS track, deleting fails and logs that none was found.
        QVERIFY(!media->deleteTextTrack(TextTrackTypeNmea, -1));
        QVERIFY(log.contains("::deleteTextTrack(): no GPS track found."));
        VGpsData p;
        p.setDateTime(QDateTime(QDate(2011, 3, 23), QTime(12, 0), Qt::UTC));
        gps.append(p);
        // Even a one-point GPS track cannot be saved into these containers.
        QVERIFY(!media->saveGpsTrack(&gps));
        const QByteArray before = fileBytes(file);
        QVERIFY(media->close());
        // Closing a writable libavformat movie leaves the file byte for byte as it was.
        QCOMPARE(fileBytes(file), before);
    }
};

MW_TEST_MAIN(TestMovieMedia)
#include "tst_MovieMedia.moc"
