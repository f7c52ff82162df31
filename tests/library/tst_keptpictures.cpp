#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "LibraryTestUtils.h"
#include "MwReadOnlyMount.h"
#include "MwSmallFileSystem.h"
#include "MwTestSupport.h"
#include "MediaFixtures.h"
#include "MovieInterface.h"
#include "ObjectStoreSideCarModule.h"
#include "VEvent.h"
#include "VEventList.h"
#include "VKeptPicture.h"
#include "VModuleManager.h"
#include "VObjectAssets.h"
#include "VMovie.h"
#include "VMovieList.h"
#include "VObjectMetadata.h"
#include "VObjectMetadataImage.h"

using namespace LibraryTest;

namespace
{
const QSize k4K(3840, 2160);

// A movie that may claim to be still on a camera card.
class CardMovie : public VMovie
{
public:
    explicit CardMovie(bool onCamera) : mOnCamera(onCamera) {}
    bool isOnCamera() const override { return mOnCamera; }

private:
    bool mOnCamera;
};

QString framePath(VObject* object)
{
    return object->metadata(kMetadataType_MovieFrame, true, true)->path(kMetadataPathType_Resource);
}

QImage heldPicture(const VObject* object, MetadataType_t type = kMetadataType_MovieFrame)
{
    const auto* item = qobject_cast<const VObjectMetadataImage*>(object->metadata(type));
    return item ? item->image() : QImage();
}

QSize fileSize(const QString& path)
{
    return QImageReader(path).size();
}

// Left half red, right half blue: a real picture, told from any
// placeholder and from a picture cut wrongly.
QImage twoColours(const QSize& size)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < size.width() / 2; ++x)
            line[x] = qRgb(255, 0, 0);
    }
    return picture;
}

bool isTwoColours(const QImage& picture)
{
    const int y = picture.height() / 2;
    const QColor left = picture.pixelColor(picture.width() / 8, y);
    const QColor right = picture.pixelColor(picture.width() - 1 - picture.width() / 8, y);
    return left.red() > 200 && left.blue() < 60 && right.blue() > 200 && right.red() < 60;
}

// The mean difference of the grey levels of two pictures of one size.
double meanDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull())
        return 1e9;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x)
            sum += qAbs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y)));
    }
    return sum / (a.width() * a.height());
}

bool withinBound(const QImage& picture)
{
    return !picture.isNull() && picture.width() <= VKeptPicture::bound().width()
           && picture.height() <= VKeptPicture::bound().height();
}
} // namespace

// What a movie or an event keeps of its picture in memory: no more than the
// program draws, however large the movie's frame or its stored picture;
// the stored picture stays whole.
class TestKeptPictures : public QObject
{
    Q_OBJECT

    QTemporaryDir mFixtures;
    QScopedPointer<QTemporaryDir> mTemp;
    QString mRoot;
    VModuleManager* mManager = nullptr;
    ObjectStoreSideCarModule* mModule = nullptr;

    QString fixture(const QString& name) const { return mFixtures.filePath(name); }
    QString file(const QString& name) const { return mRoot + QLatin1Char('/') + name; }
    VMovie* movie(const QString& name) { return qobject_cast<VMovie*>(mModule->movies()->objectByPath(name)); }

    void newModule()
    {
        delete mManager;
        mManager = new VModuleManager;
        mModule = new ObjectStoreSideCarModule(mManager, nullptr);
    }

    // Opens the library at mRoot in a new module and waits for its pictures.
    bool openAndLoad()
    {
        newModule();
        QSignalSpy finished(mModule->movies(), &VObjectList::metadataLoadingFinished);
        return mModule->openObjectStore(mRoot, false, true) && finished.wait(120000);
    }

private slots:
    void initTestCase()
    {
        // Before any thread starts: read-only folders and small disks need
        // a mount namespace of this process's own.
        MwTest::privateMounts();
        QVERIFY(mFixtures.isValid());
        QVERIFY(QuickTime::MovieInterface::initReelvane());
        QVERIFY(MediaFixtures::ffmpegAvailable());
        QVERIFY(MediaFixtures::ffmpeg({"-f", "lavfi", "-i", "testsrc=size=3840x2160:rate=10", "-frames:v", "2",
                                       "-pix_fmt", "yuv420p", fixture("uhd.mp4")}));
        QVERIFY(MediaFixtures::ffmpeg({"-f", "lavfi", "-i", "testsrc=size=128x96:rate=10", "-t", "1", "-pix_fmt",
                                       "yuv420p", fixture("tiny.mp4")}));
    }

