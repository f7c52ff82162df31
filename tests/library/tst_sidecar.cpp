/*
 * Checks the side-car XML files of movies and events: writing them against golden fixture files,
 * reading them back, refusing malformed or oversized input, and keeping every path inside the
 * library. Each test gets a fresh temporary library root with a data folder beneath it. init
 * installs a movie lookup that resolves event members through mMovieList, and cleanup removes that
 * lookup before the folder is deleted. Each test writes files by hand, loads or saves a VMovie or
 * VEvent, and then compares canonical XML, field values or raw file bytes.
 */
#include <QDomDocument>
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
// The movie uid must equal the uid in the golden movie file, because the written file is compared
// with that file.
const char* const kMovieUid = "6f1c2d3e-0a1b-4c5d-8e9f-001122334455";
const char* const kEventUid = "9d8c7b6a-5f4e-4d3c-2b1a-00ffeeddccbb";

// Builds a local date-time in a fixed year and month, so only the day and clock vary; the golden
// files hold these exact values, down to the second.
QDateTime at(int day, int hour, int minute, int second)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute, second));
}
} // namespace

// The side-car XML file: the golden files of a movie and an event, what is
// written when, how a file is judged before anything is read from it, and
// that paths in a file cannot reach outside the library.
class TestSideCar : public QObject
{
    Q_OBJECT

private:
    // Recreated in init and released in cleanup, which deletes the folder and everything written
    // into it.
    QScopedPointer<QTemporaryDir> mTemp;
    // The library root. Two tests move it one level down so that files can be placed outside the
    // library.
    QString mRoot;
    // The data folder: movie side-cars go in XMP/, event side-cars in XMP/Events/, and pictures in
    // Thumbnails/.
    QString mData;
    // Non-owning map from uid to movie that the lookup installed in init reads from. Tests fill it
    // with stack movies, so it is cleared in init and must not be used after a test ends.
    QHash<QString, VMovie*> mMovieList;

    QString moviePath(const QString& name) const { return mRoot + QLatin1Char('/') + name; }
    // A movie's side-car is named by a part of its name, not by its full name: Trip.part1.mov gets
    // XMP/Trip.xmp, as newMovieGetsASideCar checks.
    QString movieXmp(const QString& part) const { return mData + QStringLiteral("/XMP/") + part + QStringLiteral(".xmp"); }
    // Event side-cars are named by the event uid.
    QString eventXmp(const QString& uid) const { return mData + QStringLiteral("/XMP/Events/") + uid + QStringLiteral(".xmp"); }

    QByteArray golden(const QString& name) const
    {
        QByteArray text = readFile(MwTest::fixturePath(QStringLiteral("library/") + name));
        // Golden files hold a placeholder instead of absolute paths; putting this run's root in
        // its place lets them match what is written here.
        text.replace("@LIBRARY@", mRoot.toUtf8());
        return text;
    }

    // A movie file one hour older than anything written afterwards.
    void writeMovieFile(const QString& name)
    {
        writeFile(moviePath(name), "movie-bytes");
        // Set after writing, because the write itself would give the file the current time.
        setModified(moviePath(name), QDateTime::currentDateTime().addSecs(-3600));
    }

    // The movie is parented to the test object, so it lives until the whole test object is
    // destroyed, not just until the test ends. Its path is set without loading, and its data
    // folder is set so saves land under mData.
    VMovie* newMovie(const QString& name)
    {
        writeMovieFile(name);
        auto* movie = new VMovie(this);
        movie->setPath(moviePath(name), false);
        movie->setMetadataDir(mData);
        return movie;
    }

    void checkLayout(const QByteArray& text)
    {
        // Requires the exact start of the file: the doctype, a root at version 1.0, and the object
        // element first with one space of indent. On failure the whole text is printed.
        QVERIFY2(text.startsWith("<!DOCTYPE cxmp>\n<cxmp version=\"1.0\">\n <object "), text.constData());
        QVERIFY(!text.contains("<?xml"));
        // A non-empty canonical form shows that the written text parses at all.
        QVERIFY(!canonicalXml(text).isEmpty());
    }

private slots:
    void init()
    {
        mTemp.reset(new QTemporaryDir);
        QVERIFY(mTemp->isValid());
        mRoot = mTemp->path();
        mData = mRoot + QStringLiteral("/Mirrowscape-Data");
        // newMovieGetsASideCar deletes this folder to check that loading creates it again.
        QDir().mkpath(mData);
        mMovieList.clear();
        // The lambda captures this and reads mMovieList, so an event loaded here resolves its
        // member uids to the movies inserted by the test.
        VObjectMetadataXmp::setMovieLookup([this](const QString& uid) { return mMovieList.value(uid); });
    }

