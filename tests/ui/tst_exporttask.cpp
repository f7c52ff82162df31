#include <ExportTask.h>
#include <VWorkerThreads.h>
#include <FileCopyWithProgress.h>
#include <MediaFixtures.h>
#include <MediaModule.h>
#include <MovieMedia.h>
#include <MwTestSupport.h>
#include <ObjectStoreSideCarModule.h>
#include <VAppSettings.h>
#include <VGpsTrack.h>
#include <VModuleManager.h>
#include <VMovie.h>
#include <VMovieList.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>

namespace
{
bool isMovie(const QString& path)
{
    std::unique_ptr<MovieMedia> media(MediaModule::instantiateMovieMedia(path));
    if (!media->open(path, false))
        return false;
    const bool hasLength = media->length() > 0;
    media->close();
    return hasLength;
}

// An export task whose first run returns only when the test lets it, so that
// a clip's end can arrive while the run that started it is still under way.
class HeldExportTask : public ExportTask
{
public:
    QSemaphore gate;
    std::atomic<int> runs{0};

protected:
    void run() override
    {
        ExportTask::run();
        if (runs.fetch_add(1) == 0)
            gate.acquire();
    }
};

// While it lives, no file of this process may grow past the limit: a write
// beyond it fails as on a full disk (EFBIG, with the signal ignored).
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &mOld);
        mOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = mOld;
        limit.rlim_cur = bytes;
        mSet = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &mOld);
        std::signal(SIGXFSZ, mOldHandler);
    }
    bool isSet() const { return mSet; }

private:
    rlimit mOld{};
    void (*mOldHandler)(int) = nullptr;
    bool mSet = false;
};

const QDateTime kFirstFix(QDate(2024, 5, 17), QTime(12, 0, 0), Qt::UTC);

// One fix a second from the movie's start.
QVector<MediaFixtures::Sample> gpsSamples(int count)
{
    QVector<MediaFixtures::Sample> samples;
    for (int i = 0; i < count; ++i)
        samples.append({MediaFixtures::rmc(kFirstFix.addSecs(i), 47.0 + 0.001 * i, 8.5), 1000});
    return samples;
}

// A movie recorded indoors: every sample of its GPS track is void.
QVector<MediaFixtures::Sample> indoorSamples(int count)
{
    QVector<MediaFixtures::Sample> samples;
    for (int i = 0; i < count; ++i)
        samples.append({MediaFixtures::withChecksum("GPRMC,,V,,,,,,,,,,N"), 1000});
    return samples;
}

// The movie's GPS track as the program reads it.
bool readGps(const QString& path, VGpsTrack* track)
{
    std::unique_ptr<MovieMedia> media(MediaModule::instantiateMovieMedia(path));
    if (!media->open(path, false))
        return false;
    const bool loaded = media->loadGpsTrack(track);
    return media->close() && loaded;
}

// The export folders left below the private share folder.
QStringList shareFolders()
{
    return QDir(ExportTask::shareExportFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
}
} // namespace

// The export task: whole files and clips, for sharing and to a chosen path,
// and its failures. The movie engine is hidden in the first tests, before
// anything has bound it.
class TestExportTask : public QObject
{
    Q_OBJECT

    QTemporaryDir mDir;
    QTemporaryDir mNoEngine;
    QList<VMovie*> mMovies;

    QString path(const QString& name) const { return mDir.filePath(name); }

    VMovie* movie(const QString& name, float start = 0.0f, float stop = 0.0f)
    {
        auto* movie = new VMovie(this);
        movie->setPath(path(name), false);
        movie->setName(QFileInfo(name).completeBaseName());
        movie->setStartTimeOffset(start);
        movie->setStopTimeOffset(stop);
        return movie;
    }