    void init()
    {
        mTemp.reset(new QTemporaryDir);
        QVERIFY(mTemp->isValid());
        mRoot = mTemp->path();
    }

    void cleanup()
    {
        delete mManager;
        mManager = nullptr;
        mModule = nullptr;
        mTemp.reset();
    }

    // The library's loader takes the frame of a 4K movie, stores it whole
    // and keeps it bounded; after a restart the stored picture is read at
    // its kept size, and a save of the movie leaves the stored file whole.
    void libraryMovieFirstStartAndRestart()
    {
        QVERIFY(QFile::copy(fixture("uhd.mp4"), file("uhd.mp4")));
        QVERIFY(openAndLoad());
        VMovie* first = movie("uhd.mp4");
        QVERIFY(first);
        QVERIFY(withinBound(heldPicture(first)));
        QCOMPARE(heldPicture(first).size(), VKeptPicture::keptSize(k4K));
        QCOMPARE(fileSize(framePath(first)), k4K);
        QVERIFY(first->save());
        QCOMPARE(fileSize(framePath(first)), k4K);
        const QByteArray stored = readFile(framePath(first));

        QVERIFY(mModule->closeObjectStore(mRoot));
        QVERIFY(openAndLoad());
        VMovie* again = movie("uhd.mp4");
        QVERIFY(again);
        QCOMPARE(again->metadata(kMetadataType_MovieFrame)->loaded(kMetadataLocation_SideCar),
                 kMetadataLoadedStatus_Loaded);
        QCOMPARE(heldPicture(again).size(), VKeptPicture::keptSize(k4K));
        QCOMPARE(again->frame().size(), VKeptPicture::keptSize(k4K));
        again->setName(QStringLiteral("Renamed"));
        QVERIFY(again->save());
        QCOMPARE(readFile(framePath(again)), stored);
    }

    // The frame made on demand and the frame the user chooses: stored
    // whole, kept bounded.
    void frameOnDemandAndChosenFrame()
    {
        QVERIFY(QFile::copy(fixture("uhd.mp4"), file("pick.mp4")));
        VMovie movie;
        QVERIFY(movie.load(file("pick.mp4")));
        movie.setOriginalPath(QString());
        QVERIFY(movie.frame(false).isNull());
        const QImage made = movie.frame(true);
        QCOMPARE(made.size(), VKeptPicture::keptSize(k4K));
        QCOMPARE(fileSize(framePath(&movie)), k4K);
        QVERIFY(movie.save());
        QCOMPARE(fileSize(framePath(&movie)), k4K);

        QVERIFY(movie.setFrameMediaTime(100, true));
        QCOMPARE(fileSize(framePath(&movie)), k4K);
        QVERIFY(withinBound(movie.frame()));
    }