    void cleanup()
    {
        // Replaced with an empty lookup so that no later code calls a lambda holding pointers to
        // movies that are already gone.
        VObjectMetadataXmp::setMovieLookup(VObjectMetadataXmp::MovieLookup());
        mTemp.reset();
    }

    void movieWriterMatchesGolden()
    {
        VMovie* movie = newMovie(QStringLiteral("Ride.MOV"));
        movie->setOriginalPath(QStringLiteral("/media/CAM/DCIM/100MEDIA/FILE0001.MOV"));
        movie->setUid(QString::fromLatin1(kMovieUid));
        // Three billion is above 2147483647, so the size only survives if it is written and read
        // as a 64-bit value.
        movie->setFileSize(3000000000LL);
        movie->setMd5(QStringLiteral("0123456789abcdef0123456789abcdef"));
        movie->setFlagged(true, false);
        movie->setTimeStamp(at(4, 5, 6, 7), kTimestampField_Created);
        movie->setTimeStamp(at(5, 10, 0, 0), kTimestampField_Imported);
        movie->setTimeStamp(at(6, 11, 12, 13), kTimestampField_Updated);
        movie->setCaption(QStringLiteral("Morning ride"));
        // The ampersand and angle brackets must be escaped on writing; movieGoldenRoundTrips reads
        // them back unchanged.
        movie->setDescription(QStringLiteral("Up the pass & down <fast>"));
        movie->setDescriptionWithHashTags(QStringLiteral("Up the pass #alps"));
        movie->setLocation(QStringLiteral("Grimsel"));
        movie->setTags(QStringLiteral("alps,bike"));
        movie->setLatitude(46.5123456789);
        // 25/3 has no exact binary or short decimal form, so it only round-trips if the full
        // double precision is written.
        movie->setLongitude(25.0 / 3.0);
        movie->setLength(123456, false);
        movie->setMovieAssetId(QStringLiteral("asset-77"));
        movie->setStartTimeOffset(1.5f);
        movie->setStopTimeOffset(12.25f);
        movie->setFrameMediaTime(5000, false);
        movie->setHaveCustomThumbnail(true);
        movie->setYouTubeCategory(QStringLiteral("Sports"));
        movie->setYouTubePrivateMovie(true);
        movie->setGpsTrackIsShared(false);
        movie->setHaveGpsTrack(BoolTrue);
        // Creates the XMP item so that saveMetadata has an item to save.
        movie->metadata(kMetadataType_Xmp, true, true);
        // Adds the movie-frame reference. Its path is only written once the picture exists, as
        // writtenOnlyWhenSet shows, so the next line creates the picture.
        movie->addMetadata(VObjectMetadata::instantiate(kMetadataType_MovieFrame, movie, true, movie), false);
        // The file names the picture that is there.
        writeFile(mData + QStringLiteral("/Thumbnails/Ride.jpg"), "jpg");

        QVERIFY(movie->saveMetadata(kMetadataType_Xmp, kMetadataLocation_SideCar, QString()));
        const QByteArray written = readFile(movieXmp(QStringLiteral("Ride")));
        checkLayout(written);
        // Canonical forms are compared rather than bytes; the exact layout is checked separately
        // by checkLayout.
        QCOMPARE(canonicalXml(written), canonicalXml(golden(QStringLiteral("movie.xmp"))));
    }

