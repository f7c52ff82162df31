/*
 * Tests the background metadata loader of an object-store module. initTestCase makes shared media
 * fixtures once, using ffmpeg and QImage. Each test gets a fresh temporary root and module, fills
 * the root with copies of the fixtures, and opens the store. It then either waits for
 * metadataLoadingFinished or drives the loader alongside changes made on this thread. A movie's
 * metadata items and their children are checked against this thread, and the written pictures and
 * side-cars are checked on disk.
 */
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>

#include "LibraryTestUtils.h"
#include "MediaFixtures.h"
#include "MovieInterface.h"
#include "MwTestSupport.h"
#include "ObjectStoreSideCarModule.h"
#include "VEventList.h"
#include "VGpsTrack.h"
#include "VLoadObjectAssetsTask.h"
#include "VModuleManager.h"
#include "VMovie.h"
#include "VMovieList.h"
#include "VObjectMetadata.h"
#include "VObjectMetadataImage.h"

using namespace LibraryTest;

// The background metadata loader of the library lists: it reads side-car
// files and makes thumbnails while the GUI thread goes on changing the same
// movies, never touching them from its own thread, and stops when its list
// is cleared.
class TestAssetLoader : public QObject
{
    Q_OBJECT

private:
    // Made once per run and only read by the tests: tiny.mp4 (128x96), camera.jpg (160x120) and
    // custom.png (90x70).
    QTemporaryDir mFixtures;
    // A scoped pointer, so that init can replace the folder and cleanup's reset removes it.
    QScopedPointer<QTemporaryDir> mTemp;
    QString mRoot;
    // Replaced by newModule; mModule is never deleted on its own, only dropped when the manager is
    // deleted.
    VModuleManager* mManager = nullptr;
    ObjectStoreSideCarModule* mModule = nullptr;

    QString fixture(const QString& name) const { return mFixtures.filePath(name); }
    QString file(const QString& name) const { return mRoot + QLatin1Char('/') + name; }
    VMovieList* movies() { return mModule->movies(); }
    // Null when the path is not in the list or the object there is not a VMovie.
    VMovie* movie(const QString& name) { return qobject_cast<VMovie*>(movies()->objectByPath(name)); }

    // Used between a close and a reopen, so the reopened store starts without the earlier module's
    // in-memory state.
    void newModule()
    {
        delete mManager;
        mManager = new VModuleManager;
        mModule = new ObjectStoreSideCarModule(mManager, nullptr);
    }

    static QString framePath(VMovie* movie)
    {
        return movie->metadata(kMetadataType_MovieFrame, true, true)->path(kMetadataPathType_Resource);
    }

    static QImage heldFrame(VMovie* movie)
    {
        // A missing item, or one that is not an image item, gives a null image.
        const auto* item = qobject_cast<const VObjectMetadataImage*>(movie->metadata(kMetadataType_MovieFrame));
        return item ? item->image() : QImage();
    }

    // Every QObject below the movie belongs to the GUI thread.
    static bool allOnThisThread(VMovie* movie)
    {
        for (VObjectMetadata* item : movie->metadata()) {
            if (item->thread() != QThread::currentThread())
                return false;
            // findChildren searches recursively, so a grandchild fails the parent check: each
            // object must hang directly under its item.
            for (QObject* child : item->findChildren<QObject*>()) {
                if (child->thread() != QThread::currentThread() || child->parent() != item)
                    return false;
            }
        }
        return true;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(mFixtures.isValid());
        QVERIFY(QuickTime::MovieInterface::initReelvane());
        QVERIFY(MediaFixtures::ffmpegAvailable());
        // One second of a 10 fps test pattern at 128x96; this size tells a frame taken from the
        // movie apart from the 160x120 camera picture.
        QVERIFY(MediaFixtures::ffmpeg({"-f", "lavfi", "-i", "testsrc=size=128x96:rate=10", "-t", "1", "-pix_fmt",
                                       "yuv420p", fixture("tiny.mp4")}));
        QImage camera(160, 120, QImage::Format_RGB32);
        camera.fill(Qt::blue);
        QVERIFY(camera.save(fixture("camera.jpg"), "JPG"));
        QImage custom(90, 70, QImage::Format_RGB32);
        custom.fill(Qt::yellow);
        QVERIFY(custom.save(fixture("custom.png")));
    }

