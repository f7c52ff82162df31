#include <QSignalSpy>
#include <QScopeGuard>
#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QTemporaryDir>

#include "LibraryTestUtils.h"
#include "MwOrdinaryUser.h"
#include "MwReadOnlyMount.h"
#include "MwTestSupport.h"
#include "MwUnwritableFile.h"
#include "ObjectStoreSideCarModule.h"
#include "VAppSettings.h"
#include "VEventList.h"
#include "VFileUtils.h"
#include "VModuleManager.h"
#include "VMovie.h"
#include "VMovieList.h"
#include "VGpsTrack.h"
#include "VObjectMetadata.h"
#include "VObjectMetadataGps.h"
#include "VObjectMetadataMovieFrame.h"
#include "VObjectMetadataXmp.h"
#include "VStagedFile.h"

#include <memory>

using namespace LibraryTest;

Q_DECLARE_METATYPE(QList<int>)

// The movie list over a library folder: loading, look-ups, filters, trash,
// clearing and keeping in step with the folder.
class TestObjectLists : public QObject
{
    Q_OBJECT

private:
    QScopedPointer<QTemporaryDir> mTemp;
    QString mRoot;
    QString mData;
    VModuleManager* mManager = nullptr;
    ObjectStoreSideCarModule* mModule = nullptr;

    QString file(const QString& name) const { return mRoot + QLatin1Char('/') + name; }
    VMovieList* movies() { return mModule->movies(); }
    VEventList* events() { return mModule->events(); }

    // Update kinds announced by the movie list.
    static QList<int> kinds(const QSignalSpy& spy)
    {
        QList<int> result;
        for (const QList<QVariant>& call : spy)
            result << call.at(1).toInt();
        return result;
    }

    VMovie* movie(const QString& name) { return qobject_cast<VMovie*>(movies()->objectByPath(name)); }

private slots:
    void initTestCase()
    {
        // Before any thread starts: read-only folders need a mount
        // namespace of this process's own.
        MwTest::privateMounts();
    }

    void init()
    {
        mTemp.reset(new QTemporaryDir);
        QVERIFY(mTemp->isValid());
        mRoot = mTemp->path();
        mData = mRoot + QStringLiteral("/Mirrowscape-Data");
        mManager = new VModuleManager;
        mModule = new ObjectStoreSideCarModule(mManager, nullptr);
    }

    void cleanup()
    {
        delete mManager;
        mManager = nullptr;
        mModule = nullptr;
        mTemp.reset();
        VAppSettings::resetForTesting();
    }

    void loadsOnlyMovieFilesOnce()
    {
        writeFile(file("Ride.MOV"), "one");
        writeFile(file("Ride.mp4"), "two");
        writeFile(file("notes.txt"), "text");
        QDir(mRoot).mkdir(QStringLiteral("clips.mov"));

        QSignalSpy spy(movies(), &VObjectList::updated);
        QCOMPARE(movies()->load(mRoot, false), 2);
        QVERIFY(movie("Ride.MOV"));
        QVERIFY(movie("Ride.mp4"));
        QVERIFY(!movie("notes.txt"));
        QVERIFY(movies()->isSyncWithFilesActive());
        // New movies got uids and were put into today's import event.
        VEvent* imported = events()->todaysImportEvent();
        QVERIFY(imported);
        QCOMPARE(imported->moviesCount(true), 2);
        QVERIFY(!movie("Ride.MOV")->uid().isEmpty());

        spy.clear();
        QCOMPARE(movies()->load(mRoot, false), 0);
        QCOMPARE(movies()->count(), 2);
        QVERIFY(spy.isEmpty());
        QCOMPARE(events()->count(), 1);
    }

    void lookUps()
    {
        writeFile(file("a.mov"), "a");
        writeFile(file("b.mov"), "b");
        QCOMPARE(movies()->load(mRoot, false), 2);
        QVERIFY(!movies()->at(-1));
        QVERIFY(!movies()->at(movies()->count()));
        QVERIFY(movies()->objectByPath(QStringLiteral("a.mov")));
        QCOMPARE(movies()->objectByPath(file("a.mov")), movies()->objectByPath(QStringLiteral("a.mov")));
        QVERIFY(!movies()->objectByPath(QStringLiteral("/elsewhere/a.mov")));
        VObject* a = movie("a.mov");
        QCOMPARE(movies()->objectByUid(a->uid()), a);
        QCOMPARE(movies()->indexOf(a), movies()->objects().indexOf(a));

        // A movie whose path is listed is not appended twice.
        auto* copy = new VMovie;
        copy->setPath(file("a.mov"), false);
        copy->setUid(QStringLiteral("other"));
        movies()->append(copy, true);
        QCOMPARE(movies()->count(), 2);
        delete copy;
    }

