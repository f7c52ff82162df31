/*
 * Drives ObjectStoreSideCarModule through Qt Test on folders in a fresh temporary root. A
 * VModuleManager holds the module, and newModule swaps both for new ones so that a reopen reads
 * only what is on disk. makeFixtureLibrary opens a folder of small movie files, builds and saves
 * events, closes it and swaps the module, after which slots open the folder again. They check
 * movie and event counts and the order the two lists finish loading metadata, and finding a store
 * by path. Other slots cover adding and deleting movies from the test or a worker thread, closing
 * one of two stores, folder watching and the sweep of unused side-cars.
 */
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <memory>

#include "LibraryTestUtils.h"
#include "MwTestSupport.h"
#include "ObjectStoreSideCar.h"
#include "ObjectStoreSideCarModule.h"
#include "VEventList.h"
#include "VModuleManager.h"
#include "VMovie.h"
#include "VMovieList.h"
#include "VObjectMetadata.h"
#include "VObjectMetadataXmp.h"

using namespace LibraryTest;

// The store module over side-car libraries: opening a library, the order of
// metadata loading, routing by folder, taking in imported movies, closing
// and the clean-up of unused files.
class TestObjectStore : public QObject
{
    Q_OBJECT

private:
    // Recreated in every init; cleanup deletes the manager first and only then lets the directory
    // go.
    QScopedPointer<QTemporaryDir> mTemp;
    QString mRoot;
    // The module is built with this manager and never deleted on its own here; mModule is cleared
    // whenever the manager goes.
    VModuleManager* mManager = nullptr;
    ObjectStoreSideCarModule* mModule = nullptr;

    QString library(const QString& name) const { return mRoot + QLatin1Char('/') + name; }

    void newModule()
    {
        // Deleting a null pointer does nothing, so the first call from init works too; later calls
        // drop the old module, and the next open starts with empty lists.
        delete mManager;
        mManager = new VModuleManager;
        mModule = new ObjectStoreSideCarModule(mManager, nullptr);
    }

    // A library of movies with two events, written and closed again.
    void makeFixtureLibrary(const QString& folder, int movieCount)
    {
        QDir().mkpath(folder);
        // File i holds the text of i, for example m2.mov holds "2", so every file differs.
        for (int i = 0; i < movieCount; ++i)
            writeFile(folder + QStringLiteral("/m%1.mov").arg(i), QByteArray::number(i));
        // Opened without create and without loading metadata; the movies are found from the files
        // alone.
        QVERIFY(mModule->openObjectStore(folder, false, false));
        QList<VObject*> all = mModule->movies()->objects();
        QCOMPARE(all.size(), movieCount);
        // The first two listed movies form the Coast event, saved so its XMP side-car exists; the
        // remaining movies form a second event that is not saved here.
        VEvent* first = mModule->events()->createEventFromMovies(all.mid(0, 2), kEventOrigin_User);
        first->setName(QStringLiteral("Coast"));
        first->save();
        QVERIFY(QFileInfo::exists(first->metadata(kMetadataType_Xmp)->path(kMetadataPathType_Resource)));
        mModule->events()->createEventFromMovies(all.mid(2), kEventOrigin_User);
        // Closing and swapping the module leaves only the files on disk for the slot to reopen.
        QVERIFY(mModule->closeObjectStore(folder));
        newModule();
    }

    VMovie* importedMovie(const QString& folder, const QString& name)
    {
        // The file is written first, the movie is parented to the test object rather than a list,
        // and it gets a fresh random uid.
        writeFile(folder + QLatin1Char('/') + name, "imported " + name.toUtf8());
        auto* movie = new VMovie(this);
        movie->setPath(folder + QLatin1Char('/') + name, false);
        movie->setMetadataDir(folder + QStringLiteral("/Mirrowscape-Data"));
        movie->setUid(QUuid::createUuid().toString(QUuid::WithoutBraces));
        movie->setName(name);
        return movie;
    }

private slots:
    void init()
    {
        mTemp.reset(new QTemporaryDir);
        QVERIFY(mTemp->isValid());
        mRoot = mTemp->path();
        newModule();
    }

    void cleanup()
    {
        // The manager and its module are deleted before the temporary directory removes the
        // folders.
        delete mManager;
        mManager = nullptr;
        mModule = nullptr;
        mTemp.reset();
    }

