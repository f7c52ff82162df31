// The start-up's one-time migration of an older library: the database is
// read, every surviving row becomes side-car files that the library in use
// reads back, and the database is moved aside.
#include "OldLibraryFixture.h"

#include <MirrowscapeApplication.h>
#include <ProgramModules.h>
#include <MwTestSupport.h>
#include <VAppSettings.h>
#include <VEvent.h>
#include <VEventList.h>
#include <VModalResponder.h>
#include <VMovie.h>
#include <VMovieList.h>
#include <VObjectStoreModule.h>

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QWidget>

namespace
{
// Creates or truncates the file and writes a few bytes; it returns true only when the open
// succeeded and something was written. The movie files must exist on disk for the migration to
// keep their rows, and the placeholder written later must be non-empty to occupy its name.
bool touch(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("not really a movie") > 0;
}

// The uids are sorted so that comparisons do not depend on the order in which the store lists its
// objects.
QStringList uidsOf(const QList<VObject*>& objects)
{
    QStringList uids;
    for (const VObject* object : objects)
        uids << object->uid();
    uids.sort();
    return uids;
}
} // namespace

class TestSqliteStartup : public QObject
{
    Q_OBJECT

    QWidget mWindow;
    // Texts of every modal dialog raised, filled by the responder; the migration is expected to
    // raise none.
    QStringList mBoxes;

private slots:
    void initTestCase()
    {
        VAppSettings::resetForTesting();
        VAppSettings::initApplicationSettings(QString(), VAppSettings::sharedSettingsFilePath(), qApp);
        // Every dialog is answered with Ok and recorded, so no message box can block the test run.
        VModalResponder::setResponder([this](const VModalResponder::Request& request) {
            mBoxes << request.text;
            return int(QMessageBox::Ok);
        });
        // Only the object store module is started; the count of 1 passed below must match this
        // array's length.
        const char* const types[] = {VObjectStoreModule::kModuleType};
        QVERIFY(mirrowscapeApp->initializeApplication(QStringLiteral("Travlen Mirrowscape"), &mWindow, QString(), types, 1));
    }

    void cleanupTestCase() { VModalResponder::clearResponder(); }

    void olderLibraryBecomesSideCars()
    {
        QTemporaryDir library;
        const QDir dir(library.path());
        for (const char* name : {"A.mov", "Ann's trip.mov"})
            QVERIFY(touch(dir.filePath(QLatin1String(name))));
        // A file already holds the first aside name, so the migration has to pick the next free
        // one, travlen-1.db.pre-3.3, as checked further down.
        QVERIFY(touch(dir.filePath(QStringLiteral("travlen.db.pre-3.3"))));
        {
            // The block ends the fixture's life before openObjectStore reads the same database
            // file.
            OldLibraryFixture db(dir.filePath(QStringLiteral("travlen.db")));
            QVERIFY(db.createCurrentSchema(200, QStringLiteral("/Volumes/Old")));
            // A braced upper-case uid; the expectations below look for it in lower case without
            // braces, both in the store and in the moved database.
            QVERIFY(db.addMovie(QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}"), QStringLiteral("/Volumes/Old"),
                                QStringLiteral("A.mov"), QStringLiteral("A")));
            // Same folder and file as the first row, so only one of the two survives: neither the
            // store nor the moved database lists movie-dup afterwards.
            QVERIFY(db.addMovie(QStringLiteral("movie-dup"), QStringLiteral("/Volumes/Old"), QStringLiteral("A.mov"),
                                QStringLiteral("A twice")));
            QVERIFY(db.addMovie(QStringLiteral("movie-ann"), QStringLiteral("/Volumes/Old"), QStringLiteral("Ann's trip.mov"),
                                QStringLiteral("Ann's trip")));
            // Gone.mov is never created on disk, so this row stays in the moved database but
            // yields no movie in the store.
            QVERIFY(db.addMovie(QStringLiteral("movie-gone"), QStringLiteral("/Volumes/Old"), QStringLiteral("Gone.mov"),
                                QStringLiteral("Gone")));
            QVERIFY(db.addEvent(QStringLiteral("event-trip"), QStringLiteral("Ann's holiday"),
                                {QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}"), QStringLiteral("movie-ann")}));
            // This event refers only to the missing movie, so it is neither migrated nor kept in
            // the moved database.
            QVERIFY(db.addEvent(QStringLiteral("event-empty"), QStringLiteral("Empty"), {QStringLiteral("movie-gone")}));
        }

        QVERIFY(mirrowscapeApp->openObjectStore(library.path()));
        QVERIFY(mBoxes.isEmpty());

        // The database moved aside under the next free name.
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("travlen.db"))));
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("travlen-1.db.pre-3.3"))).size() > 0);

        // The library in use reads the migrated objects from their side-cars.
        VObjectStoreModule* store = mirrowscapeApp->objectStoreModule();
        QVERIFY(store);
        QCOMPARE(uidsOf(store->movies()->objects()),
                 (QStringList{QStringLiteral("6f9619ff-8b86-d011-b42d-00c04fc964ff"), QStringLiteral("movie-ann")}));
        auto* ann = qobject_cast<VMovie*>(store->movies()->objectByUid(QStringLiteral("movie-ann")));
        QVERIFY(ann);
        QCOMPARE(ann->name(), QStringLiteral("Ann's trip"));
        QCOMPARE(uidsOf(store->events()->objects()), QStringList{QStringLiteral("event-trip")});
        auto* trip = qobject_cast<VEvent*>(store->events()->objects().first());
        QCOMPARE(trip->name(), QStringLiteral("Ann's holiday"));
        // Both references of the trip survive, the braced uid included.
        QCOMPARE(trip->movies().size(), 2);

        // The moved database no longer holds the duplicate and the empty event.
        OldLibraryFixture db(dir.filePath(QStringLiteral("travlen-1.db.pre-3.3")));
        QCOMPARE(db.texts(QStringLiteral("SELECT uid FROM movies ORDER BY uid")),
                 (QStringList{"6f9619ff-8b86-d011-b42d-00c04fc964ff", "movie-ann", "movie-gone"}));
        QCOMPARE(db.texts(QStringLiteral("SELECT uid FROM events")), QStringList{"event-trip"});
        db.close();

        mirrowscapeApp->closeObjectStore(library.path());
        // Flushes the deferred deletions queued by closing the store, so those objects are
        // destroyed before the test function returns.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

int main(int argc, char* argv[])
{
    MirrowscapeApplication application(argc, argv, QStringLiteral("TRAVLEN"), QStringLiteral("Mirrowscape"),
                                       QStringLiteral("3.6.2.1043"));
    application.setAttribute(Qt::AA_Use96Dpi, true);
    // Modules are registered before qExec runs initTestCase, which asks for the object store
    // module by its type.
    ProgramModules::registerWith(&application);
    TestSqliteStartup tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_sqlite_startup.moc"