    // Loads the golden file, checks the fields it holds, then saves again and expects the same
    // canonical XML, so reading and then writing loses nothing.
    void movieGoldenRoundTrips()
    {
        writeMovieFile(QStringLiteral("Ride.MOV"));
        // Without this picture the frame reference would read with an empty path, as
        // referencesToMissingFilesReadEmpty shows.
        writeFile(mData + QStringLiteral("/Thumbnails/Ride.jpg"), "jpg");
        writeFile(movieXmp(QStringLiteral("Ride")), golden(QStringLiteral("movie.xmp")));

        VMovie movie;
        QVERIFY(movie.load(moviePath(QStringLiteral("Ride.MOV"))));
        QCOMPARE(movie.uid(), QString::fromLatin1(kMovieUid));
        QCOMPARE(movie.fileSize(), qint64(3000000000LL));
        QVERIFY(movie.flagged());
        QCOMPARE(movie.caption(), QStringLiteral("Morning ride"));
        QCOMPARE(movie.description(), QStringLiteral("Up the pass & down <fast>"));
        QCOMPARE(movie.latitude(), 46.5123456789);
        QCOMPARE(movie.longitude(), 25.0 / 3.0);
        QCOMPARE(movie.lengthInMilliSeconds(), qint64(123456));
        QCOMPARE(movie.startTimeOffset(), 1.5f);
        QCOMPARE(movie.stopTimeOffset(), 12.25f);
        QCOMPARE(movie.frameMediaTime(), qint64(5000));
        QCOMPARE(movie.haveGpsTrack(), BoolTrue);
        QVERIFY(!movie.isGpsTrackShared());
        QCOMPARE(movie.timeStamp(kTimestampField_Created), at(4, 5, 6, 7));
        QCOMPARE(movie.timeStamp(kTimestampField_Updated), at(6, 11, 12, 13));
        // The golden file has no deleted time stamp, so it reads as invalid rather than as a
        // default date.
        QVERIFY(!movie.timeStamp(kTimestampField_Deleted).isValid());
        VObjectMetadata* frame = movie.metadata(kMetadataType_MovieFrame);
        QVERIFY(frame);
        // The relative path stored in the file is resolved against the data folder.
        QCOMPARE(frame->path(kMetadataPathType_Resource), mData + QStringLiteral("/Thumbnails/Ride.jpg"));

        QVERIFY(movie.saveMetadata(kMetadataType_Xmp, kMetadataLocation_SideCar, QString()));
        const QByteArray written = readFile(movieXmp(QStringLiteral("Ride")));
        checkLayout(written);
        QCOMPARE(canonicalXml(written), canonicalXml(golden(QStringLiteral("movie.xmp"))));
    }

    void eventGoldenRoundTrips()
    {
        VMovie first;
        first.setUid(QStringLiteral("movie-uid-1"));
        VMovie second;
        second.setUid(QStringLiteral("movie-uid-2"));
        // The members must be in the map before load, because loading resolves each member uid
        // through the lookup; the order of the list follows the file.
        mMovieList.insert(first.uid(), &first);
        mMovieList.insert(second.uid(), &second);
        const QString uid = QString::fromLatin1(kEventUid);
        writeFile(eventXmp(uid), golden(QStringLiteral("event.xmp")));
        // The event's picture exists, so its reference in the file resolves when metadata is
        // instantiated below.
        writeFile(mData + QStringLiteral("/Thumbnails/Events/") + uid + QStringLiteral(".jpg"), "jpg");

        VEvent event;
        QVERIFY(event.load(eventXmp(uid)));
        QCOMPARE(event.uid(), uid);
        // The data folder comes from where the event's file lies, two folders above XMP/Events.
        QCOMPARE(event.metadataDir(), mData);
        QCOMPARE(event.originType(), kEventOrigin_Import);
        QCOMPARE(event.name(), QStringLiteral("Alps 2026"));
        QCOMPARE(event.latitude(), 46.5123f);
        QCOMPARE(event.moviesStartOn(), at(4, 5, 6, 7));
        QCOMPARE(event.movies(), QList<VObject*>({&first, &second}));
        QCOMPARE(event.instantiateMetadata(false), 1);

        QVERIFY(event.saveMetadata(kMetadataType_Xmp, kMetadataLocation_SideCar, QString()));
        const QByteArray written = readFile(eventXmp(uid));
        checkLayout(written);
        QCOMPARE(canonicalXml(written), canonicalXml(golden(QStringLiteral("event.xmp"))));
    }

