#include <FileCopyWithProgress.h>
#include <VWorkerThreads.h>
#include <ImportTask.h>
#include <MediaFixtures.h>
#include <MovieMedia.h>
#include <MoviesViewDelegate.h>
#include <MwLogCapture.h>
#include <MwTestSupport.h>
#include <ObjectStoreSideCarModule.h>
#include <VAppSettings.h>
#include <VFileUtils.h>
#include <VGpsTrack.h>
#include <VModuleManager.h>
#include <VMovie.h>
#include <VMovieList.h>
#include <VObjectMetadata.h>
#include <VStagedFile.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <mutex>
#include <sched.h>
#include <sys/mount.h>

namespace
{
bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The files of a folder, side-car folder and hidden files left out.
QStringList movieFiles(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// The hidden names among the names: copies being written.
QStringList hiddenNames(const QStringList& names)
{
    QStringList hidden;
    for (const QString& name : names) {
        if (name.startsWith(QLatin1Char('.')))
            hidden << name;
    }
    return hidden;
}

// A copy is written without a name, or under a hidden one where the file
// system has no unnamed files.
void stagingRows()
{
    QTest::addColumn<bool>("unnamed");
    QTest::newRow("without a name while copied") << true;
    QTest::newRow("under a hidden name while copied") << false;
}

struct Completion
{
    QStringList uids;
    bool massStorage = false;
    QStringList originals;
    bool allImported = false;
    QStringList failures;
};

Completion completion(const QSignalSpy& spy)
{
    const QList<QVariant> args = spy.first();
    return {args.at(0).toStringList(), args.at(1).toBool(), args.at(2).toStringList(), args.at(3).toBool(),
            args.at(4).toStringList()};
}

// Answers the duplicate question on the GUI thread as a user would, and
// records the task's title at each question.
class DuplicateAnswerer : public QObject
{
    Q_OBJECT

public:
    bool importAnyway = false;
    bool applyToAll = false;
    ImportTask* task = nullptr;
    QStringList titles;
    QStringList askedAbout;

public slots:
    void answer(VMovie* movie, bool* importAlreadyExisting, bool* inOutApplyAllFlag, bool)
    {
        titles << task->title();
        askedAbout << (movie ? movie->fileName() : QString());
        *importAlreadyExisting = importAnyway;
        *inOutApplyAllFlag = applyToAll;
    }
};

// Stands in for the store for chosen files: the store refuses to save them.
class RefusingStore : public QObject
{
    Q_OBJECT

public:
    VObjectStoreModule* store = nullptr;
    QString refusedFileName;

public slots:
    bool addObject(VObject* object, bool clone)
    {
        if (QFileInfo(object->originalPath()).fileName() == refusedFileName)
            return false;
        return store->addObject(object, clone);
    }
};
} // namespace

// The import task against the real library store, with ffmpeg-made movies.
class TestImportTask : public QObject
{
    Q_OBJECT

    VModuleManager* mManager = nullptr;
    ObjectStoreSideCarModule* mStore = nullptr;
    QTemporaryDir mFixtures;
    std::unique_ptr<QTemporaryDir> mLibraryDir;
    QString mLibrary;
    bool mPrivateMounts = false;

    QString fixture(const QString& name) const { return mFixtures.filePath(name); }

    // A fresh library folder, open in the store.
    bool openLibrary(const QString& folder)
    {
        for (VObjectStore* open : mStore->objectStores())
            mStore->closeObjectStore(open);
        mLibrary = folder;
        if (!mStore->openObjectStore(folder, true, false))
            return false;
        // As the main window does while it imports.
        mStore->movies()->setSyncWithFilesActive(false);
        return true;
    }

    // Runs the task to its end; false when it did not end in time.
    static bool runToEnd(ImportTask& task, QSignalSpy& completed)
    {
        VWorkerThreads::start(&task);
        return (completed.count() > 0 || completed.wait(60000)) && task.wait(60000);
    }

