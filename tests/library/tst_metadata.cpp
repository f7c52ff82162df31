/*
 * Tests the metadata items of library objects: how a type maps to a name, a file extension and a
 * path in the data folder, when a side-car file counts as valid against its object's modification
 * time, and how a movie or an event finds, clones and creates its items. init gives each test a
 * fresh temporary root with an empty data folder. makeMovie and makeEvent build objects directly,
 * without a library module. Several tests save movies and read them back with load, to check that
 * side-car names chosen to avoid a clash are found again.
 */
#include <QSignalSpy>
#include <QTemporaryDir>

#include "LibraryTestUtils.h"
#include "MwTestSupport.h"
#include "VEvent.h"
#include "VMovie.h"
#include "VObjectMetadata.h"
#include "VObjectMetadataXmp.h"

using namespace LibraryTest;

namespace
{
// A movie still on a camera card.
class CardMovie : public VMovie
{
public:
    using VMovie::VMovie;
    // Always on the card, so paths and sub-folders follow the on-camera rules, however the movie
    // was set up.
    bool isOnCamera() const override { return true; }
};
} // namespace

// Metadata items: the file layout of the library's data folder, the
// validity of side-car files against their object, and how an object finds
// the items that belong to it.
class TestMetadata : public QObject
{
    Q_OBJECT

private:
    // Replaced in init and dropped in cleanup, so each test function starts with an empty root.
    QScopedPointer<QTemporaryDir> mTemp;
    QString mRoot;
    // The data folder under mRoot; every expected path below is built relative to it.
    QString mData;

    QString moviePath(const QString& name) const { return mRoot + QLatin1Char('/') + name; }

    // Writes a small placeholder file so the movie's path exists and has a modification time to
    // compare with. The movie is parented to the test object, so it outlives the test's temporary
    // folder. An empty uid gets a fresh UUID without braces, so no two movies share one unless the
    // caller asks.
    VMovie* makeMovie(const QString& name, const QString& uid = QString())
    {
        writeFile(moviePath(name), "movie-bytes");
        auto* movie = new VMovie(this);
        movie->setPath(moviePath(name), false);
        movie->setMetadataDir(mData);
        movie->setUid(uid.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces) : uid);
        return movie;
    }

    // An event has no movie file here; its paths come from its uid and the data folder alone.
    VEvent* makeEvent(const QString& uid)
    {
        auto* event = new VEvent(this);
        event->setUid(uid);
        event->setMetadataDir(mData);
        return event;
    }

