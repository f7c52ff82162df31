#include "CardFixtures.h"

#include <DeviceMovie.h>
#include <DevicesModel.h>
#include <DevicesTask.h>
#include <MediaFixtures.h>
#include <MwSlowReads.h>
#include <MwTestSupport.h>
#include <VKeptPicture.h>
#include <VObjectMetadata.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPointer>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <memory>

namespace
{
bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool writeThumbnail(const QString& path)
{
    QImage picture(160, 120, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    return picture.save(path, "JPG");
}

// Stands in for the main window: routes a scan's reports, by mount path, to
// the view currently registered for that path, and records what each view
// got. Movies are taken over (given a parent) as the card model does.
class Router : public QObject
{
    Q_OBJECT

public:
    struct View
    {
        QStringList found;
        QStringList ready;
        int ends = 0;
        QList<QPointer<DeviceMovie>> movies;
        QStringList metadataDirs;
    };

    QString root;
    QMap<QString, View*> views;
    QObject owner;  // parent of the movies taken over
    int deliveries = 0;

    void watch(DevicesTask* task)
    {
        connect(task, &DevicesTask::movieOnCameraFound, this, &Router::onFound);
        connect(task, &DevicesTask::importMovieFromCameraFinished, this, &Router::onReady);
        connect(task, &DevicesTask::importFromCameraFinished, this, &Router::onEnd);
    }

    QString relative(const QString& path) const { return QDir(root).relativeFilePath(path); }

public slots:
    void onFound(DeviceMovie* movie, const QString& device)
    {
        ++deliveries;
        View* view = views.value(device);
        if (!view)
            return;
        movie->setParent(&owner);
        view->movies << movie;
        view->found << relative(movie->path());
        view->metadataDirs << relative(movie->metadataDir());
    }
    void onReady(DeviceMovie* movie, const QString& device)
    {
        ++deliveries;
        if (View* view = views.value(device))
            view->ready << relative(movie->path());
    }
    void onEnd(const QString& device)
    {
        ++deliveries;
        if (View* view = views.value(device))
            ++view->ends;
    }
};
} // namespace

class TestDevicesTask : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir mDir;
    QString mCard;
    QString mTinyMovie;

    QString path(const QString& relative) const { return mDir.filePath(relative); }