    // Runs the task to its end, recording the progress value at each report.
    static bool runToEnd(ExportTask& task, QList<int>* values = nullptr)
    {
        QSignalSpy completed(&task, &ExportTask::exportCompleted);
        QObject context;
        if (values)
            connect(&task, &ExportTask::updateImportProgress, &context,
                    [&task, values] { values->append(task.progressValue()); });
        VWorkerThreads::start(&task);
        if (!completed.wait(60000) || completed.count() != 1)
            return false;
        // The last run returns right after its end signal.
        return task.wait(10000);
    }

private slots:
    void initTestCase()
    {
        qRegisterMetaType<VMovie*>();
        QVERIFY(MediaFixtures::ffmpegAvailable());
        QVERIFY(mDir.isValid() && mNoEngine.isValid());
        // 12 s at 10 frames a second.
        QVERIFY(MediaFixtures::makeVideo(path("source.mp4"), 120));
        QVERIFY(MediaFixtures::makeVideo(path("second.mov"), 120));
        QFile whole(path("whole.mov"));
        QVERIFY(whole.open(QIODevice::WriteOnly));
        QVERIFY(whole.write(QByteArray(3000 * 1000, 'w')) == 3000 * 1000);
        whole.close();
        QFile empty(path("empty.mov"));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        // Pictures that do not compress away: its clips are tens of KB.
        QVERIFY(MediaFixtures::ffmpeg({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=10", "-frames:v", "80",
                                       "-c:v", "libx264", "-preset", "ultrafast", "-g", "10", path("busy.mp4")}));
        // Camera movies of 12 s with sound and a GPS text track.
        QVERIFY(MediaFixtures::makeSoundVideo(path("FILE0005.MOV"), 12, "pcm_s16le"));
        QVERIFY(MediaFixtures::addTextTrack(path("FILE0005.MOV"), gpsSamples(12), 1000));
        QVERIFY(MediaFixtures::makeSoundVideo(path("FILE0006.MP4"), 12, "aac"));
        QVERIFY(MediaFixtures::addTextTrack(path("FILE0006.MP4"), gpsSamples(12), 1000));
        QVERIFY(MediaFixtures::makeSoundVideo(path("FILE0007.MOV"), 12, "pcm_s16le"));
        QVERIFY(MediaFixtures::addTextTrack(path("FILE0007.MOV"), indoorSamples(12), 1000));
        QVERIFY(MediaFixtures::makeSoundVideo(path("FILE0008.MP4"), 12, "aac"));
        QVERIFY(MediaFixtures::addTextTrack(path("FILE0008.MP4"), indoorSamples(12), 1000));
    }

    void cleanup()
    {
        FileCopyWithProgress::setBlockWrittenHookForTesting(nullptr);
        VAppSettings::setProgramDirPathForTesting(QString());
        QDir(ExportTask::shareExportFolder()).removeRecursively();
    }

    void clipWithoutEngine()
    {
        // First of all: once bound, the engine stays bound.
        VAppSettings::setProgramDirPathForTesting(mNoEngine.filePath("bin"));
        ExportTask task;
        task.setUploadServiceName(QStringLiteral("YouTube"));
        VMovie* good = movie("whole.mov");
        task.startWithMovies({movie("source.mp4", 1.0f, 4.0f), good});
        QSignalSpy shared(&task, &ExportTask::exportShareCompleted);
        QVERIFY(runToEnd(task));
        QCOMPARE(task.progressText(), QStringLiteral("Export failed"));
        QCOMPARE(shared.count(), 1);
        QCOMPARE(shared.first().at(0).value<VMovie*>(), good);
        QCOMPARE(shareFolders().size(), 1);

        const QString target = path("sync-without-engine.mp4");
        ExportTask sync;
        QVERIFY(!sync.exportMovieSync(movie("source.mp4", 2.0f, 5.0f), target));
        QVERIFY(sync.wait(10000));
        QCOMPARE(sync.progressText(), QStringLiteral("Export failed"));
        QVERIFY(!QFileInfo::exists(target));
    }

