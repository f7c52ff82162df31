// The movie tasks on a fixture library: imports and shares handed to the
// main window, the track report, the trash and the switch of library.

#include "../app/AppTestMain.h"
#include "GpsMovieFixture.h"
#include "LibraryTaskFixture.h"

#include <MediaFixtures.h>
#include <MwUnwritableLibrary.h>
#include <VModalResponder.h>
#include <VObjectStore.h>

#include <QMessageBox>

#include <memory>

using SessionTest::SessionWindow;
using SessionTest::TaskOutcome;
using SessionTest::fileBytes;
using SessionTest::runTask;
using SessionTest::xml;

namespace
{
// Wraps the parameters in one task element whose caption is always "movie", so the finish lines
// the tests look for all start with "movie:". The type and parameters are pasted in as they stand,
// which is why callers pass names through xml() first.
QByteArray movieTask(const char* type, const QByteArray& parameters)
{
    return QByteArray("<task type=\"") + type + "\" caption=\"movie\"><parameters>" + parameters
        + "</parameters></task>";
}

// Answers every box with OK and keeps the texts asked.
struct BoxRecorder
{
    // The recorder lives on the stack of a test and is made before the task runs, so any box the
    // task asks for is answered and its text is kept in order.
    BoxRecorder()
    {
        // The handler holds this, so it must not be called after the recorder is gone; the
        // destructor clears it for that reason.
        VModalResponder::setResponder([this](const VModalResponder::Request& request) {
            texts.append(request.text);
            // Every request gets Ok, so no box waits for a user and a session never stops at one.
            return int(QMessageBox::Ok);
        });
    }
    // Clearing here ends the answers when the test leaves its scope, even when a QVERIFY returns
    // early.
    ~BoxRecorder() { VModalResponder::clearResponder(); }
    QStringList texts;
};

// Takes the main window away for the life of the object and puts it back at scope end, even if a
// check returns early.
struct NoMainWindow
{
    // The member initializer runs before the constructor body, so the saved value is the window
    // from before it is set to null.
    QWidget* previous = mainWidget;
    NoMainWindow() { mainWidget = nullptr; }
    ~NoMainWindow() { mainWidget = previous; }
};

// The finish line a session writes for the caption "movie" when the task succeeds; tests compare
// whole lines with it.
const QString kFinished = QStringLiteral("TRACE \"movie:\" \"movie: SUCCEEDED\"");
// A failed run finishes at WARN rather than TRACE; a run has exactly one of the two lines.
const QString kFailed = QStringLiteral("WARN \"movie:\" \"movie: FAILED\"");

// The finish line of a run with that result.
QString finishLine(bool result)
{
    // Lets a test check the finish line that matches a result column, whatever that row expects.
    return result ? kFinished : kFailed;
}

// The lines the movie tasks write of their own, in order.
QStringList taskLines(const TaskOutcome& run)
{
    // Compiled once and anchored at the start, so only INFO or ERROR lines that begin with these
    // phrases count. The ruled block of the track report starts otherwise and is left out.
    static const QRegularExpression own(QStringLiteral(
        "^(INFO|ERROR) (Successfully loaded movie|Error loading movie|Unable to find movie|Error finding the main "
        "window|AutoSessionTaskMovieOperations)"));
    // filter() keeps the log order, so comparisons with expected lists are order-sensitive.
    return run.log.filter(own);
}

// The lines of the log about the task with that caption, but for the
// session's end line that names it among the tasks that did not run.
QStringList linesOfTask(const QStringList& log, const QString& caption)
{
    // Collects the lines in order; an empty result means the task with that caption wrote nothing
    // of its own.
    QStringList lines;
    // The match is a plain case-sensitive substring search on the caption.
    for (const QString& line : log.filter(caption)) {
        // The session's end line names the tasks that were skipped; it is left out so that a
        // skipped task gives an empty list.
        if (!line.contains(QStringLiteral("did not run (")))
            lines << line;
    }
    return lines;
}
} // namespace

// The slots run in the order they are declared and share one library, one window and mListed.
// Trash tests restore the movie out of the trash before they end, and switch tests look the movie
// up again after they reopen a library.
class TestMovieTasks : public QObject
{
    Q_OBJECT

