#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

#include "LibraryTestUtils.h"
#include "MwOrdinaryUser.h"
#include "MwSmallFileSystem.h"
#include "MwUnwritableFile.h"
#include "MwTestSupport.h"
#include "ObjectStoreSideCarModule.h"
#include "VAppLocalizer.h"
#include "VEventList.h"
#include "VModuleManager.h"
#include "VMovie.h"
#include "VMovieList.h"
#include "VObjectMetadata.h"

using namespace LibraryTest;

// Events and the event list: names, import events, making, merging and
// trashing events, thumbnails and the clean-up.
class TestEvents : public QObject
{
    Q_OBJECT

private:
    QScopedPointer<QTemporaryDir> mTemp;
    QString mRoot;
    VModuleManager* mManager = nullptr;
    ObjectStoreSideCarModule* mModule = nullptr;
    QList<VObject*> mMovies;

    VMovieList* movies() { return mModule->movies(); }
    VEventList* events() { return mModule->events(); }

    // Movie files m0.mov ... loaded into the movie list (and so into
    // today's import event, which is then removed).
    void makeMovies(int count)
    {
        for (int i = 0; i < count; ++i)
            writeFile(mRoot + QStringLiteral("/m%1.mov").arg(i), QByteArray::number(i));
        QCOMPARE(movies()->load(mRoot, false), count);
        for (int i = 0; i < count; ++i)
            mMovies << movies()->objectByPath(QStringLiteral("m%1.mov").arg(i));
        for (VObject* event : events()->objects())
            events()->markObjectDeleted(event, true, false);
        QCOMPARE(events()->count(), 0);
    }

    VEvent* makeEvent(const QList<int>& members, EventOriginType_t origin = kEventOrigin_User)
    {
        QList<VObject*> chosen;
        for (int index : members)
            chosen << mMovies.at(index);
        return events()->createEventFromMovies(chosen, origin);
    }

    // A movie file of its own library folder, loaded into the movie list.
    VMovie* makeMovieIn(const QString& folder, const QString& name)
    {
        QDir().mkpath(folder);
        writeFile(folder + QLatin1Char('/') + name, QByteArray("movie ") + name.toUtf8());
        movies()->load(folder, false);
        return qobject_cast<VMovie*>(movies()->objectByPath(QDir(folder).absoluteFilePath(name)));
    }

    // The library's events as read again from its folders: how many hold
    // the movie.
    int eventsOnDiskHolding(const QStringList& folders, const QString& movieUid)
    {
        VEventList reread;
        reread.setMovieList(movies());
        for (const QString& folder : folders)
            reread.load(folder, false);
        int holding = 0;
        for (VObject* object : reread.objects())
            holding += static_cast<VEvent*>(object)->containsMovie(movieUid) ? 1 : 0;
        return holding;
    }

    // A thumbnail picture file for a movie.
    void giveThumbnail(VObject* movie, const QSize& size, Qt::GlobalColor colour)
    {
        VObjectMetadata* item = movie->metadata(kMetadataType_MovieFrame, true, true);
        const QString path = item->path(kMetadataPathType_Resource);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(colour);
        QVERIFY(picture.save(path, "JPG"));
    }

    // Every file below a folder, by its path, with its bytes.
    static QMap<QString, QByteArray> filesBelow(const QString& folder)
    {
        QMap<QString, QByteArray> files;
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            files.insert(path, readFile(path));
        }
        return files;
    }