    void init()
    {
        mTemp.reset(new QTemporaryDir);
        QVERIFY(mTemp->isValid());
        mRoot = mTemp->path();
        newModule();
    }

    void cleanup()
    {
        // Drops the registrar, because loaderBesideGuiChangesAndClear installs one that captures a
        // local variable by reference.
        VObjectList::setTaskRegistrar(VObjectList::TaskRegistrar());
        delete mManager;
        mManager = nullptr;
        mModule = nullptr;
        mTemp.reset();
    }

    // The three sources of a thumbnail and a GPS side-car, each applied on
    // the GUI thread.
    void loaderFillsItemsOnTheGuiThread()
    {
        for (const char* name : {"a.mp4", "b.mp4", "c.mp4"})
            QVERIFY(QFile::copy(fixture("tiny.mp4"), file(QLatin1String(name))));
        // b has only its movie and c gets a camera thumbnail beside it; a gets a GPS track below.
        QVERIFY(QFile::copy(fixture("camera.jpg"), file("c.THM")));
        // Opened with the last flag false; the reopen below passes true and waits for
        // metadataLoadingFinished.
        QVERIFY(mModule->openObjectStore(mRoot, false, false));
        {
            VMovie* a = movie("a.mp4");
            VGpsTrack track;
            const QDateTime start(QDate(2026, 3, 4), QTime(10, 30, 0), Qt::UTC);
            // Three fixes one second apart, at latitudes 46.5, 46.5001 and 46.5002.
            for (int i = 0; i < 3; ++i) {
                VGpsData fix;
                fix.setDateTime(start.addSecs(i));
                fix.setLatitude(46.5 + i * 0.0001);
                fix.setLongitude(7.3333);
                fix.setStatusValid(true);
                fix.setRawData(QString::fromLatin1(MediaFixtures::rmc(start.addSecs(i), 46.5 + i * 0.0001, 7.3333))
                               + QLatin1Char('\n'));
                track.append(fix);
            }
            QVERIFY(a->setGpsTrack(track, false));
            QVERIFY(a->save());
            // Makes a's frame in this first session, so that a's thumbnail exists before the
            // library is reopened.
            QVERIFY(!a->frame(true).isNull());
        }
        QVERIFY(mModule->closeObjectStore(mRoot));
        // A new module, so that everything checked below is read back from disk by the loader.
        newModule();

        // The spy is made before the open, so that a signal emitted during the open is not missed.
        QSignalSpy finished(movies(), &VObjectList::metadataLoadingFinished);
        QVERIFY(mModule->openObjectStore(mRoot, false, true));
        QVERIFY(finished.wait(60000));

        VMovie* a = movie("a.mp4");
        VMovie* b = movie("b.mp4");
        VMovie* c = movie("c.mp4");
        QVERIFY(a && b && c);
        QVERIFY(!heldFrame(a).isNull());
        QVERIFY(a->gpsTrack());
        QCOMPARE(a->gpsTrack()->count(), 3);
        QCOMPARE(a->metadata(kMetadataType_Gps)->loaded(kMetadataLocation_SideCar), kMetadataLoadedStatus_Loaded);

        // Taken from the movie and written once, as a readable JPEG.
        QCOMPARE(heldFrame(b).size(), QSize(128, 96));
        QCOMPARE(QImage(framePath(b)).size(), QSize(128, 96));
        QCOMPARE(b->metadata(kMetadataType_MovieFrame)->loaded(kMetadataLocation_Embedded),
                 kMetadataLoadedStatus_Loaded);

        // The camera's thumbnail, kept as the library's.
        const auto* camera = qobject_cast<const VObjectMetadataImage*>(c->metadata(kMetadataType_CameraMovieFrame));
        QVERIFY(camera);
        QCOMPARE(camera->image().size(), QSize(160, 120));
        QCOMPARE(QImage(framePath(c)).size(), QSize(160, 120));

        for (VMovie* each : {a, b, c})
            QVERIFY2(allOnThisThread(each), qPrintable(each->fileName()));
        // The track hangs directly under the GPS item, as allOnThisThread requires.
        QCOMPARE(a->gpsTrack()->parent(), a->metadata(kMetadataType_Gps));
        // The pictures written beside their files in the background are in
        // place, none left under a temporary name.
        const QDir thumbnails(QFileInfo(framePath(b)).absolutePath());
        QStringList names;
        for (VMovie* each : {a, b, c})
            names << QFileInfo(framePath(each)).fileName();
        // entryList sorts by name, so a's, b's and c's pictures must sort in that order. With
        // Hidden set, any leftover dot-file would also show up as an extra entry.
        QCOMPARE(thumbnails.entryList(QDir::Files | QDir::Hidden), names);
    }