    void failedMovieEndsWithFailureText_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("clip");
        QTest::newRow("failing copy") << "absent.mov" << false;
        QTest::newRow("clip of a missing file") << "absent.mp4" << true;
    }

    void failedMovieEndsWithFailureText()
    {
        QFETCH(QString, file);
        QFETCH(bool, clip);
        ExportTask task;
        task.setUploadServiceName(QStringLiteral("YouTube"));
        VMovie* failing = clip ? movie(file, 1.0f, 4.0f) : movie(file);
        VMovie* good = movie("whole.mov");
        task.startWithMovies({failing, good});
        QSignalSpy shared(&task, &ExportTask::exportShareCompleted);
        QVERIFY(runToEnd(task));

        QCOMPARE(task.progressText(), QStringLiteral("Export failed"));
        QVERIFY(!task.isTaskStarted());
        QVERIFY(!task.allExported());
        QCOMPARE(task.failureTexts(), QStringList{file + ": the movie could not be read from the library"});
        // The next movie is still exported; the failed one leaves nothing.
        QCOMPARE(shared.count(), 1);
        QCOMPARE(shared.first().at(0).value<VMovie*>(), good);
        QCOMPARE(shareFolders().size(), 1);
        QCOMPARE(MediaFixtures::fileBytes(shared.first().at(1).toString()),
                 MediaFixtures::fileBytes(path("whole.mov")));
    }

    void exportMovieSyncReturns_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("clip");
        QTest::addColumn<bool>("written");
        QTest::newRow("failing copy") << "absent.mov" << false << false;
        QTest::newRow("failing clip") << "absent.mp4" << true << false;
        QTest::newRow("whole movie") << "whole.mov" << false << true;
        QTest::newRow("clip") << "source.mp4" << true << true;
    }

    void exportMovieSyncReturns()
    {
        QFETCH(QString, file);
        QFETCH(bool, clip);
        QFETCH(bool, written);
        const QString target = mDir.filePath(QStringLiteral("sync-%1").arg(QString::fromLatin1(QTest::currentDataTag()))
                                                 .replace(' ', '-')
                                             + QStringLiteral(".mp4"));
        // A file the user chose to replace.
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
        old.close();

        ExportTask task;
        QSignalSpy shared(&task, &ExportTask::exportShareCompleted);
        QCOMPARE(task.exportMovieSync(clip ? movie(file, 2.0f, 5.0f) : movie(file), target), written);
        QVERIFY(task.wait(10000));
        QCOMPARE(shared.count(), 0);
        QCOMPARE(task.progressText(), written ? QStringLiteral("Export completed.") : QStringLiteral("Export failed"));
        if (!written) {
            // The file the user chose to replace is not removed by an export
            // that failed: it stays as it was.
            QCOMPARE(MediaFixtures::fileBytes(target), QByteArray("old"));
        } else if (clip) {
            QVERIFY(isMovie(target));
        } else {
            QCOMPARE(MediaFixtures::fileBytes(target), MediaFixtures::fileBytes(path(file)));
        }
    }

    // An export whose target is the movie's own file, however the path is
    // written (as stored, through a link to its folder, with "..", through a
    // link to a folder inside its folder and ".."): refused
    // with the reason, for a clip and for a whole movie; the file stays byte
    // for byte, and the same movie exported elsewhere is still written.
    void exportOntoItsOwnFileIsRefused_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("clip");
        for (const char* file : {"FILE0005.MOV", "FILE0006.MP4"}) {
            for (const char* how :
                 {"as stored", "through a link", "with ..", "through a link to a folder and ..", "as a hard link"}) {
                for (bool clip : {true, false}) {
                    QTest::addRow("%s, %s, %s", file, how, clip ? "clip" : "whole")
                        << QString::fromLatin1(file) << QString::fromLatin1(how) << clip;
                }
            }
        }
    }

    void exportOntoItsOwnFileIsRefused()
    {
        QFETCH(QString, file);
        QFETCH(QString, how);
        QFETCH(bool, clip);
        QTemporaryDir library;
        QVERIFY(QFile::copy(path(file), library.filePath(file)));
        const QByteArray bytes = MediaFixtures::fileBytes(library.filePath(file));
        auto* own = new VMovie(this);
        own->setPath(library.filePath(file), false);
        own->setName(QFileInfo(file).completeBaseName());
        own->setStartTimeOffset(clip ? 2.0f : 0.0f);
        own->setStopTimeOffset(clip ? 5.0f : 0.0f);

        QTemporaryDir elsewhere;
        QString target = own->path();
        if (how == "through a link") {
            QVERIFY(QFile::link(library.path(), elsewhere.filePath("library-link")));
            target = elsewhere.filePath("library-link/" + file);
        } else if (how == "with ..") {
            QVERIFY(QDir().mkpath(library.filePath("sub")));
            target = library.path() + "/sub/../" + file;
        } else if (how == "through a link to a folder and ..") {
            // The system follows the link before it takes the "..".
            QVERIFY(QDir().mkpath(library.filePath("sub")));
            QVERIFY(QFile::link(library.filePath("sub"), elsewhere.filePath("sub-link")));
            target = elsewhere.filePath("sub-link/../" + file);
        } else if (how == "as a hard link") {
            target = elsewhere.filePath("hard-" + file);
            QCOMPARE(::link(QFile::encodeName(own->path()).constData(), QFile::encodeName(target).constData()), 0);
        }

        ExportTask task;
        task.setExportPath(target);
        task.startWithMovies({own});
        QVERIFY(runToEnd(task));
        QCOMPARE(task.progressText(), QStringLiteral("Export failed"));
        QCOMPARE(task.failureTexts(),
                 QStringList{QFileInfo(target).fileName() + ": it is the movie's own file, which was left as it was"});
        QCOMPARE(MediaFixtures::fileBytes(own->path()), bytes);

        const QString copy = elsewhere.filePath("exported." + QFileInfo(file).suffix());
        ExportTask other;
        QVERIFY(other.exportMovieSync(own, copy));
        QVERIFY(other.wait(10000));
        QVERIFY(isMovie(copy));
        QCOMPARE(MediaFixtures::fileBytes(own->path()), bytes);
    }

    // A file put at a free target after it was chosen, while the export
    // waits in the queue or while the movie is written (a file of the
    // user's, another export's, or a movie that the library lists there
    // meanwhile, as an import publishes it) is not written over: the export
    // fails with the reason, the file keeps its bytes and nothing of the
    // export is left beside it. A whole movie and a clip.
    void fileThatCameWhileWritingIsKept_data()
    {
        QTest::addColumn<bool>("clip");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("queued");
        const QString put = QStringLiteral("a file was put there while the movie was exported, and it was left as it was");
        const QString held = QStringLiteral("it is a file of the movie library, which was left as it was");
        QTest::newRow("whole, a file of the user") << false << false << put << false;
        QTest::newRow("whole, a movie of the library") << false << true << held << false;
        QTest::newRow("clip, a file of the user") << true << false << put << false;
        QTest::newRow("clip, a movie of the library") << true << true << held << false;
        QTest::newRow("whole, while queued") << false << false << put << true;
        QTest::newRow("clip, while queued") << true << false << put << true;
        QTest::newRow("whole, a movie of the library while queued") << false << true << held << true;
    }

    void fileThatCameWhileWritingIsKept()
    {
        QFETCH(bool, clip);
        QFETCH(bool, listed);
        QFETCH(QString, reason);
        QFETCH(bool, queued);
        QTemporaryDir folder;
        VModuleManager manager;
        auto* store = new ObjectStoreSideCarModule(&manager, nullptr);
        QVERIFY(store->openObjectStore(folder.path(), true, false));
        store->movies()->setSyncWithFilesActive(false);
        const QString target = folder.filePath("ARRIVED.MOV");
        const QByteArray arriving = MediaFixtures::fileBytes(path("second.mov"));

        // Puts the file at the target once; a movie of the library is listed
        // on the GUI thread. Runs on the copy's thread for a whole movie.
        std::atomic<int> arrived{0}; // 1 arrived, -1 failed
        const auto arrive = [&]() {
            int none = 0;
            if (!arrived.compare_exchange_strong(none, -1))
                return;
            QFile file(target);
            if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(arriving) != arriving.size())
                return;
            file.close();
            bool ok = !listed;
            const auto list = [&]() {
                auto* movie = new VMovie;
                ok = movie->load(target) && store->addObject(movie, false);
            };
            if (listed && QThread::currentThread() == qApp->thread())
                list();
            else if (listed)
                QMetaObject::invokeMethod(qApp, list, Qt::BlockingQueuedConnection);
            arrived.store(ok ? 1 : -1);
        };

        ExportTask task;
        task.setObjectStoreModule(store);
        task.setExportPath(target);
        task.startWithMovies({clip ? movie("busy.mp4", 1.0f, 5.0f) : movie("whole.mov")});
        QObject context;
        if (queued) {
            arrive();
        } else if (clip) {
            connect(&task, &ExportTask::updateImportProgress, &context, [&]() {
                if (task.progressValue() > 0)
                    arrive();
            }, Qt::DirectConnection);
        } else {
            FileCopyWithProgress::setBlockWrittenHookForTesting([&](qint64) { arrive(); });
        }
        QVERIFY(runToEnd(task));

        QCOMPARE(arrived.load(), 1);
        QCOMPARE(task.progressText(), QStringLiteral("Export failed"));
        QCOMPARE(task.failureTexts(), QStringList{"ARRIVED.MOV: " + reason});
        QVERIFY(task.writtenPaths().isEmpty());
        QCOMPARE(MediaFixtures::fileBytes(target), arriving);
        QStringList left = QDir(folder.path()).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
        left.removeAll(QStringLiteral("Mirrowscape-Data"));
        QCOMPARE(left, QStringList{"ARRIVED.MOV"});
    }

    // An export to a drive that was removed, before or while it writes, or
    // to a full disk: the task records the movie with its cause, writes
    // nothing at the target and ends with "Export failed", for a whole movie
    // and for a clip.
    void failedExportNamesItsCause_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("clip");
        QTest::addColumn<QString>("how");
        QTest::newRow("movie, drive removed") << "whole.mov" << false << "removed";
        QTest::newRow("movie, disk full") << "whole.mov" << false << "full";
        QTest::newRow("clip, drive removed") << "busy.mp4" << true << "removed";
        QTest::newRow("clip, drive removed while writing") << "busy.mp4" << true << "while writing";
        QTest::newRow("clip, disk full") << "busy.mp4" << true << "full";
    }

    void failedExportNamesItsCause()
    {
        QFETCH(QString, file);
        QFETCH(bool, clip);
        QFETCH(QString, how);
        QTemporaryDir drive;
        const QString folder = drive.filePath("stick");
        QVERIFY(QDir().mkpath(folder));
        const QString target = folder + "/exported." + QFileInfo(file).suffix();
        if (how == "removed")
            QVERIFY(QDir(folder).removeRecursively());

        ExportTask task;
        task.setExportPath(target);
        task.startWithMovies({clip ? movie(file, 1.0f, 5.0f) : movie(file)});
        QObject context;
        bool removed = false;
        if (how == "while writing") {
            // At the first report of written bytes, before the end is handled.
            connect(&task, &ExportTask::updateImportProgress, &context, [&]() {
                if (!removed && task.progressValue() > 0)
                    removed = QDir(folder).removeRecursively();
            }, Qt::DirectConnection);
        }
        {
            std::unique_ptr<FileSizeLimit> limit;
            if (how == "full") {
                limit.reset(new FileSizeLimit(8 * 1024));
                QVERIFY(limit->isSet());
            }
            QVERIFY(runToEnd(task));
        }
        if (how == "while writing")
            QVERIFY(removed);

        const QString shown = QDir::toNativeSeparators(folder);
        const QString reason = how == "full"
                                   ? QStringLiteral("it could not be written to %1; is the disk full?").arg(shown)
                                   : QStringLiteral("the folder %1 is no longer there; was the drive removed?")
                                         .arg(shown);
        QCOMPARE(task.failureTexts(), QStringList{QFileInfo(target).fileName() + ": " + reason});
        QCOMPARE(task.progressText(), QStringLiteral("Export failed"));
        QVERIFY(!task.allExported());
        QVERIFY(!QFileInfo::exists(target));
        if (how == "full")
            QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }

    // The clip 0:02 to 0:08 of a camera movie, to a chosen file and for
    // sharing: it carries the six fixes of its range, timed from its start,
    // and the row says "Export completed.". A clip in a format that cannot
    // hold the track is kept, the row names what it lacks and does not say
    // completed.
    void clipKeepsItsGpsTrack_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("target"); // empty: for sharing
        QTest::addColumn<QString>("sound");
        QTest::addColumn<bool>("withTrack");
        QTest::newRow("MOV, PCM, to a file") << "FILE0005.MOV" << "FILE0005-clip.MOV" << "pcm_s16le" << true;
        QTest::newRow("MOV, PCM, for sharing") << "FILE0005.MOV" << "" << "pcm_s16le" << true;
        QTest::newRow("MP4, AAC, to a file") << "FILE0006.MP4" << "FILE0006-clip.MP4" << "aac" << true;
        QTest::newRow("MP4, AAC, for sharing") << "FILE0006.MP4" << "" << "aac" << true;
        // A format without text tracks, the name the user typed.
        QTest::newRow("MOV into Matroska") << "FILE0005.MOV" << "FILE0005-clip.mkv" << "pcm_s16le" << false;
    }

    void clipKeepsItsGpsTrack()
    {
        QFETCH(QString, file);
        QFETCH(QString, target);
        QFETCH(QString, sound);
        QFETCH(bool, withTrack);
        QTemporaryDir out;
        ExportTask task;
        if (target.isEmpty())
            task.setUploadServiceName(QStringLiteral("YouTube"));
        else
            task.setExportPath(out.filePath(target));
        VMovie* source = movie(file, 2.0f, 8.0f);
        task.startWithMovies({source});
        QSignalSpy shared(&task, &ExportTask::exportShareCompleted);
        QVERIFY(runToEnd(task));

        QString written = out.filePath(target);
        if (target.isEmpty()) {
            QCOMPARE(shared.count(), 1);
            QCOMPARE(shared.first().at(0).value<VMovie*>(), source);
            written = shared.first().at(1).toString();
            QCOMPARE(QFileInfo(written).fileName(), file);
        } else {
            QCOMPARE(shared.count(), 0);
        }
        QVERIFY(QFileInfo(written).isFile());
        QCOMPARE(MediaFixtures::peerErrors(written), QByteArray());
        if (!withTrack) {
            QCOMPARE(task.progressText(), QStringLiteral("Export failed"));
            QVERIFY(!task.allExported());
            QCOMPARE(task.failureTexts(), QStringList{target + ": the clip was written without its GPS track"});
            QCOMPARE(MediaFixtures::probeStreams(written), (QStringList{"video h264", "audio " + sound}));
            return;
        }
        QCOMPARE(task.progressText(), QStringLiteral("Export completed."));
        QVERIFY(task.allExported());
        QCOMPARE(task.failureTexts(), QStringList());
        QCOMPARE(MediaFixtures::probeStreams(written),
                 (QStringList{"video h264", "audio " + sound, "subtitle mov_text"}));
        // One sample a second; the last reaches the clip's end (in an MP4
        // that of its AAC sound, a little longer than the picture).
        const QVector<MediaFixtures::ProbedPacket> packets = MediaFixtures::probePackets(written, "subtitle");
        QCOMPARE(packets.size(), 6);
        for (int i = 0; i < packets.size(); ++i)
            QVERIFY2(qAbs(packets.at(i).start - i) < 0.001, qPrintable(QString::number(packets.at(i).start)));
        const double gpsEnd = MediaFixtures::packetsEnd(packets);
        QVERIFY2(gpsEnd > 6.0 - 0.001 && gpsEnd < 6.05, qPrintable(QString::number(gpsEnd)));
        VGpsTrack track;
        QVERIFY(readGps(written, &track));
        QCOMPARE(track.count(), 6);
        for (int i = 0; i < track.count(); ++i) {
            QCOMPARE(track.at(i).dateTime(), kFirstFix.addSecs(2 + i));
            QCOMPARE(track.at(i).mediaTime().timeInMilliSeconds(), qint64(1000 * i));
        }
    }

    // Clips that are whole complete on every road of an export: "Export
    // Movie..." (to a file), sharing, and "Export Vivazov..." (which waits
    // for it): a clip of a movie recorded indoors, without a fix, carries no
    // GPS track, as its source had none; a clip of one second carries the
    // one fix of its range, at the movie's start, in its middle and at its
    // end.
    void wholeClipsComplete_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("road"); // "file", "share" or "vivazov"
        QTest::addColumn<float>("start");
        QTest::addColumn<float>("stop");
        QTest::addColumn<int>("fix"); // second of the fix carried; -1 for no GPS track
        QTest::addColumn<QString>("sound");
        QTest::newRow("indoor MOV, to a file") << "FILE0007.MOV" << "file" << 2.0f << 8.0f << -1 << "pcm_s16le";
        QTest::newRow("indoor MOV, for sharing") << "FILE0007.MOV" << "share" << 2.0f << 8.0f << -1 << "pcm_s16le";
        QTest::newRow("indoor MOV, Vivazov") << "FILE0007.MOV" << "vivazov" << 2.0f << 8.0f << -1 << "pcm_s16le";
        QTest::newRow("indoor MP4, to a file") << "FILE0008.MP4" << "file" << 2.0f << 8.0f << -1 << "aac";
        QTest::newRow("indoor MP4, for sharing") << "FILE0008.MP4" << "share" << 2.0f << 8.0f << -1 << "aac";
        QTest::newRow("indoor MP4, Vivazov") << "FILE0008.MP4" << "vivazov" << 2.0f << 8.0f << -1 << "aac";
        QTest::newRow("first second, MOV, to a file") << "FILE0005.MOV" << "file" << 0.0f << 1.0f << 0 << "pcm_s16le";
        QTest::newRow("middle second, MP4, for sharing") << "FILE0006.MP4" << "share" << 5.0f << 6.0f << 5 << "aac";
        QTest::newRow("last second, MOV, Vivazov") << "FILE0005.MOV" << "vivazov" << 11.0f << 12.0f << 11
                                                   << "pcm_s16le";
        QTest::newRow("last second, MP4, to a file") << "FILE0006.MP4" << "file" << 11.0f << 12.0f << 11 << "aac";
        QTest::newRow("first second, MP4, Vivazov") << "FILE0006.MP4" << "vivazov" << 0.0f << 1.0f << 0 << "aac";
        QTest::newRow("middle second, MOV, for sharing") << "FILE0005.MOV" << "share" << 5.0f << 6.0f << 5
                                                         << "pcm_s16le";
    }

    void wholeClipsComplete()
    {
        QFETCH(QString, file);
        QFETCH(QString, road);
        QFETCH(float, start);
        QFETCH(float, stop);
        QFETCH(int, fix);
        QFETCH(QString, sound);
        QTemporaryDir out;
        ExportTask task;
        QSignalSpy shared(&task, &ExportTask::exportShareCompleted);
        VMovie* source = movie(file, start, stop);
        QString written = out.filePath(QStringLiteral("clip.") + QFileInfo(file).suffix());
        if (road == QLatin1String("vivazov")) {
            QVERIFY(task.exportMovieSync(source, written));
            QVERIFY(task.wait(10000));
        } else {
            if (road == QLatin1String("share"))
                task.setUploadServiceName(QStringLiteral("YouTube"));
            else
                task.setExportPath(written);
            task.startWithMovies({source});
            QVERIFY(runToEnd(task));
        }
        QCOMPARE(task.failureTexts(), QStringList());
        QCOMPARE(task.progressText(), QStringLiteral("Export completed."));
        QVERIFY(task.allExported());
        if (road == QLatin1String("share")) {
            QCOMPARE(shared.count(), 1);
            written = shared.first().at(1).toString();
        } else {
            QCOMPARE(shared.count(), 0);
        }

        QCOMPARE(MediaFixtures::peerErrors(written), QByteArray());
        const QVector<MediaFixtures::ProbedPacket> packets = MediaFixtures::probePackets(written, "subtitle");
        VGpsTrack track;
        if (fix < 0) {
            QCOMPARE(MediaFixtures::probeStreams(written), (QStringList{"video h264", "audio " + sound}));
            QVERIFY(packets.isEmpty());
            QVERIFY(!readGps(written, &track));
            return;
        }
        QCOMPARE(MediaFixtures::probeStreams(written),
                 (QStringList{"video h264", "audio " + sound, "subtitle mov_text"}));
        QCOMPARE(packets.size(), 1);
        QVERIFY2(qAbs(packets.first().start) < 0.001, qPrintable(QString::number(packets.first().start)));
        const double gpsEnd = MediaFixtures::packetsEnd(packets);
        QVERIFY2(gpsEnd > 1.0 - 0.001 && gpsEnd < 1.05, qPrintable(QString::number(gpsEnd)));
        QVERIFY(readGps(written, &track));
        QCOMPARE(track.count(), 1);
        QCOMPARE(track.at(0).dateTime(), kFirstFix.addSecs(fix));
        QVERIFY(qAbs(track.at(0).latitude() - (47.0 + 0.001 * fix)) < 1e-5);
        QCOMPARE(track.at(0).mediaTime().timeInMilliSeconds(), qint64(0));
    }

    void clipEndBeforeItsRunReturned()
    {
        HeldExportTask task;
        task.setUploadServiceName(QStringLiteral("YouTube"));
        task.startWithMovies({movie("source.mp4", 1.0f, 3.0f), movie("whole.mov")});
        QSignalSpy completed(&task, &ExportTask::exportCompleted);
        QSignalSpy shared(&task, &ExportTask::exportShareCompleted);
        VWorkerThreads::start(&task);
        // The clip is done while its run is held: the next run must wait for it.
        QTRY_COMPARE_WITH_TIMEOUT(shared.count(), 1, 30000);
        QVERIFY(task.isRunning());
        task.gate.release();
        QVERIFY(completed.wait(30000));
        QVERIFY(task.wait(10000));
        QCOMPARE(task.runs.load(), 2);
        QCOMPARE(shared.count(), 2);
        QCOMPARE(task.progressText(), QStringLiteral("Export completed."));
    }

    void wholeMoviesForSharing()
    {
        // The same movie twice: each export keeps the file name in a folder of its own.
        ExportTask task;
        task.setUploadServiceName(QStringLiteral("YouTube"));
        VMovie* source = movie("whole.mov");
        task.startWithMovies({source, source});
        QCOMPARE(task.maximumProgressValue(), 200);
        QCOMPARE(task.title(), QStringLiteral("2 movie files"));
        QSignalSpy shared(&task, &ExportTask::exportShareCompleted);
        QList<int> values;
        QVERIFY(runToEnd(task, &values));

        QCOMPARE(task.progressText(), QStringLiteral("Export completed."));
        QVERIFY(task.allExported());
        // The copies report their bytes in batches: the value moves from 0
        // towards 100 over both movies together.
        QVERIFY(!values.isEmpty());
        QVERIFY(std::is_sorted(values.begin(), values.end()));
        QVERIFY(values.first() < 50);
        QVERIFY(values.last() >= 90 && values.last() <= 100);

        QCOMPARE(shared.count(), 2);
        QStringList folders;
        for (const QList<QVariant>& report : qAsConst(shared)) {
            QCOMPARE(report.at(0).value<VMovie*>(), source);
            QCOMPARE(report.at(2).toString(), QStringLiteral("YouTube"));
            const QFileInfo exported(report.at(1).toString());
            QCOMPARE(exported.fileName(), QStringLiteral("whole.mov"));
            QCOMPARE(QFileInfo(exported.absolutePath()).absolutePath(),
                     QFileInfo(ExportTask::shareExportFolder()).absoluteFilePath());
            QCOMPARE(MediaFixtures::fileBytes(exported.filePath()),
                     MediaFixtures::fileBytes(path("whole.mov")));
            folders << exported.absolutePath();
        }
        QVERIFY(folders.at(0) != folders.at(1));
        const QFile::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                          | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        QCOMPARE(QFile::permissions(ExportTask::shareExportFolder()) & others, QFile::Permissions());
        QCOMPARE(QFile::permissions(folders.at(0)) & others, QFile::Permissions());
    }

    void emptyMovieFiles()
    {
        ExportTask task;
        task.setUploadServiceName(QStringLiteral("Vimeo"));
        task.startWithMovies({movie("empty.mov"), movie("empty.mov")});
        QSignalSpy shared(&task, &ExportTask::exportShareCompleted);
        QVERIFY(runToEnd(task));
        QCOMPARE(task.progressText(), QStringLiteral("Export completed."));
        QCOMPARE(task.progressValue(), 0);
        QCOMPARE(shared.count(), 2);
    }

    void twoClips()
    {
        ExportTask task;
        task.setUploadServiceName(QStringLiteral("YouTube"));
        VMovie* first = movie("source.mp4", 1.0f, 4.0f);
        VMovie* second = movie("second.mov", 5.0f, 9.0f);
        task.startWithMovies({first, second});
        QCOMPARE(task.maximumProgressValue(), 200);
        QSignalSpy shared(&task, &ExportTask::exportShareCompleted);
        QList<int> values;
        QVERIFY(runToEnd(task, &values));

        QCOMPARE(task.progressText(), QStringLiteral("Export completed."));
        QVERIFY(std::is_sorted(values.begin(), values.end()));
        QVERIFY(values.contains(100));
        QCOMPARE(values.last(), 200);
        QCOMPARE(task.progressValue(), 200);
        QCOMPARE(shared.count(), 2);
        QCOMPARE(shared.at(0).at(0).value<VMovie*>(), first);
        QCOMPARE(shared.at(1).at(0).value<VMovie*>(), second);
        QCOMPARE(QFileInfo(shared.at(1).at(1).toString()).fileName(), QStringLiteral("second.mov"));
        for (const QList<QVariant>& report : qAsConst(shared))
            QVERIFY2(isMovie(report.at(1).toString()), qPrintable(report.at(1).toString()));
    }
};

MW_TEST_MAIN(TestExportTask)
#include "tst_exporttask.moc"