    void opensFixtureLibraryMoviesBeforeEvents()
    {
        const QString folder = library("Lib");
        // Four movies: Coast gets the first two, the second event the other two.
        makeFixtureLibrary(folder, 4);

        QSignalSpy opened(mModule, &VObjectStoreModule::objectStoreOpened);
        QStringList finished;
        connect(mModule->movies(), &VObjectList::metadataLoadingFinished, this,
                [&] { finished << QStringLiteral("movies"); });
        connect(mModule->events(), &VObjectList::metadataLoadingFinished, this,
                [&] { finished << QStringLiteral("events"); });
        // The third argument true starts metadata loading after opening; objectStoreOpened is
        // emitted once.
        QVERIFY(mModule->openObjectStore(folder, false, true));
        QCOMPARE(opened.count(), 1);
        QCOMPARE(mModule->movies()->count(), 4);
        // The two events and the day's import event, emptied into the trash.
        QCOMPARE(mModule->events()->count(), 3);
        // Counting with the "deleted" filter finds one event in the trash.
        QCOMPARE(mModule->events()->count(QStringLiteral("deleted")), 1);
        // Only the movies load at first.
        QVERIFY(!mModule->events()->isLoadingMetadata());
        // Both lists finish within 20 s, the movies first and the events after.
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, 20000);
        QCOMPARE(finished, QStringList() << QStringLiteral("movies") << QStringLiteral("events"));