    // The GUI thread changes the movies that the loader works on, and
    // clears the list midway.
    void loaderBesideGuiChangesAndClear()
    {
        // Many movies keep the loader busy long enough for the changes and the clear to overlap
        // with it; they are named m000 to m199.
        const int total = 200;
        for (int i = 0; i < total; ++i)
            QVERIFY(QFile::copy(fixture("tiny.mp4"), file(QStringLiteral("m%1.mp4").arg(i, 3, 10, QLatin1Char('0')))));
        QVERIFY(mModule->openObjectStore(mRoot, false, false));
        QCOMPARE(movies()->count(), total);
        QList<QPointer<VMovie>> all;
        for (VObject* object : movies()->objects())
            all << qobject_cast<VMovie*>(object);

        QPointer<VLoadObjectAssetsTask> task;
        // The lambda writes to the local task for as long as the registrar is installed, which
        // cleanup ends.
        VObjectList::setTaskRegistrar([&task](VBackgroundTask* started) {
            task = qobject_cast<VLoadObjectAssetsTask*>(started);
        });
        std::atomic<int> startedAtEnd{-1};
        QVERIFY(movies()->loadMetadata());
        // loadMetadata hands the started task to the registrar before it returns.
        QVERIFY(task);
        // Read on this thread, where the loader is deleted too: queued before
        // the list's own handler of finished() asks for its deletion.
        VLoadObjectAssetsTask* const loader = task.data();
        connect(loader, &QThread::finished, this,
                [&startedAtEnd, loader] { startedAtEnd = loader->objectsStarted(); }, Qt::QueuedConnection);

        // Past all side-car reads, among the thumbnails.
        const int clearAt = total + 20;
        int atClear = -1;
        // Cycles over the movies in turn, applying one of three changes on each pass. It fails if
        // the loader stops before the clear or after 100000 passes.
        for (int i = 0; atClear < 0; ++i) {
            QVERIFY2(i < 100000 && movies()->isLoadingMetadata(), "the loader ended before the list was cleared");
            VMovie* target = all.at(i % total);
            switch (i % 3) {
            case 0:
                QVERIFY(target->onAssetChanged());
                break;
            case 1:
                QVERIFY(target->save());
                break;
            default:
                QVERIFY(target->setCustomThumbnail(fixture("custom.png")));
                QVERIFY(target->save());
                break;
            }
            // Lets the loader's queued results be applied on this thread between the changes.
            QCoreApplication::processEvents();
            if (task->objectsStarted() >= clearAt) {
                atClear = task->objectsStarted();
                // Clears the list while the loader runs; atClear records how far the loader had
                // got.
                movies()->clear();
            }
        }
        // Waits for the loader to stop after the clear.
        QTRY_VERIFY_WITH_TIMEOUT(!movies()->isLoadingMetadata(), 60000);
        QVERIFY(startedAtEnd.load() >= atClear);
        // At most one object, the one already in progress, may be begun after the clear.
        QVERIFY2(startedAtEnd.load() - atClear <= 1,
                 qPrintable(QStringLiteral("%1 objects begun after the clear").arg(startedAtEnd.load() - atClear)));

        const QString thumbnails = mRoot + QStringLiteral("/Mirrowscape-Data/Thumbnails");
        const QStringList pictures = QDir(thumbnails).entryList(QDir::Files | QDir::Hidden);
        // Each file in the thumbnails folder must be a .jpg that QImage can read.
        QVERIFY(!pictures.isEmpty());
        for (const QString& name : pictures) {
            QVERIFY2(name.endsWith(QLatin1String(".jpg")), qPrintable(name));
            QVERIFY2(!QImage(thumbnails + QLatin1Char('/') + name).isNull(), qPrintable(name));
        }
        for (const QPointer<VMovie>& each : all) {
            // Each movie object is still alive after the list's clear, or its QPointer would be
            // null.
            QVERIFY(each);
            const QString sideCar = each->metadata(kMetadataType_Xmp)->path(kMetadataPathType_Resource);
            // canonicalXml is empty when the text does not parse, so a torn side-car fails here.
            QVERIFY2(!canonicalXml(readFile(sideCar)).isEmpty(), qPrintable(sideCar));
            QVERIFY(allOnThisThread(each));
        }
    }