private slots:
    void init()
    {
        mTemp.reset(new QTemporaryDir);
        QVERIFY(mTemp->isValid());
        mRoot = mTemp->path();
        mData = mRoot + QStringLiteral("/Mirrowscape-Data");
        // Only the data folder is made; sub-folders such as XMP or Thumbnails are left for items
        // to create when they write.
        QDir().mkpath(mData);
    }

    void cleanup() { mTemp.reset(); }

    void typeTexts()
    {
        // Unknown type numbers such as 42 have no name. parseType evidently ignores case ("gps"
        // finds Gps) but knows only some names: "Story" is not one.
        QCOMPARE(VObjectMetadata::typeName(kMetadataType_CameraMovieFrame), QStringLiteral("CameraMovieFrame"));
        QCOMPARE(VObjectMetadata::typeName(static_cast<MetadataType_t>(42)), QString());
        QCOMPARE(VObjectMetadata::parseType(QStringLiteral("gps")), kMetadataType_Gps);
        QCOMPARE(VObjectMetadata::parseType(QStringLiteral("Story")), kMetadataType_NotSet);
        // Extensions are matched without regard to case; "jpeg" maps to no type, so a plain JPEG
        // beside a movie is not taken for its frame.
        QCOMPARE(VObjectMetadata::typeFromFileExtension(QStringLiteral("NMEA")), kMetadataType_Gps);
        QCOMPARE(VObjectMetadata::typeFromFileExtension(QStringLiteral("Thm")), kMetadataType_CameraMovieFrame);
        QCOMPARE(VObjectMetadata::typeFromFileExtension(QStringLiteral("jpeg")), kMetadataType_NotSet);
        // The factory makes no item for StoryInfo or NotSet, so callers must handle a null result.
        QVERIFY(!VObjectMetadata::instantiate(kMetadataType_StoryInfo, nullptr, false, nullptr));
        QVERIFY(!VObjectMetadata::instantiate(kMetadataType_NotSet, nullptr, false, nullptr));
    }

    void namingTable_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("event");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("expected");

        // The rows fix the naming rule. The base name is cut at the first dot. A .mov extension,
        // in any case, adds nothing; any other extension is appended after an underscore, keeping
        // its case: Clip.MP4 gives Clip_MP4. Events are named by uid under an Events sub-folder.
        const int xmp = kMetadataType_Xmp;
        const int frame = kMetadataType_MovieFrame;
        QTest::newRow("Ride.MOV xmp") << "Ride.MOV" << false << xmp << "XMP/Ride.xmp";
        QTest::newRow("Ride.MOV frame") << "Ride.MOV" << false << frame << "Thumbnails/Ride.jpg";
        QTest::newRow("Ride.MOV camera") << "Ride.MOV" << false << int(kMetadataType_CameraMovieFrame)
                                         << "Thumbnails/Ride.THM";
        // Images are the one kind that lies directly in the data folder, not in a sub-folder.
        QTest::newRow("Ride.MOV image") << "Ride.MOV" << false << int(kMetadataType_Image) << "Ride.png";
        QTest::newRow("Ride.mp4 xmp") << "Ride.mp4" << false << xmp << "XMP/Ride_mp4.xmp";
        QTest::newRow("Clip.mov") << "Clip.mov" << false << xmp << "XMP/Clip.xmp";
        QTest::newRow("Clip.Mov") << "Clip.Mov" << false << frame << "Thumbnails/Clip.jpg";
        QTest::newRow("Clip.MP4") << "Clip.MP4" << false << frame << "Thumbnails/Clip_MP4.jpg";
        // Cut at the first dot, so every part of a split movie shares the base name Trip;
        // sharedNamesAreSeparated shows how the clash is resolved.
        QTest::newRow("Trip.part1.mov") << "Trip.part1.mov" << false << xmp << "XMP/Trip.xmp";
        QTest::newRow("Trip.part1.mp4") << "Trip.part1.mp4" << false << xmp << "XMP/Trip_mp4.xmp";
        QTest::newRow("event xmp") << "" << true << xmp << "XMP/Events/EVT-1.xmp";
        QTest::newRow("event frame") << "" << true << frame << "Thumbnails/Events/EVT-1.jpg";
        QTest::newRow("Ride.MOV gps") << "Ride.MOV" << false << int(kMetadataType_Gps) << "GPS/Ride.nmea";
        QTest::newRow("Ride.mp4 gps") << "Ride.mp4" << false << int(kMetadataType_Gps) << "GPS/Ride_mp4.nmea";
    }

    void namingTable()
    {
        QFETCH(QString, fileName);
        QFETCH(bool, event);
        QFETCH(int, type);
        QFETCH(QString, expected);
        // The static_cast gives both branches of the conditional one type, VObject*.
        VObject* object = event ? static_cast<VObject*>(makeEvent(QStringLiteral("EVT-1"))) : makeMovie(fileName);
        VObjectMetadata* item = VObjectMetadata::instantiate(static_cast<MetadataType_t>(type), object, false, object);
        QVERIFY(item);
        QCOMPARE(item->path(kMetadataPathType_Resource), mData + QLatin1Char('/') + expected);
        // The factory makes no folder: an item makes its folder when it
        // writes its file (only the data folder is there).
        const QString folder = QFileInfo(item->path(kMetadataPathType_Resource)).absolutePath();
        // Only the Image row has its folder already there, because its folder is the data folder
        // made in init.
        QCOMPARE(QFileInfo(folder).exists(), folder == mData);
        // The object's own lookup must give the same path as the item the factory made.
        QCOMPARE(object->metadataPath(static_cast<MetadataType_t>(type), QString()), mData + QLatin1Char('/') + expected);
    }

    void gpsOnCameraLiesBesideTheMovie()
    {
        const QString card = mRoot + QStringLiteral("/CARD/DCIM/100MEDIA");
        writeFile(card + QStringLiteral("/FILE0001.MOV"), "movie");
        CardMovie movie;
        movie.setPath(card + QStringLiteral("/FILE0001.MOV"), false);
        movie.setMetadataDir(mRoot + QStringLiteral("/CARD/Mirrowscape-Data"));
        // The two trues make the item if it is missing.
        VObjectMetadata* gps = movie.metadata(kMetadataType_Gps, true, true);
        QVERIFY(gps);
        // On a card, GPS data lies beside the movie with a .nmea extension, not under the data
        // folder's GPS sub-folder.
        QCOMPARE(gps->path(kMetadataPathType_Resource), card + QStringLiteral("/FILE0001.nmea"));
        // With GPS beside the movie, an on-camera movie lists only Thumbnails; subDirNames shows
        // GPS listed for a movie in the library.
        QCOMPARE(VObjectMetadata::allSubDirNames(&movie, false), QStringList({QStringLiteral("Thumbnails")}));
    }

    void cameraThumbnailOnCard()
    {
        VMovie* movie = makeMovie(QStringLiteral("Ride.MOV"));
        movie->setOriginalPath(QStringLiteral("/media/CAM/DCIM/100MEDIA/FILE0001.MOV"));
        VObjectMetadata* item = VObjectMetadata::instantiate(kMetadataType_CameraMovieFrame, movie, false, movie);
        // A camera thumbnail defaults to the on-camera path, built from the original path, not the
        // movie's current one.
        QCOMPARE(item->defaultPathType(), kMetadataPathType_OnCamera);
        // The original path with its extension swapped for .THM: FILE0001.MOV gives FILE0001.THM.
        QCOMPARE(item->buildPath(kMetadataPathType_OnCamera, QString(), false),
                 QStringLiteral("/media/CAM/DCIM/100MEDIA/FILE0001.THM"));
    }

    void buildPathKeepsTheFirstPath()
    {
        VMovie* movie = makeMovie(QStringLiteral("Ride.MOV"));
        VObjectMetadata* item = VObjectMetadata::instantiate(kMetadataType_MovieFrame, movie, false, movie);
        const QString first = item->path(kMetadataPathType_Resource);
        // Once a path is known, a later build with another folder returns the first path and
        // creates nothing; the next check shows the other folder was never made.
        QCOMPARE(item->buildPath(kMetadataPathType_Resource, mRoot + QStringLiteral("/other"), true), first);
        QVERIFY(!QFileInfo::exists(mRoot + QStringLiteral("/other")));
        // Only the resource kind is built for pictures.
        QCOMPARE(item->buildPath(kMetadataPathType_SideCar, QString(), true), QString());

        // An item with no object cannot build a path, and setDirPath alone does not give it one.
        VObjectMetadata* loose = VObjectMetadata::instantiate(kMetadataType_MovieFrame, nullptr, false, nullptr);
        QCOMPARE(loose->buildPath(kMetadataPathType_Resource, mRoot, true), QString());
        loose->setDirPath(mRoot);
        QCOMPARE(loose->path(kMetadataPathType_Resource), QString());
        delete loose;
    }

    void embeddedItemsAnswerOneFile()
    {
        VMovie* movie = makeMovie(QStringLiteral("Ride.MOV"));
        VObjectMetadata* xmp = VObjectMetadata::instantiate(kMetadataType_Xmp, movie, false, movie);
        VObjectMetadata* frame = VObjectMetadata::instantiate(kMetadataType_MovieFrame, movie, false, movie);
        // XMP is one file serving as both side-car and resource, so setting either path sets the
        // other.
        QCOMPARE(xmp->path(kMetadataPathType_SideCar), xmp->path(kMetadataPathType_Resource));
        QCOMPARE(frame->path(kMetadataPathType_SideCar), QString());
        xmp->setPath(QStringLiteral("/x/side.xmp"), kMetadataPathType_SideCar);
        QCOMPARE(xmp->path(kMetadataPathType_Resource), QStringLiteral("/x/side.xmp"));
        // A frame has no side-car path: setting one leaves its resource path as the default.
        frame->setPath(QStringLiteral("/x/side.jpg"), kMetadataPathType_SideCar);
        QCOMPARE(frame->path(kMetadataPathType_Resource), mData + QStringLiteral("/Thumbnails/Ride.jpg"));
        // fileInUse compares paths without regard to case: THUMBNAILS/ride.JPG matches
        // Thumbnails/Ride.jpg.
        QVERIFY(frame->fileInUse(mData + QStringLiteral("/THUMBNAILS/ride.JPG"), kMetadataPathType_Resource));
        QVERIFY(movie->isMetadataFileInUse(QString()) == false);
    }

    void validity_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("event");
        QTest::addColumn<int>("secondsOlder");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("kept");

        const int frame = kMetadataType_MovieFrame;
        // The rows fix a tolerance of about a minute: a side-car 59 s older than its object is
        // valid, one 61 s older is not. "kept" shows that of the types here, only an outdated
        // movie frame is deleted; XMP, camera thumbnails, event frames and GPS files stay on disk
        // even when invalid.
        QTest::newRow("frame 59 s older") << frame << false << 59 << true << true;
        QTest::newRow("frame 61 s older") << frame << false << 61 << false << false;
        QTest::newRow("frame newer") << frame << false << -3600 << true << true;
        QTest::newRow("xmp 61 s older") << int(kMetadataType_Xmp) << false << 61 << false << true;
        QTest::newRow("camera thumbnail 61 s older") << int(kMetadataType_CameraMovieFrame) << false << 61 << false << true;
        QTest::newRow("event frame 61 s older") << frame << true << 61 << false << true;
        QTest::newRow("gps 59 s older") << int(kMetadataType_Gps) << false << 59 << true << true;
        QTest::newRow("gps 61 s older") << int(kMetadataType_Gps) << false << 61 << false << true;
    }

    void validity()
    {
        QFETCH(int, type);
        QFETCH(bool, event);
        QFETCH(int, secondsOlder);
        QFETCH(bool, valid);
        QFETCH(bool, kept);

        // An event's own file is its side-car; give it one to compare with.
        VObject* object = nullptr;
        if (event) {
            VEvent* e = makeEvent(QStringLiteral("EVT-1"));
            writeFile(mData + QStringLiteral("/XMP/Events/EVT-1.xmp"), "x");
            e->setPath(mData + QStringLiteral("/XMP/Events/EVT-1.xmp"), false);
            object = e;
        } else {
            object = makeMovie(QStringLiteral("Ride.MOV"));
        }
        VObjectMetadata* item = VObjectMetadata::instantiate(static_cast<MetadataType_t>(type), object, false, object);
        const QString file = item->path(kMetadataPathType_Resource);
        QVERIFY(writeFile(file, "side-car"));
        // Two hours back, so every row's file time, including the newer one, falls in the past.
        const QDateTime objectTime = QDateTime::currentDateTime().addSecs(-7200);
        QVERIFY(setModified(object->path(), objectTime));
        QVERIFY(setModified(file, objectTime.addSecs(-secondsOlder)));

        // validateSource may delete the file, so it must run before the existence check below.
        QCOMPARE(item->validateSource(kMetadataLocation_SideCar, kMetadataPathType_Resource), valid);
        QCOMPARE(QFileInfo::exists(file), kept);
        // Nothing is embedded in these placeholder files, so the embedded location is never valid.
        QVERIFY(!item->validateSource(kMetadataLocation_Embedded, kMetadataPathType_Resource));
        // msecsToObject is file time minus object time: 61 s older gives -61000, and the "newer"
        // row gives +3600000.
        if (kept)
            QCOMPARE(item->msecsToObject(kMetadataLocation_SideCar, kMetadataPathType_Resource),
                     qint64(-secondsOlder) * 1000);
    }

    void missingFileIsNotValid()
    {
        VMovie* movie = makeMovie(QStringLiteral("Ride.MOV"));
        VObjectMetadata* item = VObjectMetadata::instantiate(kMetadataType_MovieFrame, movie, false, movie);
        QVERIFY(!item->exists(kMetadataLocation_SideCar, kMetadataPathType_Resource));
        QVERIFY(!item->validateSource(kMetadataLocation_Any, kMetadataPathType_Resource));
        // -1 stands for a missing file; it is also a real gap of a millisecond, so callers should
        // check exists first.
        QCOMPARE(item->msecsToObject(kMetadataLocation_SideCar, kMetadataPathType_Resource), qint64(-1));
    }

    void subDirNames()
    {
        VMovie* movie = makeMovie(QStringLiteral("Ride.MOV"));
        QStringList movieNames = {QStringLiteral("Thumbnails")};
        movieNames << QStringLiteral("GPS");
        QCOMPARE(VObjectMetadata::allSubDirNames(movie, false), movieNames);
        // Asking for XMP folders puts XMP first, ahead of the movie's other folders.
        QCOMPARE(VObjectMetadata::allSubDirNames(movie, true), QStringList({QStringLiteral("XMP")}) + movieNames);
        VEvent* event = makeEvent(QStringLiteral("EVT-1"));
        // Events use their own Events sub-folders; there is no GPS folder for an event.
        QCOMPARE(VObjectMetadata::allSubDirNames(event, false), QStringList({QStringLiteral("Thumbnails/Events")}));
        QCOMPARE(VObjectMetadata::allSubDirNames(event, true),
                 QStringList({QStringLiteral("XMP/Events"), QStringLiteral("Thumbnails/Events")}));
    }

    void argumentHelpers()
    {
        VObjectMetadata::Args args;
        args.insert(QStringLiteral("MediaTime"), QVariant(qint64(5000)));
        args.insert(QStringLiteral("text"), QStringLiteral("abc"));
        args.insert(QStringLiteral("size"), QSize(160, 120));
        QVERIFY(!VObjectMetadata::argsValue(nullptr, QStringLiteral("MediaTime")).isValid());
        QVERIFY(!VObjectMetadata::argsValue(&args, QString()).isValid());
        // Keys are matched with case, so "mediatime" does not find "MediaTime".
        QVERIFY(!VObjectMetadata::argsValue(&args, QStringLiteral("mediatime")).isValid());
        QCOMPARE(VObjectMetadata::longFromArgs(&args, QStringLiteral("MediaTime"), -1), qint64(5000));
        // A value that does not convert to a number gives the default, as do null args.
        QCOMPARE(VObjectMetadata::longFromArgs(&args, QStringLiteral("text"), -1), qint64(-1));
        QCOMPARE(VObjectMetadata::longFromArgs(nullptr, QStringLiteral("MediaTime"), -1), qint64(-1));
        QCOMPARE(VObjectMetadata::sizeFromArgs(&args, QStringLiteral("size")), QSize(160, 120));
        // With no args the size is QSize(-1, -1), an invalid size that callers can test with
        // isValid.
        QCOMPARE(VObjectMetadata::sizeFromArgs(nullptr, QStringLiteral("size")), QSize(-1, -1));
    }

    void cloneCopiesBaseFieldsButNotReferences()
    {
        VMovie* movie = makeMovie(QStringLiteral("Ride.MOV"));
        auto* xmp = static_cast<VObjectMetadataXmp*>(VObjectMetadata::instantiate(kMetadataType_Xmp, movie, false, movie));
        xmp->setLoaded(kMetadataLocation_SideCar, kMetadataLoadedStatus_Failed);
        xmp->setObjectMd5(QStringLiteral("digest"));
        xmp->setPath(QStringLiteral("/x/side.xmp"), kMetadataPathType_SideCar);
        VObjectMetadata* frame = VObjectMetadata::instantiate(kMetadataType_MovieFrame, movie, false, movie);
        // The frame added as a reference must not survive the clone below.
        xmp->addReference(frame);

        VMovie other;
        // The clone binds to the other movie and keeps the loaded status, digest and side-car
        // path, but starts with no references; the embedded location stays NotTried.
        QScopedPointer<VObjectMetadata> copy(xmp->clone(&other, nullptr));
        auto* xmpCopy = qobject_cast<VObjectMetadataXmp*>(copy.data());
        QVERIFY(xmpCopy);
        QCOMPARE(xmpCopy->object(), &other);
        QCOMPARE(xmpCopy->loaded(kMetadataLocation_SideCar), kMetadataLoadedStatus_Failed);
        QCOMPARE(xmpCopy->loaded(kMetadataLocation_Embedded), kMetadataLoadedStatus_NotTried);
        QCOMPARE(xmpCopy->objectMd5(), QStringLiteral("digest"));
        QCOMPARE(xmpCopy->path(kMetadataPathType_SideCar), QStringLiteral("/x/side.xmp"));
        QVERIFY(xmpCopy->references().isEmpty());
    }

    void metadataLoadedFlags()
    {
        VMovie* movie = makeMovie(QStringLiteral("Ride.MOV"));
        QVERIFY(!movie->isMetadataLoaded(kMetadataType_Xmp));
        // The item does not exist yet, so this flag has no effect until metadata() creates it.
        movie->setMetadataIsLoaded(kMetadataType_Xmp, true);
        VObjectMetadata* xmp = movie->metadata(kMetadataType_Xmp, true, true);
        QVERIFY(!movie->isMetadataLoaded(kMetadataType_Xmp));
        movie->setMetadataIsLoaded(kMetadataType_Xmp, false);
        // Once the item exists, the flag reaches its side-car status.
        QCOMPARE(xmp->loaded(kMetadataLocation_SideCar), kMetadataLoadedStatus_NotLoaded);
        QVERIFY(movie->isMetadataLoaded(kMetadataType_Xmp));
        // A movie counts as having GPS until told it has no track; a movie frame is always
        // reported.
        QVERIFY(movie->haveMetadata(kMetadataType_Gps));
        movie->setHaveGpsTrack(BoolFalse);
        QVERIFY(!movie->haveMetadata(kMetadataType_Gps));
        QVERIFY(movie->haveMetadata(kMetadataType_MovieFrame));
    }

    // Movies whose default side-car names coincide get names of their own.
    void sharedNamesAreSeparated_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("secondPart");
        // Each pair maps to one default name: parts share Trip, Clip.mov and Clip.MOV share Clip,
        // and Ride.mp4 and Ride_mp4.mov both give Ride_mp4. The second movie saved gets "-1"
        // appended.
        QTest::newRow("parts") << "Trip.part1.mov" << "Trip.part2.mov" << "Trip-1";
        QTest::newRow("case") << "Clip.mov" << "Clip.MOV" << "Clip-1";
        QTest::newRow("suffix") << "Ride.mp4" << "Ride_mp4.mov" << "Ride_mp4-1";
    }

    void sharedNamesAreSeparated()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, secondPart);

        VMovie* one = makeMovie(first);
        one->setCaption(QStringLiteral("one"));
        // The first movie must be saved before the second is made, so that its side-car is on disk
        // for the second to clash with.
        QVERIFY(one->save());
        VMovie* two = makeMovie(second);
        two->setCaption(QStringLiteral("two"));
        QVERIFY(two->save());
        QCOMPARE(two->metadataNamePart(), secondPart);
        QCOMPARE(two->metadata(kMetadataType_Xmp)->path(kMetadataPathType_Resource),
                 mData + QStringLiteral("/XMP/") + secondPart + QStringLiteral(".xmp"));
        QCOMPARE(two->metadataPath(kMetadataType_MovieFrame, QString()),
                 mData + QStringLiteral("/Thumbnails/") + secondPart + QStringLiteral(".jpg"));

        // Reading the library again finds each movie's own side-car.
        VMovie readOne;
        // A fresh VMovie loading each path must get back the caption and uid of the one that saved
        // it, showing the numbered name is found from the movie's path.
        QVERIFY(readOne.load(moviePath(first)));
        QCOMPARE(readOne.caption(), QStringLiteral("one"));
        QCOMPARE(readOne.uid(), one->uid());
        VMovie readTwo;
        QVERIFY(readTwo.load(moviePath(second)));
        QCOMPARE(readTwo.caption(), QStringLiteral("two"));
        QCOMPARE(readTwo.uid(), two->uid());
    }

    void numberedNameSurvivesAGap()
    {
        VMovie* one = makeMovie(QStringLiteral("Trip.part1.mov"));
        QVERIFY(one->save());
        VMovie* two = makeMovie(QStringLiteral("Trip.part2.mov"));
        two->setCaption(QStringLiteral("two"));
        QVERIFY(two->save());
        VMovie* three = makeMovie(QStringLiteral("Trip.part3.mov"));
        QVERIFY(three->save());
        // Numbers go up in order of saving: the third part gets -2.
        QCOMPARE(three->metadataNamePart(), QStringLiteral("Trip-2"));
        // The first movie leaves the library; the others keep their files.
        QVERIFY(QFile::remove(mData + QStringLiteral("/XMP/Trip.xmp")));
        VMovie readTwo;
        QVERIFY(readTwo.load(moviePath(QStringLiteral("Trip.part2.mov"))));
        QCOMPARE(readTwo.caption(), QStringLiteral("two"));
        QCOMPARE(readTwo.metadataNamePart(), QStringLiteral("Trip-1"));

        QVERIFY(QFile::remove(mData + QStringLiteral("/XMP/Trip-1.xmp")));
        VMovie readThree;
        QVERIFY(readThree.load(moviePath(QStringLiteral("Trip.part3.mov"))));
        QCOMPARE(readThree.uid(), three->uid());
        // With both earlier side-cars gone, the third still keeps -2, so existing names are never
        // closed up.
        QCOMPARE(readThree.metadataNamePart(), QStringLiteral("Trip-2"));
    }

    void instantiateFromReferences()
    {
        VMovie* movie = makeMovie(QStringLiteral("Ride.MOV"));
        auto* xmp = qobject_cast<VObjectMetadataXmp*>(movie->metadata(kMetadataType_Xmp, true, true));
        MetadataReference_t reference;
        reference.type = kMetadataType_Image;
        reference.resourcePath = mData + QStringLiteral("/custom.png");
        xmp->references().append(reference);
        MetadataReference_t story;
        story.type = kMetadataType_StoryInfo;
        xmp->references().append(story);

        // The referenced image, and the movie frame every movie gets.
        QCOMPARE(movie->instantiateMetadata(false), 2);
        VObjectMetadata* image = movie->metadata(kMetadataType_Image);
        QVERIFY(image);
        QCOMPARE(image->path(kMetadataPathType_Resource), mData + QStringLiteral("/custom.png"));
        // The reference is marked, which is what keeps a second pass from making it again.
        QVERIFY(xmp->references().at(0).instantiated);
        // A second pass makes nothing new.
        QCOMPARE(movie->instantiateMetadata(false), 0);
        // XMP, image and frame.
        QCOMPARE(movie->metadata().size(), 3);
    }

    void instantiateDefaultsAndStrays()
    {
        VMovie* movie = makeMovie(QStringLiteral("Ride.MOV"), QStringLiteral("AAAA-BBBB"));
        // Strays are found by uid in Thumbnails and by name in the data folder, with the extension
        // in any case (Ride.PNG). Other.png belongs to no movie, and .txt is no metadata type, so
        // both are skipped.
        writeFile(mData + QStringLiteral("/Thumbnails/Ride.jpg"), "frame");
        writeFile(mData + QStringLiteral("/Thumbnails/AAAA-BBBB.png"), "stray by uid");
        writeFile(mData + QStringLiteral("/Ride.PNG"), "stray by name");
        writeFile(mData + QStringLiteral("/Thumbnails/Other.png"), "someone else's");
        writeFile(mData + QStringLiteral("/Thumbnails/Ride.txt"), "not metadata");

        QCOMPARE(movie->instantiateMetadata(true), 1);
        QStringList found;
        // Sorted type:path pairs make the check independent of the order items were found in.
        for (VObjectMetadata* item : movie->metadata())
            found << VObjectMetadata::typeName(item->type()) + QLatin1Char(':')
                         + QDir(mData).relativeFilePath(item->path(kMetadataPathType_Resource));
        found.sort();
        QCOMPARE(found, QStringList({QStringLiteral("Image:Ride.PNG"), QStringLiteral("Image:Thumbnails/AAAA-BBBB.png"),
                                     QStringLiteral("MovieFrame:Thumbnails/Ride.jpg")}));
        // Nothing new on a second pass.
        QCOMPARE(movie->instantiateMetadata(true), 0);
        QCOMPARE(movie->metadata().size(), 3);
    }

    void straysOfAnotherMovieAreLeftAlone()
    {
        VMovie* first = makeMovie(QStringLiteral("Clip.mov"));
        QVERIFY(first->save());
        writeFile(mData + QStringLiteral("/Clip.png"), "first movie's picture");
        // Clip.MOV clashes with Clip.mov and gets Clip-1, so Clip.png matches only the first
        // movie's name.
        VMovie* second = makeMovie(QStringLiteral("Clip.MOV"));
        QVERIFY(second->save());
        second->instantiateMetadata(true);
        QVERIFY(!second->metadataByPath(mData + QStringLiteral("/Clip.png")));
        first->instantiateMetadata(true);
        QVERIFY(first->metadataByPath(mData + QStringLiteral("/Clip.png")));
    }

    void loadedSignalReachesTheObject()
    {
        VMovie* movie = makeMovie(QStringLiteral("Ride.MOV"));
        VObjectMetadata* item = movie->metadata(kMetadataType_MovieFrame, true, true);
        QSignalSpy spy(movie, &VObject::updated);
        // The item's loaded signal is passed on to its object as a single updated signal; its
        // second argument carries the update type.
        emit item->loaded(movie, kMetadataLocation_SideCar, kMetadataPathType_Resource);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(1).value<ObjectListUpdateType_t>(), kObjectListUpdate_MetadataLoaded);
    }
};

MW_TEST_MAIN(TestMetadata)
#include "tst_metadata.moc"