        // Lookup by name ignores case: "coast" finds the event named Coast.
        VEvent* coast = mModule->events()->eventByName(QStringLiteral("coast"));
        QVERIFY(coast);
        QCOMPARE(coast->moviesCount(true), 2);
        // Each member of the event is the very object the movie list holds for that uid, not a
        // separate copy.
        for (VObject* member : coast->movies())
            QCOMPARE(mModule->movies()->objectByUid(member->uid()), member);
        QCOMPARE(mModule->activeObjectStoreLocation(), folder);
    }

    // A copied library may carry a hostile side-car: it is skipped, the
    // library opens and every other movie reads its own.
    void hostileSideCarIsSkipped()
    {
        const QString folder = library("Lib");
        makeFixtureLibrary(folder, 3);
        // The first pass gives each movie a caption naming its file and saves it, so each side-car
        // holds a known caption.
        QVERIFY(mModule->openObjectStore(folder, false, true));
        QTRY_VERIFY_WITH_TIMEOUT(!mModule->movies()->isLoadingMetadata(), 20000);
        for (VObject* object : mModule->movies()->objects()) {
            auto* movie = qobject_cast<VMovie*>(object);
            movie->setCaption(QStringLiteral("caption of ") + movie->fileName());
            QVERIFY(movie->save());
        }
        QVERIFY(mModule->closeObjectStore(folder));
        newModule();

        // 8192 references to an entity of 4096 characters would expand to 33,554,432 characters;
        // the side-car also names a uid that is not the movie's.
        QByteArray references;
        for (int i = 0; i < 8192; ++i)
            references += "&c;";
        const QString hostile = folder + QStringLiteral("/Mirrowscape-Data/XMP/m1.xmp");
        QVERIFY(QFileInfo::exists(hostile));
        writeFile(hostile, "<!DOCTYPE cxmp [<!ENTITY c \"" + QByteArray(4096, 'c')
                               + "\">]><cxmp version=\"1.0\"><object type=\"movie\" uid=\"intruder\"/><movie caption=\""
                               + references + "\"/></cxmp>");

        // Reopened, then waits until neither list is loading metadata.
        QVERIFY(mModule->openObjectStore(folder, false, true));
        QTRY_VERIFY_WITH_TIMEOUT(!mModule->movies()->isLoadingMetadata() && !mModule->events()->isLoadingMetadata(),
                                 20000);
        // All three movies are listed; m1's caption is neither its saved one nor any expanded
        // entity text, while every other movie reads its own saved caption.
        QCOMPARE(mModule->movies()->count(), 3);
        for (VObject* object : mModule->movies()->objects()) {
            auto* movie = qobject_cast<VMovie*>(object);
            if (movie->fileName() == QLatin1String("m1.mov"))
                QVERIFY2(!movie->caption().startsWith(QLatin1String("caption of")) && !movie->caption().contains("ccc"),
                         qPrintable(movie->caption()));
            else
                QCOMPARE(movie->caption(), QStringLiteral("caption of ") + movie->fileName());
        }
    }

    void folderWithoutMoviesLoadsNoEvents()
    {
        const QString folder = library("Lib");
        makeFixtureLibrary(folder, 3);
        // The movie files go but their side-cars and the event side-cars stay; opening finds no
        // movies and lists no events either.
        for (int i = 0; i < 3; ++i)
            QVERIFY(QFile::remove(folder + QStringLiteral("/m%1.mov").arg(i)));
        QVERIFY(mModule->openObjectStore(folder, false, false));
        QCOMPARE(mModule->movies()->count(), 0);
        QCOMPARE(mModule->events()->count(), 0);
    }

    void openingMissingFolders()
    {
        // Without create, a missing folder fails and no store is added.
        QVERIFY(!mModule->openObjectStore(library("missing"), false, false));
        QVERIFY(mModule->objectStores().isEmpty());
        // With create, one level is made; a missing parent outside the home
        // folder (an unmounted volume) is not.
        QVERIFY(mModule->openObjectStore(library("new"), true, false));
        QVERIFY(QFileInfo(library("new")).isDir());
        // A folder whose parent is missing is not made even with create; only the created folder
        // is counted as a store.
        QVERIFY(!mModule->openObjectStore(QStringLiteral("/nonexistent-volume-%1/lib").arg(qrand()), true, false));
        QCOMPARE(mModule->objectStores().size(), 1);
    }

    void storeByPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("store");
        // Paths are relative to mRoot, and -1 means no store matches; matching uses whole folder
        // components and case, so Lib2, x/Lib and lib do not match Lib.
        QTest::newRow("empty path: first store") << QString() << 0;
        QTest::newRow("the folder") << QStringLiteral("/Lib") << 0;
        QTest::newRow("inside") << QStringLiteral("/Lib/sub/a.mov") << 0;
        QTest::newRow("second") << QStringLiteral("/Other/a.mov") << 1;
        QTest::newRow("name prefix only") << QStringLiteral("/Lib2/a.mov") << -1;
        QTest::newRow("inside another folder") << QStringLiteral("/x/Lib/a.mov") << -1;
        QTest::newRow("other case") << QStringLiteral("/lib/a.mov") << -1;
    }

    void storeByPath()
    {
        QFETCH(QString, path);
        QFETCH(int, store);
        QDir().mkpath(library("Lib"));
        QDir().mkpath(library("Other"));
        QDir().mkpath(library("Lib2"));
        QVERIFY(mModule->openObjectStore(library("Lib"), false, false));
        QVERIFY(mModule->openObjectStore(library("Other"), false, false));
        // An empty path stays empty instead of becoming mRoot, which gives the first row its own
        // case.
        const QString probe = path.isEmpty() ? QString() : mRoot + path;
        VObjectStore* found = mModule->objectStore(probe);
        if (store < 0)
            QVERIFY(!found);
        else
            QCOMPARE(found, mModule->objectStores().at(store));
        // The first store opened stays active after the second one opens.
        QCOMPARE(mModule->activeObjectStoreLocation(), library("Lib"));
    }

    void addObjectFromWorkerThread()
    {
        const QString folder = library("Lib");
        QDir().mkpath(folder);
        QVERIFY(mModule->openObjectStore(folder, false, false));
        // As during an import, the folder is not followed while files arrive.
        mModule->movies()->setSyncWithFilesActive(false);
        VMovie* movie = importedMovie(folder, QStringLiteral("new.mov"));
        QSignalSpy spy(mModule->movies(), &VObjectList::updated);

        bool result = false;
        // The worker calls addObject through the meta-object system with a blocking queued
        // connection, so it runs on the module's thread while the worker waits for the bool;
        // QTRY_VERIFY keeps the test thread's event loop turning, which that call needs to be
        // served.
        QThread* worker = QThread::create([&] {
            QMetaObject::invokeMethod(mModule, "addObject", Qt::BlockingQueuedConnection, Q_RETURN_ARG(bool, result),
                                      Q_ARG(VObject*, movie), Q_ARG(bool, true));
        });
        worker->start();
        QTRY_VERIFY_WITH_TIMEOUT(worker->isFinished(), 10000);
        delete worker;
        QVERIFY(result);
        QCOMPARE(mModule->movies()->count(), 1);
        VObject* listed = mModule->movies()->at(0);
        // The list holds a different object with the same uid, owned by the movie list, while the
        // movie passed in stays with the test object.
        QVERIFY(listed != movie);
        QCOMPARE(listed->uid(), movie->uid());
        QCOMPARE(listed->parent(), mModule->movies());
        QCOMPARE(movie->parent(), this);
        bool announced = false;
        // updated's second argument is read as an int; at least one call must carry the Contents
        // kind.
        for (const QList<QVariant>& call : spy)
            announced = announced || call.at(1).toInt() == kObjectListUpdate_Contents;
        QVERIFY(announced);
        // The listed clone has its XMP side-car written.
        QVERIFY(QFileInfo::exists(listed->metadata(kMetadataType_Xmp)->path(kMetadataPathType_Resource)));
    }

    void addObjectFromWorkerWritesOnTheWorker_data()
    {
        QTest::addColumn<bool>("sideCarBlocked");
        QTest::newRow("saved") << false;
        QTest::newRow("save fails") << true;
    }

    // A movie that a worker thread made: its files are written on that
    // thread, a clone of it is listed on the module's thread, and the answer
    // is the save's, as addObject gives it.
    void addObjectFromWorkerWritesOnTheWorker()
    {
        QFETCH(bool, sideCarBlocked);
        const QString folder = library("Lib");
        QDir().mkpath(folder);
        QVERIFY(mModule->openObjectStore(folder, false, false));
        mModule->movies()->setSyncWithFilesActive(false);
        const QString file = folder + QStringLiteral("/new.mov");
        writeFile(file, "imported new.mov");
        QSignalSpy spy(mModule->movies(), &VObjectList::updated);

        bool result = !sideCarBlocked;
        QThread* savedOn = nullptr;
        QString sideCar;
        std::unique_ptr<VMovie> movie;
        QThread* testThread = QThread::currentThread();
        std::atomic<bool> done{false};
        QThread* worker = QThread::create([&] {
            // Made on the worker thread, so the movie has the worker's thread affinity.
            movie.reset(new VMovie());
            movie->setPath(file, false);
            movie->setMetadataDir(folder + QStringLiteral("/Mirrowscape-Data"));
            movie->setUid(QUuid::createUuid().toString(QUuid::WithoutBraces));
            movie->setName(QStringLiteral("new"));
            sideCar = movie->metadataPath(kMetadataType_Xmp, QString());
            // A folder at the side-car path makes the XMP save fail in the blocked row.
            if (sideCarBlocked)
                QDir().mkpath(sideCar);
            // Connected without a context object, so the lambda runs in whichever thread emits
            // Saved and records that thread.
            QObject::connect(movie.get(), &VObject::updated, [&](VObject*, ObjectListUpdateType_t kind) {
                if (kind == kObjectListUpdate_Saved)
                    savedOn = QThread::currentThread();
            });
            result = mModule->addObjectFromWorker(movie.get(), true);
            // Moved to the test thread before the worker ends, so the unique_ptr can destroy it
            // from the test thread.
            movie->moveToThread(testThread);
            done = true;
        });
        worker->start();
        // An atomic of the test's own tells that the worker's writes are
        // done (QThread's own state is kept under Qt's locks).
        QTRY_VERIFY_WITH_TIMEOUT(done.load(), 10000);
        // Waiting for the thread itself makes sure it has ended before its pointer is compared and
        // deleted.
        QVERIFY(worker->wait(10000));
        // Saved was emitted on the worker, so the files were written there.
        QCOMPARE(savedOn, worker);
        delete worker;

        QCOMPARE(result, !sideCarBlocked);
        // The side-car is a file only in the saved row; in the blocked row it remains a folder.
        QCOMPARE(QFileInfo(sideCar).isFile(), !sideCarBlocked);
        // Listed only when saved, as addObject does.
        if (sideCarBlocked) {
            QCOMPARE(mModule->movies()->count(), 0);
            return;
        }
        QCOMPARE(mModule->movies()->count(), 1);
        VObject* listed = mModule->movies()->at(0);
        QVERIFY(listed != movie.get());
        QCOMPARE(listed->uid(), movie->uid());
        QCOMPARE(listed->parent(), mModule->movies());
        // The clone belongs to the module's thread even though the original was made on the
        // worker.
        QCOMPARE(listed->thread(), mModule->thread());
        bool announced = false;
        for (const QList<QVariant>& call : spy)
            announced = announced || call.at(1).toInt() == kObjectListUpdate_Contents;
        QVERIFY(announced);
    }

    void addObjectReportsAFailedSave()
    {
        const QString folder = library("Lib");
        QDir().mkpath(folder);
        QVERIFY(mModule->openObjectStore(folder, false, false));
        mModule->movies()->setSyncWithFilesActive(false);
        VMovie* movie = importedMovie(folder, QStringLiteral("blocked.mov"));
        // A folder where the side-car should go makes its save fail.
        const QString sideCar = movie->metadataPath(kMetadataType_Xmp, QString());
        QVERIFY(!sideCar.isEmpty());
        QVERIFY(QDir().mkpath(sideCar));
        QSignalSpy spy(mModule->movies(), &VObjectList::updated);
        // addObject returns false, lists nothing and emits no updated signal.
        QVERIFY(!mModule->addObject(movie, true));
        // A movie the library could not save is not listed.
        QCOMPARE(mModule->movies()->count(), 0);
        QVERIFY(spy.isEmpty());
        VMovie* stray = importedMovie(QString(), QStringLiteral("x.mov"));
        // With storage path and file name cleared, deleteObject refuses the movie and returns
        // false.
        stray->setStoragePath(QString());
        stray->setFileName(QString());
        QVERIFY(!mModule->deleteObject(stray, false));
    }

    void deleteAndUnDeleteSave()
    {
        const QString folder = library("Lib");
        QDir().mkpath(folder);
        writeFile(folder + QStringLiteral("/a.mov"), "a");
        QVERIFY(mModule->openObjectStore(folder, false, false));
        VObject* movie = mModule->movies()->at(0);
        // Trashing with false still saves the state: a fresh VMovie loaded from the file path
        // reads as deleted.
        QVERIFY(mModule->deleteObject(movie, false));
        const QString sideCar = movie->metadata(kMetadataType_Xmp)->path(kMetadataPathType_Resource);
        VMovie reread;
        QVERIFY(reread.load(folder + QStringLiteral("/a.mov")));
        QVERIFY(reread.isDeleted());
        // unDeleteObject saves too: a fresh load is not deleted, the side-car still exists, and
        // the module finds the loaded movie.
        QVERIFY(mModule->unDeleteObject(movie));
        VMovie again;
        QVERIFY(again.load(folder + QStringLiteral("/a.mov")));
        QVERIFY(!again.isDeleted());
        QVERIFY(QFileInfo::exists(sideCar));
        QVERIFY(mModule->objectExists(&again));
    }

    void closingOneLocationEmptiesBothLists()
    {
        makeFixtureLibrary(library("A"), 2);
        QDir().mkpath(library("B"));
        writeFile(library("B") + QStringLiteral("/b.mov"), "b");
        // A holds two movies and B one, three in the shared movie list.
        QVERIFY(mModule->openObjectStore(library("A"), false, true));
        QVERIFY(mModule->openObjectStore(library("B"), false, true));
        QCOMPARE(mModule->movies()->count(), 3);
        QPointer<VObject> held = mModule->movies()->at(0);
        QSignalSpy closing(mModule, &VObjectStoreModule::objectStoreClosing);
        QSignalSpy closed(mModule, &VObjectStoreModule::objectStoreClosed);
        // Closing B alone empties both lists, emits closing and closed once each, leaves no list
        // loading, and keeps A active.
        QVERIFY(mModule->closeObjectStore(library("B")));
        QCOMPARE(closing.count(), 1);
        QCOMPARE(closed.count(), 1);
        QCOMPARE(mModule->movies()->count(), 0);
        QCOMPARE(mModule->events()->count(), 0);
        QVERIFY(!mModule->movies()->isLoadingMetadata());
        QVERIFY(!mModule->events()->isLoadingMetadata());
        // The held movie still exists after the lists were emptied and keeps its file name.
        QVERIFY(held);
        QVERIFY(!held->fileName().isEmpty());
        QCOMPARE(mModule->activeObjectStoreLocation(), library("A"));
    }

    void folderChangesReachTheMovieList()
    {
        const QString folder = library("Lib");
        // The metadata folder exists before opening.
        QDir().mkpath(folder + QStringLiteral("/Mirrowscape-Data"));
        QVERIFY(mModule->openObjectStore(folder, false, false));
        writeFile(folder + QStringLiteral("/dropped.mov"), "dropped");
        // A file written after opening reaches the list through the folder watch within 10 s.
        QTRY_COMPARE_WITH_TIMEOUT(mModule->movies()->count(), 1, 10000);
        // Loading is stopped before the folder is removed.
        mModule->movies()->stopLoadingMetadata(true);
        mModule->events()->stopLoadingMetadata(true);
        QSignalSpy gone(mModule, &VObjectStoreModule::storageLocationUnavailable);
        // Removing the folder emits storageLocationUnavailable once, and the listed movie is not
        // trashed.
        QVERIFY(QDir(folder).removeRecursively());
        QTRY_COMPARE_WITH_TIMEOUT(gone.count(), 1, 10000);
        // Nothing was trashed while the folder was away.
        QVERIFY(!mModule->movies()->at(0)->isDeleted());
        mModule->movies()->stopLoadingMetadata(true);
    }

    // A folder that goes away (a volume unmounted, a rename) and comes back
    // is watched again.
    void returningFolderIsWatchedAgain()
    {
        const QString folder = library("Lib");
        QDir().mkpath(folder + QStringLiteral("/Mirrowscape-Data"));
        writeFile(folder + QStringLiteral("/a.mov"), "a");
        QVERIFY(mModule->openObjectStore(folder, false, false));
        QCOMPARE(mModule->movies()->count(), 1);
        QSignalSpy gone(mModule, &VObjectStoreModule::storageLocationUnavailable);
        // Renaming the folder away counts as unavailable; renaming it back and adding b.mov gives
        // two movies with a.mov not trashed, and a third file added later is seen as well.
        QVERIFY(QDir().rename(folder, library("Away")));
        QTRY_COMPARE_WITH_TIMEOUT(gone.count(), 1, 30000);
        QVERIFY(QDir().rename(library("Away"), folder));
        writeFile(folder + QStringLiteral("/b.mov"), "b");
        QTRY_COMPARE_WITH_TIMEOUT(mModule->movies()->count(), 2, 30000);
        QVERIFY(mModule->movies()->objectByPath(folder + QStringLiteral("/b.mov")));
        QVERIFY(!mModule->movies()->objectByPath(folder + QStringLiteral("/a.mov"))->isDeleted());
        // Later changes are seen as before.
        writeFile(folder + QStringLiteral("/c.mov"), "c");
        QTRY_COMPARE_WITH_TIMEOUT(mModule->movies()->count(), 3, 30000);
        mModule->movies()->stopLoadingMetadata(true);
        mModule->events()->stopLoadingMetadata(true);
    }

    void unusedFileSweepLeavesSubFolders()
    {
        const QString folder = library("Lib");
        QDir().mkpath(folder);
        writeFile(folder + QStringLiteral("/a.mov"), "a");
        QVERIFY(mModule->openObjectStore(folder, false, false));
        const QString data = folder + QStringLiteral("/Mirrowscape-Data");
        // One stray file at the metadata folder's top level and two in the GPS and Thumbnails
        // subfolders.
        writeFile(data + QStringLiteral("/stray.xmp"), "x");
        writeFile(data + QStringLiteral("/GPS/other.nmea"), "x");
        writeFile(data + QStringLiteral("/Thumbnails/other.jpg"), "x");
        // XMP file count before the sweep, the side-car of a.mov included.
        const int before = QDir(data + QStringLiteral("/XMP")).entryList(QDir::Files).size();
        // The sweep returns 1: only the top-level stray file goes, and the subfolder files and XMP
        // side-cars stay.
        QCOMPARE(mModule->removeUnusedMetadataFiles(data), 1);
        QVERIFY(!QFileInfo::exists(data + QStringLiteral("/stray.xmp")));
        QVERIFY(QFileInfo::exists(data + QStringLiteral("/GPS/other.nmea")));
        QVERIFY(QFileInfo::exists(data + QStringLiteral("/Thumbnails/other.jpg")));
        QCOMPARE(QDir(data + QStringLiteral("/XMP")).entryList(QDir::Files).size(), before);
    }
};

MW_TEST_MAIN(TestObjectStore)
#include "tst_objectstore.moc"