    void eventMembersUnknownToTheListAreSkipped()
    {
        VMovie known;
        known.setUid(QStringLiteral("movie-uid-2"));
        mMovieList.insert(known.uid(), &known);
        const QString uid = QString::fromLatin1(kEventUid);
        writeFile(eventXmp(uid), golden(QStringLiteral("event.xmp")));
        VEvent event;
        QVERIFY(event.load(eventXmp(uid)));
        // The golden event names two members; only movie-uid-2 is in the map, so the other uid is
        // dropped without failing the load.
        QCOMPARE(event.movies(), QList<VObject*>({&known}));

        VEvent empty;
        empty.setUid(QStringLiteral("empty-event"));
        empty.setMetadataDir(mData);
        QVERIFY(empty.saveMetadata(kMetadataType_Xmp, kMetadataLocation_SideCar, QString()));
        const QByteArray written = readFile(eventXmp(QStringLiteral("empty-event")));
        // An event with no members writes no movies element, but it still writes an empty
        // references element and an empty origin attribute.
        QVERIFY(!written.contains("<movies"));
        QVERIFY(written.contains("<references/>"));
        QVERIFY(written.contains("origin=\"\""));
    }

    void rejectedFilesChangeNothing_data()
    {
        QTest::addColumn<QByteArray>("content");
        // The intruding object differs from the movie's own uid, size, md5, flag, caption and
        // references, so any partial read would show in the checks.
        const QByteArray object = "<object type=\"movie\" uid=\"intruder\" fileSize=\"5\" md5=\"ff\" flagged=\"true\">"
                                  "<references><Image resource-path=\"/tmp/x.png\"/></references></object>"
                                  "<movie caption=\"intruder\"/>";
        // Each row breaks one rule: the root name, a version other than 1.0, a missing version, an
        // event file given to a movie, a missing object, unclosed XML, empty input, an entity
        // declaration, or a size over 2 MiB.
        QTest::newRow("root xmp") << "<!DOCTYPE cxmp><xmp version=\"1.0\">" + object + "</xmp>";
        QTest::newRow("version 1.1") << "<!DOCTYPE cxmp><cxmp version=\"1.1\">" + object + "</cxmp>";
        QTest::newRow("no version") << "<!DOCTYPE cxmp><cxmp>" + object + "</cxmp>";
        QTest::newRow("event file") << QByteArray("<!DOCTYPE cxmp><cxmp version=\"1.0\"><object type=\"event\" uid=\"intruder\"/>"
                                                  "<event caption=\"intruder\"/></cxmp>");
        QTest::newRow("no object") << QByteArray("<!DOCTYPE cxmp><cxmp version=\"1.0\"><movie caption=\"intruder\"/></cxmp>");
        QTest::newRow("broken") << "<!DOCTYPE cxmp><cxmp version=\"1.0\">" + object;
        QTest::newRow("empty") << QByteArray();
        // Tens of kilobytes that an entity-expanding parser makes tens of
        // millions of characters; refused from the declaration alone.
        QByteArray references;
        // 8192 references of three bytes each make 24 KiB of text; if each expanded to its 4096
        // characters, the result would be 33,554,432 characters.
        for (int i = 0; i < 8192; ++i)
            references += "&c;";
        QTest::newRow("entity declaration") << "<!DOCTYPE cxmp [<!ENTITY c \"" + QByteArray(4096, 'c')
                                                   + "\">]><cxmp version=\"1.0\"><object type=\"movie\" uid=\"intruder\"/>"
                                                     "<movie caption=\"" + references + "\"/></cxmp>";
        // The padding sits inside an XML comment, so the file is otherwise well formed and only
        // its size is over the limit.
        QTest::newRow("over 2 MiB") << "<!DOCTYPE cxmp><cxmp version=\"1.0\">" + object + "<!--"
                                           + QByteArray(2 * 1024 * 1024, ' ') + "--></cxmp>";
    }

    void rejectedFilesChangeNothing()
    {
        QFETCH(QByteArray, content);
        VMovie* movie = newMovie(QStringLiteral("Ride.MOV"));
        movie->setUid(QStringLiteral("own-uid"));
        movie->setCaption(QStringLiteral("own caption"));
        movie->setFileSize(11);
        movie->setMd5(QStringLiteral("own-md5"));
        // Cast to the XMP item to reach its own load and references.
        auto* xmp = qobject_cast<VObjectMetadataXmp*>(movie->metadata(kMetadataType_Xmp, true, true));
        writeFile(movieXmp(QStringLiteral("Ride")), content);

        // The spy is created after setup, so only an updated signal emitted during the load is
        // counted.
        QSignalSpy spy(movie, &VObject::updated);
        QVERIFY(!xmp->load(kMetadataLocation_SideCar, kMetadataPathType_Resource, QString(), nullptr, movie, true));
        QCOMPARE(movie->uid(), QStringLiteral("own-uid"));
        QCOMPARE(movie->caption(), QStringLiteral("own caption"));
        QCOMPARE(movie->fileSize(), qint64(11));
        QCOMPARE(movie->md5(), QStringLiteral("own-md5"));
        QVERIFY(!movie->flagged());
        QVERIFY(xmp->references().isEmpty());
        // A refused file must not emit updated, must not change any field, and must not be
        // rewritten on disk.
        QCOMPARE(spy.count(), 0);
        QCOMPARE(readFile(movieXmp(QStringLiteral("Ride"))), content);
    }