    void countAndFilter_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("filtered");
        // Five movies: 0 and 1 trashed, 1 and 2 flagged; 3 carries the
        // signature "abc".
        QTest::newRow("all") << QString() << 5 << 0;
        QTest::newRow("deleted") << QStringLiteral("deleted") << 2 << 2;
        QTest::newRow("flagged skips trash in count only") << QStringLiteral("flagged") << 1 << 2;
        QTest::newRow("signature") << QStringLiteral("movie_signature") << 1 << 1;
        QTest::newRow("unknown key") << QStringLiteral("colour") << 0 << 0;
    }

    void countAndFilter()
    {
        QFETCH(QString, key);
        QFETCH(int, count);
        QFETCH(int, filtered);
        for (int i = 0; i < 5; ++i)
            writeFile(file(QStringLiteral("m%1.mov").arg(i)), QByteArray::number(i));
        QCOMPARE(movies()->load(mRoot, false), 5);
        movie("m0.mov")->setTimeStamp(QDateTime::currentDateTime(), kTimestampField_Deleted);
        movie("m1.mov")->setTimeStamp(QDateTime::currentDateTime(), kTimestampField_Deleted);
        movie("m1.mov")->setFlagged(true, false);
        movie("m2.mov")->setFlagged(true, false);
        movie("m3.mov")->setMd5(QStringLiteral("abc"));
        movie("m1.mov")->setMd5(QStringLiteral("ABC"));
        QCOMPARE(movies()->count(key, QStringLiteral("abc")), count);
        QCOMPARE(movies()->filter(key, QStringLiteral("abc")).size(), filtered);
    }

    void trashAndEmptyTrash()
    {
        writeFile(file("a.mov"), "a");
        writeFile(file("b.mov"), "b");
        QCOMPARE(movies()->load(mRoot, false), 2);
        QSignalSpy spy(movies(), &VObjectList::updated);
        QCOMPARE(movies()->removeDeletedObjects(), 0);
        QVERIFY(spy.isEmpty());

        VMovie* a = movie("a.mov");
        QVERIFY(movies()->markObjectDeleted(a, false, true));
        QCOMPARE(movies()->count(), 2);
        QVERIFY(a->isDeleted());
        spy.clear();
        QCOMPARE(movies()->removeDeletedObjects(), 1);
        QCOMPARE(kinds(spy), QList<int>() << kObjectListUpdate_Contents);
        QCOMPARE(movies()->count(), 1);
        QVERIFY(!QFileInfo::exists(file("a.mov")));
        QVERIFY(QFileInfo::exists(file("b.mov")));
    }

    // A trashed movie whose file cannot be deleted (here a folder that holds
    // a file stands in its place) stays in the trash with its side-car, and
    // is named to the caller; the others go.
    void emptyingKeepsWhatCannotBeDeleted()
    {
        writeFile(file("a.mov"), "a");
        writeFile(file("b.mov"), "b");
        QCOMPARE(movies()->load(mRoot, false), 2);
        VMovie* a = movie("a.mov");
        VMovie* b = movie("b.mov");
        QVERIFY(movies()->markObjectDeleted(a, false, true));
        QVERIFY(movies()->markObjectDeleted(b, false, true));
        const QDateTime trashed = b->timeStamp(kTimestampField_Deleted);
        const QString sideCar = b->metadata(kMetadataType_Xmp)->path(kMetadataPathType_Resource);
        const QByteArray sideCarBytes = readFile(sideCar);
        QVERIFY(!sideCarBytes.isEmpty());
        QVERIFY(QFile::remove(file("b.mov")));
        writeFile(file("b.mov") + QStringLiteral("/inside"), "b");

        QList<VObject*> notRemoved;
        QSignalSpy spy(movies(), &VObjectList::updated);
        QCOMPARE(movies()->removeDeletedObjects(&notRemoved), 1);
        QCOMPARE(notRemoved, QList<VObject*>{b});
        QCOMPARE(kinds(spy), QList<int>() << kObjectListUpdate_Contents);
        QCOMPARE(movies()->count(), 1);
        QCOMPARE(movies()->objects().first(), static_cast<VObject*>(b));
        QVERIFY(b->isDeleted());
        QCOMPARE(b->timeStamp(kTimestampField_Deleted), trashed);
        QCOMPARE(readFile(sideCar), sideCarBytes);
        QVERIFY(!QFileInfo::exists(file("a.mov")));
    }

    // Emptying the trash deletes a movie whole (its side-cars and its file)
    // or not at all: a movie whose files cannot be reached (the library
    // folder is away) or cannot all be deleted (the data folder is
    // read-only, also when the movie file is already gone) stays in the
    // trash with every file it had, and is named to the caller; a reload
    // finds it there.
    void emptyingIsWholeOrNothing_data()
    {
        QTest::addColumn<QString>("library");
        QTest::addColumn<bool>("fileGone");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("writable") << "writable" << false << true;
        QTest::newRow("writable, file already gone") << "writable" << true << true;
        QTest::newRow("folder away") << "away" << false << false;
        QTest::newRow("data folder read-only") << "read-only data" << false << false;
        QTest::newRow("data folder read-only, file already gone") << "read-only data" << true << false;
    }

    void emptyingIsWholeOrNothing()
    {
        QFETCH(QString, library);
        QFETCH(bool, fileGone);
        QFETCH(bool, deleted);
        writeFile(file("a.mov"), "a");
        writeFile(file("b.mov"), "b");
        QCOMPARE(movies()->load(mRoot, false), 2);
        VMovie* a = movie("a.mov");
        VObjectMetadata* frame = VObjectMetadata::instantiate(kMetadataType_MovieFrame, a, true, a);
        a->addMetadata(frame, false);
        QVERIFY(writeFile(frame->path(kMetadataPathType_Resource), "jpg"));
        QVERIFY(movies()->markObjectDeleted(a, false, true));
        const QDateTime trashed = a->timeStamp(kTimestampField_Deleted);
        if (fileGone)
            QVERIFY(QFile::remove(file("a.mov")));
        QMap<QString, QByteArray> before;
        for (const QString& path : a->resourcePaths()) {
            if (QFileInfo::exists(path))
                before.insert(path, readFile(path));
        }
        QCOMPARE(before.size(), fileGone ? 2 : 3);

        QList<VObject*> notRemoved;
        {
            const QString away = mRoot + QStringLiteral(".away");
            std::unique_ptr<MwTest::ReadOnlyMount> readOnly;
            if (library == QLatin1String("away")) {
                QVERIFY(QDir().rename(mRoot, away));
            } else if (library == QLatin1String("read-only data")) {
                readOnly.reset(new MwTest::ReadOnlyMount(mData));
                if (!readOnly->isReady())
                    QSKIP("no read-only mount here");
            }
            auto back = qScopeGuard([&] {
                if (QFileInfo::exists(away))
                    QDir().rename(away, mRoot);
            });
            QCOMPARE(movies()->removeDeletedObjects(&notRemoved), deleted ? 1 : 0);
        }
        QCOMPARE(notRemoved, deleted ? QList<VObject*>() : QList<VObject*>{a});
        QCOMPARE(movies()->count(), deleted ? 1 : 2);
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            if (deleted)
                QVERIFY2(!QFileInfo::exists(it.key()), qPrintable(it.key()));
            else
                QCOMPARE(readFile(it.key()), it.value());
        }
        if (deleted) {
            // Nothing is left that holds the name.
            QVERIFY(movies()->isFileNameFree(file("a.mov")));
            return;
        }
        QVERIFY(a->isDeleted());
        QCOMPARE(a->timeStamp(kTimestampField_Deleted), trashed);
        // A reload (a restart) finds it in the trash, when its file is there.
        if (fileGone)
            return;
        movies()->clear();
        QCOMPARE(movies()->load(mRoot, false), 2);
        QVERIFY(movie("a.mov")->isDeleted());
        QVERIFY(!movie("b.mov")->isDeleted());
    }

    // Every file of a movie is judged, as the running user meets it, before
    // the first is deleted: one that cannot be deleted in a folder that can
    // be written (immutable, mounted on its own, root's in a sticky folder)
    // keeps the movie in the trash with all its files (its track and its
    // picture too) and names the file; once it can go, the movie goes
    // whole. A read-only file in a writable folder can be deleted.
    void emptyingJudgesEveryFile_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("ordinaryUser");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("movie file immutable") << "movie" << "immutable" << false << false;
        QTest::newRow("movie file mounted read-only") << "movie" << "mounted" << false << false;
        QTest::newRow("side-car XML immutable") << "xmp" << "immutable" << false << false;
        QTest::newRow("side-car XML mounted read-only") << "xmp" << "mounted" << false << false;
        QTest::newRow("movie file root's in a sticky folder, ordinary user") << "movie" << "sticky" << true << false;
        QTest::newRow("side-car XML root's in a sticky folder, ordinary user") << "xmp" << "sticky" << true << false;
        QTest::newRow("movie file mode 444, ordinary user") << "movie" << "mode 444" << true << true;
        QTest::newRow("side-car XML mode 444, ordinary user") << "xmp" << "mode 444" << true << true;
    }

    void emptyingJudgesEveryFile()
    {
        QFETCH(QString, file);
        QFETCH(QString, how);
        QFETCH(bool, ordinaryUser);
        QFETCH(bool, deleted);
        if (!MwTest::canActAsOrdinaryUser())
            QSKIP("the test does not run as root: it can neither act as another user nor mount");
        writeFile(this->file("a.mov"), "a");
        writeFile(this->file("b.mov"), "b");
        QCOMPARE(movies()->load(mRoot, false), 2);
        VMovie* a = movie("a.mov");
        for (MetadataType_t type : {kMetadataType_MovieFrame, kMetadataType_Gps}) {
            VObjectMetadata* item = VObjectMetadata::instantiate(type, a, true, a);
            a->addMetadata(item, false);
            QVERIFY(writeFile(item->path(kMetadataPathType_Resource), "side-car"));
        }
        QVERIFY(movies()->markObjectDeleted(a, false, true));
        QMap<QString, QByteArray> before;
        for (const QString& path : a->resourcePaths())
            before.insert(path, readFile(path));
        QCOMPARE(before.size(), 4);
        const QString target = file == QLatin1String("movie")
                                   ? this->file("a.mov")
                                   : a->metadata(kMetadataType_Xmp)->path(kMetadataPathType_Resource);
        QVERIFY(before.contains(target));

        MwTest::OrdinaryUsersFolder users(mRoot);
        QVERIFY(users.isReady());
        QList<VObject*> notRemoved;
        {
            MwTest::MeetingUnchangeableFile meeting(target, how, ordinaryUser);
            if (!meeting.notHere().isEmpty())
                QSKIP(qPrintable(meeting.notHere()));
            QCOMPARE(movies()->removeDeletedObjects(&notRemoved), deleted ? 1 : 0);
            if (!deleted) {
                // Told which file kept it, as the window tells it.
                VFileUtils::FileRefusal_t why = VFileUtils::FileChangeAllowed;
                QCOMPARE(a->undeletableFile(&why), target);
                QCOMPARE(int(why), int(VFileUtils::FileNotDeletable));
            }
        }
        QCOMPARE(notRemoved, deleted ? QList<VObject*>() : QList<VObject*>{a});
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            if (deleted)
                QVERIFY2(!QFileInfo::exists(it.key()), qPrintable(it.key()));
            else
                QCOMPARE(readFile(it.key()), it.value());
        }
        if (deleted)
            return;
        QCOMPARE(a->latestError(), QStringLiteral("The file \"%1\" cannot be deleted.").arg(target));
        QVERIFY(a->isDeleted());
        // A reload finds it in the trash, with its track and picture; once
        // the file can go, it goes whole.
        movies()->clear();
        QCOMPARE(movies()->load(mRoot, false), 2);
        a = movie("a.mov");
        QVERIFY(a->isDeleted());
        a->instantiateMetadata(true);
        QVERIFY(a->metadata(kMetadataType_Gps) && a->metadata(kMetadataType_MovieFrame));
        QCOMPARE(movies()->removeDeletedObjects(), 1);
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            QVERIFY2(!QFileInfo::exists(it.key()), qPrintable(it.key()));
    }

    // Moving to the trash, restoring and clearing a flag write the side-car
    // XML alone (the trash mark and the flag live there): a track side-car
    // or a picture that cannot be changed does not keep them, and stays as
    // it was, byte for byte. A side-car XML that cannot be written keeps
    // them, and the movie names it. A reload finds what the list said.
    void changesOfTheSideCarXmlJudgeOnlyIt_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("ordinaryUser");
        QTest::addColumn<bool>("done");
        QTest::newRow("trash, track side-car mode 444, ordinary user") << "trash" << "gps" << "mode 444" << true << true;
        QTest::newRow("trash, track side-car immutable") << "trash" << "gps" << "immutable" << false << true;
        QTest::newRow("trash, picture immutable") << "trash" << "picture" << "immutable" << false << true;
        QTest::newRow("trash, picture mounted read-only") << "trash" << "picture" << "mounted" << false << true;
        QTest::newRow("restore, picture mode 444, ordinary user")
            << "restore" << "picture" << "mode 444" << true << true;
        QTest::newRow("restore, track side-car immutable") << "restore" << "gps" << "immutable" << false << true;
        QTest::newRow("clear flag, track side-car immutable") << "unflag" << "gps" << "immutable" << false << true;
        QTest::newRow("trash, side-car XML mode 444, ordinary user") << "trash" << "xmp" << "mode 444" << true << false;
        QTest::newRow("restore, side-car XML immutable") << "restore" << "xmp" << "immutable" << false << false;
    }

    void changesOfTheSideCarXmlJudgeOnlyIt()
    {
        QFETCH(QString, command);
        QFETCH(QString, file);
        QFETCH(QString, how);
        QFETCH(bool, ordinaryUser);
        QFETCH(bool, done);
        if (!MwTest::canActAsOrdinaryUser())
            QSKIP("the test does not run as root: it can neither act as another user nor mount");
        writeFile(this->file("a.mov"), "a");
        writeFile(this->file("b.mov"), "b");
        QCOMPARE(movies()->load(mRoot, false), 2);
        VMovie* a = movie("a.mov");
        // Its track and picture in memory, as the loader leaves them.
        auto* gps = qobject_cast<VObjectMetadataGps*>(VObjectMetadata::instantiate(kMetadataType_Gps, a, true, a));
        a->addMetadata(gps, false);
        auto* track = new VGpsTrack;
        for (int i = 0; i < 3; ++i) {
            VGpsData fix;
            fix.setDateTime(QDateTime(QDate(2026, 3, 4), QTime(10, 30, i), Qt::UTC));
            fix.setLatitude(46.5 + i * 0.0001);
            fix.setLongitude(7.3);
            track->append(fix);
        }
        gps->setTrack(track);
        auto* frame = qobject_cast<VObjectMetadataMovieFrame*>(
            VObjectMetadata::instantiate(kMetadataType_MovieFrame, a, true, a));
        a->addMetadata(frame, false);
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        frame->setImage(picture);
        if (command == QLatin1String("restore"))
            a->markDeleted(false, false);
        if (command == QLatin1String("unflag"))
            a->setFlagged(true, false);
        QVERIFY(a->save());
        const QMap<QString, QString> files{{"xmp", a->metadata(kMetadataType_Xmp)->path(kMetadataPathType_Resource)},
                                           {"gps", gps->path(kMetadataPathType_Resource)},
                                           {"picture", frame->path(kMetadataPathType_Resource)}};
        for (const QString& path : files)
            QVERIFY2(QFileInfo::exists(path), qPrintable(path));
        const QString target = files.value(file);
        const QByteArray kept = readFile(target);

        MwTest::OrdinaryUsersFolder users(mRoot);
        QVERIFY(users.isReady());
        bool result = false;
        {
            MwTest::MeetingUnchangeableFile meeting(target, how, ordinaryUser);
            if (!meeting.notHere().isEmpty())
                QSKIP(qPrintable(meeting.notHere()));
            if (command == QLatin1String("trash")) {
                result = movies()->markObjectDeleted(a, false, true);
            } else if (command == QLatin1String("restore")) {
                result = movies()->unDelete(a, true);
            } else {
                QList<const VObject*> notSaved;
                movies()->clearFlagged(&notSaved);
                result = notSaved.isEmpty();
            }
        }
        QCOMPARE(result, done);
        if (file != QLatin1String("xmp")) {
            QCOMPARE(readFile(target), kept);
        } else if (!done) {
            QCOMPARE(readFile(target), kept);
            QCOMPARE(a->fileThatKeptChange(), target);
            QCOMPARE(a->latestError(), QStringLiteral("The file \"%1\" cannot be written.").arg(target));
        }
        movies()->clear();
        QCOMPARE(movies()->load(mRoot, false), 2);
        a = movie("a.mov");
        if (command == QLatin1String("trash"))
            QCOMPARE(a->isDeleted(), done);
        else if (command == QLatin1String("restore"))
            QCOMPARE(a->isDeleted(), !done);
        else
            QCOMPARE(a->flagged(), !done);
    }

    // A deleted movie (the trash emptied) or a deleted track leaves no file
    // of its own behind: the track's report beside its track side-car goes
    // too, and is judged with the others.
    void deletionLeavesNoFileOfTheMovie_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("all can go") << QString();
        QTest::newRow("report immutable") << "immutable";
    }

    void deletionLeavesNoFileOfTheMovie()
    {
        QFETCH(QString, how);
        writeFile(file("a.mov"), "a");
        writeFile(file("b.mov"), "b");
        QCOMPARE(movies()->load(mRoot, false), 2);
        VMovie* a = movie("a.mov");
        auto* gps = qobject_cast<VObjectMetadataGps*>(VObjectMetadata::instantiate(kMetadataType_Gps, a, true, a));
        a->addMetadata(gps, false);
        QVERIFY(writeFile(gps->path(kMetadataPathType_Resource), "track"));
        const QString report = VObjectMetadataGps::reportPathFor(gps->path(kMetadataPathType_Resource));
        QVERIFY(report.endsWith(QStringLiteral("/GPS/a-gps-track-report.html")));
        QVERIFY(writeFile(report, "<html/>"));
        QVERIFY(movies()->markObjectDeleted(a, false, true));
        QVERIFY(a->save());
        const QMap<QString, QByteArray> before = [&] {
            QMap<QString, QByteArray> files;
            QDirIterator it(mRoot, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                files.insert(path, readFile(path));
            }
            return files;
        }();
        QVERIFY(before.contains(report));
        {
            std::unique_ptr<MwTest::FileAttribute> immutable;
            if (!how.isEmpty()) {
                if (!MwTest::canActAsOrdinaryUser())
                    QSKIP("the test does not run as root: it cannot set attributes");
                immutable.reset(new MwTest::FileAttribute(report, FS_IMMUTABLE_FL));
                if (!immutable->isReady())
                    QSKIP("the system here does not allow an immutable file");
            }
            QCOMPARE(movies()->removeDeletedObjects(), how.isEmpty() ? 1 : 0);
        }
        QStringList left;
        QDirIterator it(mRoot, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // The movie's own names ("a.mov", "a.xmp", "a-gps-track-report.html"),
            // not an event's uid that happens to begin with an "a".
            const QString name = QFileInfo(path).fileName();
            if (name.startsWith(QLatin1String("a.")) || name.startsWith(QLatin1String("a-")))
                left << path;
        }
        if (how.isEmpty()) {
            QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char(' '))));
            return;
        }
        // The report that cannot go keeps the movie, whole, in the trash.
        QCOMPARE(a->latestError(), QStringLiteral("The file \"%1\" cannot be deleted.").arg(report));
        for (auto it2 = before.cbegin(); it2 != before.cend(); ++it2)
            QCOMPARE(readFile(it2.key()), it2.value());
    }

    // A movie is found by any path the system resolves to its file: through
    // a link to the library folder, with "..", as another hard link of it;
    // another file, or none, finds nothing.
    void objectByFileFindsTheFileHoweverNamed()
    {
        writeFile(file("a.mov"), "a");
        writeFile(file("b.mov"), "b");
        QCOMPARE(movies()->load(mRoot, false), 2);
        VMovie* a = movie("a.mov");
        QVERIFY(a);
        QTemporaryDir other;
        QVERIFY(QFile::link(mRoot, other.filePath(QStringLiteral("library"))));
        QVERIFY(::link(QFile::encodeName(file("a.mov")).constData(),
                       QFile::encodeName(file("Mirrowscape-Data/a-again.mov")).constData())
                == 0);
        QVERIFY(writeFile(other.filePath(QStringLiteral("a.mov")), "a"));
        const QStringList same{file("a.mov"), other.filePath(QStringLiteral("library/a.mov")),
                               file("Mirrowscape-Data/../a.mov"),
                               other.filePath(QStringLiteral("library/Mirrowscape-Data/../a.mov")),
                               file("Mirrowscape-Data/a-again.mov")};
        for (const QString& path : same)
            QVERIFY2(movies()->objectByFile(path) == a, qPrintable(path));
        QCOMPARE(movies()->objectByFile(file("b.mov")), movie("b.mov"));
        // A ".." after a link leaves the folder the link points to, not the
        // library: the file reached there is another one of the same name.
        QVERIFY(QDir(other.path()).mkpath(QStringLiteral("sub")));
        QVERIFY(QFile::link(other.filePath(QStringLiteral("sub")), file("cam")));
        const QString outside = file("cam/../a.mov");
        QVERIFY(VFileUtils::isSameFile(outside, other.filePath(QStringLiteral("a.mov"))));
        for (const QString& path : {other.filePath(QStringLiteral("a.mov")), outside, file("gone.mov"), QString()})
            QVERIFY2(!movies()->objectByFile(path), qPrintable(path));
    }

    void trashedMovieLeavesItsEvents()
    {
        writeFile(file("a.mov"), "a");
        writeFile(file("b.mov"), "b");
        QCOMPARE(movies()->load(mRoot, false), 2);
        VEvent* event = events()->todaysImportEvent();
        QVERIFY(event);
        VMovie* a = movie("a.mov");
        QVERIFY(movies()->markObjectDeleted(a, false, true));
        QVERIFY(!event->containsMovie(a->uid()));
        QVERIFY(event->containsMovie(movie("b.mov")->uid()));
        QVERIFY(movies()->unDelete(a, true));
        QVERIFY(!a->isDeleted());
        QVERIFY(!event->containsMovie(a->uid()));
    }

    void clearKeepsPointersValid()
    {
        writeFile(file("a.mov"), "a");
        QCOMPARE(movies()->load(mRoot, false), 1);
        QPointer<VMovie> kept = movie("a.mov");
        QSignalSpy spy(movies(), &VObjectList::updated);
        movies()->clear();
        QCOMPARE(kinds(spy), QList<int>() << kObjectListUpdate_Cleared << kObjectListUpdate_Contents);
        QCOMPARE(movies()->count(), 0);
        QVERIFY(kept);
        QCOMPARE(kept->fileName(), QStringLiteral("a.mov"));
        // Changes of a cleared object no longer reach the list.
        spy.clear();
        kept->setFlagged(true);
        QVERIFY(spy.isEmpty());
    }

    void oneLoadingTaskAtATime()
    {
        for (int i = 0; i < 3; ++i)
            writeFile(file(QStringLiteral("m%1.mov").arg(i)), QByteArray::number(i));
        QCOMPARE(movies()->load(mRoot, false), 3);
        QSignalSpy finished(movies(), &VObjectList::metadataLoadingFinished);
        QVERIFY(movies()->loadMetadata());
        QVERIFY(movies()->isLoadingMetadata());
        QVERIFY(movies()->loadMetadata({movies()->at(0)}));
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
        QVERIFY(!movies()->isLoadingMetadata());
        QTest::qWait(100);
        QCOMPARE(finished.count(), 1);

        // Stopping waits for the task to be gone.
        QVERIFY(movies()->loadMetadata());
        movies()->stopLoadingMetadata(true);
        QVERIFY(!movies()->isLoadingMetadata());
        QCOMPARE(finished.count(), 2);
    }

    void syncSwitchedOffBySetting()
    {
        const QString ini = mRoot + QStringLiteral("/remote.ini");
        writeFile(ini, "[General]\nSyncAssetsWithFiles=false\n");
        VAppSettings::remoteSettingsDownloadComplete(ini);
        writeFile(file("a.mov"), "a");
        QCOMPARE(movies()->load(mRoot, false), 1);
        QVERIFY(!movies()->isSyncWithFilesActive());
        movies()->setSyncWithFilesActive(true);
        QVERIFY(!movies()->isSyncWithFilesActive());
        writeFile(file("b.mov"), "b");
        QFile::remove(file("a.mov"));
        QCOMPARE(movies()->syncWithDirectory(mRoot), 0);
        QCOMPARE(movies()->count(), 1);
        QVERIFY(!movie("a.mov")->isDeleted());
    }

    void syncTrashesMissingAndLinksBack()
    {
        writeFile(file("a.mov"), "content-a");
        writeFile(file("b.mov"), "content-b");
        QCOMPARE(movies()->load(mRoot, false), 2);
        VMovie* a = movie("a.mov");
        const QString uid = a->uid();
        const QString sideCar = a->metadata(kMetadataType_Xmp)->path(kMetadataPathType_Resource);
        QVERIFY(QFileInfo::exists(sideCar));
        VEvent* event = events()->todaysImportEvent();

        // Gone: trashed, side-car kept, still in its event.
        QVERIFY(QFile::rename(file("a.mov"), mRoot + QStringLiteral("/../away.mov")));
        QCOMPARE(movies()->syncWithDirectory(mRoot), 1);
        QCOMPARE(movies()->count(), 2);
        QVERIFY(a->isDeleted());
        QVERIFY(QFileInfo::exists(sideCar));
        QVERIFY(event->containsMovie(uid));

        // Back under its old name: restored.
        QVERIFY(QFile::rename(mRoot + QStringLiteral("/../away.mov"), file("a.mov")));
        QCOMPARE(movies()->syncWithDirectory(mRoot), 1);
        QVERIFY(!a->isDeleted());

        // Renamed: the same object follows the file.
        QVERIFY(QFile::rename(file("a.mov"), file("renamed.mov")));
        QVERIFY(movies()->syncWithDirectory(mRoot) >= 2);
        QCOMPARE(movies()->count(), 2);
        QCOMPARE(movie("renamed.mov"), a);
        QCOMPARE(a->uid(), uid);
        QVERIFY(!a->isDeleted());

        // A new file is taken in and joins today's import event.
        writeFile(file("c.mov"), "content-c");
        QCOMPARE(movies()->syncWithDirectory(mRoot), 1);
        QVERIFY(movie("c.mov"));
        QVERIFY(event->containsMovie(movie("c.mov")->uid()));
        movies()->stopLoadingMetadata(true);
    }

    // A movie whose file went missing goes to the trash whether or not its
    // side-car can take the mark (a library the user cannot write): the
    // file is gone either way. A later change of the folder finds it there
    // and does not move it again.
    void syncTrashesMissingWhoseSideCarCannotTakeTheMark()
    {
        writeFile(file("a.mov"), "content-a");
        writeFile(file("b.mov"), "content-b");
        QCOMPARE(movies()->load(mRoot, false), 2);
        VMovie* a = movie("a.mov");
        const QString sideCar = a->metadata(kMetadataType_Xmp)->path(kMetadataPathType_Resource);
        QVERIFY(QFileInfo::exists(sideCar));
        MwTest::UnwritableFile unwritable(sideCar);
        QVERIFY(unwritable.isReady());
        QVERIFY(QFile::remove(file("a.mov")));
        QCOMPARE(movies()->syncWithDirectory(mRoot), 1);
        QVERIFY(a->isDeleted());

        QSignalSpy spy(movies(), &VObjectList::updated);
        writeFile(file("c.mov"), "content-c");
        QCOMPARE(movies()->syncWithDirectory(mRoot), 1);
        QVERIFY(a->isDeleted());
        for (const QList<QVariant>& update : qAsConst(spy))
            QVERIFY(update.value(1).toInt() != kObjectListUpdate_Undeleted);
        movies()->stopLoadingMetadata(true);
    }

    // What an import killed mid-copy leaves in the library folder: a name
    // reserved by an empty file (also one a start already took in, with its
    // side-car), and a cut copy under the hidden name of an unfinished copy.
    // A start lists the whole movie only and removes the cut copy; the empty
    // files are never taken in, by the start or by the folder's sync, until
    // they hold something.
    void emptyAndCutCopiesAreNotListed()
    {
        writeFile(file("FILE0001-3.MOV"), QByteArray());
        writeFile(file("FILE0005.MOV"), QByteArray());
        {
            // Taken in by an earlier start, as a 0-byte movie with a side-car.
            VMovie adopted;
            QVERIFY(adopted.load(file("FILE0005.MOV")));
            adopted.setUid(QStringLiteral("00000000-0000-0000-0000-000000000005"));
            QVERIFY(adopted.save());
        }
        const QString cut = file(QStringLiteral(".FILE0002.MOV.k3j5h2a9") + VStagedFile::stagedSuffix());
        writeFile(cut, QByteArray(4096, 'c'));
        writeFile(file("FILE0003.MOV"), "a whole movie");

        QVERIFY(mModule->openObjectStore(mRoot, false, false));
        QCOMPARE(movies()->count(), 1);
        QVERIFY(movie("FILE0003.MOV"));
        QVERIFY(!QFileInfo::exists(cut));
        QVERIFY(QFileInfo::exists(file("FILE0001-3.MOV")));
        for (VObject* listed : movies()->objects())
            QVERIFY2(QFileInfo(listed->path()).size() > 0, qPrintable(listed->path()));

        // The sync passes them by too, and takes a file in once it holds something.
        QVERIFY(movies()->isSyncWithFilesActive());
        writeFile(file("FILE0004.MOV"), QByteArray());
        QCOMPARE(movies()->syncWithDirectory(mRoot), 0);
        QCOMPARE(movies()->count(), 1);
        writeFile(file("FILE0004.MOV"), "written since");
        QCOMPARE(movies()->syncWithDirectory(mRoot), 1);
        QVERIFY(movie("FILE0004.MOV"));
        movies()->stopLoadingMetadata(true);
    }

    // A movie whose file went missing is not linked back to an empty file,
    // which has the signature of every empty file.
    void missingMovieIsNotLinkedToAnEmptyFile()
    {
        writeFile(file("empty-once.mov"), QByteArray());
        writeFile(file("b.mov"), "b");
        QCOMPARE(movies()->load(mRoot, false), 1);
        // A movie of the library whose file was empty when it was taken in.
        VMovie* listed = new VMovie();
        QVERIFY(listed->load(file("empty-once.mov")));
        listed->setUid(QStringLiteral("00000000-0000-0000-0000-0000000000e0"));
        movies()->append(listed, false);
        QFile::remove(file("empty-once.mov"));
        QCOMPARE(movies()->syncWithDirectory(mRoot), 1);
        QVERIFY(listed->isDeleted());

        // Under another name, or back under its own: still empty, still in the trash.
        writeFile(file("another-empty.mov"), QByteArray());
        QCOMPARE(movies()->syncWithDirectory(mRoot), 0);
        QVERIFY(listed->isDeleted());
        QCOMPARE(listed->path(), file("empty-once.mov"));
        QVERIFY(!movie("another-empty.mov"));
        writeFile(file("empty-once.mov"), QByteArray());
        QCOMPARE(movies()->syncWithDirectory(mRoot), 0);
        QVERIFY(listed->isDeleted());
    }

    void syncDoesNothingWhileLibraryIsAway()
    {
        writeFile(file("a.mov"), "a");
        QCOMPARE(movies()->load(mRoot, false), 1);
        QVERIFY(QDir(mData).removeRecursively());
        QFile::remove(file("a.mov"));
        QCOMPARE(movies()->syncWithDirectory(mRoot), 0);
        QVERIFY(!movie("a.mov")->isDeleted());
        QCOMPARE(movies()->syncWithDirectory(mRoot + QStringLiteral("/missing")), 0);
        // New files are still taken in.
        writeFile(file("b.mov"), "b");
        QCOMPARE(movies()->syncWithDirectory(mRoot), 1);
        QVERIFY(movie("b.mov"));
        movies()->stopLoadingMetadata(true);
    }
};

MW_TEST_MAIN(TestObjectLists)
#include "tst_objectlists.moc"