private slots:
    void initTestCase()
    {
        // Before any thread starts: a small file system needs a mount
        // namespace of this process's own.
        MwTest::privateMounts();
    }

    void init()
    {
        mTemp.reset(new QTemporaryDir);
        QVERIFY(mTemp->isValid());
        mRoot = mTemp->path();
        mManager = new VModuleManager;
        mModule = new ObjectStoreSideCarModule(mManager, nullptr);
        mMovies.clear();
    }

    void cleanup()
    {
        delete mManager;
        mManager = nullptr;
        mModule = nullptr;
        mTemp.reset();
    }

    void originTypes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("origin");
        QTest::newRow("import") << QStringLiteral("import") << int(kEventOrigin_Import);
        QTest::newRow("user") << QStringLiteral("user") << int(kEventOrigin_User);
        QTest::newRow("capital") << QStringLiteral("Import") << int(kEventOrigin_None);
        QTest::newRow("empty") << QString() << int(kEventOrigin_None);
    }

    void originTypes()
    {
        QFETCH(QString, text);
        QFETCH(int, origin);
        QCOMPARE(int(VEvent::parseOriginType(text)), origin);
    }

    void nextAvailableName()
    {
        makeMovies(3);
        const QString today = QDate::currentDate().toString(VAppLocalizer::dateFormat(QLocale::ShortFormat));
        QCOMPARE(events()->nextAvailableName(QString()), today);
        VEvent* first = makeEvent({0});
        QCOMPARE(first->name(), today);
        QCOMPARE(events()->nextAvailableName(QString()), today + QStringLiteral("-2"));
        first->setName(QStringLiteral("Alps"));
        VEvent* second = makeEvent({1});
        second->setName(QStringLiteral("ALPS-2"));
        // Names compare without regard to case.
        QCOMPARE(events()->nextAvailableName(QStringLiteral("alps")), QStringLiteral("alps-3"));
        QVERIFY(!events()->createEventFromMovies(QList<VObject*>(), kEventOrigin_User));
    }

    void createTakesMoviesOutOfOtherEvents()
    {
        makeMovies(3);
        VEvent* old = makeEvent({0, 1});
        VEvent* other = makeEvent({2});
        QVERIFY(!old->containsMovie(mMovies.at(2)->uid()));
        VEvent* fresh = makeEvent({0, 1});
        QCOMPARE(fresh->moviesCount(true), 2);
        QCOMPARE(old->moviesCount(true), 0);
        // Left without a live member, the old event went to the trash.
        QVERIFY(old->isDeleted());
        QVERIFY(!other->isDeleted());
        QCOMPARE(events()->eventListToMovie(mMovies.at(0)->uid()), QList<VEvent*>() << fresh);
        QCOMPARE(events()->count(), 3);
    }

    // A new event whose movies an event the library cannot write holds is
    // not made: the movie stays in one event, on disk as in the list.
    void createKeptByAnOldEventsSideCar()
    {
        makeMovies(2);
        VEvent* old = makeEvent({0, 1});
        QVERIFY(old);
        const QString xmp = old->metadata(kMetadataType_Xmp)->path(kMetadataPathType_Resource);
        const QByteArray bytes = readFile(xmp);
        QVERIFY(!bytes.isEmpty());
        VEvent* fresh = nullptr;
        {
            MwTest::UnchangeableFile locked(xmp, QStringLiteral("immutable"));
            if (!locked.isReady())
                QSKIP("the system here does not allow an immutable file");
            fresh = makeEvent({0});
        }
        QCOMPARE(readFile(xmp), bytes);
        VEventList reread;
        reread.setMovieList(movies());
        reread.load(mRoot, false);
        int holding = 0;
        for (VObject* object : reread.objects())
            holding += static_cast<VEvent*>(object)->containsMovie(mMovies.at(0)->uid()) ? 1 : 0;
        QCOMPARE(holding, 1);
        QVERIFY(!fresh);
        QVERIFY(old->containsMovie(mMovies.at(0)->uid()));
    }

    void secondImportOfTheDayReusesTheEvent()
    {
        makeMovies(3);
        movies()->addToImportEvent({mMovies.at(0)});
        VEvent* imported = events()->todaysImportEvent();
        QVERIFY(imported);
        QCOMPARE(imported->originType(), kEventOrigin_Import);
        movies()->addToImportEvent({mMovies.at(1), mMovies.at(0)});
        QCOMPARE(events()->count(), 1);
        QCOMPARE(imported->moviesCount(true), 2);

        // A trashed import event still counts; a user event never does.
        events()->markObjectDeleted(imported, false, false);
        QCOMPARE(events()->todaysImportEvent(), imported);
        events()->markObjectDeleted(imported, true, false);
        makeEvent({2}, kEventOrigin_User);
        QVERIFY(!events()->todaysImportEvent());
    }

    void merge_data()
    {
        QTest::addColumn<bool>("targetListed");
        QTest::newRow("plain") << false;
        QTest::newRow("target among the merged") << true;
    }

    void merge()
    {
        QFETCH(bool, targetListed);
        makeMovies(5);
        VEvent* target = makeEvent({0});
        VEvent* a = makeEvent({1});
        VEvent* b = makeEvent({2, 3});
        VEvent* c = makeEvent({4});
        // A member shared with the target is kept once.
        c->movies().append(mMovies.at(0));
        QStringList uids{a->uid(), b->uid(), c->uid()};
        if (targetListed)
            uids.insert(1, target->uid());
        QSignalSpy spy(events(), &VObjectList::updated);
        events()->mergeEvents(target->uid(), uids);
        int listChanges = 0;
        for (const QList<QVariant>& call : spy)
            listChanges += call.at(1).toInt() == kObjectListUpdate_Contents ? 1 : 0;
        QCOMPARE(listChanges, 1);
        QCOMPARE(events()->count(), 1);
        QCOMPARE(events()->at(0), target);
        QCOMPARE(target->moviesCount(true), 5);
        QVERIFY(!target->isDeleted());
        QCOMPARE(movies()->count(), 5);
    }

    // A merged event whose files cannot be deleted keeps the merge from
    // it: its movies stay in it alone, on disk as in the list.
    void mergeKeptByAnUndeletableEvent()
    {
        makeMovies(2);
        VEvent* target = makeEvent({0});
        VEvent* merged = makeEvent({1});
        const QString targetXmp = target->metadata(kMetadataType_Xmp)->path(kMetadataPathType_Resource);
        const QString mergedXmp = merged->metadata(kMetadataType_Xmp)->path(kMetadataPathType_Resource);
        const QByteArray targetBytes = readFile(targetXmp);
        bool kept = true;
        QString keptBy;
        {
            MwTest::UnchangeableFile locked(mergedXmp, QStringLiteral("immutable"));
            if (!locked.isReady())
                QSKIP("the system here does not allow an immutable file");
            kept = events()->mergeEvents(target->uid(), {merged->uid()}, &keptBy);
        }
        QVERIFY(!kept);
        QCOMPARE(keptBy, QStringLiteral("The file \"%1\" cannot be deleted.").arg(mergedXmp));
        QCOMPARE(readFile(targetXmp), targetBytes);
        QCOMPARE(target->moviesCount(true), 1);
        QVERIFY(merged->containsMovie(mMovies.at(1)->uid()));
        QCOMPARE(events()->count(), 2);
    }

    // A library folder away (a drive unplugged) while events of it are
    // changed: a merge from it and a new event of a movie it holds are done
    // whole or not at all, so once the folder is back each movie is in one
    // event.
    void eventOfAFolderAway_data()
    {
        QTest::addColumn<bool>("merge");
        QTest::addColumn<bool>("away");
        for (bool merge : {true, false}) {
            QTest::addRow("%s, folder there", merge ? "merge" : "new event") << merge << false;
            QTest::addRow("%s, folder away", merge ? "merge" : "new event") << merge << true;
        }
    }
    void eventOfAFolderAway()
    {
        QFETCH(bool, merge);
        QFETCH(bool, away);
        const QString here = mRoot + QStringLiteral("/here");
        const QString there = mRoot + QStringLiteral("/there");
        VMovie* kept = makeMovieIn(here, QStringLiteral("a.mov"));
        VMovie* far = makeMovieIn(there, QStringLiteral("b.mov"));
        QVERIFY(kept && far);
        for (VObject* event : events()->objects())
            events()->markObjectDeleted(event, true, false);
        // The merge takes the far movie's event into one of this folder;
        // the new event takes this folder's movie out of an event kept in
        // the far folder (the folder of its first movie).
        VEvent* target = merge ? events()->createEventFromMovies({kept}, kEventOrigin_User) : nullptr;
        VEvent* farEvent = events()->createEventFromMovies(merge ? QList<VObject*>{far} : QList<VObject*>{far, kept},
                                                           kEventOrigin_User);
        QVERIFY(farEvent && (target || !merge));
        const QString moved = merge ? far->uid() : kept->uid();
        const QString unplugged = mRoot + QStringLiteral("/unplugged");
        if (away)
            QVERIFY(QDir().rename(there, unplugged));
        QString keptBy;
        bool done = false;
        if (merge)
            done = events()->mergeEvents(target->uid(), {farEvent->uid()}, &keptBy);
        else
            done = events()->createEventFromMovies({kept}, kEventOrigin_User, &keptBy) != nullptr;
        if (away)
            QVERIFY(QDir().rename(unplugged, there));
        QCOMPARE(done, !away);
        QVERIFY(keptBy.isEmpty());
        QCOMPARE(eventsOnDiskHolding({here, there}, moved), 1);
        if (merge) {
            QCOMPARE(target->containsMovie(moved), !away);
            QCOMPARE(events()->objectByUid(farEvent->uid()) != nullptr, away);
        }
    }

    // An event whose library folder is away (its drive unplugged: the path
    // gone, or an empty mount point left): a merge into it, or its picture
    // asked for by its Info, makes nothing where the folder was, and the
    // movies stay in one event each once the folder is back.
    void nothingIsMadeWhereAnEventsFolderWas_data()
    {
        QTest::addColumn<bool>("merge");
        QTest::addColumn<bool>("mountPointLeft");
        for (bool merge : {true, false}) {
            const char* what = merge ? "merge into it" : "its picture";
            QTest::addRow("%s, folder gone", what) << merge << false;
            QTest::addRow("%s, empty mount point left", what) << merge << true;
        }
    }

    void nothingIsMadeWhereAnEventsFolderWas()
    {
        QFETCH(bool, merge);
        QFETCH(bool, mountPointLeft);
        const QString here = mRoot + QStringLiteral("/here");
        const QString there = mRoot + QStringLiteral("/there");
        VMovie* kept = makeMovieIn(here, QStringLiteral("a.mov"));
        VMovie* far = makeMovieIn(there, QStringLiteral("b.mov"));
        QVERIFY(kept && far);
        for (VObject* event : events()->objects())
            events()->markObjectDeleted(event, true, false);
        giveThumbnail(kept, QSize(64, 48), Qt::red);
        VEvent* source = events()->createEventFromMovies({kept}, kEventOrigin_User);
        VEvent* target = events()->createEventFromMovies({far}, kEventOrigin_User);
        QVERIFY(source && target);
        QVERIFY(!target->haveFrame());
        const QString unplugged = mRoot + QStringLiteral("/unplugged");
        QVERIFY(QDir().rename(there, unplugged));
        if (mountPointLeft)
            QVERIFY(QDir().mkdir(there));
        bool done = true;
        if (merge)
            done = events()->mergeEvents(target->uid(), {source->uid()});
        else
            done = !target->frame(true).isNull();
        QVERIFY(!done);
        if (mountPointLeft) {
            QCOMPARE(QDir(there).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
            QVERIFY(QDir().rmdir(there));
        } else {
            QVERIFY(!QFileInfo::exists(there));
        }
        QVERIFY(QDir().rename(unplugged, there));
        QCOMPARE(eventsOnDiskHolding({here, there}, kept->uid()), 1);
        QCOMPARE(eventsOnDiskHolding({here, there}, far->uid()), 1);
    }

    // New Event and Move to Trash of a movie whose event cannot be written
    // (its disk full once the change began, or its side-car immutable for
    // an ordinary user): the change is refused and told, naming the file
    // that kept it, with nothing written: the event keeps the movie and its
    // picture, byte for byte, the movie stays out of the trash, and read
    // again the library has the movie in one event.
    void changeKeptByTheMoviesEvent_data()
    {
        QTest::addColumn<bool>("newEvent");
        QTest::addColumn<QString>("how");
        for (bool newEvent : {true, false}) {
            const char* command = newEvent ? "New Event" : "Move to Trash";
            QTest::addRow("%s, full disk", command) << newEvent << QStringLiteral("full disk");
            QTest::addRow("%s, immutable side-car", command) << newEvent << QStringLiteral("immutable");
        }
    }

    void changeKeptByTheMoviesEvent()
    {
        QFETCH(bool, newEvent);
        QFETCH(QString, how);
        const bool fullDisk = how == QLatin1String("full disk");
        const QString here = mRoot + QStringLiteral("/here");
        const QString there = mRoot + QStringLiteral("/there");
        std::unique_ptr<MwTest::SmallFileSystem> disk;
        if (fullDisk) {
            disk.reset(new MwTest::SmallFileSystem(there, 2 * 1024 * 1024));
            if (!disk->isReady())
                QSKIP("no file system can be mounted here");
        }
        VMovie* moved = makeMovieIn(here, QStringLiteral("a.mov"));
        VMovie* other = makeMovieIn(there, QStringLiteral("b.mov"));
        QVERIFY(moved && other);
        for (VObject* event : events()->objects())
            events()->markObjectDeleted(event, true, false);
        // The event that holds the movie lies in the other folder, and shows
        // the movie's picture.
        giveThumbnail(moved, QSize(64, 48), Qt::red);
        VEvent* holder = events()->createEventFromMovies({other, moved}, kEventOrigin_User);
        QVERIFY(holder);
        QCOMPARE(holder->frameMovieUid(), moved->uid());
        const QString holderXmp = holder->metadata(kMetadataType_Xmp)->path(kMetadataPathType_Resource);
        QVERIFY(holder->haveFrame());
        const QMap<QString, QByteArray> hereFiles = filesBelow(here);
        const QMap<QString, QByteArray> thereFiles = filesBelow(there);
        const int eventsBefore = events()->count();

        bool done = true;
        QString keptBy;
        {
            std::unique_ptr<MwTest::MeetingUnchangeableFile> meeting;
            std::unique_ptr<MwTest::OrdinaryUsersFolder> users;
            if (fullDisk) {
                QVERIFY(disk->fill());
            } else {
                users.reset(new MwTest::OrdinaryUsersFolder(mRoot));
                QVERIFY(users->isReady());
                meeting.reset(new MwTest::MeetingUnchangeableFile(holderXmp, how, true));
                if (!meeting->notHere().isEmpty())
                    QSKIP(qPrintable(meeting->notHere()));
            }
            if (newEvent) {
                done = events()->createEventFromMovies({moved}, kEventOrigin_User, &keptBy) != nullptr;
            } else {
                done = movies()->markObjectDeleted(moved, false, true);
                keptBy = moved->latestError();
                QVERIFY(!moved->fileThatKeptChange().isEmpty());
            }
        }
        if (disk)
            disk->free();
        QVERIFY(!done);
        QCOMPARE(keptBy, QStringLiteral("The file \"%1\" cannot be written.").arg(holderXmp));
        QCOMPARE(filesBelow(there), thereFiles);
        QCOMPARE(filesBelow(here), hereFiles);
        QCOMPARE(events()->count(), eventsBefore);
        QVERIFY(holder->containsMovie(moved->uid()));
        QCOMPARE(holder->frameMovieUid(), moved->uid());
        // A restart reads the same.
        QCOMPARE(eventsOnDiskHolding({here, there}, moved->uid()), 1);
        VMovie reread;
        QVERIFY(reread.load(moved->path()));
        QVERIFY(!reread.isDeleted());
        // Where the event can be written, the same change goes through.
        if (newEvent)
            QVERIFY(events()->createEventFromMovies({moved}, kEventOrigin_User, &keptBy));
        else
            QVERIFY(movies()->markObjectDeleted(moved, false, true));
        QVERIFY(!holder->containsMovie(moved->uid()));
        QCOMPARE(eventsOnDiskHolding({here, there}, moved->uid()), newEvent ? 1 : 0);
    }

    // A change that takes a movie out of its event, where the disk fills
    // just after that event let it go (the next write fails): the event
    // takes the movie back, and where it cannot (the disk is still full),
    // it stays without it as its file says, and the box says the movie is
    // in no event now. A new event's own files go first, so that on the
    // same disk the event finds the room to take its movie back.
    void eventThatLetTheMovieGoOnADiskThatFilled_data()
    {
        QTest::addColumn<bool>("newEvent");
        QTest::addColumn<bool>("newEventOnTheFullDisk");
        QTest::newRow("New Event, made on the full disk") << true << true;
        QTest::newRow("New Event, made elsewhere") << true << false;
        QTest::newRow("Move to Trash") << false << true;
    }

    void eventThatLetTheMovieGoOnADiskThatFilled()
    {
        QFETCH(bool, newEvent);
        QFETCH(bool, newEventOnTheFullDisk);
        const QString here = mRoot + QStringLiteral("/here");
        const QString there = mRoot + QStringLiteral("/there");
        MwTest::SmallFileSystem disk(there, 2 * 1024 * 1024);
        if (!disk.isReady())
            QSKIP("no file system can be mounted here");
        // The two events lie on the small disk; the movie that leaves one
        // lies there too, or elsewhere (a new event is made beside it).
        VMovie* first = makeMovieIn(there, QStringLiteral("first.mov"));
        VMovie* moved = makeMovieIn(newEventOnTheFullDisk ? there : here, QStringLiteral("moved.mov"));
        VMovie* second = makeMovieIn(there, QStringLiteral("second.mov"));
        VMovie* other = makeMovieIn(there, QStringLiteral("other.mov"));
        QVERIFY(first && moved && second && other);
        for (VObject* event : events()->objects())
            events()->markObjectDeleted(event, true, false);
        VEvent* holder = events()->createEventFromMovies({first, moved}, kEventOrigin_User);
        VEvent* keeper = events()->createEventFromMovies({second, other}, kEventOrigin_User);
        QVERIFY(holder && keeper);
        QCOMPARE(holder->storagePath(), there);
        const QString holderXmp = holder->metadata(kMetadataType_Xmp)->path(kMetadataPathType_Resource);
        const QMap<QString, QByteArray> hereFiles = filesBelow(here);
        const QMap<QString, QByteArray> thereFiles = filesBelow(there);
        const int eventsBefore = events()->count();

        // The disk fills once the holder has let the movie go.
        bool filled = false;
        connect(holder, &VObject::updated, this, [&](VObject*, ObjectListUpdateType_t kind) {
            if (kind == kObjectListUpdate_MetadataSaved && !filled && !holder->containsMovie(moved->uid()))
                filled = disk.fill();
        });
        bool done = true;
        QString keptBy;
        if (newEvent) {
            // The second movie's event is written after the holder: it
            // cannot let its movie go.
            done = events()->createEventFromMovies({moved, other}, kEventOrigin_User, &keptBy) != nullptr;
        } else {
            done = movies()->markObjectDeleted(moved, false, true);
            keptBy = moved->latestError();
        }
        QVERIFY(filled);
        disconnect(holder, nullptr, this, nullptr);
        disk.free();
        QVERIFY(!done);
        QCOMPARE(events()->count(), eventsBefore);
        QVERIFY(keeper->containsMovie(other->uid()));
        VMovie reread;
        QVERIFY(reread.load(moved->path()));
        QVERIFY(!reread.isDeleted());
        // What the box says, the event in memory and a restart agree.
        const bool takenBack = newEvent && newEventOnTheFullDisk;
        QCOMPARE(holder->containsMovie(moved->uid()), takenBack);
        QCOMPARE(eventsOnDiskHolding({here, there}, moved->uid()), takenBack ? 1 : 0);
        QCOMPARE(eventsOnDiskHolding({here, there}, other->uid()), 1);
        QCOMPARE(eventsOnDiskHolding({here, there}, first->uid()), 1);
        if (takenBack) {
            QCOMPARE(keptBy, QStringLiteral("The file \"%1\" cannot be written.")
                                 .arg(keeper->metadata(kMetadataType_Xmp)->path(kMetadataPathType_Resource)));
            QCOMPARE(filesBelow(there).keys(), thereFiles.keys());
        } else {
            QCOMPARE(keptBy, QStringLiteral("The event \"%1\" let \"moved\" go and could not take it back: the movie "
                                            "is in no event now. The file \"%2\" cannot be written.")
                                 .arg(holder->name(), holderXmp));
            QCOMPARE(holder->fileThatKeptChange(), holderXmp);
        }
        // Nothing of a new event is left.
        QCOMPARE(filesBelow(here), hereFiles);
        // Where the disk has room, the change goes through.
        if (newEvent)
            QVERIFY(events()->createEventFromMovies({moved, other}, kEventOrigin_User, &keptBy));
        else
            QVERIFY(movies()->markObjectDeleted(moved, false, true));
        QCOMPARE(eventsOnDiskHolding({here, there}, moved->uid()), newEvent ? 1 : 0);
        QCOMPARE(eventsOnDiskHolding({here, there}, other->uid()), 1);
    }

    // New Event of movies from several events, where the disk of those
    // events fills once the first two have let their movies go: neither can
    // take its movie back. The box tells every event left without a movie,
    // not the first alone.
    void everyEventThatCouldNotTakeItsMovieBackIsTold()
    {
        const QString here = mRoot + QStringLiteral("/here");
        const QString there = mRoot + QStringLiteral("/there");
        MwTest::SmallFileSystem disk(there, 2 * 1024 * 1024);
        if (!disk.isReady())
            QSKIP("no file system can be mounted here");
        VMovie* free = makeMovieIn(here, QStringLiteral("free.mov"));
        VMovie* a = makeMovieIn(there, QStringLiteral("a.mov"));
        VMovie* movedA = makeMovieIn(there, QStringLiteral("movedA.mov"));
        VMovie* b = makeMovieIn(there, QStringLiteral("b.mov"));
        VMovie* movedB = makeMovieIn(there, QStringLiteral("movedB.mov"));
        VMovie* k = makeMovieIn(there, QStringLiteral("k.mov"));
        VMovie* movedK = makeMovieIn(there, QStringLiteral("movedK.mov"));
        QVERIFY(free && a && movedA && b && movedB && k && movedK);
        for (VObject* event : events()->objects())
            events()->markObjectDeleted(event, true, false);
        VEvent* first = events()->createEventFromMovies({a, movedA}, kEventOrigin_User);
        VEvent* second = events()->createEventFromMovies({b, movedB}, kEventOrigin_User);
        VEvent* keeper = events()->createEventFromMovies({k, movedK}, kEventOrigin_User);
        QVERIFY(first && second && keeper);
        bool filled = false;
        connect(second, &VObject::updated, this, [&](VObject*, ObjectListUpdateType_t kind) {
            if (kind == kObjectListUpdate_MetadataSaved && !filled && !second->containsMovie(movedB->uid()))
                filled = disk.fill();
        });
        QString keptBy;
        const bool made = events()->createEventFromMovies({free, movedA, movedB, movedK}, kEventOrigin_User, &keptBy);
        disconnect(second, nullptr, this, nullptr);
        disk.free();
        QVERIFY(filled);
        QVERIFY(!made);
        // Both events let their movie go, on disk as in memory.
        QCOMPARE(eventsOnDiskHolding({here, there}, movedA->uid()), 0);
        QCOMPARE(eventsOnDiskHolding({here, there}, movedB->uid()), 0);
        QVERIFY(!first->containsMovie(movedA->uid()));
        QVERIFY(!second->containsMovie(movedB->uid()));
        QVERIFY2(keptBy.contains(QStringLiteral("\"%1\"").arg(first->name())), qPrintable(keptBy));
        QVERIFY2(keptBy.contains(QStringLiteral("\"%1\"").arg(second->name())), qPrintable(keptBy));
        QVERIFY2(keptBy.contains(QStringLiteral("let \"movedA\" go")), qPrintable(keptBy));
        QVERIFY2(keptBy.contains(QStringLiteral("let \"movedB\" go")), qPrintable(keptBy));
    }

    // A merge whose merged event cannot be deleted after the target took its
    // movies, where the target's disk filled meanwhile: the target cannot be
    // put back. What the target says of itself then is about a merge, not
    // of movies it let go.
    void aTargetThatCannotBePutBackSaysWhatItHolds()
    {
        const QString there = mRoot + QStringLiteral("/there");
        MwTest::SmallFileSystem disk(there, 2 * 1024 * 1024);
        if (!disk.isReady())
            QSKIP("no file system can be mounted here");
        VMovie* t = makeMovieIn(there, QStringLiteral("t.mov"));
        VMovie* m = makeMovieIn(there, QStringLiteral("m.mov"));
        QVERIFY(t && m);
        for (VObject* event : events()->objects())
            events()->markObjectDeleted(event, true, false);
        VEvent* target = events()->createEventFromMovies({t}, kEventOrigin_User);
        VEvent* merged = events()->createEventFromMovies({m}, kEventOrigin_User);
        QVERIFY(target && merged);
        const QString mergedXmp = merged->metadata(kMetadataType_Xmp)->path(kMetadataPathType_Resource);
        std::unique_ptr<MwTest::UnwritableFile> held;
        bool filled = false;
        connect(target, &VObject::updated, this, [&](VObject*, ObjectListUpdateType_t kind) {
            if (kind == kObjectListUpdate_MetadataSaved && !filled && target->containsMovie(m->uid())) {
                held.reset(new MwTest::UnwritableFile(mergedXmp));
                filled = held->isReady() && disk.fill();
            }
        });
        QString keptBy;
        const bool kept = events()->mergeEvents(target->uid(), {merged->uid()}, &keptBy);
        disconnect(target, nullptr, this, nullptr);
        disk.free();
        held.reset();
        QVERIFY(filled);
        QVERIFY(!kept);
        QVERIFY(target->containsMovie(m->uid()));
        QVERIFY(merged->containsMovie(m->uid()));
        QVERIFY2(keptBy.startsWith(QStringLiteral("The event \"%1\" holds the movies of \"%2\" too")
                                       .arg(target->name(), merged->name())),
                 qPrintable(keptBy));
        QCOMPARE(target->latestError(),
                 QStringLiteral("The file \"%1\" cannot be written.")
                     .arg(target->metadata(kMetadataType_Xmp)->path(kMetadataPathType_Resource)));
    }

    // An event left without its only movie goes to the trash; where its
    // side-car cannot take the trash mark (the disk filled once the event
    // let the movie go), it stays among the events, in memory as on disk:
    // after a New Event that went through, and after one refused whose
    // event could not take its movie back.
    void anEventLeftEmptyOnAFullDiskStaysAsItsFileSays_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("New Event made") << false;
        QTest::newRow("New Event refused, the movie not taken back") << true;
    }

    void anEventLeftEmptyOnAFullDiskStaysAsItsFileSays()
    {
        QFETCH(bool, refused);
        const QString here = mRoot + QStringLiteral("/here");
        const QString there = mRoot + QStringLiteral("/there");
        MwTest::SmallFileSystem disk(there, 2 * 1024 * 1024);
        if (!disk.isReady())
            QSKIP("no file system can be mounted here");
        VMovie* moved = makeMovieIn(here, QStringLiteral("moved.mov"));
        VMovie* first = makeMovieIn(there, QStringLiteral("first.mov"));
        VMovie* second = makeMovieIn(there, QStringLiteral("second.mov"));
        QVERIFY(moved && first && second);
        for (VObject* event : events()->objects())
            events()->markObjectDeleted(event, true, false);
        // The holder lies on the small disk with the movie as its only one.
        VEvent* holder = events()->createEventFromMovies({first}, kEventOrigin_User);
        VEvent* keeper = events()->createEventFromMovies({second}, kEventOrigin_User);
        QVERIFY(holder && keeper);
        QVERIFY(holder->addMovie(moved, true));
        QVERIFY(holder->removeMovies({first->uid()}));
        QCOMPARE(holder->moviesCount(true), 1);
        bool filled = false;
        connect(holder, &VObject::updated, this, [&](VObject*, ObjectListUpdateType_t kind) {
            if (kind == kObjectListUpdate_MetadataSaved && !filled && !holder->containsMovie(moved->uid()))
                filled = disk.fill();
        });
        const QList<VObject*> chosen = refused ? QList<VObject*>{moved, second} : QList<VObject*>{moved};
        VEvent* made = events()->createEventFromMovies(chosen, kEventOrigin_User);
        disconnect(holder, nullptr, this, nullptr);
        QVERIFY(filled);
        disk.free();
        QCOMPARE(made == nullptr, refused);
        QCOMPARE(holder->moviesCount(true), 0);
        QVERIFY(!holder->isDeleted());
        VEventList reread;
        reread.setMovieList(movies());
        reread.load(there, false);
        auto* onDisk = qobject_cast<VEvent*>(reread.objectByUid(holder->uid()));
        QVERIFY(onDisk);
        QVERIFY(!onDisk->isDeleted());
        QCOMPARE(onDisk->moviesCount(true), 0);
    }

    void removeFromAllEventsAndTrash()
    {
        makeMovies(3);
        VEvent* event = makeEvent({0, 1});
        QSignalSpy spy(events(), &VObjectList::updated);
        events()->removeMovieFromAllEvents(mMovies.at(0)->uid());
        QVERIFY(!event->isDeleted());
        events()->removeMovieFromAllEvents(mMovies.at(1)->uid());
        QVERIFY(event->isDeleted());
        QVERIFY(spy.count() >= 1);
        events()->physicallyRemoveDeletedEvents();
        QCOMPARE(events()->count(), 0);
    }

    void cleanupFollowsMembers()
    {
        makeMovies(3);
        VEvent* event = makeEvent({0, 1});
        // One live and one trashed member: stays live.
        mMovies.at(0)->markDeleted(false, false);
        QVERIFY(events()->dataCleanup(false));
        QVERIFY(!event->isDeleted());
        // All trashed: the clean-up moves it to the trash, and back again.
        mMovies.at(1)->markDeleted(false, false);
        events()->dataCleanup(false);
        QVERIFY(event->isDeleted());
        mMovies.at(1)->unDelete(false);
        events()->dataCleanup(false);
        QVERIFY(!event->isDeleted());
        // Members removed from the movie list for good leave the event; the
        // empty event is removed.
        for (VObject* movie : {mMovies.at(0), mMovies.at(1)}) {
            movie->setTimeStamp(QDateTime::currentDateTime(), kTimestampField_Deleted);
            movies()->VObjectList::markObjectDeleted(movie, true, false);
        }
        QPointer<VEvent> held = event;
        events()->dataCleanup(false);
        QCOMPARE(events()->count(), 0);
        QVERIFY(held);
    }

    void thumbnailFollowsMembers()
    {
        makeMovies(2);
        giveThumbnail(mMovies.at(0), QSize(300, 200), Qt::red);
        giveThumbnail(mMovies.at(1), QSize(300, 200), Qt::blue);
        VEvent* event = makeEvent({0, 1});
        QVERIFY(event->haveFrame());
        QCOMPARE(event->frameMovieUid(), mMovies.at(0)->uid());
        const QImage picture = event->frame(QSize(50, 20), false);
        QCOMPARE(picture.size(), QSize(126, 126));
        QVERIFY(qRed(picture.pixel(63, 63)) > 200);

        // The thumbnail's movie goes to the trash: the clean-up takes the
        // picture from the other member.
        mMovies.at(0)->markDeleted(false, false);
        events()->dataCleanup(false);
        QCOMPARE(event->frameMovieUid(), mMovies.at(1)->uid());
        QVERIFY(qBlue(event->frame(true).pixel(10, 10)) > 200);
    }

    void savedEventReadsBack()
    {
        makeMovies(2);
        giveThumbnail(mMovies.at(1), QSize(64, 48), Qt::green);
        VEvent* event = makeEvent({0, 1});
        event->setName(QStringLiteral("Coast"));
        QVERIFY(event->save());
        VEventList other;
        other.setMovieList(movies());
        QCOMPARE(other.load(mRoot, false), 1);
        auto* read = qobject_cast<VEvent*>(other.at(0));
        QCOMPARE(read->uid(), event->uid());
        QCOMPARE(read->name(), QStringLiteral("Coast"));
        QCOMPARE(read->moviesCount(true), 2);
        QCOMPARE(read->movies().at(0), mMovies.at(0));
    }
};

MW_TEST_MAIN(TestEvents)
#include "tst_events.moc"