    // A listed movie's hour-long 10 Hz track is held compact once the library
    // is open (start and restart alike): what the grid, the places and the
    // information ask first (whether there is a track, its position, its
    // number of fixes and counts) needs no fix, and the fixes come back as
    // they were when a view reads them.
    void listedHourTrackHeldCompact()
    {
        // One hour at 10 Hz: 3600 s × 10.
        constexpr int kFixes = 36000;
        QVERIFY(QFile::copy(fixture("tiny.mp4"), file("hour.mp4")));
        QVERIFY(mModule->openObjectStore(mRoot, false, false));
        const QDateTime start(QDate(2026, 3, 4), QTime(10, 30, 0), Qt::UTC);
        // The last fix is at 46.5 + 35999 × 0.00001 = 46.85999.
        const auto latitude = [](int i) { return 46.5 + i * 0.00001; };
        {
            VGpsTrack track;
            for (int i = 0; i < kFixes; ++i) {
                VGpsData fix;
                // Fixes are 100 ms apart, so the last one falls at 3599.9 s.
                const QDateTime at = start.addMSecs(i * 100LL);
                fix.setDateTime(at);
                fix.setLatitude(latitude(i));
                fix.setLongitude(7.3333);
                fix.setStatusValid(true);
                fix.setRawData(MediaFixtures::rmc(at, latitude(i), 7.3333) + '\n');
                track.append(fix);
            }
            QVERIFY(movie("hour.mp4")->setGpsTrack(track, false));
            QVERIFY(movie("hour.mp4")->save());
        }
        QVERIFY(mModule->closeObjectStore(mRoot));

        // Run 0 is the first open after writing, run 1 a restart; each uses a new module.
        for (int run = 0; run < 2; ++run) {
            newModule();
            QSignalSpy finished(movies(), &VObjectList::metadataLoadingFinished);
            QVERIFY(mModule->openObjectStore(mRoot, false, true));
            QVERIFY(finished.wait(60000));
            VMovie* hour = movie("hour.mp4");
            QVERIFY(hour);
            const VGpsTrack* track = hour->gpsTrack();
            QVERIFY(track);
            QVERIFY(!track->holdsFixes());
            // The bound is 36000 × 55 = 1,980,000 bytes; the message gives the bytes held per fix.
            QVERIFY2(track->heldBytes() < kFixes * 55LL,
                     qPrintable(QStringLiteral("%1 bytes a fix").arg(track->heldBytes() / double(kFixes))));
            // These queries must be answered from the compact form; the check that follows
            // confirms that no fixes were expanded.
            QCOMPARE(hour->haveGpsTrack(), BoolTrue);
            QVERIFY(hour->haveValidGpsData(ForMap));
            QCOMPARE(track->count(), kFixes);
            QCOMPARE(track->validDataCount(GeoPosition), kFixes);
            QVERIFY(qAbs(hour->latitude() - latitude(0)) < 1e-6);
            QVERIFY(!track->holdsFixes());

            // Reading a fix by index brings the fixes back, as the holdsFixes check below shows.
            QVERIFY(qAbs(track->at(kFixes - 1).latitude() - latitude(kFixes - 1)) < 1e-6);
            QCOMPARE(track->at(kFixes - 1).dateTime(), start.addMSecs((kFixes - 1) * 100LL));
            QVERIFY(track->holdsFixes());
            // Closed at the end of each run, so that the next run reopens the same folder.
            QVERIFY(mModule->closeObjectStore(mRoot));
        }
    }
};

MW_TEST_MAIN(TestAssetLoader)
#include "tst_assetloader.moc"