    // Imports the paths into the store with the task; false when the task
    // did not end in time or did not report its end exactly once.
    bool importToEnd(ImportTask& task, const QStringList& paths, bool fromCamera, Completion* end)
    {
        task.setObjectStoreModule(mStore);
        task.setMassStorageDevice(fromCamera);
        task.startWithFilePaths(paths);
        QSignalSpy completed(&task, &ImportTask::importCompleted);
        if (!runToEnd(task, completed) || completed.count() != 1)
            return false;
        *end = completion(completed);
        return true;
    }

private slots:
    void initTestCase()
    {
        // A mount namespace of this process's own, so that a small file
        // system can be mounted for the full-disk case; not everywhere allowed.
        mPrivateMounts =
            ::unshare(CLONE_NEWNS) == 0 && ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;

        QVERIFY(MediaFixtures::ffmpegAvailable());
        QVERIFY(mFixtures.isValid());
        QDir().mkpath(fixture("card"));
        QDir().mkpath(fixture("other"));
        QDir().mkpath(fixture("five"));
        QVERIFY(MediaFixtures::makeVideo(fixture("card/clip.MOV"), 20));
        QVERIFY(MediaFixtures::makeVideo(fixture("card/plain.mov"), 25));
        QVERIFY(MediaFixtures::makeVideo(fixture("card/gps.mp4"), 30));
        QVector<MediaFixtures::Sample> samples;
        const QDateTime first(QDate(2024, 5, 17), QTime(12, 0, 0), Qt::UTC);
        for (int i = 0; i < 3; ++i)
            samples.append({MediaFixtures::rmc(first.addSecs(i), 47.0 + 0.001 * i, 8.5), 1000});
        QVERIFY(MediaFixtures::addTextTrack(fixture("card/gps.mp4"), samples, 1000));
        // A different movie under the same name, already in the library folder.
        QVERIFY(MediaFixtures::makeVideo(fixture("other/clip.MOV"), 35));
        for (int i = 1; i <= 5; ++i)
            QVERIFY(MediaFixtures::makeVideo(fixture(QStringLiteral("five/m%1.mov").arg(i)), 10 + i));
        const QDateTime modified(QDate(2021, 3, 4), QTime(5, 6, 7), Qt::UTC);
        for (const char* name : {"card/clip.MOV", "card/plain.mov", "card/gps.mp4"}) {
            QFile file(fixture(QLatin1String(name)));
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
        }
        QVERIFY(writeBytes(fixture("notes.mov"), "this is a text file, not a movie\n"));
        // A folder under a movie's name: there, but it cannot be read as a file.
        QVERIFY(QDir().mkpath(fixture("card/folder.MOV")));
        // A movie of several copy blocks (uncompressed frames).
        QVERIFY(MediaFixtures::ffmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10", "-frames:v", "50", "-c:v",
                                       "rawvideo", "-pix_fmt", "rgb24", fixture("big.MOV")}));
        QVERIFY(QFileInfo(fixture("big.MOV")).size() > 2 * FileCopyWithProgress::kBlockSize);
        // A recording cut short, and an empty file, as a camera may leave them.
        QVERIFY(QFile::copy(fixture("card/plain.mov"), fixture("card/cut.MOV")));
        QVERIFY(QFile::resize(fixture("card/cut.MOV"), QFileInfo(fixture("card/plain.mov")).size() / 2));
        QVERIFY(writeBytes(fixture("card/empty.MOV"), QByteArray()));
        // Recordings whose index lies at the start, cut to half their bytes:
        // the index reads, the samples run past the end.
        for (const char* name : {"card/fast.MOV", "card/fast.mp4"}) {
            QVERIFY(MediaFixtures::ffmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10", "-frames:v", "30",
                                           "-c:v", "libx264", "-preset", "ultrafast", "-movflags", "+faststart",
                                           fixture(QLatin1String(name))}));
            const QString cut = fixture(QLatin1String(name)).replace("fast.", "fastcut.");
            QVERIFY(QFile::copy(fixture(QLatin1String(name)), cut));
            QVERIFY(QFile::resize(cut, QFileInfo(cut).size() / 2));
        }

        mManager = new VModuleManager;
        mStore = new ObjectStoreSideCarModule(mManager, nullptr);
    }

    void init()
    {
        mLibraryDir.reset(new QTemporaryDir);
        QVERIFY(mLibraryDir->isValid());
        QVERIFY(openLibrary(mLibraryDir->path()));
    }

    void cleanup()
    {
        FileCopyWithProgress::setWriteLimitForTesting(0);
        FileCopyWithProgress::setBlockWrittenHookForTesting(nullptr);
        VStagedFile::setUnnamedFilesAllowedForTesting(true);
        for (VObjectStore* open : mStore->objectStores())
            mStore->closeObjectStore(open);
    }

    // A Cancel while the import reads a card's file that slowed down after
    // a fast start (20 KB a second after its first MiB) for its signature:
    // read by the import itself, or ahead while the file before it was
    // copied. The import hears it within about a second, and takes nothing.
    void cancelDuringASlowSignature_data()
    {
        QTest::addColumn<bool>("ahead");
        QTest::newRow("read by the import") << false;
        QTest::newRow("read ahead") << true;
    }

    void cancelDuringASlowSignature()
    {
        QFETCH(bool, ahead);
        const qint64 fastBytes = 1024 * 1024;
        const qint64 bytesPerSecond = 20 * 1024;
        QTemporaryDir card;
        QVERIFY(card.isValid());
        const QString slow = card.filePath(QStringLiteral("slowcard-big.MOV"));
        QVERIFY(QFile::copy(fixture("big.MOV"), slow));
        QVERIFY(QFileInfo(slow).size() > fastBytes + 4 * bytesPerSecond);
        QStringList paths{slow};
        if (ahead) {
            const QString first = card.filePath(QStringLiteral("plain.mov"));
            QVERIFY(QFile::copy(fixture("card/plain.mov"), first));
            paths.prepend(first);
        }
        const QString progress = card.filePath(QStringLiteral("progress"));
        qputenv("MW_SLOW_READS_MARKER", "slowcard-");
        qputenv("MW_SLOW_READS_FAST", QByteArray::number(fastBytes));
        qputenv("MW_SLOW_READS_RATE", QByteArray::number(bytesPerSecond));
        qputenv("MW_SLOW_READS_PROGRESS", QFile::encodeName(progress));
        ImportTask task;
        // Whatever fails, the reads are fast again before the task goes.
        auto fastAgain = qScopeGuard([&] {
            qputenv("MW_SLOW_READS_MARKER", "");
            task.requestInterruption();
            task.wait(60000);
            qunsetenv("MW_SLOW_READS_PROGRESS");
        });
        task.setObjectStoreModule(mStore);
        task.setMassStorageDevice(true);
        task.startWithFilePaths(paths);
        QSignalSpy completed(&task, &ImportTask::importCompleted);
        VWorkerThreads::start(&task);
        // Asked a second into the slow part (the slow reads record how far).
        const auto askedUpTo = [&progress]() {
            QFile file(progress);
            return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').first().toLongLong() : 0;
        };
        QTRY_VERIFY_WITH_TIMEOUT(askedUpTo() >= fastBytes + bytesPerSecond, 30000);
        task.requestInterruption();
        QVERIFY(task.wait(2000));
        QVERIFY(completed.count() == 1 || completed.wait(5000));
        const Completion end = completion(completed);
        QVERIFY(!end.uids.contains(QString()));
        QCOMPARE(end.originals.contains(slow), false);
        QCOMPARE(mStore->movies()->count(), ahead ? end.uids.size() : 0);
    }

    void threeFilesThroughTheStore()
    {
        QVERIFY(QFile::copy(fixture("other/clip.MOV"), mLibrary + "/clip.MOV"));
        const QStringList paths{fixture("card/clip.MOV"), fixture("card/plain.mov"), fixture("card/gps.mp4")};
        const int listedBefore = mStore->movies()->count();

        ImportTask task;
        task.setObjectStoreModule(mStore);
        task.setMassStorageDevice(true);
        task.startWithFilePaths(paths);
        QCOMPARE(task.title(), QStringLiteral("3 movie files"));
        QCOMPARE(task.progressText(), QStringLiteral("Pending"));
        QCOMPARE(qint64(task.maximumProgressValue()), VFileUtils::totalFileSizeOfFiles(paths) / 1000);
        QSignalSpy completed(&task, &ImportTask::importCompleted);
        QVERIFY(runToEnd(task, completed));

        QCOMPARE(completed.count(), 1);
        const Completion end = completion(completed);
        QCOMPARE(end.uids.size(), 3);
        QCOMPARE(end.originals, paths);
        QVERIFY(end.allImported);
        QVERIFY(end.massStorage);
        QCOMPARE(task.progressText(), QStringLiteral("Import completed."));
        QVERIFY(!task.isTaskStarted());

        QCOMPARE(mStore->movies()->count(), listedBefore + 3);
        QCOMPARE(movieFiles(mLibrary), (QStringList{"clip-1.MOV", "clip.MOV", "gps.mp4", "plain.mov"}));
        for (int i = 0; i < 3; ++i) {
            auto* movie = qobject_cast<VMovie*>(mStore->movies()->objectByUid(end.uids.at(i)));
            QVERIFY(movie);
            QCOMPARE(movie->originalPath(), paths.at(i));
            QCOMPARE(QFileInfo(movie->path()).lastModified(), QFileInfo(paths.at(i)).lastModified());
        }
        auto* renamed = qobject_cast<VMovie*>(mStore->movies()->objectByUid(end.uids.at(0)));
        QCOMPARE(QFileInfo(renamed->path()).fileName(), QStringLiteral("clip-1.MOV"));
        QCOMPARE(renamed->name(), QStringLiteral("clip-1"));
        QCOMPARE(VFileUtils::createMD5Signature(renamed->path()), VFileUtils::createMD5Signature(paths.at(0)));
        auto* withGps = qobject_cast<VMovie*>(mStore->movies()->objectByUid(end.uids.at(2)));
        QCOMPARE(withGps->haveGpsTrack(), BoolTrue);
        QVERIFY(withGps->gpsTrack() && withGps->gpsTrack()->count() == 3);
        auto* withoutGps = qobject_cast<VMovie*>(mStore->movies()->objectByUid(end.uids.at(1)));
        QVERIFY(withoutGps->haveGpsTrack() != BoolTrue);
    }

    // A camera movie whose GPS track ffmpeg wrote with an empty sample of no
    // duration before each fix: the import keeps every fix, in the movie and
    // in its track side-car, which a restart reads.
    void importKeepsEveryFixOfAnFfmpegTrack()
    {
        QVector<QByteArray> fixes;
        const QDateTime first(QDate(2024, 5, 17), QTime(12, 0, 0), Qt::UTC);
        for (int i = 0; i < 200; ++i)
            fixes.append(MediaFixtures::rmc(first.addMSecs(i * 100), 47.0 + 0.0001 * i, 8.5));
        QTemporaryDir card;
        QVERIFY(card.isValid());
        const QString original = card.filePath(QStringLiteral("RIDE.MOV"));
        QVERIFY(MediaFixtures::makeBackToBackSubtitleMovie(original, fixes, 100, true));

        ImportTask task;
        task.setObjectStoreModule(mStore);
        task.setMassStorageDevice(true);
        task.startWithFilePaths({original});
        QSignalSpy completed(&task, &ImportTask::importCompleted);
        QVERIFY(runToEnd(task, completed));
        const Completion end = completion(completed);
        QCOMPARE(end.uids.size(), 1);
        auto* movie = qobject_cast<VMovie*>(mStore->movies()->objectByUid(end.uids.first()));
        QVERIFY(movie);
        QCOMPARE(movie->haveGpsTrack(), BoolTrue);
        QVERIFY(movie->gpsTrack());
        QCOMPARE(movie->gpsTrack()->count(), 200);
        QCOMPARE(movie->gpsTrack()->at(199).dateTime(), first.addMSecs(19900));

        VMovie restarted;
        QVERIFY(restarted.load(movie->path()));
        QVERIFY(restarted.loadMetadata(kMetadataType_Gps, kMetadataLocation_SideCar, QString()));
        QCOMPARE(restarted.gpsTrack()->count(), 200);
        QVERIFY(qAbs(restarted.gpsTrack()->at(199).latitude() - 47.0199) < 1e-6);
    }

    // A movie whose own GPS track lies past a bound of what a movie holds
    // (the test's lower bound of two fixes) is imported with its file as it
    // was: the import names it and why among its notes, and the library's
    // movie knows why no track is shown.
    void importNamesAMovieWhoseTrackIsNotRead()
    {
        MovieMedia::setGpsTrackBoundsForTesting(2, 0);
        auto back = qScopeGuard([] { MovieMedia::setGpsTrackBoundsForTesting(0, 0); });
        ImportTask task;
        Completion end;
        QVERIFY(importToEnd(task, {fixture("card/gps.mp4")}, true, &end));
        QCOMPARE(end.uids.size(), 1);
        QVERIFY(end.allImported);
        QVERIFY(end.failures.isEmpty());
        QCOMPARE(task.noteTexts(),
                 QStringList{"gps.mp4: its GPS track cannot be shown: The GPS track holds more than 2 data points; a "
                             "movie holds at most 2. The movie file keeps it."});
        auto* movie = qobject_cast<VMovie*>(mStore->movies()->objectByUid(end.uids.first()));
        QVERIFY(movie);
        QCOMPARE(MediaFixtures::fileBytes(movie->path()), MediaFixtures::fileBytes(fixture("card/gps.mp4")));
        QCOMPARE(movie->unreadGpsTrackReason(),
                 QStringLiteral("The GPS track holds more than 2 data points; a movie holds at most 2."));
        QVERIFY(!movie->haveValidGpsData(ValidField));
    }

    // Movies imported without a GPS track (from a camera or from files) get
    // no track side-car, and their side-car XML names none but says they
    // have no track; a restart reads no track file for them and logs no
    // error. A library of an earlier version, which wrote a track side-car
    // of no bytes for each such movie and named it, opens as quietly.
    void importWithoutGpsWritesNoTrackSideCar_data()
    {
        QTest::addColumn<bool>("fromCamera");
        QTest::addColumn<bool>("earlierEmptyFiles");
        QTest::newRow("from a camera") << true << false;
        QTest::newRow("from files") << false << false;
        QTest::newRow("empty track side-cars of an earlier version") << true << true;
    }

    void importWithoutGpsWritesNoTrackSideCar()
    {
        QFETCH(bool, fromCamera);
        QFETCH(bool, earlierEmptyFiles);
        QStringList paths;
        for (int i = 1; i <= 5; ++i)
            paths << fixture(QStringLiteral("five/m%1.mov").arg(i));
        ImportTask task;
        Completion end;
        QVERIFY(importToEnd(task, paths, fromCamera, &end));
        QCOMPARE(end.uids.size(), paths.size());
        const QString data = mLibrary + QStringLiteral("/Mirrowscape-Data");
        const QString tracks = data + QStringLiteral("/GPS");
        QStringList xmps;
        for (const QString& uid : end.uids) {
            auto* movie = qobject_cast<VMovie*>(mStore->movies()->objectByUid(uid));
            QVERIFY(movie);
            QCOMPARE(movie->haveGpsTrack(), BoolFalse);
            xmps << movie->metadata(kMetadataType_Xmp)->path(kMetadataPathType_Resource);
        }
        QCOMPARE(QDir(tracks).entryList(QDir::Files | QDir::Hidden), QStringList());
        for (const QString& xmp : xmps) {
            QFile file(xmp);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray text = file.readAll();
            QVERIFY2(!text.contains("<Gps") && text.contains("haveGpsTrack=\"false\""), text.constData());
        }
        if (earlierEmptyFiles) {
            // As an earlier version left them: an empty track side-car for
            // each movie, named in its side-car XML.
            QVERIFY(QDir().mkpath(tracks));
            for (const QString& xmp : xmps) {
                const QString name = QFileInfo(xmp).completeBaseName() + QStringLiteral(".nmea");
                QVERIFY(writeBytes(tracks + QLatin1Char('/') + name, QByteArray()));
                QFile file(xmp);
                QVERIFY(file.open(QIODevice::ReadOnly));
                QByteArray text = file.readAll();
                file.close();
                const QByteArray named = "../GPS/" + name.toUtf8();
                const QByteArray reference = "<Gps sidecar-path=\"" + named + "\" resource-path=\"" + named + "\"/>";
                QVERIFY(text.contains("<references>") || text.contains("<references/>"));
                text.replace("<references/>", "<references></references>");
                text.replace("<references>", "<references>" + reference);
                QVERIFY(writeBytes(xmp, text));
            }
        }

        // A restart: the library opens and loads its movies' side-cars.
        MwTest::LogCapture log;
        QVERIFY(openLibrary(mLibrary));
        QTRY_VERIFY_WITH_TIMEOUT(!mStore->movies()->isLoadingMetadata(), 60000);
        for (const QString& uid : end.uids) {
            auto* movie = qobject_cast<VMovie*>(mStore->movies()->objectByUid(uid));
            QVERIFY(movie);
            QCOMPARE(movie->haveGpsTrack(), BoolFalse);
            QVERIFY(!movie->gpsTrack() || movie->gpsTrack()->isEmpty());
            // The player's road reads the track side-car first.
            movie->loadMetadata(kMetadataType_Gps, kMetadataLocation_SideCar, QString());
            QVERIFY(!movie->gpsTrack() || movie->gpsTrack()->isEmpty());
        }
        QCOMPARE(log.count(QStringLiteral("no data loaded from file")), 0);
        for (const QString& line : log.lines()) {
            QVERIFY2(!line.startsWith(QLatin1String("ERROR"))
                         || (!line.contains(QLatin1String("nmea")) && !line.contains(QLatin1String("Gps"))
                             && !line.contains(QLatin1String("GPS"))),
                     qPrintable(line));
        }
        if (!earlierEmptyFiles)
            QCOMPARE(QDir(tracks).entryList(QDir::Files | QDir::Hidden), QStringList());
        // A later save names no track side-car.
        for (const QString& uid : end.uids) {
            auto* movie = qobject_cast<VMovie*>(mStore->movies()->objectByUid(uid));
            movie->setCaption(QStringLiteral("Later"));
            QVERIFY(movie->save());
        }
        for (const QString& xmp : xmps) {
            QFile file(xmp);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray text = file.readAll();
            QVERIFY2(!text.contains("<Gps") && text.contains("haveGpsTrack=\"false\""), text.constData());
        }
    }

    // An imported movie carries its length into the library, where the
    // grid's caption reads it, and keeps it when the library opens again.
    void importedMovieCarriesItsLength()
    {
        ImportTask task;
        task.setObjectStoreModule(mStore);
        task.startWithFilePaths({fixture("card/plain.mov")});
        QSignalSpy completed(&task, &ImportTask::importCompleted);
        QVERIFY(runToEnd(task, completed));
        const QString uid = completion(completed).uids.value(0);
        auto* movie = qobject_cast<VMovie*>(mStore->movies()->objectByUid(uid));
        QVERIFY(movie);
        // 25 frames at 10 a second.
        QVERIFY2(qAbs(movie->lengthInMilliSeconds() - 2500) <= 100, qPrintable(QString::number(
                                                                          movie->lengthInMilliSeconds())));
        VAppSettings::setUserPreferenceValue(QStringLiteral("showMovieDuration"), true);
        MoviesViewDelegate delegate;
        QVERIFY2(delegate.captionText(movie, 207).endsWith(QStringLiteral(" (0:02)")),
                 qPrintable(delegate.captionText(movie, 207)));
        VAppSettings::setUserPreferenceValue(QStringLiteral("showMovieDuration"), false);

        QVERIFY(openLibrary(mLibrary));
        auto* reopened = qobject_cast<VMovie*>(mStore->movies()->objectByUid(uid));
        QVERIFY(reopened);
        QVERIFY(qAbs(reopened->lengthInMilliSeconds() - 2500) <= 100);
    }

    void fileInTheLibraryFolderRegisteredInPlace()
    {
        const QString inPlace = mLibrary + "/already.mov";
        QVERIFY(QFile::copy(fixture("card/plain.mov"), inPlace));
        const QStringList before = movieFiles(mLibrary);
        ImportTask task;
        task.setObjectStoreModule(mStore);
        task.startWithFilePaths({inPlace});
        QCOMPARE(task.title(), QStringLiteral("already.mov"));
        QSignalSpy completed(&task, &ImportTask::importCompleted);
        QVERIFY(runToEnd(task, completed));

        const Completion end = completion(completed);
        QCOMPARE(end.uids.size(), 1);
        QVERIFY(end.allImported);
        QCOMPARE(movieFiles(mLibrary), before);
        auto* movie = qobject_cast<VMovie*>(mStore->movies()->objectByUid(end.uids.first()));
        QVERIFY(movie);
        QCOMPARE(movie->path(), inPlace);
        QCOMPARE(movie->name(), QStringLiteral("already"));
        QCOMPARE(task.bytesDone(), QFileInfo(inPlace).size());
        QCOMPARE(qint64(task.progressValue()), QFileInfo(inPlace).size() / 1000);
    }

    void declinedDuplicates_data()
    {
        QTest::addColumn<bool>("applyToAll");
        QTest::addColumn<int>("questions");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("declined one by one")
            << false << 5 << QStringList{"4 movie files", "3 movie files", "2 movie files", "1 movie files"};
        QTest::newRow("apply to all") << true << 1 << QStringList();
    }

    void declinedDuplicates()
    {
        QFETCH(bool, applyToAll);
        QFETCH(int, questions);
        QFETCH(QStringList, titles);
        QStringList paths;
        for (int i = 1; i <= 5; ++i)
            paths << fixture(QStringLiteral("five/m%1.mov").arg(i));
        {
            ImportTask first;
            first.setObjectStoreModule(mStore);
            first.startWithFilePaths(paths);
            QSignalSpy completed(&first, &ImportTask::importCompleted);
            QVERIFY(runToEnd(first, completed));
            QCOMPARE(completion(completed).uids.size(), 5);
        }
        const QStringList filesBefore = movieFiles(mLibrary);
        const int listedBefore = mStore->movies()->count();

        ImportTask again;
        again.setObjectStoreModule(mStore);
        again.startWithFilePaths(paths);
        DuplicateAnswerer user;
        user.task = &again;
        user.applyToAll = applyToAll;
        connect(&again, &ImportTask::duplicateMovie, &user, &DuplicateAnswerer::answer, Qt::BlockingQueuedConnection);
        QSignalSpy completed(&again, &ImportTask::importCompleted);
        QVERIFY(runToEnd(again, completed));

        QCOMPARE(user.askedAbout.size(), questions);
        QCOMPARE(user.askedAbout.first(), QStringLiteral("m1.mov"));
        if (!titles.isEmpty()) {
            // The title after each decline: 4, 3, 2, 1 at the later questions, then 5.
            QCOMPARE(user.titles.mid(1), titles);
            QCOMPARE(again.title(), QStringLiteral("5 movie files"));
        }
        const Completion end = completion(completed);
        QVERIFY(end.uids.isEmpty());
        QVERIFY(end.originals.isEmpty());
        QVERIFY(!end.allImported);
        // Declined by the user: no failure.
        QVERIFY(end.failures.isEmpty());
        QCOMPARE(again.progressText(), QStringLiteral("Import canceled"));
        QCOMPARE(movieFiles(mLibrary), filesBefore);
        QCOMPARE(mStore->movies()->count(), listedBefore);
    }

    void acceptedDuplicateIsCopiedAgain()
    {
        const QString path = fixture("card/plain.mov");
        for (int round = 0; round < 2; ++round) {
            ImportTask task;
            task.setObjectStoreModule(mStore);
            task.startWithFilePaths({path});
            DuplicateAnswerer user;
            user.task = &task;
            user.importAnyway = true;
            connect(&task, &ImportTask::duplicateMovie, &user, &DuplicateAnswerer::answer,
                    Qt::BlockingQueuedConnection);
            QSignalSpy completed(&task, &ImportTask::importCompleted);
            QVERIFY(runToEnd(task, completed));
            QCOMPARE(user.askedAbout.size(), round);
            QVERIFY(completion(completed).allImported);
        }
        QCOMPARE(movieFiles(mLibrary), (QStringList{"plain-1.mov", "plain.mov"}));
    }

    // A movie's library file deleted outside the program: the folder sync
    // moves the movie to the trash, its side-car kept. Importing the same
    // movie again, or another movie of the file's name, makes a movie of its
    // own under a name whose side-car is free: listed, not in the trash,
    // with its own name and length and no clip; the trashed movie and its
    // side-car stay as they were, also after the next sync and a reopening.
    void importAfterTheLibraryFileWentMissing_data()
    {
        QTest::addColumn<QString>("again");
        QTest::addColumn<qint64>("length"); // of the movie imported again, ms
        QTest::newRow("the same movie") << "card/clip.MOV" << qint64(2000);
        QTest::newRow("another movie of the same name") << "other/clip.MOV" << qint64(3500);
        QTest::newRow("the same MP4 movie") << "card/gps.mp4" << qint64(3000);
    }

    void importAfterTheLibraryFileWentMissing()
    {
        QFETCH(QString, again);
        QFETCH(qint64, length);
        const QString fileName = QFileInfo(again).fileName();
        const QString first = again.startsWith("other/") ? fixture("card/" + fileName) : fixture(again);
        VMovieList* movies = mStore->movies();
        Completion end;
        {
            ImportTask task;
            QVERIFY(importToEnd(task, {first}, true, &end));
        }
        QCOMPARE(end.uids.size(), 1);
        const QString oldUid = end.uids.first();
        auto* old = qobject_cast<VMovie*>(movies->objectByUid(oldUid));
        QVERIFY(old);
        const QString oldPath = mLibrary + "/" + fileName;
        QCOMPARE(old->path(), oldPath);
        // Details that only the old side-car holds.
        old->setName(QStringLiteral("Old caption"));
        old->setStartTimeOffset(1.0f);
        old->setStopTimeOffset(1.5f);
        old->setLength(98765, false);
        QVERIFY(old->save());

        QVERIFY(QFile::remove(oldPath));
        movies->setSyncWithFilesActive(true);
        QVERIFY(movies->syncWithDirectory(mLibrary) > 0);
        movies->setSyncWithFilesActive(false);
        QVERIFY(old->isDeleted());
        const QString sideCar = mLibrary + "/Mirrowscape-Data/XMP/" + VObjectMetadata::defaultNamePart(fileName)
                                + ".xmp";
        const QByteArray oldSideCar = MediaFixtures::fileBytes(sideCar);
        QVERIFY(oldSideCar.contains(oldUid.toUtf8()));

        ImportTask task;
        DuplicateAnswerer user;
        user.task = &task;
        user.importAnyway = true;
        connect(&task, &ImportTask::duplicateMovie, &user, &DuplicateAnswerer::answer, Qt::BlockingQueuedConnection);
        QVERIFY(importToEnd(task, {fixture(again)}, true, &end));
        QCOMPARE(task.progressText(), QStringLiteral("Import completed."));
        QCOMPARE(end.uids.size(), 1);
        QVERIFY(end.allImported);
        // Asked about only where the bytes are the trashed movie's.
        QCOMPARE(user.askedAbout.size(), again.startsWith("other/") ? 0 : 1);

        const QString uid = end.uids.first();
        QVERIFY(uid != oldUid);
        const QFileInfo file(fixture(again));
        const QString freshPath = mLibrary + "/" + file.completeBaseName() + "-1." + file.suffix();
        const auto checkFresh = [&](VMovieList* list) {
            auto* fresh = qobject_cast<VMovie*>(list->objectByUid(uid));
            QVERIFY(fresh);
            QCOMPARE(fresh->path(), freshPath);
            QVERIFY(!fresh->isDeleted());
            QVERIFY(!fresh->destroyedOn().isValid());
            QCOMPARE(fresh->name(), file.completeBaseName() + "-1");
            QVERIFY(!fresh->hasOffsetSegment());
            QVERIFY2(qAbs(fresh->lengthInMilliSeconds() - length) <= 100,
                     qPrintable(QString::number(fresh->lengthInMilliSeconds())));
            QCOMPARE(MediaFixtures::fileBytes(fresh->path()), MediaFixtures::fileBytes(fixture(again)));
        };
        checkFresh(movies);
        if (QTest::currentTestFailed())
            return;
        // The trashed movie as it was, in the list and in its side-car.
        QCOMPARE(movies->objectByUid(oldUid), static_cast<VObject*>(old));
        QVERIFY(old->isDeleted());
        QCOMPARE(old->name(), QStringLiteral("Old caption"));
        QCOMPARE(old->path(), oldPath);
        QCOMPARE(MediaFixtures::fileBytes(sideCar), oldSideCar);

        // The next look at the folder links nothing to the trashed movie.
        movies->setSyncWithFilesActive(true);
        movies->syncWithDirectory(mLibrary);
        movies->setSyncWithFilesActive(false);
        checkFresh(movies);
        QVERIFY(old->isDeleted());
        QCOMPARE(MediaFixtures::fileBytes(sideCar), oldSideCar);

        // What was saved reads back the same.
        QVERIFY(openLibrary(mLibrary));
        checkFresh(mStore->movies());
    }

    void endsWithoutMovies_data()
    {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<bool>("fromCamera");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("failures");
        QTest::newRow("no paths") << QStringList() << false << "Import canceled" << QStringList();
        QTest::newRow("not a movie") << QStringList{fixture("notes.mov")} << false << "Import failed"
                                     << QStringList{"notes.mov: the movie is damaged or incomplete"};
        QTest::newRow("missing file") << QStringList{fixture("card/absent.mov")} << false << "Import failed"
                                      << QStringList{"absent.mov: the file is no longer there"};
        // The card went: its folders went with it.
        QTest::newRow("camera gone, the rest not tried")
            << QStringList{fixture("pulled/DCIM/FILE0001.MOV"), fixture("pulled/DCIM/FILE0002.MOV"),
                           fixture("pulled/DCIM/FILE0003.MOV")}
            << true << "Import failed"
            << QStringList{"FILE0001.MOV: the file could not be read from the camera; was the camera disconnected?",
                           "The 2 files after it were not imported: the import stopped there."};
        // Deleted from the card, which is still there.
        QTest::newRow("camera file gone") << QStringList{fixture("card/absent.mov")} << true << "Import failed"
                                          << QStringList{"absent.mov: the file is no longer on the camera"};
    }

    void endsWithoutMovies()
    {
        QFETCH(QStringList, paths);
        QFETCH(bool, fromCamera);
        QFETCH(QString, text);
        QFETCH(QStringList, failures);
        const int listedBefore = mStore->movies()->count();
        ImportTask task;
        Completion end;
        QVERIFY(importToEnd(task, paths, fromCamera, &end));
        QVERIFY(end.uids.isEmpty());
        QVERIFY(end.originals.isEmpty());
        QVERIFY(!end.allImported);
        QCOMPARE(task.progressText(), text);
        QCOMPARE(end.failures, failures);
        QCOMPARE(task.failureTexts(), failures);
        QVERIFY(!task.isTaskStarted());
        // Nothing is left in the library folder: no copy, no reserved name.
        QCOMPARE(movieFiles(mLibrary), QStringList());
        QCOMPARE(mStore->movies()->count(), listedBefore);
    }

    void failedCopyEndsAfterThatFile_data()
    {
        QTest::addColumn<bool>("smallFileSystem");
        QTest::newRow("full file system") << true;
        QTest::newRow("failing write") << false;
    }

    void failedCopyEndsAfterThatFile()
    {
        QFETCH(bool, smallFileSystem);
        // The second file does not fit.
        QVERIFY(writeBytes(fixture("big.mov"), QByteArray(3 * 1024 * 1024, 'b')));
        const QString first = fixture("card/plain.mov");
        QString library = mLibraryDir->path();
        if (smallFileSystem) {
            if (!mPrivateMounts)
                QSKIP("no file system can be mounted here; the failing write covers the case");
            library = mLibraryDir->filePath("small");
            QVERIFY(QDir().mkpath(library));
            QVERIFY(::mount("tmpfs", library.toLocal8Bit().constData(), "tmpfs", 0, "size=1m") == 0);
        } else {
            FileCopyWithProgress::setWriteLimitForTesting(QFileInfo(first).size() + 1024 * 1024);
        }
        QVERIFY(openLibrary(library));

        ImportTask task;
        task.setObjectStoreModule(mStore);
        task.startWithFilePaths({first, fixture("big.mov"), fixture("card/gps.mp4")});
        QSignalSpy completed(&task, &ImportTask::importCompleted);
        QVERIFY(runToEnd(task, completed));

        const Completion end = completion(completed);
        QCOMPARE(end.uids.size(), 1);
        QCOMPARE(end.originals, QStringList{first});
        QVERIFY(!end.allImported);
        QCOMPARE(task.progressText(), QStringLiteral("Import incomplete: not all movies were imported."));
        QCOMPARE(end.failures, (QStringList{"big.mov: it could not be written to the library; is the disk full?",
                                            "The file after it was not imported: the import stopped there."}));
        // No partial, temporary or reserved file of the failed copy, and
        // nothing of the file after it.
        QCOMPARE(movieFiles(library), QStringList{"plain.mov"});
        for (VObjectStore* open : mStore->objectStores())
            mStore->closeObjectStore(open);
        if (smallFileSystem)
            QVERIFY(::umount(library.toLocal8Bit().constData()) == 0);
    }

    // A movie the library could not save is not imported: no copy of it and
    // no side file stays in the library folder (where the folder sync would
    // add it later), and its original is not offered for deletion.
    void unsavedMovieLeavesNoCopy_data()
    {
        QTest::addColumn<bool>("sideCarBlocked");
        QTest::newRow("the store refuses it") << false;
        QTest::newRow("its side-car cannot be written") << true;
    }

    void unsavedMovieLeavesNoCopy()
    {
        QFETCH(bool, sideCarBlocked);
        RefusingStore refusing;
        refusing.store = mStore;
        ImportTask task;
        task.setObjectStoreModule(mStore);
        const QString dataFolder = mLibrary + "/Mirrowscape-Data";
        if (sideCarBlocked) {
            // A folder where the side-car of library/plain.mov goes.
            VMovie probe;
            probe.setPath(mLibrary + "/plain.mov", false);
            probe.setMetadataDir(dataFolder);
            probe.setName(QStringLiteral("plain"));
            const QString sideCar = probe.metadataPath(kMetadataType_Xmp, QString());
            QVERIFY(!sideCar.isEmpty());
            QVERIFY(QDir().mkpath(sideCar));
        } else {
            refusing.refusedFileName = QStringLiteral("plain.mov");
            disconnect(&task, &ImportTask::addObject, mStore, nullptr);
            connect(&task, &ImportTask::addObject, &refusing, &RefusingStore::addObject,
                    Qt::BlockingQueuedConnection);
        }
        const QStringList paths{fixture("card/clip.MOV"), fixture("card/plain.mov"), fixture("card/gps.mp4")};
        task.setMassStorageDevice(true);
        task.startWithFilePaths(paths);
        QSignalSpy completed(&task, &ImportTask::importCompleted);
        QVERIFY(runToEnd(task, completed));

        const Completion end = completion(completed);
        QCOMPARE(end.uids.size(), 2);
        QCOMPARE(end.originals, (QStringList{paths.at(0), paths.at(2)}));
        QCOMPARE(task.importedOriginals().size(), 2);
        QVERIFY(!end.allImported);
        QCOMPARE(task.progressText(), QStringLiteral("Import incomplete: not all movies were imported."));
        QCOMPARE(end.failures, QStringList{"plain.mov: the library could not save it"});
        QCOMPARE(mStore->movies()->count(), 2);
        for (VObject* listed : mStore->movies()->objects())
            QVERIFY(QFileInfo(listed->path()).fileName() != QStringLiteral("plain.mov"));
        QCOMPARE(movieFiles(mLibrary), (QStringList{"clip.MOV", "gps.mp4"}));
        QStringList sideFiles;
        QDirIterator it(dataFolder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            if (QFileInfo(file).fileName().startsWith(QStringLiteral("plain")))
                sideFiles << file;
        }
        QVERIFY2(sideFiles.isEmpty(), qPrintable(sideFiles.join('\n')));
    }

    // A file that does not load as a movie is left out; the movies before
    // and after it are imported, and the end names it with the reason.
    void unreadableMovieIsSkipped_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("bad");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("fromCamera");
        QTest::newRow("truncated recording") << QStringList{"card/clip.MOV", "card/cut.MOV", "card/plain.mov",
                                                            "card/gps.mp4"}
                                             << 1 << "cut.MOV: the movie is damaged or incomplete" << true;
        QTest::newRow("empty file") << QStringList{"card/clip.MOV", "card/empty.MOV", "card/plain.mov"} << 1
                                    << "empty.MOV: the file is empty" << true;
        QTest::newRow("last of the card") << QStringList{"card/plain.mov", "card/cut.MOV"} << 1
                                          << "cut.MOV: the movie is damaged or incomplete" << true;
        QTest::newRow("index at the start, cut (mov)")
            << QStringList{"card/clip.MOV", "card/fastcut.MOV", "card/plain.mov"} << 1
            << "fastcut.MOV: the movie is damaged or incomplete" << true;
        QTest::newRow("index at the start, cut (mp4)")
            << QStringList{"card/fastcut.mp4", "card/fast.mp4"} << 0 << "fastcut.mp4: the movie is damaged or incomplete"
            << false;
        // Add Movies: one file that cannot be read says nothing of the others.
        QTest::newRow("disk file gone") << QStringList{"card/clip.MOV", "card/absent.mov", "card/plain.mov"} << 1
                                        << "absent.mov: the file is no longer there" << false;
        QTest::newRow("disk file unreadable") << QStringList{"card/clip.MOV", "card/folder.MOV", "card/plain.mov"} << 1
                                              << "folder.MOV: the file could not be read" << false;
        // The camera is still there: the files after it are imported.
        QTest::newRow("camera file gone") << QStringList{"card/clip.MOV", "card/absent.mov", "card/plain.mov"} << 1
                                          << "absent.mov: the file is no longer on the camera" << true;
        QTest::newRow("camera file unreadable")
            << QStringList{"card/clip.MOV", "card/folder.MOV", "card/plain.mov"} << 1
            << "folder.MOV: the file could not be read from the camera" << true;
    }

    void unreadableMovieIsSkipped()
    {
        QFETCH(QStringList, names);
        QFETCH(int, bad);
        QFETCH(QString, failure);
        QFETCH(bool, fromCamera);
        QStringList paths;
        for (const QString& name : names)
            paths << fixture(name);
        QStringList good = paths;
        good.removeAt(bad);
        const int listedBefore = mStore->movies()->count();

        ImportTask task;
        Completion end;
        QVERIFY(importToEnd(task, paths, fromCamera, &end));
        QCOMPARE(end.uids.size(), good.size());
        QCOMPARE(end.originals, good);
        QVERIFY(!end.allImported);
        QCOMPARE(end.failures, QStringList{failure});
        QCOMPARE(task.progressText(), QStringLiteral("Import incomplete: not all movies were imported."));
        QCOMPARE(task.failures().size(), 1);
        QCOMPARE(task.failures().first().fileName, QFileInfo(paths.at(bad)).fileName());
        QCOMPARE(mStore->movies()->count(), listedBefore + good.size());
        for (int i = 0; i < good.size(); ++i) {
            auto* movie = qobject_cast<VMovie*>(mStore->movies()->objectByUid(end.uids.at(i)));
            QVERIFY(movie);
            QCOMPARE(movie->originalPath(), good.at(i));
        }
        // The failed file's copy is gone again.
        QStringList copies;
        for (const QString& path : good)
            copies << QFileInfo(path).fileName();
        copies.sort();
        QCOMPARE(movieFiles(mLibrary), copies);
    }

    // Import Selected (FILE0001), then Import All queued while it copies;
    // what happens to the card before the queued task runs. The queued task
    // passes by what was imported and deleted meanwhile, and imports the
    // rest; it says "disconnected" only when the card is gone.
    void queuedImportAfterTheFirstEnded_data()
    {
        QTest::addColumn<bool>("importFirst");
        QTest::addColumn<QString>("then");
        QTest::addColumn<QStringList>("queued");
        QTest::addColumn<QStringList>("imported");
        QTest::addColumn<bool>("allImported");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("failures");
        const QStringList both{"FILE0001.MOV", "FILE0002.MOV"};
        QTest::newRow("originals deleted") << true << "delete FILE0001.MOV" << both << QStringList{"FILE0002.MOV"}
                                           << true << "Import completed." << QStringList();
        QTest::newRow("only the deleted one queued")
            << true << "delete FILE0001.MOV" << QStringList{"FILE0001.MOV"} << QStringList() << true
            << "Import completed." << QStringList();
        QTest::newRow("deleted from the card, never imported")
            << false << "delete FILE0001.MOV" << both << QStringList{"FILE0002.MOV"} << false
            << "Import incomplete: not all movies were imported."
            << QStringList{"FILE0001.MOV: the file is no longer on the camera"};
        // FILE0001 is in the library; FILE0002 went with the card.
        QTest::newRow("card pulled") << true << "pull the card" << both << QStringList() << false << "Import failed"
                                     << QStringList{"FILE0002.MOV: the file could not be read from the camera; was "
                                                    "the camera disconnected?"};
        QTest::newRow("card pulled, nothing imported")
            << false << "pull the card" << both << QStringList() << false << "Import failed"
            << QStringList{"FILE0001.MOV: the file could not be read from the camera; was the camera disconnected?",
                           "The file after it was not imported: the import stopped there."};
        // The queued file kept on the card: the duplicate question, as for any file.
        QTest::newRow("originals kept") << true << "keep" << both << QStringList{"FILE0002.MOV"} << false
                                        << "Import completed." << QStringList();
        // Another card of the camera at the same place, without FILE0001
        // and with another movie under the name FILE0002, which was not
        // chosen.
        QTest::newRow("card swapped") << true << "swap the card" << both << QStringList() << false
                                      << "Import failed"
                                      << QStringList{"FILE0002.MOV: the file on the camera is not the one that was "
                                                     "chosen; was another memory card put in?"};
    }

    void queuedImportAfterTheFirstEnded()
    {
        QFETCH(bool, importFirst);
        QFETCH(QString, then);
        QFETCH(QStringList, queued);
        QFETCH(QStringList, imported);
        QFETCH(bool, allImported);
        QFETCH(QString, text);
        QFETCH(QStringList, failures);
        QTemporaryDir volume;
        const QString folder = volume.filePath("CAM/DCIM/100MEDIA");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::copy(fixture("card/clip.MOV"), folder + "/FILE0001.MOV"));
        QVERIFY(QFile::copy(fixture("card/plain.mov"), folder + "/FILE0002.MOV"));
        QStringList paths;
        for (const QString& name : queued)
            paths << folder + "/" + name;

        // Queued while the first import copies: the files as they are then.
        ImportTask second;
        second.setObjectStoreModule(mStore);
        second.setMassStorageDevice(true);
        second.startWithFilePaths(paths);
        if (importFirst) {
            ImportTask first;
            Completion end;
            QVERIFY(importToEnd(first, {folder + "/FILE0001.MOV"}, true, &end));
            QCOMPARE(end.uids.size(), 1);
        }
        if (then == "delete FILE0001.MOV")
            QVERIFY(QFile::remove(folder + "/FILE0001.MOV"));
        else if (then == "pull the card")
            QVERIFY(QDir().rename(volume.filePath("CAM"), volume.filePath("pulled")));
        else if (then == "swap the card") {
            QVERIFY(QDir().rename(volume.filePath("CAM"), volume.filePath("first card")));
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(QFile::copy(fixture("card/gps.mp4"), folder + "/FILE0002.MOV"));
        }
        const int listedBefore = mStore->movies()->count();

        DuplicateAnswerer user;
        user.task = &second;
        connect(&second, &ImportTask::duplicateMovie, &user, &DuplicateAnswerer::answer,
                Qt::BlockingQueuedConnection);
        QSignalSpy completed(&second, &ImportTask::importCompleted);
        QVERIFY(runToEnd(second, completed));
        QCOMPARE(completed.count(), 1);
        const Completion end = completion(completed);
        QStringList originals;
        for (const QString& name : imported)
            originals << folder + "/" + name;
        QCOMPARE(end.originals, originals);
        QCOMPARE(end.uids.size(), imported.size());
        QCOMPARE(end.allImported, allImported);
        QCOMPARE(end.failures, failures);
        QCOMPARE(second.progressText(), text);
        QCOMPARE(mStore->movies()->count(), listedBefore + imported.size());
        // Asked only about a file still on the card whose movie is in the library.
        QCOMPARE(user.askedAbout, then == "keep" ? QStringList{"FILE0001.MOV"} : QStringList());
        // A file passed by counts whole in the progress.
        if (imported.isEmpty() && allImported)
            QCOMPARE(second.bytesDone(), QFileInfo(fixture("card/clip.MOV")).size());
    }

    // The copy has no name the library's folder sync takes until it is
    // whole, and it is then named without replacing a file that appeared
    // at its name meanwhile.
    void copyIsNamedOnlyWhenWhole_data() { stagingRows(); }

    void copyIsNamedOnlyWhenWhole()
    {
        QFETCH(bool, unnamed);
        VStagedFile::setUnnamedFilesAllowedForTesting(unnamed);
        const QString library = mLibrary;
        std::mutex seenLock;
        QList<QStringList> seen;
        FileCopyWithProgress::setBlockWrittenHookForTesting([&](qint64) {
            std::lock_guard<std::mutex> lock(seenLock);
            seen << movieFiles(library);
            // Someone else's file turns up at the copy's name.
            if (seen.size() == 1)
                writeBytes(library + "/big.MOV", "appeared meanwhile");
        });

        ImportTask task;
        Completion end;
        QVERIFY(importToEnd(task, {fixture("big.MOV")}, true, &end));
        FileCopyWithProgress::setBlockWrittenHookForTesting(nullptr);
        QCOMPARE(end.uids.size(), 1);
        QVERIFY(end.failures.isEmpty());

        QVERIFY(seen.size() >= 2);
        for (int i = 0; i < seen.size(); ++i) {
            QStringList expected;
            if (i > 0)
                expected << "big.MOV";
            const QStringList hidden = hiddenNames(seen.at(i));
            if (unnamed && !hidden.isEmpty())
                QSKIP("this file system has no unnamed files");
            QCOMPARE(hidden.size(), unnamed ? 0 : 1);
            if (!unnamed)
                QVERIFY2(hidden.first().startsWith(".big.MOV.") && hidden.first().endsWith(".mwpart"),
                         qPrintable(hidden.first()));
            QStringList visible = seen.at(i);
            for (const QString& name : hidden)
                visible.removeAll(name);
            QCOMPARE(visible, expected);
        }
        QCOMPARE(movieFiles(mLibrary), (QStringList{"big-1.MOV", "big.MOV"}));
        QCOMPARE(MediaFixtures::fileBytes(mLibrary + "/big.MOV"), QByteArray("appeared meanwhile"));
        auto* movie = qobject_cast<VMovie*>(mStore->movies()->objectByUid(end.uids.first()));
        QVERIFY(movie);
        QCOMPARE(movie->path(), mLibrary + "/big-1.MOV");
        QCOMPARE(VFileUtils::createMD5Signature(movie->path(), true, 0),
                 VFileUtils::createMD5Signature(fixture("big.MOV"), true, 0));
    }

    // A copy a killed program left under its hidden name is removed by the
    // next import; the user's files stay.
    void nextImportRemovesWhatAKillLeft()
    {
        const QString leftover = mLibrary + "/.FILE0007.MOV.q8w7e6r5" + VStagedFile::stagedSuffix();
        QVERIFY(writeBytes(leftover, QByteArray(50000, 'k')));
        QVERIFY(writeBytes(mLibrary + "/notes" + VStagedFile::stagedSuffix(), "the user's"));
        ImportTask task;
        Completion end;
        QVERIFY(importToEnd(task, {fixture("card/plain.mov")}, true, &end));
        QCOMPARE(end.uids.size(), 1);
        QCOMPARE(movieFiles(mLibrary), (QStringList{"notes" + VStagedFile::stagedSuffix(), "plain.mov"}));
    }

    // The program is killed while it copies a movie into the library, after
    // it imported another whole; started again, the library lists the whole
    // movie and nothing of the cut copy, and keeps no leftover of it.
    void killedDuringACopy_data() { stagingRows(); }

    void killedDuringACopy()
    {
        QFETCH(bool, unnamed);
        const QString program = qEnvironmentVariable("MW_IMPORT_KILL_PROGRAM");
        QVERIFY(QFileInfo(program).isExecutable());
        for (VObjectStore* open : mStore->objectStores())
            mStore->closeObjectStore(open);

        QProcess child;
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(program, {mLibrary, fixture("card/clip.MOV"), fixture("big.MOV"), unnamed ? "unnamed" : "named"});
        QVERIFY(child.waitForStarted(30000));
        QByteArray said;
        while (!said.contains("copying\n") && child.state() == QProcess::Running && child.waitForReadyRead(60000))
            said += child.readAllStandardOutput();
        QVERIFY2(said.contains("copying\n"), said.constData());
        const QString uid = QString::fromUtf8(said.mid(9, said.indexOf('\n') - 9));

        // The state the kill leaves: the whole movie, and the cut copy only
        // under its hidden name (or none).
        const QStringList hidden = hiddenNames(movieFiles(mLibrary));
        if (unnamed && !hidden.isEmpty())
            QSKIP("this file system has no unnamed files");
        QCOMPARE(hidden.size(), unnamed ? 0 : 1);
        if (!unnamed)
            QVERIFY(QFileInfo(mLibrary + "/" + hidden.first()).size() >= FileCopyWithProgress::kBlockSize);
        child.kill();
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        // Started again: the library opens the folder as the start-up does.
        QVERIFY(openLibrary(mLibrary));
        QCOMPARE(mStore->movies()->count(), 1);
        VObject* listed = mStore->movies()->objects().first();
        QCOMPARE(listed->uid(), uid);
        QCOMPARE(QFileInfo(listed->path()).fileName(), QStringLiteral("clip.MOV"));
        QCOMPARE(VFileUtils::createMD5Signature(listed->path(), true, 0),
                 VFileUtils::createMD5Signature(fixture("card/clip.MOV"), true, 0));
        QCOMPARE(movieFiles(mLibrary), QStringList{"clip.MOV"});
    }
};

MW_TEST_MAIN(TestImportTask)
#include "tst_importtask.moc"