    QTemporaryDir mFixtures;
    // The library opened in initTestCase; clip.mp4 is listed in it.
    QTemporaryDir mLibrary;
    // An empty folder that the switch tests open as a second library.
    QTemporaryDir mOtherLibrary;
    // Records the calls made to it in log(), and carries the importing flag, lastImport and the
    // importEnded signal used by the import and queue tests.
    SessionWindow mWindow;
    // Points at the movie listed in mLibrary. It is set to null whenever its library is closed,
    // and fetched again from the store after a reopen, so no test uses it after it has gone.
    VMovie* mListed = nullptr;

    // The absolute path of a fixture file; task paths in the tests are given relative to this
    // folder.
    QString fixture(const QString& name) const { return mFixtures.filePath(name); }

private slots:
    // All fixtures are made once for the whole class. ffmpeg must be available, since the movies
    // are generated rather than shipped.
    void initTestCase()
    {
        // All three temporary folders must exist before anything is written into them.
        QVERIFY(mFixtures.isValid() && mLibrary.isValid() && mOtherLibrary.isValid());
        QVERIFY(MediaFixtures::ffmpegAvailable());
        QVERIFY(SessionTest::initializeLibraryApplication(&mWindow));
        // report.mov has video, sound and a GPS text track, as the report test expects three
        // tracks.
        QVERIFY(SessionTest::makeSoundGpsMovie(fixture("report.mov"), 47.0));
        QVERIFY(MediaFixtures::makeVideo(fixture("plain.mp4"), 10));
        // broken.mov is 4096 bytes of 'x', a file with a movie suffix that cannot be opened as
        // one.
        QVERIFY(SessionTest::writeText(fixture("broken.mov"), QByteArray(4096, 'x')));

        // The library starts as the only one open, so later checks on what is open compare against
        // a known set.
        QVERIFY(SessionTest::openOnlyLibrary(mLibrary.path()));
        // Copies plain.mp4 into the library as clip.mp4 with the name "Clip" and a description;
        // later tests find it by that file name.
        mListed = SessionTest::addLibraryMovie(fixture("plain.mp4"), mLibrary.filePath("clip.mp4"),
                                               QStringLiteral("Clip"), QStringLiteral("A clip"));
        QVERIFY(mListed);
    }

    // The window's call log is cleared before each test, so a comparison with *mWindow.log() sees
    // only that test's calls.
    void init() { mWindow.log()->clear(); }

    // The two rows show that the task type is matched whatever its letter case.
    void reportListsTheTracks_data()
    {
        QTest::addColumn<QByteArray>("type");
        QTest::newRow("ReportMovieTracks") << QByteArray("ReportMovieTracks");
        QTest::newRow("small letters") << QByteArray("reportmovietracks");
    }

    // The report only reads the movie: it writes a ruled block of INFO lines, succeeds and leaves
    // the file byte for byte as it was.
    void reportListsTheTracks()
    {
        QFETCH(QByteArray, type);
        // Read before the run, so the last compare proves the report writes nothing to the movie.
        const QByteArray before = fileBytes(fixture("report.mov"));
        // The relative movie path resolves against the fixture folder, as the heading line with
        // the full path shows.
        const TaskOutcome run =
            runTask(mFixtures.path(), movieTask(type.constData(), "<movie-path>report.mov</movie-path>"));
        QVERIFY(run.loaded);
        QVERIFY(run.result);
        // A rule of 72 '=' characters opens and closes the report.
        const QString rule(72, QLatin1Char('='));
        const QString dots = QStringLiteral(". . . . . . . . . . . . . . . . . . . .");
        // The expected order is rule, heading, then a dotted line before each track, then the
        // closing rule. Track numbers start at 0, and the text track names its NMEA content.
        QCOMPARE(run.matching(QStringLiteral("INFO ")),
                 (QStringList{QStringLiteral("INFO ") + rule,
                              QStringLiteral("INFO Reporting tracks for movie \"%1\"").arg(fixture("report.mov")),
                              QStringLiteral("INFO ") + dots, QStringLiteral("INFO Track #0: type=video"),
                              QStringLiteral("INFO ") + dots, QStringLiteral("INFO Track #1: type=audio"),
                              QStringLiteral("INFO ") + dots,
                              QStringLiteral("INFO Track #2: type=text, text track content=NMEA"),
                              QStringLiteral("INFO ") + rule}));
        // No ERROR line at all, not only none from the task.
        QVERIFY(run.matching(QStringLiteral("ERROR")).isEmpty());
        QVERIFY(run.has(kFinished));
        QCOMPARE(fileBytes(fixture("report.mov")), before);
    }

