#include <QDir>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "LibraryTestUtils.h"
#include "MwOrdinaryUser.h"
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

private slots:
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
