// Movies and events of an older library database: the one-time loading into
// the lists with their side-cars, and the row operations of the store.
#include "ObjectStoreSqlite.h"
#include "ObjectStoreSqliteModule.h"
#include "OldLibraryFixture.h"

#include <MwTestSupport.h>
#include <VAppSettings.h>
#include <VEvent.h>
#include <VEventList.h>
#include <VModuleManager.h>
#include <VMovie.h>
#include <VMovieList.h>
#include <VObjectMetadata.h>

#include <QDir>
#include <QDirIterator>
#include <QSqlQuery>
#include <QFile>
#include <QTemporaryDir>

namespace
{
// Creates or overwrites the file with short placeholder content. It returns true only if the file
// opens and at least one byte is written.
bool touch(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("not really a movie") > 0;
}

// The uids are sorted so comparisons do not depend on list order. For example, "movie-a" and
// "0a1b…" sort with the digit first, because '0' comes before 'm'.
QStringList uidsOf(const QList<VObject*>& objects)
{
    QStringList uids;
    for (const VObject* object : objects)
        uids << object->uid();
    uids.sort();
    return uids;
}

// The side-car files in the library's data folder, by their text.
QStringList sideCarTexts(const QString& library)
{
    QStringList texts;
    // Walks the whole data folder tree for .xmp files. Files that do not open are skipped without
    // a message.
    QDirIterator it(QDir(library).filePath(QStringLiteral("Mirrowscape-Data")), {QStringLiteral("*.xmp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            texts << QString::fromUtf8(file.readAll());
    }
    return texts;
}

// Counts the texts that contain uid anywhere in them, not the files whose name matches it.
int sideCarsMentioning(const QStringList& texts, const QString& uid)
{
    int count = 0;
    for (const QString& text : texts)
        count += text.contains(uid) ? 1 : 0;
    return count;
}
} // namespace

// All slots share one module manager and one settings folder. useSettings rewrites the settings
// file and reinitialises the application settings from it.
class TestSqliteObjects : public QObject
{
    Q_OBJECT

    VModuleManager mManager;
    // Lives for the whole test run, so settings.ini stays in the same place between slots.
    QTemporaryDir mSettingsDir;

    void useSettings(bool renameFiles)
    {
        // Truncate makes each call replace the previous file, so it holds exactly one key.
        const QString path = mSettingsDir.filePath(QStringLiteral("settings.ini"));
        QFile file(path);
        // A failing QVERIFY returns only from this helper; the calling slot is still marked as
        // failed.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // For renameFiles true this writes "[General]\nRenameWonkyMovieFileNames=true\n".
        file.write(QByteArray("[General]\nRenameWonkyMovieFileNames=") + (renameFiles ? "true" : "false") + "\n");
        file.close();
        // The settings are reset before they are initialised again from path.
        VAppSettings::resetForTesting();
        VAppSettings::initApplicationSettings(QStringLiteral("test"), path, nullptr);
    }

    // The same file name is used by the fixture and by the store when it opens the library folder.
    static QString databasePath(const QTemporaryDir& dir) { return QDir(dir.path()).filePath(QStringLiteral("travlen.db")); }

private slots:
    // Renaming starts off. The rename test switches it on per row and sets it back to false at its
    // end.
    void initTestCase() { useSettings(false); }

    void libraryIsCarriedOver()
    {
        QTemporaryDir library;
        const QDir dir(library.path());
        // Missing.mov is left out on purpose, and no file is made for the "../A.mov" row.
        for (const char* name : {"A.mov", "B.mov", "Ann's trip.mov", "C.mov"})
            QVERIFY(touch(dir.filePath(QLatin1String(name))));
        const QString braced = QStringLiteral("{0A1B2C3D-0000-4000-8000-00000000BEEF}");
        // This is the braced uid without braces and in lower case, which is how the test expects
        // it to be loaded.
        const QString bare = QStringLiteral("0a1b2c3d-0000-4000-8000-00000000beef");
        {
            // The fixture lives in its own block, so its connection is closed before the module
            // opens the same file.
            OldLibraryFixture db(databasePath(library));
            QVERIFY(db.createCurrentSchema(200, library.path()));
            // Kept from another mount point: the folder becomes this library's.
            QVERIFY(db.addMovie(QStringLiteral("movie-a"), QStringLiteral("/Volumes/Old"), QStringLiteral("A.mov"), QStringLiteral("A")));
            QVERIFY(db.addMovie(braced, library.path(), QStringLiteral("B.mov"), QStringLiteral("B")));
            // This row names a file that does not exist. The test expects it to appear in neither
            // the list nor a side-car.
            QVERIFY(db.addMovie(QStringLiteral("movie-missing"), library.path(), QStringLiteral("Missing.mov"), QStringLiteral("M")));
            // The same file once more, under the same uid: only this row goes.
            QVERIFY(db.addMovie(QStringLiteral("movie-a"), library.path(), QStringLiteral("A.mov"), QStringLiteral("A again")));
            QVERIFY(db.addMovie(QStringLiteral("movie-ann"), library.path(), QStringLiteral("Ann's trip.mov"), QStringLiteral("Ann's trip")));
            // The test expects this deleted movie to stay in the list and to keep its deletion
            // time.
            QVERIFY(db.addMovie(QStringLiteral("movie-trashed"), library.path(), QStringLiteral("C.mov"), QStringLiteral("C"),
                                QStringLiteral("2012-03-04T05:06:07")));
            // A file name from the database never leads out of the folder.
            QVERIFY(db.addMovie(QStringLiteral("movie-outside"), library.path(), QStringLiteral("../A.mov"), QStringLiteral("X")));
            // Latitude 95 is out of range. The test expects latitude -9999.0 with longitude 0
            // kept.
            QVERIFY(db.exec(QStringLiteral("UPDATE movies SET latitude=95, longitude=0 WHERE uid='movie-a'")));
            // Zero latitude with a real longitude is kept as is: 0.0 and 8.5.
            QVERIFY(db.exec(QStringLiteral("UPDATE movies SET latitude=0, longitude=8.5 WHERE uid='movie-ann'")));

            // This event links movie-a and the braced uid. The test expects the link to be loaded
            // under the bare form.
            QVERIFY(db.addEvent(QStringLiteral("event-holiday"), QStringLiteral("Ann's holiday"), {QStringLiteral("movie-a"), braced}));
            // Its only movie has no file. The test expects the event to be dropped from the list
            // and from the database.
            QVERIFY(db.addEvent(QStringLiteral("event-missing"), QStringLiteral("Gone"), {QStringLiteral("movie-missing")}));
            // A deleted event. The test expects it to be missing from the list but still present
            // in the events table.
            QVERIFY(db.addEvent(QStringLiteral("event-trashed"), QStringLiteral("Old"), {QStringLiteral("movie-a")},
                                QStringLiteral("2012-01-01T00:00:00")));
            // Its only movie is deleted. The test expects this event to be dropped from the list
            // and from the database.
            QVERIFY(db.addEvent(QStringLiteral("event-only-trash"), QStringLiteral("Bin"), {QStringLiteral("movie-trashed")}));
        }

        ObjectStoreSqliteModule module(&mManager, nullptr);
        // The store is opened without create, so the fixture's file has to be accepted as it is.
        QVERIFY(module.openObjectStore(library.path(), false, false));

        VMovieList* movies = module.movies();
        // Four movies remain. The missing file, the "../A.mov" row and the second movie-a row are
        // absent.
        QCOMPARE(uidsOf(movies->objects()),
                 (QStringList{bare, QStringLiteral("movie-a"), QStringLiteral("movie-ann"), QStringLiteral("movie-trashed")}));
        // fromNativeSeparators gives forward slashes, so the comparison also holds where the
        // native separator is a backslash.
        const QString path = QDir::fromNativeSeparators(library.path());
        auto* a = qobject_cast<VMovie*>(movies->objectByUid(QStringLiteral("movie-a")));
        QVERIFY(a);
        // The name "A" shows that the first movie-a row won, while its storage path is now the
        // library folder.
        QCOMPARE(a->name(), QStringLiteral("A"));
        QCOMPARE(a->storagePath(), path);
        QCOMPARE(a->latitude(), -9999.0);
        QCOMPARE(a->longitude(), 0.0);
        // The text timestamp from the fixture is read back as a QDateTime.
        QCOMPARE(a->createdOn(), QDateTime(QDate(2011, 5, 1), QTime(10, 0)));
        auto* ann = qobject_cast<VMovie*>(movies->objectByUid(QStringLiteral("movie-ann")));
        QVERIFY(ann);
        QCOMPARE(ann->name(), QStringLiteral("Ann's trip"));
        QCOMPARE(ann->fileName(), QStringLiteral("Ann's trip.mov"));
        QCOMPARE(ann->latitude(), 0.0);
        QCOMPARE(ann->longitude(), 8.5);
        QVERIFY(!ann->isDeleted());
        VObject* trashed = movies->objectByUid(QStringLiteral("movie-trashed"));
        QCOMPARE(trashed->timeStamp(kTimestampField_Deleted), QDateTime(QDate(2012, 3, 4), QTime(5, 6, 7)));

        VEventList* events = module.events();
        QCOMPARE(uidsOf(events->objects()), QStringList{QStringLiteral("event-holiday")});
        auto* holiday = qobject_cast<VEvent*>(events->objects().first());
        QCOMPARE(holiday->name(), QStringLiteral("Ann's holiday"));
        // Both links survive, and the braced uid appears in its bare form.
        QCOMPARE(uidsOf(holiday->movies()), (QStringList{bare, QStringLiteral("movie-a")}));

        // Every object kept has its side-car; nothing dropped has one.
        const QStringList texts = sideCarTexts(library.path());
        // Five side-cars: four movies (bare, movie-a, movie-ann, movie-trashed) plus the one event
        // kept.
        QCOMPARE(texts.size(), 5);
        for (const QString& uid : {bare, QStringLiteral("movie-ann"), QStringLiteral("movie-trashed"), QStringLiteral("event-holiday")})
            QVERIFY2(sideCarsMentioning(texts, uid) >= 1, qPrintable(uid));
        for (const QString& uid : {QStringLiteral("movie-missing"), QStringLiteral("movie-outside"),
                                   QStringLiteral("event-missing"), QStringLiteral("event-only-trash")})
            QVERIFY2(sideCarsMentioning(texts, uid) == 0, qPrintable(uid));
        // Every object in both lists must have XMP metadata whose side-car path exists on disk.
        for (VObject* object : movies->objects() + events->objects()) {
            VObjectMetadata* xmp = object->metadata(kMetadataType_Xmp);
            QVERIFY(xmp);
            QVERIFY(QFileInfo::exists(xmp->path(kMetadataPathType_SideCar)));
        }

        // The module is closed before a fixture reopens the file, so the two connections do not
        // overlap.
        module.close();
        OldLibraryFixture db(databasePath(library));
        // Only one movie-a row remains, named "A"; the duplicate row "A again" is gone.
        QCOMPARE(db.texts(QStringLiteral("SELECT uid, name FROM movies WHERE uid='movie-a'")), QStringList{"movie-a|A"});
        QCOMPARE(db.texts(QStringLiteral("SELECT uid FROM events ORDER BY uid")),
                 (QStringList{"event-holiday", "event-trashed"}));
        // Link rows remain only for the events still in the table.
        QCOMPARE(db.texts(QStringLiteral("SELECT DISTINCT event_uid FROM event_movies ORDER BY event_uid")),
                 (QStringList{"event-holiday", "event-trashed"}));
        // With renaming off, the file with a quote in its name is left where it was.
        QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("Ann's trip.mov"))));
    }

    void filesNamedAfterBracedUidsGetTheMovieName_data()
    {
        QTest::addColumn<bool>("rename");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        const QString file = QStringLiteral("{0A1B2C3D-0000-4000-8000-00000000BEEF}.MOV");
        // Colon, slash and question mark each become an underscore, and the .MOV extension is
        // kept. For example, "Trip: Ann's / Bob's?" becomes "Trip_ Ann's _ Bob's_.MOV".
        QTest::newRow("renamed") << true << "Trip: Ann's / Bob's?" << "Trip_ Ann's _ Bob's_.MOV";
        // A name in braces, an empty name, and renaming turned off each leave the braced file name
        // unchanged.
        QTest::newRow("braced name") << true << "{Untitled}" << file;
        QTest::newRow("empty name") << true << "" << file;
        QTest::newRow("renaming off") << false << "Trip" << file;
    }

    void filesNamedAfterBracedUidsGetTheMovieName()
    {
        QFETCH(bool, rename);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        useSettings(rename);
        QTemporaryDir library;
        const QString file = QStringLiteral("{0A1B2C3D-0000-4000-8000-00000000BEEF}.MOV");
        QVERIFY(touch(QDir(library.path()).filePath(file)));
        {
            OldLibraryFixture db(databasePath(library));
            QVERIFY(db.createCurrentSchema(200));
            // The uid "movie-1" differs from the braced file name. Renaming is tested on the file
            // name alone.
            QVERIFY(db.addMovie(QStringLiteral("movie-1"), library.path(), file, name));
        }
        ObjectStoreSqliteModule module(&mManager, nullptr);
        QVERIFY(module.openObjectStore(library.path(), false, false));
        QCOMPARE(module.movies()->count(), 1);
        QCOMPARE(module.movies()->objects().first()->fileName(), expected);
        // The file must exist on disk under the expected name, not only in the object.
        QVERIFY(QFileInfo::exists(QDir(library.path()).filePath(expected)));
        useSettings(false);
    }

    // The row operations bind every value: texts from files and the user
    // reach the database unchanged.
    void rowsAreWrittenWithBoundValues()
    {
        QTemporaryDir library;
        QVERIFY(touch(QDir(library.path()).filePath(QStringLiteral("Bob's.mov"))));
        ObjectStoreSqliteModule module(&mManager, nullptr);
        // The store is opened directly on an empty folder, with the second argument true.
        ObjectStoreSqlite store(&module);
        QVERIFY(store.open(library.path(), true, 0));

        VMovie movie;
        QVERIFY(!store.saveObject(&movie));   // no storage folder
        movie.setStoragePath(library.path());
        movie.setFileName(QStringLiteral("Bob's.mov"));
        movie.setName(QStringLiteral("Bob's \"best\""));
        // This signature contains a quote and is used later to find the row again.
        movie.setMd5(QStringLiteral("abc'def"));
        QVERIFY(store.saveObject(&movie));
        // The first successful save gives the movie a uid.
        QVERIFY(!movie.uid().isEmpty());
        QVERIFY(store.objectExists(&movie));
        VMovie other;
        // objectExists is checked by uid: a different object carrying the same uid counts as
        // present.
        other.setUid(movie.uid());
        QVERIFY(store.objectExists(&other));
        // A uid made of quotes and an OR clause matches no row, so it is compared as a plain
        // value.
        other.setUid(QStringLiteral("x' OR '1'='1"));
        QVERIFY(!store.objectExists(&other));

        // The name has a quote, a closing parenthesis, a statement separator and a comment marker.
        // It is saved over the existing row and read back unchanged.
        const QString hostile = QStringLiteral("x'); DROP TABLE movies; --");
        movie.setName(hostile);
        QVERIFY(store.saveObject(&movie));

        VMovie byName;
        byName.setFileName(QStringLiteral("Bob's.mov"));
        // Only the file name is set; loading fills in uid, name and signature from the matching
        // row.
        QVERIFY(store.loadMovie(&byName));
        QCOMPARE(byName.uid(), movie.uid());
        QCOMPARE(byName.name(), hostile);
        QCOMPARE(byName.md5(), QStringLiteral("abc'def"));
        VMovie bySignature;
        bySignature.setMd5(QStringLiteral("abc'def"));
        QVERIFY(store.loadMovie(&bySignature));
        QCOMPARE(bySignature.uid(), movie.uid());
        VMovie nothing;
        // A movie with neither a file name nor a signature finds no row.
        QVERIFY(!store.loadMovie(&nothing));

        // An event in the trash keeps its deletion time in its row.
        VEvent event;
        event.setStoragePath(library.path());
        event.setUid(QStringLiteral("event-'1'"));
        event.setName(QStringLiteral("Ann's"));
        event.addMovie(&movie, false);
        const QDateTime deleted(QDate(2013, 7, 8), QTime(9, 10, 11));
        event.setTimeStamp(deleted, kTimestampField_Deleted);
        // Rows only: the event's pictures need real movies.
        QVERIFY(store.addObject(&event));
        QVERIFY(store.updateObject(&event));   // the update keeps it too

        ObjectStoreSqliteDatabase& database = store.database();
        QCOMPARE(database.objectCount(0), 1);
        QCOMPARE(database.objectCount(1), 1);
        {
            // The query runs on the store's own connection and is destroyed at the end of the
            // block, before the store is used again.
            QSqlQuery query(*database.connection());
            QVERIFY(query.exec(QStringLiteral("SELECT name, destroyed_on FROM events")));
            QVERIFY(query.next());
            QCOMPARE(query.value(0).toString(), QStringLiteral("Ann's"));
            QCOMPARE(query.value(1).toDateTime(), deleted);
            QVERIFY(query.exec(QStringLiteral("SELECT event_uid, movie_uid FROM event_movies")));
            QVERIFY(query.next());
            QCOMPARE(query.value(0).toString(), QStringLiteral("event-'1'"));
            QCOMPARE(query.value(1).toString(), movie.uid());
            // The one movie link gives exactly one row in event_movies.
            QVERIFY(!query.next());
        }

        VEvent loaded;
        loaded.setUid(QStringLiteral("event-'1'"));
        QVERIFY(store.loadEvent(&loaded, false));
        QCOMPARE(loaded.name(), QStringLiteral("Ann's"));
        QCOMPARE(loaded.timeStamp(kTimestampField_Deleted), deleted);

        // Undeleting clears the deletion both on the object and in its row; the reload then shows
        // it is not deleted.
        QVERIFY(store.unDeleteObject(&event));
        QVERIFY(!event.isDeleted());
        QVERIFY(store.loadEvent(&loaded, false));
        QVERIFY(!loaded.isDeleted());

        // Deleting the event removes its row and, as checked below, its link rows too.
        QVERIFY(store.deleteObject(&event, false));
        QCOMPARE(database.objectCount(1), 0);
        {
            QSqlQuery query(*database.connection());
            QVERIFY(query.exec(QStringLiteral("SELECT COUNT(*) FROM event_movies")));
            QVERIFY(query.next());
            QCOMPARE(query.value(0).toInt(), 0);
        }
        QVERIFY(store.deleteObject(&movie, false));
        QVERIFY(!store.objectExists(&movie));
        store.close();
        // After close, saving fails.
        QVERIFY(!store.saveObject(&movie));
    }
};

MW_TEST_MAIN(TestSqliteObjects)
#include "tst_sqlite_objects.moc"