    void writtenOnlyWhenSet()
    {
        VMovie* movie = newMovie(QStringLiteral("Ride.MOV"));
        movie->setFlagged(true, false);
        movie->setCaption(QStringLiteral("Caption"));
        // A size of 0 and coordinates of 0.0 count as unset and are not written.
        movie->setFileSize(0);
        movie->setLatitude(0.0);
        movie->setLongitude(0.0);
        movie->metadata(kMetadataType_Xmp, true, true);
        movie->addMetadata(VObjectMetadata::instantiate(kMetadataType_MovieFrame, movie, true, movie), false);
        // A picture not written yet is not named; once written it is.
        QVERIFY(movie->saveMetadata(kMetadataType_Xmp, kMetadataLocation_SideCar, QString()));
        QDomDocument unwritten;
        // The first save comes before the picture exists, so the references element has no child.
        QVERIFY(unwritten.setContent(readFile(movieXmp(QStringLiteral("Ride")))));
        QVERIFY(unwritten.documentElement()
                    .firstChildElement(QStringLiteral("object"))
                    .firstChildElement(QStringLiteral("references"))
                    .firstChildElement()
                    .isNull());
        writeFile(mData + QStringLiteral("/Thumbnails/Ride.jpg"), "jpg");
        QVERIFY(movie->saveMetadata(kMetadataType_Xmp, kMetadataLocation_SideCar, QString()));

        QDomDocument document;
        QVERIFY(document.setContent(readFile(movieXmp(QStringLiteral("Ride")))));
        const QDomElement object = document.documentElement().firstChildElement(QStringLiteral("object"));
        QCOMPARE(object.attribute(QStringLiteral("flagged")), QStringLiteral("true"));
        QVERIFY(!object.hasAttribute(QStringLiteral("fileSize")));
        // md5 is written even though it was never set.
        QVERIFY(object.hasAttribute(QStringLiteral("md5")));
        QVERIFY(object.firstChildElement(QStringLiteral("timeStamps")).isNull());
        const QDomElement frame = object.firstChildElement(QStringLiteral("references")).firstChildElement();
        QCOMPARE(frame.tagName(), QStringLiteral("MovieFrame"));
        // Stored relative to the XMP folder, and with no side-car path.
        QCOMPARE(frame.attribute(QStringLiteral("resource-path")), QStringLiteral("../Thumbnails/Ride.jpg"));
        QVERIFY(!frame.hasAttribute(QStringLiteral("sidecar-path")));
        const QDomElement movieElement = document.documentElement().firstChildElement(QStringLiteral("movie"));
        for (const char* absent : {"description", "tags", "location", "latitude", "longitude", "length",
                                   "frameMediaTime", "haveGpsTrack", "haveCustomThumbnail"})
            QVERIFY2(!movieElement.hasAttribute(QLatin1String(absent)), absent);
        // The fallback text "missing" would only come back if the attribute were absent; an empty
        // string shows it is written, with no value.
        QCOMPARE(movieElement.attribute(QStringLiteral("YouTubeCategory"), QStringLiteral("missing")), QString());
        QCOMPARE(movieElement.attribute(QStringLiteral("YouTubePrivate")), QStringLiteral("false"));
        QCOMPARE(movieElement.attribute(QStringLiteral("isGpsTrackShared")), QStringLiteral("true"));
        QVERIFY(movieElement.firstChildElement(QStringLiteral("vivazovSegments")).isNull());

        // Reading gives -1 for the missing size.
        VMovie read;
        QVERIFY(read.load(moviePath(QStringLiteral("Ride.MOV"))));
        // With no size in the file the size reads as -1, so a size of 0 set before saving reads
        // back as -1.
        QCOMPARE(read.fileSize(), qint64(-1));
        QCOMPARE(read.latitude(), VMovie::kUnsetCoordinate);
    }

