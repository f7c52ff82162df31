#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "LibraryTestUtils.h"
#include "MwTestSupport.h"
#include "MediaFixtures.h"
#include "MovieInterface.h"
#include "ObjectStoreSideCarModule.h"
#include "VEvent.h"
#include "VEventList.h"
#include "VKeptPicture.h"
#include "VModuleManager.h"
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
};

MW_TEST_MAIN(TestKeptPictures)
#include "tst_keptpictures.moc"