    // Each row gives settings applied for the run, the movie, the task's own lines and the
    // expected result.
    void reportFailures_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QString>("movie");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("result");

        // A movie that could not be reported fails the task.
        const QString openError = QStringLiteral(
            "ERROR AutoSessionTaskMovieOperations::reportMovieTracks(): MovieMedia::open() returned false.");
        // A broken file and a missing one give the same open error, so the report does not tell
        // them apart.
        QTest::newRow("cannot open") << QByteArray() << QStringLiteral("broken.mov") << QStringList{openError} << false;
        QTest::newRow("missing") << QByteArray() << QStringLiteral("gone.mov") << QStringList{openError} << false;
        // Without the integrated editing the movie is loaded, not listed.
        QTest::newRow("not integrated") << QByteArray("UseIntegratedQTEditing=false") << QStringLiteral("report.mov")
                                        << QStringList{QStringLiteral("INFO Successfully loaded movie \"@/report.mov\"")}
                                        << true;
        // Without integrated editing, a missing movie fails at loading and not at opening.
        QTest::newRow("not integrated, missing") << QByteArray("UseIntegratedQTEditing=false")
                                                 << QStringLiteral("gone.mov")
                                                 << QStringList{QStringLiteral("ERROR Error loading movie \"@/gone.mov\"")}
                                                 << false;
    }

    void reportFailures()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QString, movie);
        QFETCH(QStringList, lines);
        // "@" in the expected lines stands for the fixture folder, which is only known at run
        // time.
        lines.replaceInStrings(QStringLiteral("@"), mFixtures.path());
        // The settings hold only while scope lives, which covers the whole run of the task.
        SessionTest::ApplicationSettingsScope scope(settings);
        const TaskOutcome run =
            runTask(mFixtures.path(), movieTask("ReportMovieTracks", "<movie-path>" + xml(movie) + "</movie-path>"));
        QVERIFY(run.loaded);
        // QTEST compares with the "result" column of the current row.
        QTEST(run.result, "result");
        // Only the lines the task writes itself are compared, so the finish line is checked apart
        // below.
        QCOMPARE(taskLines(run), lines);
        // The finish line must agree with the result just checked.
        QVERIFY(run.has(finishLine(run.result)));
    }

    // Trash and restore work both by the full path and by the bare file name. Trashing only marks
    // the movie: the file stays on disk.
    void trashByPathAndByName()
    {
        // Taken before the run, since the same path is used to reload the movie from disk.
        const QString path = mListed->path();
        const TaskOutcome trashed =
            runTask(QString(), movieTask("DeleteMovie", "<movie-name>" + xml(path) + "</movie-name>"));
        // The path given as movie-name is found as the listed movie.
        QVERIFY(trashed.result);
        QVERIFY(mListed->destroyedOn().isValid());
        QVERIFY(QFileInfo::exists(path));
        // The library keeps the trash in the side-car.
        QVERIFY(mListed->save());

        // Restores by file name what was trashed by path.
        const TaskOutcome restored =
            runTask(QString(), movieTask("UndeleteMovie", "<movie-name>clip.mp4</movie-name>"));
        QVERIFY(restored.result);
        QVERIFY(!mListed->destroyedOn().isValid());
        // A fresh object read from disk shows what a restart would find, unlike mListed, which
        // holds the state in memory.
        VMovie reread;
        QVERIFY(reread.load(path));
        QCOMPARE(reread.name(), QStringLiteral("Clip"));
        QVERIFY(!reread.destroyedOn().isValid());

        // The reverse pairing: trash by name, then restore by path.
        const TaskOutcome byName = runTask(QString(), movieTask("DeleteMovie", "<movie-name>clip.mp4</movie-name>"));
        QVERIFY(byName.result);
        QVERIFY(mListed->destroyedOn().isValid());
        QVERIFY(byName.has(kFinished));
        // The movie ends out of the trash, as later tests expect.
        QVERIFY(runTask(QString(), movieTask("UndeleteMovie", "<movie-name>" + xml(path) + "</movie-name>")).result);
        QVERIFY(!mListed->destroyedOn().isValid());
    }

    // The trash state the task sets is kept in the side-car; in a library
    // that cannot be written the task fails, tells it once and the movie
    // keeps the state a restart finds.
    void trashStateTheLibraryCannotKeep_data()
    {
        // The rows give the two task types; MwTest::addWritableRows fills in the writable column
        // that the test fetches.
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("writable");
        MwTest::addWritableRows({QStringLiteral("DeleteMovie"), QStringLiteral("UndeleteMovie")});
    }

    // Sets the opposite state first and saves it, so a task that cannot save leaves a known state
    // on disk to compare with.
    void trashStateTheLibraryCannotKeep()
    {
        QFETCH(QString, type);
        QFETCH(bool, writable);
        // Only two types are used, so anything but DeleteMovie is the restore case.
        const bool trashing = type == QLatin1String("DeleteMovie");
        const QString path = mListed->path();
        // Before: the other state, kept.
        if (trashing)
            QVERIFY(mListed->unDelete(true));
        else
            QVERIFY(mListed->markDeleted(false, true) && mListed->save());
        // Made before the library is locked, so the one box the failing task asks for is counted.
        BoxRecorder boxes;
        TaskOutcome run;
        {
            // locked lives only in this block, so the library can be written again before the
            // reread and the clean-up below.
            std::unique_ptr<MwTest::UnwritableLibrary> locked;
            if (!writable) {
                locked.reset(new MwTest::UnwritableLibrary(mLibrary.path()));
                QVERIFY(locked->isReady());
            }
            // The type goes in as the bytes movieTask takes.
            run = runTask(QString(), movieTask(type.toLatin1().constData(), "<movie-name>clip.mp4</movie-name>"));
        }
        // Read from memory here and from disk below; the two must agree.
        const bool trashedNow = mListed->destroyedOn().isValid();
        VMovie reread;
        QVERIFY(reread.load(path));
        const bool trashedKept = reread.destroyedOn().isValid();
        // Leave the movie out of the trash for the next tests.
        QVERIFY(mListed->unDelete(true));

        QVERIFY(run.loaded);
        // The task succeeds only when the library can be written.
        QCOMPARE(run.result, writable);
        // Example: DeleteMovie in a locked library keeps the saved state from before, out of the
        // trash, so trashedKept is false; in a writable one it is true. UndeleteMovie gives the
        // reverse.
        QCOMPARE(trashedKept, writable ? trashing : !trashing);
        // The in-memory state never differs from what is on disk, whether the save worked or not.
        QCOMPARE(trashedNow, trashedKept);
        // One box when the save fails, none otherwise.
        QCOMPARE(boxes.texts.size(), writable ? 0 : 1);
        QVERIFY(run.has(finishLine(writable)));
    }

    // Names the library cannot match. The file name is compared with its letter case, a path in
    // another folder is not the listed movie, and an empty name matches nothing.
    void unknownMovieShowsTheBox_data()
    {
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QString>("name");
        QTest::newRow("other letter case") << QByteArray("DeleteMovie") << QStringLiteral("CLIP.mp4");
        QTest::newRow("undelete elsewhere") << QByteArray("UndeleteMovie") << QStringLiteral("/elsewhere/clip.mp4");
        QTest::newRow("no name") << QByteArray("DeleteMovie") << QString();
    }

    // Each row must fail with the same text shown in one box and written as one ERROR line.
    void unknownMovieShowsTheBox()
    {
        QFETCH(QByteArray, type);
        QFETCH(QString, name);
        BoxRecorder boxes;
        const TaskOutcome run =
            runTask(QString(), movieTask(type.constData(), "<movie-name>" + xml(name) + "</movie-name>"));
        QVERIFY(run.loaded);
        QVERIFY(!run.result);
        // Exactly one box; the recorder answered it, so the task could go on to fail.
        QCOMPARE(boxes.texts, QStringList{QStringLiteral("Movie \"%1\" not found.").arg(name)});
        QCOMPARE(run.matching(QStringLiteral("ERROR")), QStringList{QStringLiteral("ERROR Movie \"%1\" not found.").arg(name)});
        // A failed lookup trashes nothing.
        QVERIFY(!mListed->destroyedOn().isValid());
        QVERIFY(run.has(kFailed));
    }

    // Without the user interface the session does not stop at a box: the
    // message goes to the log, the task fails and the next one runs.
    void unknownMovieWithoutUserInterface_data()
    {
        // The flag works whether it is set on the whole session or only on the task.
        QTest::addColumn<QByteArray>("attributes");
        QTest::addColumn<QByteArray>("taskAttributes");
        QTest::newRow("session without it") << QByteArray("showGui=\"0\"") << QByteArray();
        QTest::newRow("task without it") << QByteArray() << QByteArray("showGui=\"0\"");
    }

    void unknownMovieWithoutUserInterface()
    {
        QFETCH(QByteArray, attributes);
        QFETCH(QByteArray, taskAttributes);
        BoxRecorder boxes;
        // A second task follows, so the test can see that the session goes on after the failure.
        const QStringList log = SessionTest::runSession(
            mFixtures.path(),
            "<task type=\"DeleteMovie\" caption=\"movie\" " + taskAttributes
                + "><parameters><movie-name>nowhere.mp4</movie-name></parameters></task>"
                  "<task type=\"ReportMovieTracks\" caption=\"next\"><parameters><movie-path>report.mov</movie-path>"
                  "</parameters></task>",
            attributes);
        // The recorder would have caught any box; none was asked for.
        QVERIFY(boxes.texts.isEmpty());
        QVERIFY(log.contains(QStringLiteral("ERROR Movie \"nowhere.mp4\" not found.")));
        QVERIFY(log.contains(kFailed));
        // The next task ran and succeeded after the failed one.
        QVERIFY(log.contains(QStringLiteral("TRACE \"next:\" \"next: SUCCEEDED\"")));
        QVERIFY(!mListed->destroyedOn().isValid());
    }

    // A folder that cannot be a library: the task fails, and no other
    // library (the default one) is opened in its place, with no box.
    void switchToAnUnusableFolderFails_data()
    {
        // Both rows name something the file system cannot make into a folder: a regular file, or a
        // path below one.
        QTest::addColumn<QString>("name");
        QTest::newRow("a regular file") << QStringLiteral("plain.mp4");
        QTest::newRow("below a regular file") << QStringLiteral("plain.mp4/library");
    }

    // The failed switch must leave open exactly the stores that were open before, keep the
    // preference and show no box.
    void switchToAnUnusableFolderFails()
    {
        QFETCH(QString, name);
        VObjectStoreModule* store = app->objectStoreModule();
        // Lists the paths of the open stores; called before and after so the two sets can be
        // compared.
        const auto openPaths = [store] {
            QStringList paths;
            for (VObjectStore* open : store->objectStores())
                paths << open->path();
            return paths;
        };
        const QStringList before = openPaths();
        // The comparison would prove nothing if no store were open.
        QVERIFY(!before.isEmpty());
        // Saved so the test can check that the failed switch did not point the preference at the
        // bad folder.
        const QVariant preference = VAppSettings::userPreferenceValue(QStringLiteral("libraryLocation"));
        BoxRecorder boxes;
        // The task after it would work on a library that is not the named one.
        const QStringList log = SessionTest::runSession(
            QString(), movieTask("SwitchToStorageLocation", "<dir>" + xml(fixture(name)) + "</dir>")
                           + "<task type=\"ReportMovieTracks\" caption=\"next\"><parameters><movie-path>"
                           + xml(fixture("report.mov")) + "</movie-path></parameters></task>");
        // The switch failed, and the session reports the one task after it as not run.
        QVERIFY(log.contains(kFailed));
        QVERIFY(log.contains(QStringLiteral("WARN GenericAutoSession: the session does not go on after the failed "
                                            "task; 1 tasks after it are not run.")));
        // QVERIFY2 prints the whole log if the next task wrote anything.
        QVERIFY2(linesOfTask(log, QStringLiteral("next")).isEmpty(), qPrintable(log.join(QLatin1Char('\n'))));
        QCOMPARE(openPaths(), before);
        QCOMPARE(VAppSettings::userPreferenceValue(QStringLiteral("libraryLocation")), preference);
        QCOMPARE(boxes.texts, QStringList());
        // The library that was open is back with its movies.
        QVERIFY(QTest::qWaitFor([store] { return !store->movies()->isLoadingMetadata(); }, 30000));
        // mListed is fetched again from the store rather than kept across the run.
        mListed = qobject_cast<VMovie*>(store->movies()->objectByFileName(QStringLiteral("clip.mp4")));
        QVERIFY(mListed);
    }

    // An import or export that the user queued still works on the open
    // library: the switch does not close it under the copy, the task fails
    // and the session stops there, with no box.
    void switchWhileTheQueueWorksFails()
    {
        // The window's importing flag makes the switch see a busy queue, without a real import.
        VObjectStoreModule* store = app->objectStoreModule();
        const QString active = store->activeObjectStoreLocation();
        const QVariant preference = VAppSettings::userPreferenceValue(QStringLiteral("libraryLocation"));
        BoxRecorder boxes;
        // Set just before the session and cleared right after it, before any check, so a failing
        // check cannot leave it set for later tests.
        mWindow.importing = true;
        const QStringList log = SessionTest::runSession(
            QString(), movieTask("SwitchToStorageLocation", "<dir>" + xml(mOtherLibrary.path()) + "</dir>")
                           + "<task type=\"ReportMovieTracks\" caption=\"next\"><parameters><movie-path>"
                           + xml(fixture("report.mov")) + "</movie-path></parameters></task>");
        mWindow.importing = false;
        QVERIFY(log.contains(kFailed));
        QVERIFY(log.contains(QStringLiteral("ERROR AutoSessionTaskMovieOperations::switchToStoreLocation(): movies "
                                            "are being imported or exported; the library is not switched.")));
        QVERIFY2(linesOfTask(log, QStringLiteral("next")).isEmpty(), qPrintable(log.join(QLatin1Char('\n'))));
        // The other library was not opened, and the active one and the preference stay as they
        // were.
        QVERIFY(!store->isObjectStoreOpen(mOtherLibrary.path()));
        QCOMPARE(store->activeObjectStoreLocation(), active);
        QCOMPARE(VAppSettings::userPreferenceValue(QStringLiteral("libraryLocation")), preference);
        QCOMPARE(boxes.texts, QStringList());
        // The listed movies were not closed under the queue.
        QVERIFY(store->movies()->objectByFileName(QStringLiteral("clip.mp4")));
    }

    // Switches to the empty library and back through the user preference, and then finds the movie
    // again with its name.
    void switchToAnotherLibraryAndBack()
    {
        // The store module is asked after each run, since the tasks change which stores are open.
        VObjectStoreModule* store = app->objectStoreModule();
        const TaskOutcome other = runTask(
            QString(), movieTask("SwitchToStorageLocation", "<dir>" + xml(mOtherLibrary.path()) + "</dir>"));
        QVERIFY(other.result);
        QVERIFY(store->isObjectStoreOpen(mOtherLibrary.path()));
        // The named library takes the place of the open one: the next tasks
        // (an import) work on it.
        QCOMPARE(store->activeObjectStoreLocation(), mOtherLibrary.path());
        // The old library was closed, not kept open beside the new one.
        QVERIFY(!store->isObjectStoreOpen(mLibrary.path()));
        // The object it pointed at went with the closed library.
        mListed = nullptr;

        // An empty folder: the library the user preference names.
        for (VObjectStore* open : store->objectStores())
            store->closeObjectStore(open);
        mListed = nullptr;
        // An empty dir element opens the library this preference names, so it is pointed at
        // mLibrary first.
        VAppSettings::setUserPreferenceValue(QStringLiteral("libraryLocation"), mLibrary.path());
        const TaskOutcome back = runTask(QString(), movieTask("SwitchToStorageLocation", "<dir></dir>"));
        QVERIFY(back.result);
        // Exactly the preferred library is open again, and the other is closed.
        QVERIFY(store->isObjectStoreOpen(mLibrary.path()));
        QVERIFY(!store->isObjectStoreOpen(mOtherLibrary.path()));
        // The lookup below only works once metadata loading has ended; it waits up to 30000 ms.
        QVERIFY(QTest::qWaitFor([store] { return !store->movies()->isLoadingMetadata(); }, 30000));
        mListed = qobject_cast<VMovie*>(store->movies()->objectByFileName(QStringLiteral("clip.mp4")));
        QVERIFY(mListed);
        // The name comes back from the side-car after the close and reopen.
        QCOMPARE(mListed->name(), QStringLiteral("Clip"));
        QVERIFY(back.has(kFinished));
    }

    // The task ends when the import it queued ends, with that import's
    // result: not when it is queued, nor when another import ends.
    void importEndsWithItsImport_data()
    {
        // allImported is what the window reports when the import ends; result is what the task
        // must end with.
        QTest::addColumn<QByteArray>("parameters");
        QTest::addColumn<bool>("allImported");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QStringList>("errors");

        const QString notImported = QStringLiteral("ERROR AutoSessionTaskMovieOperations::importMovie(): the import "
                                                   "ended with movies that were not imported.");
        // The flag in the importMovies call is 1 only for from-camera given as "1"; the next row
        // gives "on" and gets 0. Element order does not matter.
        QTest::newRow("from a camera") << QByteArray("<movie-path>plain.mp4</movie-path><from-camera>1</from-camera>")
                                       << true << true << QStringList{QStringLiteral("importMovies @/plain.mp4 1")}
                                       << QStringList();
        QTest::newRow("from files") << QByteArray("<from-camera>on</from-camera><movie-path>plain.mp4</movie-path>")
                                    << true << true << QStringList{QStringLiteral("importMovies @/plain.mp4 0")}
                                    << QStringList();
        // The copy failed (a full disk) or the library did not keep the movie.
        QTest::newRow("not imported") << QByteArray("<movie-path>plain.mp4</movie-path>") << false << false
                                      << QStringList{QStringLiteral("importMovies @/plain.mp4 0")}
                                      << QStringList{notImported};
        // A missing file, or one that is no movie, is still handed to the
        // queue (which tells of it), and the task fails.
        QTest::newRow("missing file") << QByteArray("<movie-path>gone.mp4</movie-path>") << false << false
                                      << QStringList{QStringLiteral("importMovies @/gone.mp4 0")}
                                      << QStringList{QStringLiteral("ERROR Unable to find movie \"@/gone.mp4\""),
                                                     notImported};
        // The import reports all movies imported, but the task still fails because the movie could
        // not be loaded.
        QTest::newRow("not a movie") << QByteArray("<movie-path>broken.mov</movie-path>") << true << false
                                     << QStringList{QStringLiteral("importMovies @/broken.mov 0")}
                                     << QStringList{QStringLiteral("ERROR Error loading movie \"@/broken.mov\"")};
    }

    // Runs the session by hand rather than through runTask, so the test can look in while the
    // import is queued but not yet ended.
    void importEndsWithItsImport()
    {
        QFETCH(QByteArray, parameters);
        QFETCH(bool, allImported);
        QFETCH(bool, result);
        QFETCH(QStringList, calls);
        QFETCH(QStringList, errors);
        calls.replaceInStrings(QStringLiteral("@"), mFixtures.path());
        errors.replaceInStrings(QStringLiteral("@"), mFixtures.path());

        QTemporaryDir dir;
        // The module is built here so the session can be read straight from the written file.
        AutoSessionModule module(nullptr, nullptr);
        const QString path = SessionTest::writeFile(
            dir, QStringLiteral("session.xml"),
            SessionTest::sessionXml(mFixtures.path(), movieTask("ImportMovie", parameters)));
        // The session is owned here and deleted at the end of the test.
        std::unique_ptr<AutoSession> session(module.autoSessionFromFile(path, nullptr));
        QVERIFY(session);
        // Made before start(), so it holds every line the session writes.
        SessionTest::LogCapture capture;
        // start() hands the import to the window at once, so the call log is already filled in
        // when start() returns.
        QVERIFY(session->start());
        QCOMPARE(*mWindow.log(), calls);
        // The window keeps the import it queued; only that object counts as the task's own.
        QVERIFY(mWindow.lastImport);
        // Queued, not ended: the session waits at the task.
        QVERIFY(session->isRunning(QStringLiteral("ImportMovie")));
        QVERIFY(capture.matching(QStringLiteral("\"movie:\" \"movie: ")).isEmpty());
        // Another import that ends (one the user queued before) is not its own.
        QObject other;
        emit mWindow.importEnded(&other, true);
        QVERIFY(session->isRunning(QStringLiteral("ImportMovie")));

        // Ending the task's own import with allImported decides the task's result.
        emit mWindow.importEnded(mWindow.lastImport, allImported);
        QVERIFY(!session->isRunning(QString()));
        // Exactly one finish line, written only now.
        QCOMPARE(capture.matching(QStringLiteral("\"movie:\" \"movie: ")), QStringList{finishLine(result)});
        static const QRegularExpression own(
            QStringLiteral("^ERROR (Unable to find movie|Error loading movie|AutoSessionTaskMovieOperations)"));
        // The task's errors, in order; an empty list means it wrote none.
        QCOMPARE(capture.lines.filter(own), errors);
    }

    void shareIsHandedToTheWindow_data()
    {
        QTest::addColumn<QByteArray>("parameters");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QStringList>("lines");

        // Every parameter is passed to the window in one handleObjects call, and the window builds
        // the share from it.
        QTest::newRow("everything") << QByteArray("<movie-path>plain.mp4</movie-path><movie-name>Given</movie-name>"
                                                  "<upload-clip>yes</upload-clip><tags>a,b</tags>"
                                                  "<location>Bern</location><story>Told</story>")
                                    << true
                                    << QStringList{QStringLiteral(
                                           "handleObjects 4 options=0 service=\"\" path=@/plain.mp4 name=\"Given\" "
                                           "clip=0 tags=\"a,b\" location=\"Bern\" story=\"Told\"")}
                                    << QStringList{QStringLiteral("INFO Successfully loaded movie \"@/plain.mp4\"")};
        // An empty movie-name still shares, with an empty name and the other fields empty.
        QTest::newRow("empty name") << QByteArray("<movie-path>plain.mp4</movie-path><movie-name/>") << true
                                    << QStringList{QStringLiteral(
                                           "handleObjects 4 options=0 service=\"\" path=@/plain.mp4 name=\"\" clip=0 "
                                           "tags=\"\" location=\"\" story=\"\"")}
                                    << QStringList{QStringLiteral("INFO Successfully loaded movie \"@/plain.mp4\"")};
        // Nothing to share: nothing is shown, and nothing was shared.
        QTest::newRow("no movie") << QByteArray("<movie-name>Given</movie-name>") << false << QStringList()
                                  << QStringList{QStringLiteral(
                                         "ERROR AutoSessionTaskMovieOperations::uploadMovie(): no movie-path given.")};
        // A missing file fails before the window is called.
        QTest::newRow("missing file") << QByteArray("<movie-path>gone.mp4</movie-path>") << false << QStringList()
                                      << QStringList{QStringLiteral("ERROR Unable to find movie \"@/gone.mp4\"")};
    }

    // The call log was cleared in init, so it holds only this run's call, or nothing.
    void shareIsHandedToTheWindow()
    {
        QFETCH(QByteArray, parameters);
        QFETCH(QStringList, calls);
        QFETCH(QStringList, lines);
        calls.replaceInStrings(QStringLiteral("@"), mFixtures.path());
        lines.replaceInStrings(QStringLiteral("@"), mFixtures.path());
        // runTask with the fixture folder, so "@" in the expected lines becomes that folder.
        const TaskOutcome run = runTask(mFixtures.path(), movieTask("UploadMovie", parameters));
        QVERIFY(run.loaded);
        QTEST(run.result, "result");
        QCOMPARE(*mWindow.log(), calls);
        QCOMPARE(taskLines(run), lines);
        QVERIFY(run.has(finishLine(run.result)));
    }

    void withoutMainWindow_data()
    {
        QTest::addColumn<QByteArray>("type");
        QTest::newRow("ImportMovie") << QByteArray("ImportMovie");
        QTest::newRow("UploadMovie") << QByteArray("UploadMovie");
    }

    // Both task types need the main window; without one they fail with one error and make no call.
    void withoutMainWindow()
    {
        QFETCH(QByteArray, type);
        // Takes the main window away until the end of the test.
        NoMainWindow none;
        const TaskOutcome run =
            runTask(mFixtures.path(), movieTask(type.constData(), "<movie-path>plain.mp4</movie-path>"));
        QVERIFY(run.loaded);
        QVERIFY(!run.result);
        // Nothing reached the window, since the task never found one.
        QVERIFY(mWindow.log()->isEmpty());
        QCOMPARE(run.matching(QStringLiteral("ERROR")), QStringList{QStringLiteral("ERROR Error finding the main window")});
    }
};

MW_APP_TEST_MAIN(TestMovieTasks)
#include "tst_movietasks.moc"