    void lenientReading_data()
    {
        QTest::addColumn<QByteArray>("attributes");
        QTest::addColumn<bool>("shared");
        QTest::addColumn<bool>("privateMovie");
        QTest::addColumn<bool>("flagged");
        // From the rows: no attributes means shared true, private false and flagged false; private
        // is true for "maybe" and false for "No"; shared is false for "0" and true for "YES".
        QTest::newRow("defaults") << QByteArray() << true << false << false;
        QTest::newRow("private any text") << QByteArray("YouTubePrivate=\"maybe\"") << true << true << false;
        QTest::newRow("private no") << QByteArray("YouTubePrivate=\"No\"") << true << false << false;
        QTest::newRow("not shared") << QByteArray("isGpsTrackShared=\"0\"") << false << false << false;
        QTest::newRow("shared yes") << QByteArray("isGpsTrackShared=\"YES\"") << true << false << false;
    }

    void lenientReading()
    {
        QFETCH(QByteArray, attributes);
        QFETCH(bool, shared);
        QFETCH(bool, privateMovie);
        writeMovieFile(QStringLiteral("Ride.MOV"));
        // Only the defaults row leaves out the flag, so the other rows check that "YES" reads as
        // flagged.
        const QByteArray flag = QTest::currentDataTag() == QByteArray("defaults") ? "" : "flagged=\"YES\"";
        writeFile(movieXmp(QStringLiteral("Ride")),
                  "<!DOCTYPE cxmp><cxmp version=\"1.0\"><object type=\"movie\" uid=\"u\" " + flag
                      + "/><movie " + attributes + "/></cxmp>");
        VMovie movie;
        QVERIFY(movie.load(moviePath(QStringLiteral("Ride.MOV"))));
        QCOMPARE(movie.isGpsTrackShared(), shared);
        QCOMPARE(movie.youtubePrivateMovie(), privateMovie);
        QCOMPARE(movie.flagged(), !flag.isEmpty());
        QCOMPARE(movie.fileSize(), qint64(-1));
    }

    void outdatedSideCarLeavesGpsFlagUnset()
    {
        writeMovieFile(QStringLiteral("Ride.MOV"));
        const QString file = movieXmp(QStringLiteral("Ride"));
        writeFile(file, "<!DOCTYPE cxmp><cxmp version=\"1.0\"><object type=\"movie\" uid=\"u\"/>"
                        "<movie caption=\"kept\" haveGpsTrack=\"true\"/></cxmp>");
        // The side-car is made 61 seconds older than the movie. It is still read, since the
        // caption is kept, but the GPS flag is left unset and the file is not deleted.
        setModified(file, QFileInfo(moviePath(QStringLiteral("Ride.MOV"))).lastModified().addSecs(-61));
        VMovie movie;
        QVERIFY(movie.load(moviePath(QStringLiteral("Ride.MOV"))));
        QCOMPARE(movie.caption(), QStringLiteral("kept"));
        QCOMPARE(movie.haveGpsTrack(), BoolUnset);
        QVERIFY(QFileInfo::exists(file));

        // With the same time as the movie the side-car counts as current, and the GPS flag is
        // read.
        setModified(file, QFileInfo(moviePath(QStringLiteral("Ride.MOV"))).lastModified());
        VMovie current;
        QVERIFY(current.load(moviePath(QStringLiteral("Ride.MOV"))));
        QCOMPARE(current.haveGpsTrack(), BoolTrue);
    }

    void referencesToMissingFilesReadEmpty()
    {
        writeMovieFile(QStringLiteral("Ride.MOV"));
        writeFile(mData + QStringLiteral("/present.png"), "png");
        writeFile(movieXmp(QStringLiteral("Ride")),
                  "<!DOCTYPE cxmp><cxmp version=\"1.0\"><object type=\"movie\" uid=\"u\"><references>"
                  "<Image resource-path=\"../present.png\"/><MovieFrame resource-path=\"../Thumbnails/gone.jpg\"/>"
                  "<Unknown resource-path=\"../present.png\"/></references></object><movie/></cxmp>");
        VMovie movie;
        movie.setPath(moviePath(QStringLiteral("Ride.MOV")), false);
        movie.setMetadataDir(mData);
        auto* xmp = qobject_cast<VObjectMetadataXmp*>(movie.metadata(kMetadataType_Xmp, true, true));
        QVERIFY(xmp->load(kMetadataLocation_SideCar, kMetadataPathType_Resource, QString(), nullptr, &movie, true));
        // Of the three references, the Unknown type is dropped; the Image keeps its resolved
        // absolute path and is not instantiated by loading.
        QCOMPARE(xmp->references().size(), 2);
        QCOMPARE(xmp->references().at(0).resourcePath, mData + QStringLiteral("/present.png"));
        QVERIFY(!xmp->references().at(0).instantiated);
        QCOMPARE(xmp->references().at(1).type, kMetadataType_MovieFrame);
        // The movie frame points to a file that does not exist, so it is kept but with an empty
        // path.
        QCOMPARE(xmp->references().at(1).resourcePath, QString());
    }

