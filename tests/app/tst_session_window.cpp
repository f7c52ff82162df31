// The main window with the program's application object and library store
// while a session runs beside the user: a session task without its user
// interface refuses the boxes of its own work only, never the user's
// commands (also not while the task waits in a nested event loop), and a
// quit during an import is told to a user who is there.

#include "AppTestMain.h"

#include "../autosession/FileFixtures.h"
#include "../autosession/GpsMovieFixture.h"
#include "../autosession/SessionTestSupport.h"

#include <ApplicationWindow.h>
#include <AutoSessionModule.h>
#include <AutoSessionRunner.h>
#include <ImportTaskModel.h>
#include <ImportTaskView.h>
#include <LibraryLists.h>
#include <MediaFixtures.h>
#include <MovieInterface.h>
#include <MwTestServer.h>
#include <UploadModule.h>
#include <VAppSettings.h>
#include <VModalResponder.h>
#include <VMovieList.h>
#include <VObjectStoreModule.h>
#include <WebConnectModule.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace
{
const char* const kModuleTypes[] = {VObjectStoreModule::kModuleType, UploadModule::kModuleType,
                                    WebConnectModule::kModuleType};

const QString kImportingText = QStringLiteral(
    "<b>Movies are being imported to the Travlen library.</b><br><br>Please wait for import to complete.");
const QString kPreferencesImportingText = QStringLiteral(
    "<b>Movies are being imported to the Travlen library.</b><br><br>Please wait for the import to complete.");
} // namespace

class TestSessionWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir mDir;
    // The maker's service, which never answers.
    MwTest::TestServer mServer;
    ApplicationWindow* mWindow = nullptr;
    AutoSessionModule* mModule = nullptr;
    // What the user was asked: each box's text, or the kind of each other
    // dialog and file dialog.
    QStringList mAsked;
    // The files the user's file dialog chooses.
    QStringList mChosen;

    QString path(const QString& relative) const { return mDir.filePath(relative); }

    QAction* action(const char* name) const { return mWindow->findChild<QAction*>(QLatin1String(name)); }

    // Loads the session file and starts it as the program does.
    bool startSession(const QByteArray& tasks, const QByteArray& rootAttributes = QByteArray())
    {
        const QString file = path(QStringLiteral("session.xml"));
        if (!SessionTest::writeText(file, "<autosession version=\"1.0\" " + rootAttributes + " data-dir=\""
                                              + mDir.path().toUtf8() + "\">\n" + tasks + "\n</autosession>\n"))
            return false;
        dropSession();
        AutoSession* session = mModule->autoSessionFromFile(file, nullptr);
        if (!session)
            return false;
        app->setAutoSession(new AutoSessionRunner(session, app));
        return app->startAutoSession();
    }

    void dropSession()
    {
        delete app->autoSession();
        app->setAutoSession(nullptr);
    }

    // The queue has run every import queued so far, done more tasks than
    // before, and the window has taken their movies in.
    bool importsEnded(int finishedBefore, int more)
    {
        ImportTaskView* queue = mWindow->importTaskView();
        return QTest::qWaitFor(
            [&] { return queue->model()->finishedTaskCount() >= finishedBefore + more && !mWindow->isImporting(); },
            60000);
    }

    bool libraryHas(const QString& fileName) const
    {
        for (VObject* object : LibraryLists::movies()->objects()) {
            if (QFileInfo(object->path()).fileName() == fileName)
                return true;
        }
        return false;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(mDir.isValid());
        QVERIFY(MediaFixtures::ffmpegAvailable());
        QVERIFY(QuickTime::MovieInterface::initReelvane());
        QVERIFY(mServer.start());
        mServer.setDefaultRoute(MwTest::HttpRoute::silent());
        QVERIFY(SessionTest::writeText(path("app.ini"), "[General]\nWebConnectStoriesUrl=" + mServer.url("/stories").toUtf8()
                                                            + "\nTravlenComResponseTimeout=2\n"));
        VAppSettings::resetForTesting();
        VAppSettings::initApplicationSettings(QString(), path("app.ini"), qApp);
        QVERIFY(QDir().mkpath(path("movies")));
        // Of different lengths: no two are the same movie.
        int frames = 30;
        for (const char* name : {"first.mov", "second.mov", "third.mov", "fourth.mov"})
            QVERIFY(MediaFixtures::makeVideo(path(QStringLiteral("movies/%1").arg(QLatin1String(name))), frames++));
        QVERIFY(QDir().mkpath(path("gps")));
        QVERIFY(SessionTest::makeSoundGpsMovie(path("gps/gps.mov"), 47.0));

        VModalResponder::setResponder([this](const VModalResponder::Request& request) {
            mAsked << (request.kind == QLatin1String("QMessageBox") ? request.text : request.kind);
            // The duplicate question: not imported again.
            return request.kind == QLatin1String("QMessageBox") ? int(QMessageBox::Ok) : int(QDialog::Rejected);
        });
        VModalResponder::setFileResponder([this](const VModalResponder::FileRequest& request) {
            mAsked << QStringLiteral("file dialog: %1").arg(request.caption);
            return mChosen;
        });
        mWindow = new ApplicationWindow();
        QVERIFY(mirrowscapeApp->initializeApplication(QStringLiteral("Travlen Mirrowscape"), mWindow,
                                                      QStringLiteral(":StyleSheets/stylesheet.qss"), kModuleTypes, 3));
        QVERIFY(QDir().mkpath(path("library")));
        QVERIFY(app->openObjectStore(path("library")));
        mainWidget = mWindow;
        mWindow->init();
        mWindow->show();
        mModule = new AutoSessionModule(nullptr, nullptr);
        QVERIFY(LibraryLists::movies());
    }

    void cleanupTestCase()
    {
        if (!mWindow)
            return;
        QTRY_VERIFY_WITH_TIMEOUT(!mWindow->isImporting(), 60000);
        dropSession();
        delete mModule;
        VModalResponder::clearResponder();
        VModalResponder::clearFileResponder();
        delete mWindow;
        mainWidget = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // While a session's import without its user interface runs, the user
    // adds movies and opens the preferences as without a session: the file
    // dialog opens, the preferences tell to wait for the import, and the
    // duplicate question of the user's own import is asked. The session's
    // own import asks nothing and ends the task.
    void userCommandsDuringAnUnattendedTaskAreNotRefused()
    {
        const int finished = mWindow->importTaskView()->model()->finishedTaskCount();
        mAsked.clear();
        mChosen = QStringList{path("movies/first.mov")};
        // Already in the library: the user's import asks about it again.
        QVERIFY(mWindow->importMovies({path("movies/first.mov")}, false));
        QVERIFY(importsEnded(finished, 1));
        QVERIFY(libraryHas(QStringLiteral("first.mov")));
        mAsked.clear();

        SessionTest::LogCapture log;
        QVERIFY(startSession("<task type=\"ImportMovie\" caption=\"import\" showGui=\"0\"><parameters>"
                             "<movie-path>movies/second.mov</movie-path></parameters></task>"));
        QVERIFY(mWindow->isImporting());
        QVERIFY(app->runningAutoSession(QStringLiteral("ImportMovie")));
        // The user's commands while the session's import runs.
        action("actionAdd_to_library")->trigger();
        action("actionPreferences")->trigger();
        QCOMPARE(mAsked, (QStringList{QStringLiteral("file dialog: Choose Movie Files"), kPreferencesImportingText}));

        QVERIFY(importsEnded(finished, 3));
        QCOMPARE(mAsked.mid(2), QStringList{QStringLiteral("DuplicateMovieWindow")});
        QVERIFY(libraryHas(QStringLiteral("second.mov")));
        QVERIFY(log.matching(QStringLiteral("the program runs unattended")).isEmpty());
        QCOMPARE(log.matching(QStringLiteral("\"import: ")), QStringList{QStringLiteral("TRACE \"import:\" \"import: SUCCEEDED\"")});
        QVERIFY(!app->autoSession()->hasFailed());
    }

    // The question of the session's own import (a movie the library holds)
    // is not asked of anybody: refused, the movie is not imported again.
    void theUnattendedTasksOwnQuestionIsRefused()
    {
        const int finished = mWindow->importTaskView()->model()->finishedTaskCount();
        const int movies = LibraryLists::movies()->objects().size();
        mAsked.clear();
        SessionTest::LogCapture log;
        QVERIFY(startSession("<task type=\"ImportMovie\" caption=\"again\" showGui=\"0\"><parameters>"
                             "<movie-path>movies/first.mov</movie-path></parameters></task>"));
        QVERIFY(importsEnded(finished, 1));
        QVERIFY(mAsked.isEmpty());
        QCOMPARE(log.matching(QStringLiteral("Dialog not shown, the program runs unattended: DuplicateMovieWindow")).size(),
                 1);
        QCOMPARE(LibraryLists::movies()->objects().size(), movies);
        QVERIFY(!app->runningAutoSession(QString()));
    }

    // While a task without its user interface waits in a nested event loop
    // (a web call the service does not answer, an inset picture export that
    // lets events run), the user's Import Movie opens its file dialog, and
    // the import it queues is the user's: its duplicate question is asked.
    // The question of the session's own import after it is refused.
    void userCommandsWhileATaskWaits_data()
    {
        QTest::addColumn<QByteArray>("task");
        QTest::addColumn<QString>("type");
        QTest::newRow("a web call not answered")
            << QByteArray("<task type=\"GetObject\" caption=\"wait\" showGui=\"0\"><parameters>"
                          "<object-type>story</object-type><object-id>S1</object-id></parameters></task>")
            << QStringLiteral("GetObject");
        QTest::newRow("inset pictures drawn")
            << QByteArray("<task type=\"ExportGpsTrack\" caption=\"wait\" showGui=\"0\"><parameters>"
                          "<movie-path>gps/gps.mov</movie-path><gps-track>insets</gps-track><format>svg</format>"
                          "</parameters></task>")
            << QStringLiteral("ExportGpsTrack");
    }

    void userCommandsWhileATaskWaits()
    {
        QFETCH(QByteArray, task);
        QFETCH(QString, type);
        if (!libraryHas(QStringLiteral("first.mov"))) {
            const int before = mWindow->importTaskView()->model()->finishedTaskCount();
            QVERIFY(mWindow->importMovies({path("movies/first.mov")}, false));
            QVERIFY(importsEnded(before, 1));
        }
        const int finished = mWindow->importTaskView()->model()->finishedTaskCount();
        const int movies = LibraryLists::movies()->objects().size();
        mAsked.clear();
        mChosen = QStringList{path("movies/first.mov")};
        SessionTest::LogCapture log;
        bool duringTheWait = false;
        // The user's command: the first event the program handles.
        QTimer::singleShot(0, mWindow, [&] {
            duringTheWait = app->runningAutoSession(type);
            action("actionAdd_to_library")->trigger();
        });
        QVERIFY(startSession(task + "<task type=\"ImportMovie\" caption=\"own\" showGui=\"0\"><parameters>"
                                    "<movie-path>movies/first.mov</movie-path></parameters></task>"));
        QVERIFY(duringTheWait);
        QCOMPARE(mAsked.value(0), QStringLiteral("file dialog: Choose Movie Files"));
        QVERIFY(importsEnded(finished, 2));
        QCOMPARE(mAsked, (QStringList{QStringLiteral("file dialog: Choose Movie Files"),
                                      QStringLiteral("DuplicateMovieWindow")}));
        // Only the session's own question was refused.
        const QStringList refused = log.matching(QStringLiteral("not shown, the program runs unattended"));
        QCOMPARE(refused.size(), 1);
        QVERIFY2(refused.first().contains(QStringLiteral("Dialog not shown, the program runs unattended: "
                                                         "DuplicateMovieWindow")),
                 qPrintable(refused.first()));
        QCOMPARE(log.matching(QStringLiteral("\"wait: ")).size(), 1);
        QCOMPARE(LibraryLists::movies()->objects().size(), movies);
        QVERIFY(!app->runningAutoSession(QString()));
    }

    // A quit while an import runs in a program that has a session (here one
    // that has run its tasks) is told to the user, who is there, as without
    // a session; the program stays, also once the import is complete.
    void quitDuringAnImportIsToldToTheUser()
    {
        QVERIFY(startSession("<task type=\"FileCopy\" caption=\"copy\"><parameters><src>movies/third.mov</src>"
                             "<dest>copied/third.mov</dest></parameters></task>"));
        QVERIFY(!app->runningAutoSession(QString()));
        const int finished = mWindow->importTaskView()->model()->finishedTaskCount();
        mAsked.clear();
        SessionTest::LogCapture log;
        QVERIFY(mWindow->importMovies({path("copied/third.mov")}, false));
        QVERIFY(mWindow->isImporting());
        QVERIFY(!mWindow->close());
        QCOMPARE(mAsked, QStringList{kImportingText});
        QVERIFY(importsEnded(finished, 1));
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QVERIFY(mWindow->isVisible());
        QVERIFY(log.matching(QStringLiteral("the application quits when the import is complete")).isEmpty());
    }

    // Nobody is there while a session runs unattended: the quit waits for
    // the import, without a box, and comes once the import is complete.
    // (Last: the program quits here.)
    void unattendedQuitWaitsForTheImport()
    {
        const int finished = mWindow->importTaskView()->model()->finishedTaskCount();
        mAsked.clear();
        SessionTest::LogCapture log;
        QVERIFY(mWindow->importMovies({path("movies/fourth.mov")}, false));
        {
            VModalResponder::Unattended unattended;
            QVERIFY(!mWindow->close());
        }
        QVERIFY(mAsked.isEmpty());
        QCOMPARE(log.matching(QStringLiteral("the application quits when the import is complete")).size(), 1);
        QVERIFY(importsEnded(finished, 1));
        QTRY_VERIFY(!mWindow->isVisible());
    }
};

MW_APP_TEST_MAIN(TestSessionWindow)
#include "tst_session_window.moc"
