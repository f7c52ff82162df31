// Opening an older library database: structure, versions, migration of the
// oldest schema and the handling of defective and newer databases.
#include "ObjectStoreSqlite.h"
#include "ObjectStoreSqliteDatabase.h"
#include "ObjectStoreSqliteModule.h"
#include "OldLibraryFixture.h"

#include <MwTestSupport.h>
#include <VModalResponder.h>
#include <VModuleManager.h>

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QSqlDatabase>
#include <QTemporaryDir>

namespace
{
// The text each defective database must show exactly once through the recorded message box.
const char kDefectText[] = "There was an error opening the movie database. Please re-import your movies again.";

// Replaces message boxes while it lives: each request's text is recorded and answered with Ok, so
// no dialog waits for a user. The lambda captures this, so the recorder must be destroyed, which
// clears the responder, before it goes out of scope.
struct BoxRecorder
{
    QStringList texts;
    BoxRecorder()
    {
        VModalResponder::setResponder([this](const VModalResponder::Request& request) {
            texts << request.text;
            return int(QMessageBox::Ok);
        });
    }
    ~BoxRecorder() { VModalResponder::clearResponder(); }
};

bool touch(const QString& path, const QByteArray& data = "movie")
{
    // The parent folders are created first, so paths such as ThumbnailImages/a.jpg work in a fresh
    // folder.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // Returns true only if every byte of data was written.
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    // An unreadable file and an empty file both give an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

class TestSqliteOpen : public QObject
{
    Q_OBJECT

    VModuleManager mManager;

    QString databasePath(const QTemporaryDir& dir) const { return QDir(dir.path()).filePath(QStringLiteral("travlen.db")); }

private slots:
    void currentAndOlderVersionsOpen_data()
    {
        QTest::addColumn<int>("version");
        QTest::newRow("current") << 200;
        QTest::newRow("version 150 is rewritten") << 150;
        QTest::newRow("version 100") << 100;
    }

    // Versions 200, 150 and 100 all open, report 200, and show no message box.
    void currentAndOlderVersionsOpen()
    {
        QFETCH(int, version);
        QTemporaryDir library;
        {
            OldLibraryFixture db(databasePath(library));
            QVERIFY(db.createCurrentSchema(version, QStringLiteral("/Volumes/Elsewhere")));
            QVERIFY(db.addMovie(QStringLiteral("a1"), QStringLiteral("/Volumes/Elsewhere"), QStringLiteral("Trip.mov"),
                                QStringLiteral("Trip")));
        }
        BoxRecorder boxes;
        ObjectStoreSqliteModule module(&mManager, nullptr);
        ObjectStoreSqlite store(&module);
        QVERIFY(store.open(library.path(), false, 0));
        QCOMPARE(store.version(), 200);
        QVERIFY(store.isOpen());
        QVERIFY(store.close());
        QVERIFY(!store.isOpen());
        QVERIFY(boxes.texts.isEmpty());

        OldLibraryFixture db(databasePath(library));
        // The current version keeps its row; older ones get the library's path.
        const QString path = version == 200 ? QStringLiteral("/Volumes/Elsewhere") : QDir::fromNativeSeparators(library.path());
        QCOMPARE(db.rows(QStringLiteral("SELECT dbversion, path FROM mirrowscape")), (QList<QVariantList>{{200, path}}));
        // Rows are not touched by the version change.
        QCOMPARE(db.rows(QStringLiteral("SELECT uid, storage_location, filename FROM movies")),
                 (QList<QVariantList>{{"a1", "/Volumes/Elsewhere", "Trip.mov"}}));
    }

    void oldestSchemaGainsFolderAndFileName_data()
    {
        QTest::addColumn<bool>("withSystemTable");
        QTest::newRow("version 50") << true;
        // A database without a system table is taken as the oldest schema.
        QTest::newRow("no system table") << false;
    }

    // The test expects migration to split uri into storage_location and filename only when a
    // regular file of that name exists in the library. Missing files, folders and ".." all get
    // NULL in both columns.
    void oldestSchemaGainsFolderAndFileName()
    {
        QFETCH(bool, withSystemTable);
        QTemporaryDir library;
        const QDir dir(library.path());
        QVERIFY(touch(dir.filePath(QStringLiteral("Found.mov"))));
        QVERIFY(touch(dir.filePath(QStringLiteral("Ann's trip.mov"))));
        QVERIFY(dir.mkdir(QStringLiteral("Folder.mov")));
        {
            OldLibraryFixture db(databasePath(library));
            QVERIFY(db.createOldestSchema(withSystemTable, 50));
            // Only uid, uri and name are set; every other column stays NULL.
            const QString insert = QStringLiteral("INSERT INTO movies(uid, uri, name) VALUES(?, ?, ?)");
            QVERIFY(db.exec(insert, {"m1", "/Volumes/Old/Found.mov", "Found"}));
            QVERIFY(db.exec(insert, {"m2", "/Volumes/Old/Missing.mov", "Missing"}));
            QVERIFY(db.exec(insert, {"m3", "/Volumes/Old/Ann's trip.mov", "Ann's trip"}));
            // A folder of the same name is not a movie file.
            QVERIFY(db.exec(insert, {"m4", "/Volumes/Old/Folder.mov", "Folder"}));
            // This uri ends in "..", which would lead out of the folder; it is expected to give
            // NULL in both columns.
            QVERIFY(db.exec(insert, {"m5", "/Volumes/Old/..", "Up"}));
        }
        ObjectStoreSqliteModule module(&mManager, nullptr);
        ObjectStoreSqlite store(&module);
        QVERIFY(store.open(library.path(), false, 0));
        QCOMPARE(store.version(), 200);
        store.close();

        OldLibraryFixture db(databasePath(library));
        QVERIFY(db.columns(QStringLiteral("movies")).contains(QStringLiteral("storage_location")));
        QVERIFY(db.columns(QStringLiteral("movies")).contains(QStringLiteral("filename")));
        const QString path = QDir::fromNativeSeparators(library.path());
        QCOMPARE(db.texts(QStringLiteral("SELECT uid, storage_location, filename FROM movies ORDER BY uid")),
                 (QStringList{"m1|" + path + "|Found.mov", "m2|NULL|NULL", "m3|" + path + "|Ann's trip.mov",
                              "m4|NULL|NULL", "m5|NULL|NULL"}));
        // Both the version 50 row and the missing system table end with a single row: version 200
        // and the library path.
        QCOMPARE(db.texts(QStringLiteral("SELECT dbversion, path FROM mirrowscape")), QStringList{"200|" + path});
    }

    // Version 201 is above the 200 the store accepts. Opening is refused with no message box, and
    // the file is left byte for byte as it was.
    void newerDatabaseIsRefused()
    {
        QTemporaryDir library;
        {
            OldLibraryFixture db(databasePath(library));
            QVERIFY(db.createCurrentSchema(201));
        }
        // This snapshot is compared at the end to show that nothing was written to the file.
        const QByteArray before = contents(databasePath(library));
        BoxRecorder boxes;
        ObjectStoreSqliteModule module(&mManager, nullptr);
        ObjectStoreSqlite store(&module);
        QVERIFY(!store.open(library.path(), false, 0));
        QCOMPARE(store.latestError(), QStringLiteral("You are running an outdated version of Mirrowscape. Please upgrade."));
        QCOMPARE(store.version(), 201);
        QVERIFY(boxes.texts.isEmpty());
        store.close();
        // Through the module the store is dropped again and nothing opens.
        QVERIFY(!module.openObjectStore(library.path(), false, false));
        QVERIFY(module.objectStores().isEmpty());
        QVERIFY(boxes.texts.isEmpty());
        // Only travlen.db remains, so no DEFECT copy was made for a newer database.
        QCOMPARE(QDir(library.path()).entryList(QDir::Files), QStringList{QStringLiteral("travlen.db")});
        QCOMPARE(contents(databasePath(library)), before);
    }

    // Each defective database warns, is set aside under the next free
    // "travlen-DEFECT" name with its contents intact, and the retry without
    // create finds no database.
    void defectiveDatabasesAreSetAside_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("no system table, no uri") << "oldest without uri";
        QTest::newRow("a data table missing") << "no events table";
        QTest::newRow("system row missing with user data") << "empty system table";
        QTest::newRow("not a database") << "text";
    }

    // Two rounds are run on the same folder. The first copy takes travlen-DEFECT.db, so the second
    // has to use travlen-DEFECT-1.db.
    void defectiveDatabasesAreSetAside()
    {
        QFETCH(QString, kind);
        QTemporaryDir library;
        const QDir dir(library.path());
        // The "text" kind writes 4096 'x' bytes, so the file is not a database at all.
        auto makeDefective = [&] {
            if (kind == QLatin1String("text"))
                return touch(databasePath(library), QByteArray(4096, 'x'));
            OldLibraryFixture db(databasePath(library));
            if (kind == QLatin1String("oldest without uri")) {
                // The oldest schema, but the movies table lacks the uri column.
                return db.exec(QStringLiteral("CREATE TABLE movies(uid varchar (33), name varchar (512))"))
                       && db.exec(QStringLiteral("CREATE TABLE events(uid varchar (33))"))
                       && db.exec(QStringLiteral("CREATE TABLE event_movies(event_uid varchar (33),movie_uid varchar (33))"))
                       && db.exec(QStringLiteral("INSERT INTO movies VALUES('m1', 'Trip')"));
            }
            if (kind == QLatin1String("no events table"))
                return db.exec(QStringLiteral("CREATE TABLE movies(uid varchar (33), name varchar (512))"))
                       && db.exec(QStringLiteral("INSERT INTO movies VALUES('m1', 'Trip')"));
            // Every other kind: the current tables without a system row, an empty system table,
            // and one movie row as user data.
            return db.createCurrentSchema(-1) && db.exec(QStringLiteral("CREATE TABLE mirrowscape(dbversion int,path varchar(2048))"))
                   && db.addMovie(QStringLiteral("m1"), library.path(), QStringLiteral("Trip.mov"), QStringLiteral("Trip"));
        };

        for (const QString& expected : {QStringLiteral("travlen-DEFECT.db"), QStringLiteral("travlen-DEFECT-1.db")}) {
            QVERIFY(makeDefective());
            BoxRecorder boxes;
            ObjectStoreSqliteModule module(&mManager, nullptr);
            // Without create the open fails, after the file has been moved aside.
            QVERIFY(!module.openObjectStore(library.path(), false, false));
            QCOMPARE(boxes.texts, QStringList{QLatin1String(kDefectText)});
            module.close();
            // The original file must be gone, since it was moved rather than copied.
            QVERIFY(!QFileInfo::exists(databasePath(library)));
            QVERIFY(QFileInfo::exists(dir.filePath(expected)));
            // The store's named connection must be removed, even after a failed open.
            QVERIFY(!QSqlDatabase::contains(QLatin1String(ObjectStoreSqliteDatabase::DATABASE_NAME)));
        }
        // The user's rows survive in the file set aside.
        if (kind != QLatin1String("text")) {
            // The check uses the first copy, whose rows survived the move.
            OldLibraryFixture db(dir.filePath(QStringLiteral("travlen-DEFECT.db")));
            QCOMPARE(db.rows(QStringLiteral("SELECT uid FROM movies")), (QList<QVariantList>{{"m1"}}));
        }
    }

    void defectiveDatabaseWithCreateStartsAfresh()
    {
        QTemporaryDir library;
        // An open with create still shows the single warning, then builds a new database at
        // version 200 and keeps the copy set aside.
        QVERIFY(touch(databasePath(library), QByteArray(4096, 'x')));
        BoxRecorder boxes;
        ObjectStoreSqliteModule module(&mManager, nullptr);
        QVERIFY(module.openObjectStore(library.path(), true, false));
        QCOMPARE(boxes.texts.size(), 1);
        QCOMPARE(module.defaultObjectStore()->version(), 200);
        module.close();
        QVERIFY(QFileInfo::exists(QDir(library.path()).filePath(QStringLiteral("travlen-DEFECT.db"))));
    }

    // This is the same empty system table as in the defect case, but with no user rows; the test
    // expects it to be rebuilt silently.
    void emptySystemTableWithoutUserDataIsRebuilt()
    {
        QTemporaryDir library;
        {
            OldLibraryFixture db(databasePath(library));
            QVERIFY(db.createCurrentSchema(-1));
            QVERIFY(db.exec(QStringLiteral("CREATE TABLE mirrowscape(dbversion int,path varchar(2048))")));
        }
        BoxRecorder boxes;
        ObjectStoreSqliteModule module(&mManager, nullptr);
        QVERIFY(module.openObjectStore(library.path(), false, false));
        QCOMPARE(module.defaultObjectStore()->version(), 200);
        QVERIFY(boxes.texts.isEmpty());
    }

    void missingDatabase()
    {
        QTemporaryDir library;
        ObjectStoreSqliteModule module(&mManager, nullptr);
        // Without create, an empty folder stays empty, and a folder that does not exist fails too.
        QVERIFY(!module.openObjectStore(library.path(), false, false));
        QVERIFY(QDir(library.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
        QVERIFY(!module.openObjectStore(QDir(library.path()).filePath(QStringLiteral("absent")), false, false));

        // With create set a new database is made at the current version.
        QVERIFY(module.openObjectStore(library.path(), true, false));
        QCOMPARE(module.defaultObjectStore()->version(), 200);
        module.close();
        OldLibraryFixture db(databasePath(library));
        // These are the same 17 and 14 columns that the fixture's current schema has.
        QCOMPARE(db.columns(QStringLiteral("movies")).size(), 17);
        QCOMPARE(db.columns(QStringLiteral("events")).size(), 14);
    }

    // Braced identifiers lose their braces and are lower-cased in movies, events and link rows
    // alike. "Plain-ID" has no braces and keeps its capitals, while "{EVENT-ONE}" becomes
    // "event-one".
    void bracedIdentifiersAreNormalised()
    {
        QTemporaryDir library;
        const QString braced = QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}");
        const QString bare = QStringLiteral("6f9619ff-8b86-d011-b42d-00c04fc964ff");
        {
            OldLibraryFixture db(databasePath(library));
            QVERIFY(db.createCurrentSchema(200));
            QVERIFY(db.addMovie(braced, library.path(), QStringLiteral("Trip.mov"), QStringLiteral("Trip")));
            QVERIFY(db.addMovie(QStringLiteral("Plain-ID"), library.path(), QStringLiteral("B.mov"), QStringLiteral("B")));
            QVERIFY(db.addEvent(QStringLiteral("{EVENT-ONE}"), QStringLiteral("Holiday"), {braced}));
        }
        ObjectStoreSqliteModule module(&mManager, nullptr);
        QVERIFY(module.openObjectStore(library.path(), false, false));
        module.close();
        OldLibraryFixture db(databasePath(library));
        // ORDER BY puts "6f9619ff…" before "Plain-ID", because '6' sorts before 'P'.
        QCOMPARE(db.rows(QStringLiteral("SELECT uid FROM movies ORDER BY uid")),
                 (QList<QVariantList>{{bare}, {"Plain-ID"}}));
        QCOMPARE(db.rows(QStringLiteral("SELECT uid FROM events")), (QList<QVariantList>{{"event-one"}}));
        QCOMPARE(db.rows(QStringLiteral("SELECT event_uid, movie_uid FROM event_movies")),
                 (QList<QVariantList>{{"event-one", bare}}));
    }

    void queryHelpers()
    {
        QTemporaryDir library;
        ObjectStoreSqliteDatabase database;
        // Before any open, the counts are 0 and each call on the database fails.
        QCOMPARE(database.objectCount(0), 0);
        QVERIFY(!database.executeQuery(QStringLiteral("SELECT 1")));
        QVERIFY(!database.verifyTableStructure());
        QVERIFY(!database.migrateDatabase(0));

        // The library path is set before openDatabase. A file that does not yet exist then opens
        // with a movies table that accepts an insert.
        database.setLibraryPath(library.path());
        QCOMPARE(database.openDatabase(databasePath(library)), ObjectStoreSqliteDatabase::OpenSucceeded);
        QVERIFY(database.executeQuery(QStringLiteral("INSERT INTO movies(uid) VALUES('x')")));
        QCOMPARE(database.objectCount(0), 1);
        // The condition is given with a bound value, so the quoted OR clause matches nothing and
        // the count is 0.
        QCOMPARE(database.objectCount(0, QStringLiteral("uid=?"), {QStringLiteral("x' OR '1'='1")}), 0);
        // Index 3 gives 0.
        QCOMPARE(database.objectCount(3), 0);
        // A column in other letters counts as present.
        QVERIFY(database.tableColumnExists(QStringLiteral("movies"), QStringLiteral("UID")));
        // The test expects true, even though movies already has a signature column in lower case.
        QVERIFY(database.insertTableColumn(QStringLiteral("movies"), QStringLiteral("Signature"), QStringLiteral("int")));
        QVERIFY(!database.tableColumnExists(QStringLiteral("movies"), QStringLiteral("nothing")));
        database.closeConnection();
        QVERIFY(!database.isOpen());
        // Closing removes the named connection from Qt's list.
        QVERIFY(!QSqlDatabase::contains(QLatin1String(ObjectStoreSqliteDatabase::DATABASE_NAME)));
    }

    // The open fails because there is no database, but the old thumbnails are copied anyway. Only
    // the jpg, JPG and THM files go, the png does not, and all four originals stay.
    void oldThumbnailsAreCopied()
    {
        QTemporaryDir library;
        const QDir dir(library.path());
        for (const char* name : {"a.jpg", "b.JPG", "c.THM", "d.png"})
            QVERIFY(touch(dir.filePath(QStringLiteral("ThumbnailImages/") + QLatin1String(name)), "new"));
        ObjectStoreSqliteModule module(&mManager, nullptr);
        QVERIFY(!module.openObjectStore(library.path(), false, false));
        QDir thumbnails(dir.filePath(QStringLiteral("Mirrowscape-Data/Thumbnails")));
        QCOMPARE(thumbnails.entryList(QDir::Files, QDir::Name),
                 (QStringList{QStringLiteral("a.jpg"), QStringLiteral("b.JPG"), QStringLiteral("c.THM")}));
        QCOMPARE(QDir(dir.filePath(QStringLiteral("ThumbnailImages"))).entryList(QDir::Files).size(), 4);

        // Once the data folder exists nothing is copied again.
        QVERIFY(QFile::remove(thumbnails.filePath(QStringLiteral("a.jpg"))));
        // With a.jpg removed from the copy, a second open must not bring it back.
        QVERIFY(!module.openObjectStore(library.path(), false, false));
        QVERIFY(!thumbnails.exists(QStringLiteral("a.jpg")));
    }
};

MW_TEST_MAIN(TestSqliteOpen)
#include "tst_sqlite_open.moc"