    // Runs a scan of `device` to its end, its reports routed to `view`.
    bool scan(const QString& device, Router::View* view, Router* router)
    {
        router->views.insert(device, view);
        DevicesTask task;
        router->watch(&task);
        QSignalSpy end(&task, &DevicesTask::importFromCameraFinished);
        task.startWithDevicePath(device);
        if (!end.wait(60000) && end.isEmpty())
            return false;
        return task.wait(60000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(MediaFixtures::ffmpegAvailable());
        QVERIFY(mDir.isValid());
        mCard = path(QStringLiteral("card"));
        QVERIFY(QDir().mkpath(path("card/DCIM/100MEDIA/nested")));
        QVERIFY(QDir().mkpath(path("card/DCIM/101MEDIA")));
        mTinyMovie = path(QStringLiteral("tiny.mov"));
        QVERIFY(MediaFixtures::makeVideo(mTinyMovie, 5));
        for (const char* name : {"card/DCIM/100MEDIA/clip.MOV", "card/DCIM/100MEDIA/Clip2.mp4",
                                 "card/DCIM/100MEDIA/FILE0001.MOV", "card/DCIM/100MEDIA/nested/deep.mov",
                                 "card/DCIM/101MEDIA/FILE0001.MOV"})
            QVERIFY(QFile::copy(mTinyMovie, path(QLatin1String(name))));
        // Not a movie inside: its picture cannot be made.
        QVERIFY(writeBytes(path("card/DCIM/100MEDIA/c.MPEG"), "not a movie"));
        QVERIFY(writeBytes(path("card/DCIM/100MEDIA/notes.txt"), "notes"));
        QVERIFY(writeBytes(path("card/DCIM/100MEDIA/._FILE0001.MOV"), "resource fork"));
        QVERIFY(writeThumbnail(path("card/DCIM/100MEDIA/FILE0001.THM")));
        // A link back up the card: a walk that follows it never ends.
        QVERIFY(QFile::link(path("card/DCIM"), path("card/DCIM/100MEDIA/nested/up")));
    }

    void walksTheCardInOrderThenThumbnails()
    {
        LogCapture log;
        Router router;
        router.root = mCard;
        Router::View view;
        QVERIFY(scan(mCard, &view, &router));

        QCOMPARE(view.found, (QStringList{"DCIM/100MEDIA/c.MPEG", "DCIM/100MEDIA/clip.MOV", "DCIM/100MEDIA/Clip2.mp4",
                                          "DCIM/100MEDIA/FILE0001.MOV", "DCIM/100MEDIA/nested/deep.mov",
                                          "DCIM/101MEDIA/FILE0001.MOV"}));
        QCOMPARE(view.metadataDirs,
                 (QStringList{"DCIM/100MEDIA/Mirrowscape-Data", "DCIM/100MEDIA/Mirrowscape-Data",
                              "DCIM/100MEDIA/Mirrowscape-Data", "DCIM/100MEDIA/Mirrowscape-Data",
                              "DCIM/100MEDIA/nested/Mirrowscape-Data", "DCIM/101MEDIA/Mirrowscape-Data"}));
        // The movie with a camera picture comes first; the ones made from
        // the movies follow in the order found; the broken one never.
        QCOMPARE(view.ready, (QStringList{"DCIM/100MEDIA/FILE0001.MOV", "DCIM/100MEDIA/clip.MOV",
                                          "DCIM/100MEDIA/Clip2.mp4", "DCIM/100MEDIA/nested/deep.mov",
                                          "DCIM/101MEDIA/FILE0001.MOV"}));
        QCOMPARE(view.ends, 1);
        QCOMPARE(log.count(QStringLiteral("Error loading movie thumbnail for")), 1);
        QVERIFY(log.contains(QStringLiteral("c.MPEG")));
        for (const QPointer<DeviceMovie>& movie : view.movies) {
            QVERIFY(movie);
            QVERIFY(movie->isOnCamera());
            QCOMPARE(movie->thread(), thread());
            QCOMPARE(movie->originalPath(), movie->path());
            // The file as the scan found it: what the view's Delete checks.
            const DeviceMovieFile seen = movie->scannedFile();
            QCOMPARE(seen.path, movie->path());
            QCOMPARE(seen.size, QFileInfo(movie->path()).size());
            QVERIFY(seen.isStillThere());
        }
        // The picture made from the movie was stored beside it on the card.
        QDirIterator stored(path("card/DCIM/101MEDIA/Mirrowscape-Data"), QDir::Files, QDirIterator::Subdirectories);
        QVERIFY(stored.hasNext());
    }

    // A card of 4K movies: each listed movie keeps its picture bounded,
    // made from the movie or read from the card's stored picture at the
    // next listing; the stored picture is the whole frame.
    void fourKMoviesKeepBoundedPictures()
    {
        const QString card = path(QStringLiteral("uhdcard"));
        QVERIFY(QDir().mkpath(card + QStringLiteral("/DCIM/100MEDIA")));
        QVERIFY(MediaFixtures::ffmpeg({"-f", "lavfi", "-i", "testsrc=size=3840x2160:rate=10", "-frames:v", "2",
                                       "-pix_fmt", "yuv420p", card + QStringLiteral("/DCIM/100MEDIA/UHD0001.MOV")}));
        for (int listing = 0; listing < 2; ++listing) {
            Router router;
            router.root = card;
            Router::View view;
            QVERIFY(scan(card, &view, &router));
            QCOMPARE(view.ready, QStringList{"DCIM/100MEDIA/UHD0001.MOV"});
            QVERIFY(view.movies.value(0));
            const QImage picture = view.movies.value(0)->frame();
            QCOMPARE(picture.size(), VKeptPicture::keptSize(QSize(3840, 2160)));
            QVERIFY(picture.width() <= VKeptPicture::bound().width());
            const QString stored = view.movies.value(0)
                                       ->metadata(kMetadataType_MovieFrame)
                                       ->path(kMetadataPathType_Resource);
            QCOMPARE(QImageReader(stored).size(), QSize(3840, 2160));
        }
    }

    void emptyCardOrPathGivesOnlyTheEnd_data()
    {
        QTest::addColumn<bool>("emptyPath");
        QTest::newRow("empty card") << false;
        QTest::newRow("empty path") << true;
    }

    void emptyCardOrPathGivesOnlyTheEnd()
    {
        QFETCH(bool, emptyPath);
        const QString empty = path(QStringLiteral("empty/DCIM"));
        QVERIFY(QDir().mkpath(empty));
        QVERIFY(writeBytes(empty + "/notes.txt", "x"));
        Router router;
        Router::View view;
        const QString device = emptyPath ? QString() : path(QStringLiteral("empty"));
        QVERIFY(scan(device, &view, &router));
        QVERIFY(view.found.isEmpty());
        QVERIFY(view.ready.isEmpty());
        QCOMPARE(view.ends, 1);
        QCOMPARE(router.deliveries, 1);
    }

    void deviceMovieKnowsTheCameraPicture()
    {
        DeviceMovie withThm(path("card/DCIM/100MEDIA/FILE0001.MOV"));
        withThm.setMetadataDir(DeviceMovie::dataFolderFor(withThm.path()));
        DeviceMovie withoutThm(path("card/DCIM/100MEDIA/clip.MOV"));
        withoutThm.setMetadataDir(DeviceMovie::dataFolderFor(withoutThm.path()));
        const int with = withThm.instantiateMetadata(true);
        const int without = withoutThm.instantiateMetadata(true);
        QCOMPARE(with, without + 1);
        QVERIFY(withThm.metadata(kMetadataType_CameraMovieFrame));
        QVERIFY(!withoutThm.metadata(kMetadataType_CameraMovieFrame));
        QCOMPARE(withThm.metadata(kMetadataType_CameraMovieFrame)->path(kMetadataPathType_OnCamera),
                 path("card/DCIM/100MEDIA/FILE0001.THM"));
        // A second call makes no second camera item.
        withThm.instantiateMetadata(true);
        int cameraItems = 0;
        for (const VObjectMetadata* item : withThm.metadata())
            cameraItems += item->type() == kMetadataType_CameraMovieFrame ? 1 : 0;
        QCOMPARE(cameraItems, 1);
    }

    // The card is outside input: a side-car item naming another file of the
    // card, beside the movie or elsewhere, does not get that file deleted.
    void deleteKeepsFilesOutsideTheMoviesOwn_data()
    {
        QTest::addColumn<QString>("other");
        QTest::newRow("movie beside it") << "DCIM/101MEDIA/FILE0002.MOV";
        QTest::newRow("same name, other folder") << "DCIM/100MEDIA/FILE0001.MOV";
        QTest::newRow("other data folder") << "DCIM/100MEDIA/Mirrowscape-Data/FILE0001.xmp";
    }

    void deleteKeepsFilesOutsideTheMoviesOwn()
    {
        QFETCH(QString, other);
        QTemporaryDir card;
        for (const char* folder : {"DCIM/100MEDIA/Mirrowscape-Data", "DCIM/101MEDIA"})
            QVERIFY(QDir().mkpath(card.filePath(folder)));
        const QString moviePath = card.filePath("DCIM/101MEDIA/FILE0001.MOV");
        const QStringList sideCars = CardFixtures::makeCardMovie(moviePath);
        QVERIFY(!sideCars.isEmpty());
        QVERIFY(CardFixtures::writeBytes(card.filePath(other), "keep"));

        DeviceMovie movie(moviePath);
        movie.setMetadataDir(DeviceMovie::dataFolderFor(moviePath));
        movie.instantiateMetadata(true);
        VObjectMetadata* item = movie.metadata(kMetadataType_Xmp, true, true);
        QVERIFY(item);
        item->setPath(card.filePath(other), kMetadataPathType_Resource);
        QVERIFY(movie.deleteAllObjectFiles());
        QVERIFY(QFile::exists(card.filePath(other)));
        QVERIFY(!QFile::exists(moviePath));
        QVERIFY(!QFile::exists(card.filePath("DCIM/101MEDIA/FILE0001.THM")));
    }

    void stoppedScanReportsToNoView_data()
    {
        QTest::addColumn<bool>("destroyOwner");
        QTest::newRow("view removed") << false;
        QTest::newRow("owner destroyed") << true;
    }

    // A large card: half of the movies carry a camera picture.
    void stoppedScanReportsToNoView()
    {
        QFETCH(bool, destroyOwner);
        const QString big = path(QStringLiteral("big"));
        if (!QFileInfo::exists(big)) {
            QVERIFY(QDir().mkpath(big + "/DCIM/100MEDIA"));
            QVERIFY(writeThumbnail(path("big/thm.jpg")));
            for (int i = 0; i < 500; ++i) {
                const QString base = QStringLiteral("%1/DCIM/100MEDIA/M%2").arg(big).arg(i, 4, 10, QLatin1Char('0'));
                QVERIFY(QFile::copy(mTinyMovie, base + ".MOV"));
                if (i % 2 == 0)
                    QVERIFY(QFile::copy(path("big/thm.jpg"), base + ".THM"));
            }
        }

        Router router;
        auto* oldView = new Router::View;
        router.views.insert(big, oldView);
        auto owner = std::make_unique<QObject>();
        QPointer<DevicesTask> first = new DevicesTask(owner.get());
        router.watch(first);
        first->startWithDevicePath(big);
        QTRY_VERIFY_WITH_TIMEOUT(oldView->found.size() >= 3, 30000);

        if (destroyOwner) {
            owner.reset();
            QVERIFY(!first);
        } else {
            QVERIFY(first->stop(5000));
            QVERIFY(first->isFinished());
        }
        const int deliveredBeforeStop = router.deliveries;
        router.views.remove(big);
        delete oldView;

        // A new view at the same mount path, with a new scan.
        Router::View newView;
        router.views.insert(big, &newView);
        DevicesTask second;
        router.watch(&second);
        QSignalSpy end(&second, &DevicesTask::importFromCameraFinished);
        // The old scan's queued reports, if any, are dropped on the way.
        QCoreApplication::processEvents();
        QCOMPARE(router.deliveries, deliveredBeforeStop);

        // Let the new scan only walk and list: stop it after its first pass
        // is known to have reported, so the test needs no 250 pictures made.
        second.startWithDevicePath(big);
        QTRY_VERIFY_WITH_TIMEOUT(newView.found.size() == 500 && newView.ready.size() >= 250, 60000);
        QVERIFY(second.stop(5000));
        QCOMPARE(newView.found.size(), 500);
        QCOMPARE(QSet<QString>(newView.found.begin(), newView.found.end()).size(), 500);
        for (const QPointer<DeviceMovie>& movie : newView.movies)
            QVERIFY(movie);
        delete first.data();
    }

    // A card that goes away during its scan (the pictures are being made):
    // nothing is made at its mount path afterwards, neither where the path
    // is gone nor in an empty mount point left there, however often.
    void cardGoneMidScanLeavesNothingAtItsPlace_data()
    {
        QTest::addColumn<int>("goneAtPicture");
        QTest::addColumn<bool>("mountPointLeft");
        for (int at : {1, 3}) {
            QTest::addRow("gone at picture %d", at) << at << false;
            QTest::addRow("gone at picture %d, empty mount point left", at) << at << true;
        }
    }

    void cardGoneMidScanLeavesNothingAtItsPlace()
    {
        QFETCH(int, goneAtPicture);
        QFETCH(bool, mountPointLeft);
        for (int round = 0; round < 3; ++round) {
            const QString card = path(QStringLiteral("going-%1-%2-%3").arg(goneAtPicture).arg(mountPointLeft).arg(round));
            const QString aside = card + QStringLiteral(".aside");
            QVERIFY(QDir().mkpath(card + "/DCIM/100MEDIA"));
            for (int i = 0; i < 5; ++i)
                QVERIFY(QFile::copy(mTinyMovie, QStringLiteral("%1/DCIM/100MEDIA/M%2.MOV").arg(card).arg(i)));
            auto pictures = std::make_shared<std::atomic_int>(0);
            DevicesTask::setPictureMakingHookForTesting([=](const QString&) {
                if (++*pictures != goneAtPicture)
                    return;
                // The card is unplugged: its folder goes (a mount point may
                // stay behind, empty).
                QDir().rename(card, aside);
                if (mountPointLeft)
                    QDir().mkdir(card);
            });
            auto unhook = qScopeGuard([] { DevicesTask::setPictureMakingHookForTesting(nullptr); });
            Router router;
            Router::View view;
            QVERIFY(scan(card, &view, &router));
            QVERIFY(*pictures >= goneAtPicture);
            QVERIFY(QFileInfo(aside).isDir());
            if (mountPointLeft) {
                QCOMPARE(QDir(card).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
            } else {
                QVERIFY2(!QFileInfo::exists(card), qPrintable(card));
            }
        }
    }

    // A card that reads 200 KB a second holds a 1080p movie with one key
    // frame: its picture, in the middle, is decoded from some 5 MB, which
    // takes half a minute. A second into the picture's reads the scan is
    // stopped (its view goes), or its thread is asked to stop (the end of
    // the program): it ends within a bound far below the picture's time,
    // reports no picture, and writes nothing on the card.
    void stopDuringTheSlowPictureOfAMovie_data()
    {
        QTest::addColumn<bool>("byStop");
        QTest::newRow("stop()") << true;
        QTest::newRow("the thread asked to stop") << false;
    }

    void stopDuringTheSlowPictureOfAMovie()
    {
        QFETCH(bool, byStop);
        const qint64 bytesPerSecond = 200 * 1000;
        const QString movie = path(QStringLiteral("one-key.mov"));
        if (!QFileInfo::exists(movie)) {
            QVERIFY(MediaFixtures::ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=1920x1080:r=25:d=8,noise=alls=2:allf=t",
                                           "-c:v", "libx264", "-preset", "ultrafast", "-crf", "26", "-g", "1000",
                                           "-keyint_min", "1000", "-sc_threshold", "0", "-pix_fmt", "yuv420p",
                                           movie}));
        }
        const qint64 movieBytes = QFileInfo(movie).size();
        QVERIFY(movieBytes > 20 * bytesPerSecond);
        QTemporaryDir card;
        QVERIFY(card.isValid());
        QVERIFY(QDir().mkpath(card.filePath("DCIM/100MEDIA")));
        QVERIFY(QFile::copy(movie, card.filePath("DCIM/100MEDIA/slowcard-0001.MOV")));
        const auto cardFiles = [&card]() {
            QStringList files;
            QDirIterator it(card.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext())
                files << it.next();
            return files;
        };
        const QStringList before = cardFiles();
        MwTest::SlowReads slowCard("slowcard-", 0, bytesPerSecond, path(QStringLiteral("slow-progress")));
        const auto askedUpTo = [&slowCard]() { return slowCard.askedUpTo(); };
        Router router;
        Router::View view;
        router.views.insert(card.path(), &view);
        DevicesTask task;
        // Whatever fails, the reads are fast again before the task goes.
        auto fastAgain = qScopeGuard([&] {
            slowCard.fast();
            task.stop(60000);
        });
        router.watch(&task);
        task.startWithDevicePath(card.path());
        // A second into the movie's data (its index, read at the open, lies
        // at its end).
        QTRY_VERIFY_WITH_TIMEOUT(view.found.size() == 1 && askedUpTo() >= bytesPerSecond
                                     && askedUpTo() < movieBytes / 2,
                                 60000);
        QElapsedTimer sinceStop;
        sinceStop.start();
        bool ended = false;
        if (byStop) {
            ended = task.stop(2000);
        } else {
            task.requestInterruption();
            ended = task.wait(2000);
        }
        QVERIFY2(ended, qPrintable(QStringLiteral("the scan went on for %1 ms after the stop; reads asked up to %2")
                                       .arg(sinceStop.elapsed())
                                       .arg(askedUpTo())));
        QVERIFY(askedUpTo() < movieBytes / 2);
        QCoreApplication::processEvents();
        QCOMPARE(view.ready, QStringList());
        QCOMPARE(cardFiles(), before);
    }