    // A crafted side-car cannot name files outside the data folder.
    void craftedPathsStayInsideTheLibrary_data()
    {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("fileName");
        // The rows try to escape the library by a relative path, an absolute path, a path to
        // another movie in the library, and a file name that climbs out of the library.
        QTest::newRow("relative") << "../../victim.png" << "Ride.MOV";
        QTest::newRow("absolute") << "@ROOT@/victim.png" << "Ride.MOV";
        QTest::newRow("sibling movie") << "../../Other.MOV" << "Ride.MOV";
        QTest::newRow("file name") << "../../victim.png" << "../victim.png";
    }

    void craftedPathsStayInsideTheLibrary()
    {
        QFETCH(QString, reference);
        QFETCH(QString, fileName);
        // The library lies one level below the victim files.
        const QString outer = mRoot;
        mRoot = outer + QStringLiteral("/library");
        mData = mRoot + QStringLiteral("/Mirrowscape-Data");
        // The absolute row points at the victim's folder, which is only known at run time.
        reference.replace(QStringLiteral("@ROOT@"), outer);
        writeFile(outer + QStringLiteral("/victim.png"), "precious");
        writeFile(mRoot + QStringLiteral("/Other.MOV"), "another movie");
        writeMovieFile(QStringLiteral("Ride.MOV"));
        writeFile(movieXmp(QStringLiteral("Ride")),
                  QStringLiteral("<!DOCTYPE cxmp><cxmp version=\"1.0\"><object type=\"movie\" uid=\"u\" "
                                 "fileName=\"%3\" storagePath=\"%1\"><references>"
                                 "<Image resource-path=\"%2\" sidecar-path=\"%2\"/></references></object><movie/></cxmp>")
                      .arg(outer, reference, fileName)
                      .toUtf8());

        VMovie movie;
        QVERIFY(movie.load(moviePath(QStringLiteral("Ride.MOV"))));
        // The movie's path stays the file it was loaded from; fileName and storagePath from the
        // side-car do not move it.
        QCOMPARE(movie.path(), moviePath(QStringLiteral("Ride.MOV")));
        // Instantiating turns the references into items, so their resolved paths can be checked.
        movie.instantiateMetadata(true);
        for (const VObjectMetadata* item : movie.metadata()) {
            QVERIFY(item->path(kMetadataPathType_Resource).startsWith(mData));
            QVERIFY(item->path(kMetadataPathType_SideCar).isEmpty()
                    || item->path(kMetadataPathType_SideCar).startsWith(mData));
        }
        // The path for an image is built from the movie's own name part inside the data folder,
        // not from the reference.
        QCOMPARE(movie.metadataPath(kMetadataType_Image, QString()),
                 mData + QLatin1Char('/') + movie.metadataNamePart() + QStringLiteral(".png"));
        QCOMPARE(movie.storagePath(), mRoot);
        // Deleting removes only the movie's own file; the victim outside the library and the other
        // movie inside it stay.
        movie.markDeleted(true, false);
        QCOMPARE(readFile(outer + QStringLiteral("/victim.png")), QByteArray("precious"));
        QVERIFY(QFileInfo::exists(mRoot + QStringLiteral("/Other.MOV")));
        QVERIFY(!QFileInfo::exists(moviePath(QStringLiteral("Ride.MOV"))));
    }