    // A frame wanted small is made at its size from the decoded picture: the
    // kept picture of a grab beside the whole one it is stored from, and the
    // frame a view shows in a box of its own (the thumbnail picker's).
    void smallPicturesAreMadeAtTheirSize()
    {
        const VMovieFrameGrab grab = VObjectAssetReader::grabFrame(fixture("uhd.mp4"), -1);
        QVERIFY(grab.opened);
        QCOMPARE(grab.picture.size(), k4K);
        QCOMPARE(grab.kept.size(), VKeptPicture::keptSize(k4K));
        // The same picture as the whole one reduced, within the scalers'
        // difference at sharp edges.
        const QImage reduced = VKeptPicture::reduced(grab.picture).convertToFormat(QImage::Format_RGB32);
        const QImage kept = grab.kept.convertToFormat(QImage::Format_RGB32);
        qint64 difference = 0;
        for (int y = 0; y < kept.height(); ++y) {
            for (int x = 0; x < kept.width(); ++x) {
                const QRgb a = kept.pixel(x, y);
                const QRgb b = reduced.pixel(x, y);
                difference += qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b));
            }
        }
        const double mean = double(difference) / (3.0 * kept.width() * kept.height());
        QVERIFY2(mean < 6.0, qPrintable(QString::number(mean)));

        QVERIFY(QFile::copy(fixture("uhd.mp4"), file("shown.mp4")));
        VMovie movie;
        QVERIFY(movie.load(file("shown.mp4")));
        QCOMPARE(movie.directlyLoadFrameAtMediaTime(100, QSize(224, 126)).size(), QSize(224, 126));
        QCOMPARE(movie.directlyLoadFrameAtMediaTime(100, QSize(228, 200)).size(), QSize(228, 128));
        QCOMPARE(movie.directlyLoadFrameAtMediaTime(100).size(), k4K);
    }

    // Stored pictures of older libraries, of any size, load; what is kept is
    // the picture reduced to the bound, the same picture.
    void olderStoredPicturesLoad_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("tiny") << QSize(20, 10) << QByteArray("JPG");
        QTest::newRow("camera thumbnail") << QSize(160, 120) << QByteArray("JPG");
        QTest::newRow("1080p") << QSize(1920, 1080) << QByteArray("JPG");
        QTest::newRow("4K") << k4K << QByteArray("JPG");
        QTest::newRow("4K upright") << QSize(2160, 3840) << QByteArray("JPG");
        QTest::newRow("a photo as a custom picture") << QSize(6000, 4000) << QByteArray("JPG");
    }
    void olderStoredPicturesLoad()
    {
        QFETCH(QSize, size);
        QFETCH(QByteArray, format);
        QVERIFY(QFile::copy(fixture("tiny.mp4"), file("old.mp4")));
        {
            VMovie probe;
            QVERIFY(probe.load(file("old.mp4")));
            const QString stored = framePath(&probe);
            QVERIFY(QDir().mkpath(QFileInfo(stored).absolutePath()));
            QVERIFY(twoColours(size).save(stored, format));
            // Newer than the movie: not outdated.
            QVERIFY(setModified(file("old.mp4"), QDateTime::currentDateTime().addSecs(-60)));
        }
        const QSize kept = VKeptPicture::keptSize(size);
        QVERIFY(withinBound(QImage(kept, QImage::Format_RGB32)));

        // Read on demand.
        VMovie onDemand;
        QVERIFY(onDemand.load(file("old.mp4")));
        onDemand.setOriginalPath(QString());
        const QImage picture = onDemand.frame(false);
        QCOMPARE(picture.size(), kept);
        QVERIFY(isTwoColours(picture));

        // Read by the library's loader at the start.
        QVERIFY(openAndLoad());
        VMovie* listed = movie("old.mp4");
        QVERIFY(listed);
        QCOMPARE(heldPicture(listed).size(), kept);
        QVERIFY(isTwoColours(heldPicture(listed)));
        QCOMPARE(fileSize(framePath(listed)), size);
    }

    // An event's picture is copied whole from its movie's file; what it
    // keeps, and the square it draws, are small.
    void eventPicture()
    {
        QVERIFY(QFile::copy(fixture("uhd.mp4"), file("ride.mp4")));
        QVERIFY(openAndLoad());
        VMovie* ride = movie("ride.mp4");
        QVERIFY(ride && !ride->frame().isNull());
        VEvent* event = mModule->events()->createEventFromMovies({ride}, kEventOrigin_User);
        QVERIFY(event);
        QCOMPARE(fileSize(event->framePath()), k4K);
        QCOMPARE(event->frame(false).size(), QSize(126, 126));
        const QString uid = event->uid();
        QVERIFY(mModule->closeObjectStore(mRoot));

        newModule();
        QSignalSpy finished(mModule->events(), &VObjectList::metadataLoadingFinished);
        QVERIFY(mModule->openObjectStore(mRoot, false, true));
        QVERIFY(finished.wait(120000));
        VObject* again = mModule->events()->objectByUid(uid);
        QVERIFY(again);
        QVERIFY(withinBound(heldPicture(again)));
        QCOMPARE(fileSize(qobject_cast<VEvent*>(again)->framePath()), k4K);
    }

    // A camera's large thumbnail: shown bounded, and the library's copy of
    // it is the whole picture.
    void cameraThumbnail_data()
    {
        QTest::addColumn<bool>("onCamera");
        QTest::newRow("imported from the card") << false;
        QTest::newRow("on the card") << true;
    }
    void cameraThumbnail()
    {
        QFETCH(bool, onCamera);
        const QString card = mRoot + QStringLiteral("/card/DCIM/100MEDIA");
        QVERIFY(QDir().mkpath(card));
        QVERIFY(QFile::copy(fixture("tiny.mp4"), card + QStringLiteral("/FILE0001.MOV")));
        QVERIFY(QFile::copy(fixture("tiny.mp4"), file("FILE0001.MOV")));
        QVERIFY(twoColours(k4K).save(card + QStringLiteral("/FILE0001.THM"), "JPG"));

        CardMovie movie(onCamera);
        QVERIFY(movie.load(onCamera ? card + QStringLiteral("/FILE0001.MOV") : file("FILE0001.MOV")));
        movie.setOriginalPath(card + QStringLiteral("/FILE0001.MOV"));
        const QImage picture = movie.frame(false);
        QCOMPARE(picture.size(), VKeptPicture::keptSize(k4K));
        QVERIFY(isTwoColours(picture));
        QVERIFY(withinBound(heldPicture(&movie, kMetadataType_CameraMovieFrame)));
        if (onCamera) {
            QVERIFY(!QFileInfo::exists(framePath(&movie)));
        } else {
            QCOMPARE(fileSize(framePath(&movie)), k4K);
            QVERIFY(withinBound(heldPicture(&movie)));
        }
    }

    // A stored picture is never written from the reduced picture held. The
    // first write of a 4K movie's picture is refused (a full disk, a folder
    // that takes no file), by the library's loader, on demand, or for a
    // camera's large thumbnail; a later save (a new title) stores the whole
    // picture, and so does an event made of the movie meanwhile.
    void aRefusedFirstWriteLeavesTheWholePictureForALaterSave_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<bool>("fullDisk");
        for (const char* road : {"loader", "on demand", "camera thumbnail"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, full disk").arg(QLatin1String(road))))
                << QString::fromLatin1(road) << true;
            QTest::newRow(qPrintable(QStringLiteral("%1, folder that takes no file").arg(QLatin1String(road))))
                << QString::fromLatin1(road) << false;
        }
    }
    void aRefusedFirstWriteLeavesTheWholePictureForALaterSave()
    {
        QFETCH(QString, road);
        QFETCH(bool, fullDisk);
        std::unique_ptr<MwTest::SmallFileSystem> disk;
        if (fullDisk) {
            disk.reset(new MwTest::SmallFileSystem(file(QStringLiteral("disk")), 16 * 1024 * 1024));
            if (!disk->isReady())
                QSKIP("no file system can be mounted here");
            mRoot = disk->folder();
        }
        const bool camera = road == QLatin1String("camera thumbnail");
        const QString name = camera ? QStringLiteral("FILE0001.MOV") : QStringLiteral("uhd.mp4");
        QVERIFY(QFile::copy(fixture(camera ? "tiny.mp4" : "uhd.mp4"), file(name)));
        if (camera) {
            // The camera's thumbnail beside the movie it came with.
            QVERIFY(twoColours(k4K).save(file(QStringLiteral("FILE0001.THM")), "JPG"));
        }
        {
            // Known to the library: its side-car XML is written.
            VMovie probe;
            QVERIFY(probe.load(file(name)));
        }
        const QString thumbnails = file(QStringLiteral("Mirrowscape-Data/Thumbnails"));
        QVERIFY(QDir().mkpath(thumbnails));
        std::unique_ptr<MwTest::ReadOnlyMount> readOnly;
        if (fullDisk) {
            QVERIFY(disk->fill());
        } else {
            readOnly.reset(new MwTest::ReadOnlyMount(thumbnails));
            if (!readOnly->isReady())
                QSKIP("no folder can be made read-only here");
        }

        VMovie onDemand;
        VMovie* movie = &onDemand;
        if (road == QLatin1String("on demand")) {
            QVERIFY(onDemand.load(file(name)));
            QCOMPARE(onDemand.frame(true).size(), VKeptPicture::keptSize(k4K));
        } else {
            QVERIFY(openAndLoad());
            movie = this->movie(name);
            QVERIFY(movie);
            QCOMPARE(heldPicture(movie).size(), VKeptPicture::keptSize(k4K));
        }
        const QString stored = framePath(movie);
        QVERIFY(!QFileInfo::exists(stored));
        // The disk has room again; the folder takes files again.
        if (fullDisk)
            disk->free();
        readOnly.reset();

        // An event made of the movie now copies its whole picture.
        VEvent event;
        event.setMetadataDir(movie->metadataDir());
        event.setUid(QStringLiteral("refused-first-write"));
        QVERIFY(event.addMovie(movie, false));
        const QSize eventPicture = fileSize(event.framePath());

        movie->setName(QStringLiteral("A new title"));
        QVERIFY(movie->save());
        QCOMPARE(fileSize(stored), k4K);
        if (camera)
            QVERIFY(isTwoColours(QImage(stored)));
        QVERIFY(withinBound(heldPicture(movie)));
        // Written once, it is not written again.
        const QByteArray written = readFile(stored);
        QVERIFY(movie->save());
        QCOMPARE(readFile(stored), written);
        QCOMPARE(eventPicture, k4K);
    }

    // After a restart the picture is held reduced, read from its stored file;
    // when that file is removed, a save of the movie writes no smaller
    // picture in its place, and the next start makes it whole again.
    void aStoredPictureRemovedAfterARestartIsNotWrittenSmaller()
    {
        QVERIFY(QFile::copy(fixture("uhd.mp4"), file("gone.mp4")));
        QVERIFY(openAndLoad());
        QVERIFY(movie("gone.mp4"));
        const QString stored = framePath(movie("gone.mp4"));
        QCOMPARE(fileSize(stored), k4K);
        QVERIFY(mModule->closeObjectStore(mRoot));

        QVERIFY(openAndLoad());
        VMovie* again = movie("gone.mp4");
        QVERIFY(again);
        QCOMPARE(heldPicture(again).size(), VKeptPicture::keptSize(k4K));
        QVERIFY(QFile::remove(stored));
        again->setName(QStringLiteral("A new title"));
        QVERIFY(again->save());
        QVERIFY(!QFileInfo::exists(stored) || fileSize(stored) == k4K);
        // The movie still shows its picture.
        QCOMPARE(again->frame().size(), VKeptPicture::keptSize(k4K));
        QVERIFY(mModule->closeObjectStore(mRoot));

        QVERIFY(openAndLoad());
        QVERIFY(movie("gone.mp4"));
        QCOMPARE(movie("gone.mp4")->caption(), QStringLiteral("A new title"));
        QCOMPARE(fileSize(stored), k4K);
    }

    // The square of an event whose picture is wider than 2:1 (2560 x 1080)
    // is cut from a picture read at least as high as the square: it shows
    // what the whole picture's middle, scaled to the square, shows.
    void aWideEventsSquareIsReadCoveringTheSquare()
    {
        const QSize wide(2560, 1080);
        // A chequerboard of 24-pixel squares, about 3 of the square's
        // pixels: a picture read 108 pixels high and scaled up blurs them.
        QImage picture(wide, QImage::Format_RGB32);
        for (int y = 0; y < wide.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
            for (int x = 0; x < wide.width(); ++x)
                line[x] = (x / 24 + y / 24) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
        }
        VEvent event;
        event.setMetadataDir(file(QStringLiteral("Mirrowscape-Data")));
        event.setUid(QStringLiteral("wide-event"));
        event.metadata(kMetadataType_MovieFrame, true, true);
        QVERIFY(QDir().mkpath(QFileInfo(event.framePath()).absolutePath()));
        QVERIFY(picture.save(event.framePath(), "JPG", 95));
        const QImage whole(event.framePath());
        QCOMPARE(whole.size(), wide);

        const QSize read = VKeptPicture::readCovering(event.framePath(), QByteArray(), QSize(126, 126)).size();
        QVERIFY(read.width() >= 126 && read.height() >= 126);
        QVERIFY(read.width() < wide.width());
        const QImage square = event.frame(false);
        QCOMPARE(square.size(), QSize(126, 126));
        const int side = wide.height();
        const QImage expected = whole.copy((wide.width() - side) / 2, 0, side, side)
                                    .scaled(126, 126, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // The same square from the picture fitted to the kept bound.
        const QImage kept = VKeptPicture::read(event.framePath(), QByteArray());
        const int keptSide = qMin(kept.width(), kept.height());
        const QImage scaledUp = kept.copy((kept.width() - keptSide) / 2, 0, keptSide, keptSide)
                                    .scaled(126, 126, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QVERIFY(keptSide < 126);
        const double fromCovering = meanDifference(square, expected);
        const double fromKept = meanDifference(scaledUp, expected);
        QVERIFY2(fromCovering < 12 && fromCovering * 3 < fromKept, qPrintable(QStringLiteral("%1 against %2").arg(fromCovering).arg(fromKept)));
    }
};

MW_TEST_MAIN(TestKeptPictures)
#include "tst_keptpictures.moc"