    // The list lets go of its movies (the card listed again, the view
    // removed) while the scan is making a picture of one: the movie lives
    // until the scan's thread has ended, and goes with the scan.
    void movieLetGoWhilePicturedLivesUntilTheScanEnded_data()
    {
        QTest::addColumn<bool>("modelGoes");
        QTest::newRow("list cleared") << false;
        QTest::newRow("list destroyed") << true;
    }

    void movieLetGoWhilePicturedLivesUntilTheScanEnded()
    {
        QFETCH(bool, modelGoes);
        const QString card = path(modelGoes ? QStringLiteral("held-destroyed") : QStringLiteral("held-cleared"));
        QVERIFY(QDir().mkpath(card + "/DCIM/100MEDIA"));
        QVERIFY(QFile::copy(mTinyMovie, card + "/DCIM/100MEDIA/A.MOV"));

        // The picture is held until the test lets it go on.
        auto picturing = std::make_shared<std::atomic_bool>(false);
        auto goOn = std::make_shared<QSemaphore>();
        DevicesTask::setPictureMakingHookForTesting([picturing, goOn](const QString&) {
            *picturing = true;
            goOn->tryAcquire(1, 60000);
        });
        auto* model = new DevicesModel;
        QPointer<DevicesTask> task = new DevicesTask;
        // Also when the test fails: the scan ends before the hook goes.
        struct Unhook
        {
            std::shared_ptr<QSemaphore> goOn;
            QPointer<DevicesTask>& task;
            ~Unhook()
            {
                goOn->release();
                if (task)
                    task->wait(60000);
                DevicesTask::setPictureMakingHookForTesting(nullptr);
            }
        } unhook{goOn, task};

        connect(task.data(), &DevicesTask::movieOnCameraFound, model, &DevicesModel::appendDeviceMovies);
        task->startWithDevicePath(card);
        QTRY_VERIFY_WITH_TIMEOUT(*picturing && model->deviceMoviesCount() == 1, 30000);
        QPointer<DeviceMovie> movie = qvariant_cast<DeviceMovie*>(model->index(0).data(Qt::DisplayRole));
        QVERIFY(movie);

        if (modelGoes)
            delete model;
        else
            model->clearDeviceMovies();
        task->stopAndDeleteLater();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(task);
        QVERIFY(movie);
        QVERIFY(task->isRunning());

        goOn->release();
        QTRY_VERIFY_WITH_TIMEOUT(!task, 30000);
        QVERIFY(!movie);
        if (!modelGoes)
            delete model;
    }
};

MW_TEST_MAIN(TestDevicesTask)
#include "tst_devicestask.moc"
