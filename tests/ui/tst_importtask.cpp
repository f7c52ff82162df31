#include <FileCopyWithProgress.h>
#include <ImportTask.h>
#include <MediaFixtures.h>
#include <MoviesViewDelegate.h>
#include <MwTestSupport.h>
#include <ObjectStoreSideCarModule.h>
#include <VAppSettings.h>
#include <VFileUtils.h>
#include <VGpsTrack.h>
#include <VModuleManager.h>
#include <VMovie.h>
#include <VMovieList.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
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
        task.start();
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
        for (VObjectStore* open : mStore->objectStores())
            mStore->closeObjectStore(open);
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
        QTest::newRow("camera file unreadable, the rest not tried")
            << QStringList{fixture("card/absent.mov"), fixture("card/plain.mov"), fixture("card/clip.MOV")} << true
            << "Import failed"
            << QStringList{"absent.mov: the file could not be read from the camera; was the camera disconnected?",
                           "The 2 files after it were not imported: the import stopped there."};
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
};

MW_TEST_MAIN(TestImportTask)
#include "tst_importtask.moc"