    void eventPathNeverComesFromTheFile()
    {
        const QString outer = mRoot;
        mRoot = outer + QStringLiteral("/library");
        mData = mRoot + QStringLiteral("/Mirrowscape-Data");
        writeFile(outer + QStringLiteral("/victim.png"), "precious");
        const QString own = eventXmp(QStringLiteral("evt"));
        // The uid climbs out of the library and the file also names a storage path and a file name
        // outside it.
        writeFile(own, QStringLiteral("<!DOCTYPE cxmp><cxmp version=\"1.0\"><object type=\"event\" uid=\"../../../victim\" "
                                      "fileName=\"victim.png\" storagePath=\"%1\"/><event/></cxmp>")
                           .arg(outer)
                           .toUtf8());
        VEvent event;
        QVERIFY(event.load(own));
        // An event's path is the side-car it was loaded from, and its picture path is empty rather
        // than built from the crafted uid.
        QCOMPARE(event.path(), own);
        QCOMPARE(event.metadataPath(kMetadataType_MovieFrame, QString()), QString());
        event.markDeleted(true, false);
        QCOMPARE(readFile(outer + QStringLiteral("/victim.png")), QByteArray("precious"));
    }

    void unreadableSideCarIsKeptBeforeOverwrite()
    {
        writeMovieFile(QStringLiteral("Ride.MOV"));
        const QString file = movieXmp(QStringLiteral("Ride"));
        const QByteArray broken = "<!DOCTYPE cxmp><cxmp version=\"1.0\"><object type=\"movie\" uid=\"u\"";
        writeFile(file, broken);
        VMovie movie;
        QVERIFY(movie.load(moviePath(QStringLiteral("Ride.MOV"))));
        // The unreadable file is ignored on load, and the caption falls back to the movie's name.
        QCOMPARE(movie.caption(), QStringLiteral("Ride"));
        // Loading does not overwrite the file; the next save keeps a copy.
        QCOMPARE(readFile(file), broken);
        QVERIFY(movie.save());
        // Before overwriting, the save moves the unreadable file aside with .bad added, and the
        // new file it writes is readable again.
        QCOMPARE(readFile(file + QStringLiteral(".bad")), broken);
        QVERIFY(VObjectMetadataXmp::isReadableSideCar(file));
        // A second unreadable file does not replace the first copy.
        writeFile(file, "garbage");
        QVERIFY(movie.save());
        QCOMPARE(readFile(file + QStringLiteral(".bad")), broken);
        // Since a .bad copy already exists, the second unreadable file goes to .1.bad, and the
        // first copy stays as it was.
        QCOMPARE(readFile(file + QStringLiteral(".1.bad")), QByteArray("garbage"));
    }

    void newMovieGetsASideCar()
    {
        writeMovieFile(QStringLiteral("Trip.part1.mov"));
        QDir(mData).removeRecursively();
        VMovie movie;
        QVERIFY(movie.load(moviePath(QStringLiteral("Trip.part1.mov"))));
        // Only the last extension is removed from the name, but the side-car below is named by the
        // part before the first dot.
        QCOMPARE(movie.name(), QStringLiteral("Trip.part1"));
        QCOMPARE(movie.metadataDir(), mData);
        // A new movie with no side-car gets an md5, an import time stamp, a side-car and a data
        // folder when it loads.
        QVERIFY(!movie.md5().isEmpty());
        QVERIFY(QFileInfo::exists(movieXmp(QStringLiteral("Trip"))));
        QVERIFY(movie.timeStamp(kTimestampField_Imported).isValid());
    }

    void onlySideCarLocationIsWritten()
    {
        VMovie* movie = newMovie(QStringLiteral("Ride.MOV"));
        VObjectMetadata* xmp = movie->metadata(kMetadataType_Xmp, true, true);
        // Saving to the embedded location fails, and loading from any location finds nothing, so
        // no side-car file is created.
        QVERIFY(!xmp->save(kMetadataLocation_Embedded, kMetadataPathType_Resource, QString(), nullptr));
        QVERIFY(!xmp->load(kMetadataLocation_Any, kMetadataPathType_Resource, QString(), nullptr, movie, true));
        QVERIFY(!QFileInfo::exists(movieXmp(QStringLiteral("Ride"))));
        VObjectMetadataXmp loose(nullptr);
        // An XMP item with no owning object cannot save, even when it is given a folder.
        QVERIFY(!loose.save(kMetadataLocation_SideCar, kMetadataPathType_Resource, mData, nullptr));
    }
};

MW_TEST_MAIN(TestSideCar)
#include "tst_sidecar.moc"
