// The upload module: what addMovie queues and refuses, the finish handling
// (log upload, ping, re-sign-in after an authentication error, the next
// task), quitting, the proxy and the style sheet; against the loopback test
// server with the fake video site.

#include "FakeUploadEngine.h"
#include "UploadModuleFixture.h"

#include <MovieInformationDialog.h>
#include <MwDuringWait.h>
#include <VAppSettings.h>
#include <VApplication.h>
#include <VBusyWait.h>
#include <VStringUtils.h>

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QNetworkProxy>
#include <QScopeGuard>
#include <QsLog.h>

using namespace UploadTest;

// Registered so an HttpRoute can be a QTest data column, as in the own-service refusal rows.
Q_DECLARE_METATYPE(MwTest::HttpRoute)

class TestUploadModule : public QObject
{
    Q_OBJECT

    TaskFixture f;
    // Holds the sparse movie files and the log file that failed uploads send.
    QTemporaryDir mFiles;
    // One manager is shared by every module these tests construct.
    VModuleManager mManager;
    // The own service's upload engine and storage, on the fixture's server.
    std::unique_ptr<FakeUploadEngine> mEngine;

    // The settings of these tests: the reports, and the own service's
    // engine with few, quick attempts.
    QByteArray moduleSettings() const
    {
        // The engine points at the loopback server over plain HTTP. UploadConfig_0 is read as in
        // the config tests: 5 s and 60 s become 5000 and 60000 ms, with 2 create-node retries, 3
        // chunk retries and 1000000 as every chunk size.
        return reportSettings(f.server) + "EngineHostname=127.0.0.1\nServerPort="
               + QByteArray::number(f.server.port())
               + "\nEngineUseSSL=false\nUploadConfig_0=5,60,2,3,1000000\n";
    }

    static QByteArray fileBytes(const QString& path)
    {
        QFile file(path);
        // An unreadable file gives an empty array, which then fails the comparison with the stored
        // bytes.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // A named movie whose file has that size (sparse).
    std::unique_ptr<VMovie> movieOfSize(const QString& name, qint64 size)
    {
        const QString path = mFiles.filePath(name);
        QFile file(path);
        // resize sets the length without writing data. Null is returned if the file cannot be
        // opened or sized, so callers QVERIFY the result.
        if (!file.open(QIODevice::WriteOnly) || !file.resize(size))
            return nullptr;
        file.close();
        auto movie = std::make_unique<VMovie>();
        movie->setPath(path, false);
        // The size is recorded on the movie as well as on disk, so the size checks in addMovie see
        // it.
        movie->setFileSize(size);
        movie->setName(QStringLiteral("Ride ") + name);
        return movie;
    }

    // A ping of our own; once it has arrived, a ping sent before it would
    // have arrived too.
    bool markerPingArrives()
    {
        travlenApp->pingServer(QStringLiteral("ShareDoneUrl"), {{QStringLiteral("marker"), QStringLiteral("1")}});
        // Waits up to 10 s. Once the marker is seen, the server's counts of pings and log uploads
        // can be taken as final.
        return QTest::qWaitFor(
            [this]() {
                for (const MwTest::RecordedRequest& request : requestsTo(f.server, QLatin1String(kSharePath))) {
                    if (request.query == "marker=1")
                        return true;
                }
                return false;
            },
            10000);
    }

    // Counts every request to the share path, the marker ping included.
    int sharePings() const { return requestsTo(f.server, QLatin1String(kSharePath)).size(); }

    // An upload module whose account signs in through the site's client.
    struct RetryScene
    {
        // Members are built in declaration order: the module exists before the scope takes its
        // address, and clientSignIn is built before the body hands it to the account.
        explicit RetryScene(VModuleManager* manager) : module(manager, nullptr), scope(&module)
        {
            scope.user.setAuthenticationModule(&clientSignIn);
        }
        UploadModule module;
        ModuleScope scope;
        ClientSignIn clientSignIn;
    };

    // A video-site upload of movie that the site failed; null when it
    // did not fail.
    UploadTask* failedUpload(UploadModule& module, VMovie& movie)
    {
        // The 500 answer makes the site fail the upload. The default answer is restored before the
        // result is checked, so a failed check does not leave it set.
        f.site.setUploadReply(500, "<errors/>");
        const int before = module.taskList()->size();
        // The new task must be the only one added, so it sits at the old size's index.
        if (!module.addMovie(&movie, movie.path(), DirectSharingService::kYouTubeUploadService, true)
            || module.taskList()->size() != before + 1)
            return nullptr;
        UploadTask* failed = module.taskList()->at(before);
        // The task is returned only if it both finished and failed; otherwise the result is null.
        const bool ended = TaskFixture::waitForProgress(failed, VBackgroundTask::ProgressFinished);
        f.site.setUploadAnswerByDefault();
        return ended && failed->uploadResult() == UploadTask::UploadResultFailed ? failed : nullptr;
    }


private slots:
    void initTestCase()
    {
        QVERIFY(mFiles.isValid());
        // The server starts first: the engine is bound to it, and the settings include its port.
        QVERIFY(f.start());
        mEngine.reset(new FakeUploadEngine(&f.server));
        mEngine->enableStorage();
        QVERIFY(f.useSettings(moduleSettings()));
        // The log goes to a file at Info level, so the body sent after a failure can be checked
        // for earlier lines.
        app->initLogging(mFiles.filePath(QStringLiteral("Mirrowscape_log.txt")), QsLogging::InfoLevel, true,
                         QString());
        // aFailedUploadSendsTheLogAndPings looks for this line in the uploaded log.
        QLOG_INFO() << "a line of the log before the upload";
        // This value comes back as the uid item of every share ping.
        VAppSettings::setUserGroupValue(QStringLiteral("USAGEDATA"), QStringLiteral("usageTrackingGuid"),
                                        QStringLiteral("guid-7"));
    }

    void cleanupTestCase() { f.stop(); }

    void init()
    {
        // Requests are cleared for each test so the counts start at zero. Both routes answer with
        // success, and the proxy is reset because the module's constructor sets one from the
        // settings.
        f.server.clearRequests();
        f.server.setRoute(QLatin1String(kSharePath), MwTest::HttpRoute::text(200, "ok"));
        f.server.setRoute(QLatin1String(kLogPath), MwTest::HttpRoute::text(200, " OK\r\n"));
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    }

    // --- adding a movie ---

    void aFailedSignInQueuesNothing()
    {
        UploadModule module(&mManager, nullptr);
        ModuleScope scope(&module);
        // Signed out first, so addMovie must ask for a sign-in. The scripted answer 3 refuses it,
        // so no task and no message follow.
        scope.user.signOut(DirectSharingService::kYouTubeUploadService);
        scope.signIn.answers = {3};
        auto movie = f.movie(QStringLiteral("signin.mp4"));
        QVERIFY(!module.addMovie(movie.get(), movie->path(), DirectSharingService::kYouTubeUploadService, true));
        // The sign-in is asked once, naming the service as shown to the user.
        QCOMPARE(scope.signIn.asked, QStringList{"YouTube"});
        QCOMPARE(module.taskList()->size(), 0);
        QVERIFY(scope.asked.isEmpty());
    }

    void sizeLimits_data()
    {
        QTest::addColumn<QString>("service");
        QTest::addColumn<qint64>("movieBytes");
        QTest::addColumn<qint64>("lengthMs");
        QTest::addColumn<bool>("clip");
        QTest::addColumn<qint64>("clipBytes");
        QTest::addColumn<bool>("queued");
        const QString own = DirectSharingService::kTravlenUploadService;
        const QString youTube = DirectSharingService::kYouTubeUploadService;
        // The own service takes 2147483646 bytes and refuses one byte more. An empty service name
        // gets the same limit.
        QTest::newRow("own, at the limit") << own << qint64(2147483646) << qint64(0) << false << qint64(0) << true;
        QTest::newRow("own, one byte over") << own << qint64(2147483647) << qint64(0) << false << qint64(0) << false;
        QTest::newRow("own (empty name), over") << QString() << qint64(2147483647) << qint64(0) << false
                                                << qint64(0) << false;
        // With a clip segment the file at the given path counts.
        QTest::newRow("own, large movie, small clip")
            << own << qint64(3000000000LL) << qint64(0) << true << qint64(1000) << true;
        QTest::newRow("own, small movie, large clip")
            << own << qint64(1000) << qint64(0) << true << qint64(2147483647) << false;
        // For YouTube the length decides: 899999 ms is queued and 900000 ms is refused, whatever
        // the size.
        QTest::newRow("YouTube, 899999 ms") << youTube << qint64(1000) << qint64(899999) << false << qint64(0)
                                            << true;
        QTest::newRow("YouTube, 900000 ms") << youTube << qint64(1000) << qint64(900000) << false << qint64(0)
                                            << false;
    }
    void sizeLimits()
    {
        QFETCH(QString, service);
        QFETCH(qint64, movieBytes);
        QFETCH(qint64, lengthMs);
        QFETCH(bool, clip);
        QFETCH(qint64, clipBytes);
        QFETCH(bool, queued);

        UploadModule module(&mManager, nullptr);
        ModuleScope scope(&module);
        // A held task occupies the head of the list, so an accepted movie becomes the second task
        // and waits its turn.
        QVERIFY(HeldUploadTask::hold(module.taskList()));
        auto movie = movieOfSize(QStringLiteral("size.mp4"), movieBytes);
        QVERIFY(movie);
        movie->setLength(lengthMs, false);
        QString path = movie->path();
        if (clip) {
            // With offsets set, the movie counts as a clip, so the size limit is checked on the
            // clip file's size instead of the movie's.
            movie->setStartTimeOffset(1.0f);
            movie->setStopTimeOffset(5.0f);
            auto clipFile = movieOfSize(QStringLiteral("clip.mp4"), clipBytes);
            QVERIFY(clipFile);
            path = clipFile->path();
        }
        QCOMPARE(module.addMovie(movie.get(), path, service, true), queued);
        // The held task is always in the list, so an accepted movie makes two tasks.
        QCOMPARE(module.taskList()->size(), queued ? 2 : 1);
        if (queued) {
            QVERIFY(scope.asked.isEmpty());
            QCOMPARE(module.taskList()->at(1)->sourceFilePath(), path);
            QCOMPARE(module.taskList()->at(1)->activeStatus(), int(VBackgroundTask::ActiveWaiting));
        } else {
            // A refusal adds no task and shows one message naming the movie by its name.
            QCOMPARE(scope.asked, QStringList{QStringLiteral("The movie \"Ride size.mp4\" is too large to be "
                                                             "uploaded. Please select an Vivazov segment and share "
                                                             "this.")});
        }
    }

    void untitledMovieAsksForDetails_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("queued");
        QTest::newRow("cancel") << int(QDialog::Rejected) << false;
        QTest::newRow("accept") << int(QDialog::Accepted) << true;
    }
    void untitledMovieAsksForDetails()
    {
        QFETCH(int, answer);
        QFETCH(bool, queued);
        UploadModule module(&mManager, nullptr);
        ModuleScope scope(&module);
        QVERIFY(HeldUploadTask::hold(module.taskList()));
        // The scripted answer closes the details editor that an untitled movie opens.
        scope.answer = answer;
        auto movie = f.movie(QStringLiteral("untitled.mp4"));
        movie->setName(QString());
        QCOMPARE(module.addMovie(movie.get(), movie->path(), DirectSharingService::kYouTubeUploadService, true),
                 queued);
        // The fixture's files are not playable movies: the editor's thumbnail
        // picker reports that before the editor itself is shown.
        scope.asked.removeAll(QStringLiteral("There was an error loading the movie."));
        // Apart from that loading error, the editor is the only dialog shown.
        QCOMPARE(scope.asked, QStringList{"MovieInformationDialog"});
        QCOMPARE(module.taskList()->size(), queued ? 2 : 1);
        // The copy went with the cancel; the dialog goes once the event loop runs.
        if (!queued)
            QVERIFY(module.findChildren<VMovie*>().isEmpty());
        // QTRY waits for the event loop, because the dialogs are removed later rather than at
        // once.
        QTRY_VERIFY(module.findChildren<QDialog*>().isEmpty() && !qApp->findChild<QDialog*>());
    }

    // The user ends the details editor while its OK waits for the map's
    // answer: the module takes the editor's 0 and queues nothing.
    void detailsCancelledDuringTheMapWait_data()
    {
        QTest::addColumn<int>("how");
        // Adds one row for each way a user can end a dialog; endByUser acts on the row's how.
        MwTest::addUserEndRows("the map wait");
    }
    void detailsCancelledDuringTheMapWait()
    {
        QFETCH(int, how);
        UploadModule module(&mManager, nullptr);
        ModuleScope scope(&module);
        QVERIFY(HeldUploadTask::hold(module.taskList()));
        bool acted = false;
        scope.respond = [&](const VModalResponder::Request& request) {
            auto* editor = qobject_cast<MovieInformationDialog*>(request.dialog);
            if (!editor)
                return int(QDialog::Accepted);
            editor->show();
            editor->nameEdit()->setText(QStringLiteral("Named meanwhile"));
            // Marks the name as edited by the user, so the editor treats it as a change.
            editor->nameEdit()->setModified(true);
            // A place to look up: OK waits for the map, which stays silent.
            editor->setLocation(QStringLiteral("Atlantis"), false);
            // Once the editor's busy wait starts, the user ends it. acted records whether that
            // moment came at all.
            MwTest::DuringWait during([editor] { return editor->busyWait()->isBusy(); },
                                      [&] { MwTest::endByUser(editor, editor->form.mInfoCancelButton, how); });
            QTest::mouseClick(editor->form.mInfoDoneButton, Qt::LeftButton);
            acted = during.acted();
            // The editor's result after being ended is what the module receives, and it queues
            // nothing for it.
            return editor->result();
        };
        auto movie = f.movie(QStringLiteral("untitled.mp4"));
        movie->setName(QString());
        QVERIFY(!module.addMovie(movie.get(), movie->path(), DirectSharingService::kYouTubeUploadService, true));
        QVERIFY(acted);
        QCOMPARE(module.taskList()->size(), 1);
        // The library movie keeps its empty name: the text typed into the editor went to the
        // module's copy.
        QCOMPARE(movie->name(), QString());
        QVERIFY(module.findChildren<VMovie*>().isEmpty());
        QTRY_VERIFY(module.findChildren<QDialog*>().isEmpty() && !qApp->findChild<QDialog*>());
    }

    void theLibraryMovieIsLeftAsItWas()
    {
        UploadModule module(&mManager, nullptr);
        ModuleScope scope(&module);
        QVERIFY(HeldUploadTask::hold(module.taskList()));
        auto movie = f.movie(QStringLiteral("library.mp4"));
        auto clip = f.movie(QStringLiteral("exported.mp4"));
        const QString before = movie->path();
        // A clip path different from the movie's own path is passed in.
        QVERIFY(module.addMovie(movie.get(), clip->path(), DirectSharingService::kYouTubeUploadService, true));
        QCOMPARE(movie->path(), before);
        // The module neither changes the movie's path nor takes ownership of it; the task uploads
        // from the clip path.
        QCOMPARE(movie->parent(), nullptr);
        QCOMPARE(module.taskList()->at(1)->sourceFilePath(), clip->path());
    }

    void unknownServicesAndMissingMoviesGiveFalse()
    {
        UploadModule module(&mManager, nullptr);
        ModuleScope scope(&module);
        // Credentials for a service the module does not handle do not make it accepted.
        scope.user.setCredentials(QString(), QStringLiteral("rider"), QString::fromLatin1(kEmail),
                                  QString::fromLatin1(kPassword), QStringLiteral("Vimeo"));
        auto movie = f.movie(QStringLiteral("unknown.mp4"));
        QVERIFY(!module.addMovie(movie.get(), movie->path(), QStringLiteral("Vimeo"), true));
        // A null movie is refused for both services, with or without a path. Nothing is queued and
        // nothing is asked.
        QVERIFY(!module.addMovie(nullptr, movie->path(), DirectSharingService::kYouTubeUploadService, true));
        QVERIFY(!module.addMovie(nullptr, QString(), DirectSharingService::kTravlenUploadService, true));
        QCOMPARE(module.taskList()->size(), 0);
        QVERIFY(scope.asked.isEmpty());
    }

    // --- finish handling ---

    void aFailedUploadSendsTheLogAndPings_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QString>("result");
        QTest::newRow("failed") << false << "failed";
        QTest::newRow("canceled") << true << "canceled";
    }
    void aFailedUploadSendsTheLogAndPings()
    {
        QFETCH(bool, cancel);
        QFETCH(QString, result);
        // Set to 0 here so the value after the failure shows what the failure handling stored.
        VAppSettings::setUserPreferenceValue(QStringLiteral("enableMirrowscapeLoggingCount"), 0);
        UploadModule module(&mManager, nullptr);
        ModuleScope scope(&module);
        HeldUploadTask* running = HeldUploadTask::hold(module.taskList());
        QVERIFY(running);
        // Abort and a failed finish both send the log; they differ only in the result item of the
        // ping.
        if (cancel)
            running->abort();
        else
            running->finish(UploadTask::UploadResultFailed);

        QTRY_COMPARE_WITH_TIMEOUT(sharePings(), 1, 10000);
        // The ping's query holds exactly these three items, in this order.
        const QList<QPair<QString, QString>> expected{
            {"uid", "guid-7"}, {"story_id", "0"}, {"result", result}};
        QCOMPARE(queryItems(requestsTo(f.server, QLatin1String(kSharePath)).first()), expected);
        QTRY_COMPARE_WITH_TIMEOUT(requestsTo(f.server, QLatin1String(kLogPath)).size(), 1, 10000);
        const QByteArray body = requestsTo(f.server, QLatin1String(kLogPath)).first().body;
        // The log upload holds a failure header with the story id, followed by the log file's
        // earlier lines.
        QVERIFY(body.contains("movie upload failed"));
        QVERIFY(body.contains("story-id=0"));
        QVERIFY(body.contains("a line of the log before the upload"));
        // After the failure the preference reads 2.
        QCOMPARE(VAppSettings::userPreferenceValue(QStringLiteral("enableMirrowscapeLoggingCount")).toInt(), 2);
    }

    // The Facebook token reaches none of the log that goes to the support
    // server after a failed upload, with the log at its most verbose level:
    // an earlier upload's wall post was answered with the token echoed in
    // each form an answer may hold it, and the log shows that answer.
    void theLogSentAfterAFailureHoldsNoFacebookToken()
    {
        // The token is followed in raw form, upper case, and percent-encoded once and twice. The
        // graph answer echoes each of these forms.
        const QString token = QStringLiteral("EAAGup-LoadTok3n/9+Zq");
        const QByteArray encoded = QUrl::toPercentEncoding(token);
        const QByteArray twice = QUrl::toPercentEncoding(QString::fromLatin1(encoded));
        f.graph.setAnswer(MwTest::HttpRoute::text(
            200,
            "{\"id\":\"77_1\",\"echo\":\"" + token.toUtf8() + "\",\"shout\":\"" + token.toUpper().toUtf8()
                + "\",\"next\":\"https://graph.example/?t=" + encoded + "&back=https%3A%2F%2Fx.example%2F%3Ft%3D" + twice
                + "\"}",
            "application/json"));
        // At trace level the parsed answer is logged in full, so the token would reach the log
        // unless it is removed.
        QsLogging::Logger::instance().setLoggingLevel(QsLogging::TraceLevel);
        // The guard restores the level, the graph answer and the session whether or not the checks
        // below pass.
        const auto restore = qScopeGuard([this] {
            QsLogging::Logger::instance().setLoggingLevel(QsLogging::InfoLevel);
            f.graph.clearAnswer();
            FbUserInfo::getInstance()->clear();
        });
        FbUserInfo::getInstance()->setSessionKey(token);
        UploadModule module(&mManager, nullptr);
        ModuleScope scope(&module);
        auto posted = f.movie(QStringLiteral("wall-token.mp4"));
        posted->setShareToFacebook(true);
        posted->setFacebookDescription(QStringLiteral("Look"));
        QVERIFY(module.addMovie(posted.get(), posted->path(), DirectSharingService::kYouTubeUploadService, true));
        UploadTask* post = module.taskList()->at(0);
        // The wall post must be made before the failure, so its answer is already in the log that
        // gets sent.
        QTRY_COMPARE_WITH_TIMEOUT(int(post->wallPost()), int(UploadTask::WallPostMade), 30000);
        auto failing = f.movie(QStringLiteral("failing.mp4"));
        QVERIFY(failedUpload(module, *failing));
        QTRY_COMPARE_WITH_TIMEOUT(requestsTo(f.server, QLatin1String(kLogPath)).size(), 1, 10000);
        const QString sent = QString::fromUtf8(requestsTo(f.server, QLatin1String(kLogPath)).first().body);
        QVERIFY(sent.contains(QStringLiteral("######### Parsed data:")));
        // The answer's id is still in the log, so the answer was logged and only the token was
        // taken out.
        QVERIFY(sent.contains(QStringLiteral("77_1")));
        for (const QString& form : {token, QString::fromLatin1(encoded), QString::fromLatin1(twice),
                                    QStringLiteral("LoadTok3n")})
            QVERIFY2(!sent.contains(form, Qt::CaseInsensitive), qPrintable(form));
    }

    void theNextTaskStartsWhenOneEnds()
    {
        UploadModule module(&mManager, nullptr);
        ModuleScope scope(&module);
        HeldUploadTask* first = HeldUploadTask::hold(module.taskList());
        QVERIFY(first);
        auto* second = new HeldUploadTask(module.taskList());
        module.taskList()->add(second);
        // A task added behind a running one waits until the running one ends.
        QCOMPARE(second->activeStatus(), int(VBackgroundTask::ActiveWaiting));
        first->finish(UploadTask::UploadResultSuccess);
        QTRY_COMPARE_WITH_TIMEOUT(second->progressStatus(), int(VBackgroundTask::ProgressWorking), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(sharePings(), 1, 10000);
        // The result is the last query item, as in the failure ping.
        QCOMPARE(queryItems(requestsTo(f.server, QLatin1String(kSharePath)).first()).last().second,
                 QStringLiteral("success"));
        // A success uploads no log.
        QVERIFY(markerPingArrives());
        QVERIFY(requestsTo(f.server, QLatin1String(kLogPath)).isEmpty());
    }

    // An upload that ends while paused and is then resumed is reported once.
    void anUploadEndedWhilePausedIsReportedOnce()
    {
        UploadModule module(&mManager, nullptr);
        ModuleScope scope(&module);
        HeldUploadTask* running = HeldUploadTask::hold(module.taskList());
        QVERIFY(running);
        // The task is paused while it is still running, and then finishes while paused.
        module.taskList()->pauseTask(running);
        running->finish(UploadTask::UploadResultFailed);
        QTRY_COMPARE_WITH_TIMEOUT(sharePings(), 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(requestsTo(f.server, QLatin1String(kLogPath)).size(), 1, 10000);
        // Finishing does not change the paused status, yet the ping and the log are each sent
        // once.
        QCOMPARE(running->activeStatus(), int(VBackgroundTask::ActivePaused));

        module.taskList()->resumeTask(running, true);
        // Resuming a finished task reports nothing again.
        QCOMPARE(running->activeStatus(), int(VBackgroundTask::ActiveRunning));
        QVERIFY(markerPingArrives());
        QCOMPARE(sharePings(), 2); // the finish and the marker
        QCOMPARE(requestsTo(f.server, QLatin1String(kLogPath)).size(), 1);
    }

    void anAuthenticationErrorSignsInAgainAndRetries_data()
    {
        QTest::addColumn<int>("signInAnswer");
        QTest::newRow("signed in again") << 0;
        QTest::newRow("sign-in fails") << 3;
    }
    void anAuthenticationErrorSignsInAgainAndRetries()
    {
        QFETCH(int, signInAnswer);
        UploadModule module(&mManager, nullptr);
        ModuleScope scope(&module);
        UploadTaskList* list = module.taskList();
        HeldUploadTask* refused = HeldUploadTask::hold(list);
        QVERIFY(refused);
        auto* waiting = new HeldUploadTask(list);
        list->add(waiting);
        // An answer of 0 accepts the sign-in and 3 refuses it, as in aFailedSignInQueuesNothing.
        scope.signIn.answers = {signInAnswer};
        QSignalSpy signedOut(&scope.user, &VUser::signedInStatusChanged);

        // An authentication error asks for a sign-in again instead of ending like a normal
        // failure.
        refused->finish(UploadTask::UploadResultAuthenticationError);
        QTRY_COMPARE_WITH_TIMEOUT(scope.signIn.asked, QStringList{"YouTube"}, 10000);
        if (signInAnswer == 0) {
            // The refused task is replaced by a copy at the end; the queue
            // runs the waiting one.
            QTRY_COMPARE(list->size(), 2);
            QCOMPARE(list->at(0), waiting);
            // The copy carries a retry count of 1. The waiting task runs first because the copy is
            // placed behind it.
            QCOMPARE(list->at(1)->retryCount(), 1);
            QVERIFY(scope.user.isSignedIn(DirectSharingService::kYouTubeUploadService));
            QTRY_COMPARE_WITH_TIMEOUT(waiting->progressStatus(), int(VBackgroundTask::ProgressWorking), 10000);
        } else {
            // Signed out; the refused upload stays failed with its retry,
            // and the queue goes on: the next upload, for which the account
            // now holds no sign-in, ends visibly instead of staying pending.
            QVERIFY(!scope.user.isSignedIn(DirectSharingService::kYouTubeUploadService));
            QCOMPARE(list->size(), 2);
            QCOMPARE(list->at(0), static_cast<UploadTask*>(refused));
            QCOMPARE(refused->progressStatus(), int(VBackgroundTask::ProgressFinished));
            // The refused task names the refused sign-in. The waiting task then fails as not
            // signed in, instead of staying unstarted.
            QCOMPARE(refused->failureCause(), UploadTask::FailureSignInRefused);
            QTRY_COMPARE_WITH_TIMEOUT(waiting->progressStatus(), int(VBackgroundTask::ProgressFinished), 10000);
            QCOMPARE(waiting->failureCause(), UploadTask::FailureNotSignedIn);
        }
        QVERIFY(markerPingArrives());
        // The marker, and the ping of the upload that could not start.
        QCOMPARE(sharePings(), signInAnswer == 0 ? 1 : 2);
        QCOMPARE(scope.signIn.asked, QStringList{"YouTube"});
    }

    // "Try uploading again" after a sign-in check made while offline: the
    // account kept its credentials but the site's client holds no sign-in.
    // The retry signs in again and sends its request.
    void aRetryAfterAnOfflineCheckSignsInAndSends()
    {
        RetryScene scene(&mManager);
        UploadModule& module = scene.module;
        UploadTaskList* list = module.taskList();
        YouTubeService* client = TaskFixture::client();
        const QString youTube = DirectSharingService::kYouTubeUploadService;

        auto movie = f.movie(QStringLiteral("retried.mp4"));
        UploadTask* failed = failedUpload(module, *movie);
        QVERIFY(failed);
        QCOMPARE(list->size(), 1);
        QVERIFY(checkSignInOffline(f));
        // The site now accepts the account's credentials, while the client still holds no sign-in
        // from the offline check.
        f.site.setClientLoginByAccount();
        QVERIFY(scene.scope.user.isSignedIn(youTube));

        const int uploadsBefore = f.site.uploadRequests().size();
        // retry returns the new task; null fails the test.
        UploadTask* fresh = list->retry(failed, nullptr);
        QVERIFY(fresh);
        QVERIFY(TaskFixture::waitForProgress(fresh, VBackgroundTask::ProgressFinished));
        // The retry asks the client to sign in once before sending, and exactly one new upload
        // request reaches the site.
        QCOMPARE(scene.clientSignIn.asked, QStringList{youTube});
        QCOMPARE(fresh->uploadResult(), UploadTask::UploadResultSuccess);
        QCOMPARE(f.site.uploadRequests().size(), uploadsBefore + 1);
        QVERIFY(client->isAuthenticated());
    }

    // A retry whose sign-in still reaches no site names the connection as
    // the cause, not a refusal of the credentials, whether or not the
    // program knew its connection to be missing: the retry's own transfer
    // found the site out of reach.
    void aRetryStillOfflineNamesTheConnection_data()
    {
        QTest::addColumn<int>("internet"); // what the program knows of its connection
        QTest::addColumn<int>("cause");
        QTest::newRow("connection missing") << int(VApplication::InternetMissing)
                                            << int(UploadTask::FailureNoConnection);
        QTest::newRow("connection not yet known") << int(VApplication::InternetUnknown)
                                                  << int(UploadTask::FailureNoConnection);
    }
    void aRetryStillOfflineNamesTheConnection()
    {
        QFETCH(int, internet);
        QFETCH(int, cause);
        RetryScene scene(&mManager);
        UploadModule& module = scene.module;
        UploadTaskList* list = module.taskList();
        YouTubeService* client = TaskFixture::client();
        const QString youTube = DirectSharingService::kYouTubeUploadService;

        auto movie = f.movie(QStringLiteral("offline.mp4"));
        UploadTask* failed = failedUpload(module, *movie);
        QVERIFY(failed);
        // The site stays out of reach: the sign-in check records no
        // connection, as the sign-in module does when it gets no verdict.
        QVERIFY(checkSignInOffline(f));
        // The cast applies the row's value to the program's own view of its connection.
        VApplication::setInternetState(VApplication::InternetState_t(internet));

        UploadTask* fresh = list->retry(failed, nullptr);
        QVERIFY(fresh);
        QVERIFY(TaskFixture::waitForProgress(fresh, VBackgroundTask::ProgressFinished));
        // Internet is set back before the checks, so a failed check does not leave the program
        // offline for later tests.
        VApplication::setHaveInternet(true);
        QCOMPARE(scene.clientSignIn.asked, QStringList{youTube});
        QCOMPARE(fresh->uploadResult(), UploadTask::UploadResultFailed);
        // Both rows expect the connection as the cause: the cause does not depend on the program's
        // earlier knowledge.
        QCOMPARE(int(fresh->failureCause()), cause);

        // Back online, the sign-in works again for the tests after this one.
        f.site.setClientLoginByAccount();
        // A full sign-in is waited for, so the following tests start with an authenticated client.
        QSignalSpy over(client, &AbstractSharingService::authOver);
        client->authenticate();
        QVERIFY(over.wait(20000));
        QVERIFY(client->isAuthenticated());
    }

    // An upload queued behind a running one, whose site's sign-in was
    // checked while the site could not be reached: when the running upload
    // ends, it shows that it waits for the network and checks again now and
    // then; it goes on by itself once the site answers, or ends as failed,
    // naming the sign-in, when the site refuses it. It never stays pending
    // in silence.
    void aQueuedUploadAfterAnOfflineCheckNeverWaitsSilently_data()
    {
        QTest::addColumn<bool>("siteComesBack");
        QTest::newRow("the site comes back") << true;
        QTest::newRow("the site refuses the sign-in") << false;
    }
    void aQueuedUploadAfterAnOfflineCheckNeverWaitsSilently()
    {
        QFETCH(bool, siteComesBack);
        RetryScene scene(&mManager);
        UploadModule& module = scene.module;
        // A 200 ms interval lets the repeated checks happen within the test's timeouts.
        module.setNetworkRecheckInterval(200);
        UploadTaskList* list = module.taskList();
        const QString youTube = DirectSharingService::kYouTubeUploadService;

        HeldUploadTask* running = HeldUploadTask::hold(list);
        QVERIFY(running);
        auto movie = f.movie(QStringLiteral("queued.mp4"));
        QVERIFY(module.addMovie(movie.get(), movie->path(), youTube, true));
        UploadTask* queued = list->at(1);
        QCOMPARE(queued->activeStatus(), int(VBackgroundTask::ActiveWaiting));
        QVERIFY(checkSignInOffline(f));
        // The program also believes it is offline when the running task ends.
        VApplication::setHaveInternet(false);
        const int uploadsBefore = f.site.uploadRequests().size();

        running->finish(UploadTask::UploadResultSuccess);
        // The queued task shows it waits for the network, but it has not started.
        QTRY_COMPARE_WITH_TIMEOUT(queued->activeStatus(), int(VBackgroundTask::ActiveWaitingForNetwork), 10000);
        QCOMPARE(queued->progressStatus(), int(VBackgroundTask::ProgressNotStarted));
        // Checked again after a while; the account keeps its credentials.
        QTRY_VERIFY_WITH_TIMEOUT(scene.clientSignIn.asked.size() >= 2, 10000);
        QCOMPARE(queued->progressStatus(), int(VBackgroundTask::ProgressNotStarted));
        QVERIFY(scene.scope.user.isSignedIn(youTube));

        if (siteComesBack) {
            f.site.setClientLoginByAccount();
            QVERIFY(TaskFixture::waitForProgress(queued, VBackgroundTask::ProgressFinished));
            QCOMPARE(queued->uploadResult(), UploadTask::UploadResultSuccess);
            QCOMPARE(f.site.uploadRequests().size(), uploadsBefore + 1);
        } else {
            // A 403 with BadAuthentication refuses the sign-in. The task fails without an upload
            // request, and the account is signed out.
            f.site.setClientLoginReply("Error=BadAuthentication\n", 403);
            QVERIFY(TaskFixture::waitForProgress(queued, VBackgroundTask::ProgressFinished));
            QCOMPARE(queued->uploadResult(), UploadTask::UploadResultFailed);
            QCOMPARE(queued->failureCause(), UploadTask::FailureSignInRefused);
            QCOMPARE(f.site.uploadRequests().size(), uploadsBefore);
            QVERIFY(!scene.scope.user.isSignedIn(youTube));
        }
        // Puts the client's sign-in back for the tests that follow.
        QVERIFY(signInClientAgain(f));
    }

    // The site refuses an upload's token (401): the client's sign-in ends,
    // the account keeps its password, and "Try uploading again" signs in
    // anew and uploads with the new token.
    void aRetryAfterARefusedTokenSignsInAgain()
    {
        RetryScene scene(&mManager);
        UploadModule& module = scene.module;
        UploadTaskList* list = module.taskList();
        YouTubeService* client = TaskFixture::client();
        const QString youTube = DirectSharingService::kYouTubeUploadService;
        const QByteArray renewed = "Tok-5521-renewed";
        // The site takes uploads only with the token of a new sign-in.
        f.server.setRoute("POST", QString::fromLatin1(MwTest::FakeVideoSite::kUploadPath),
                          MwTest::HttpRoute::handledBy([renewed](const MwTest::RecordedRequest& request) {
                              if (request.header("Authorization") == "GoogleLogin auth=" + renewed)
                                  return MwTest::HttpRoute::text(201, MwTest::FakeVideoSite::uploadEntry("renewed"),
                                                                 "application/atom+xml; charset=UTF-8");
                              return MwTest::HttpRoute::text(401, "<errors><error>TokenExpired</error></errors>",
                                                             "application/atom+xml; charset=UTF-8");
                          }));
        // The account's next sign-in hands out the renewed token.
        f.site.addAccount(QString::fromLatin1(kEmail), QString::fromLatin1(kPassword), QString::fromLatin1(renewed));

        auto movie = f.movie(QStringLiteral("token.mp4"));
        QVERIFY(module.addMovie(movie.get(), movie->path(), youTube, true));
        UploadTask* refused = list->at(0);
        QVERIFY(TaskFixture::waitForProgress(refused, VBackgroundTask::ProgressFinished));
        QCOMPARE(refused->uploadResult(), UploadTask::UploadResultFailed);
        QCOMPARE(refused->failureCause(), UploadTask::FailureSignInRefused);
        // After the 401 the client is no longer signed in, but the account keeps its password. No
        // sign-in was asked while the upload ran.
        QVERIFY(!client->isAuthenticated());
        QVERIFY(scene.scope.user.isSignedIn(youTube));
        QVERIFY(scene.clientSignIn.asked.isEmpty());

        UploadTask* again = list->retry(refused, nullptr);
        QVERIFY(again);
        // The sign-in is asked as soon as retry is called, before the new task sends anything.
        QCOMPARE(scene.clientSignIn.asked, QStringList{youTube});
        QVERIFY(TaskFixture::waitForProgress(again, VBackgroundTask::ProgressFinished));
        QCOMPARE(again->uploadResult(), UploadTask::UploadResultSuccess);
        QCOMPARE(again->directUploadUrl(), f.watchUrl(QStringLiteral("renewed")));
        QCOMPARE(f.site.uploadRequests().last().header("Authorization"), "GoogleLogin auth=" + renewed);

        // Restores the account's usual token and the default upload route for the next tests.
        f.site.addAccount(QString::fromLatin1(kEmail), QString::fromLatin1(kPassword), QString::fromLatin1(kToken));
        f.site.setUploadAnswerByDefault();
        QVERIFY(signInClientAgain(f));
    }

    // The own service refuses the stored password (an error reply
    // "unauthorized" or the status 401): the upload ends at once, naming the
    // sign-in, the user is asked to sign in, and the retry goes on with the
    // new password on the story it started. The refused password is not
    // sent again.
    void anOwnServiceRefusalAsksForASignIn_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<MwTest::HttpRoute>("refusal");
        QTest::addColumn<int>("storyCalls");
        // A reply that carries an error with reason unauthorized counts as a refusal, just like a
        // 401 status.
        const MwTest::HttpRoute unauthorized = FakeUploadEngine::hessianReply(QVariantMap{
            {QStringLiteral(".error"), QVariantMap{{QStringLiteral("_reason"), QStringLiteral("unauthorized")}}}});
        // storyCalls is the number of createNode calls. It is 1 when the refusal comes after the
        // story exists, because the retry reuses that story, and 2 when creating the story itself
        // is refused.
        QTest::newRow("chunk address refused") << QByteArray("getChunkUploadUrl") << unauthorized << 1;
        QTest::newRow("chunk address answered 401") << QByteArray("getChunkUploadUrl") << FakeUploadEngine::status(401)
                                                    << 1;
        QTest::newRow("completion answered 401") << QByteArray("completeChunkUpload") << FakeUploadEngine::status(401)
                                                 << 1;
        QTest::newRow("story answered 401") << QByteArray("createNode") << FakeUploadEngine::status(401) << 2;
    }
    void anOwnServiceRefusalAsksForASignIn()
    {
        QFETCH(QByteArray, method);
        QFETCH(MwTest::HttpRoute, refusal);
        QFETCH(int, storyCalls);
        const QString refusedPassword = QStringLiteral("refused-Pw-3107");
        UploadModule module(&mManager, nullptr);
        ModuleScope scope(&module);
        UploadTaskList* list = module.taskList();
        scope.user.setCredentials(QStringLiteral("u-77"), QStringLiteral("rider"), QString::fromLatin1(kEmail),
                                  refusedPassword, QString());
        mEngine->clearCalls();
        // Only the next call of that method gets the refusal; later calls are answered normally.
        mEngine->enqueueFor(method, refusal);

        auto movie = f.movie(QStringLiteral("own-refused.mp4"), 300 * 1000);
        QVERIFY(module.addMovie(movie.get(), movie->path(), DirectSharingService::kTravlenUploadService, true));
        UploadTask* refused = list->at(0);
        // The sign-in is asked for the own service, and the refused task is replaced by a single
        // new one.
        QTRY_COMPARE_WITH_TIMEOUT(scope.signIn.asked, QStringList{"own"}, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(list->size() == 1 && list->at(0) != refused, 10000);
        QCOMPARE(refused->uploadResult(), UploadTask::UploadResultAuthenticationError);
        QCOMPARE(refused->failureCause(), UploadTask::FailureSignInRefused);
        UploadTask* again = list->at(0);
        QVERIFY(TaskFixture::waitForProgress(again, VBackgroundTask::ProgressFinished, 30000));
        QCOMPARE(again->uploadResult(), UploadTask::UploadResultSuccess);

        // Nothing after the refused call carries the refused password.
        const QList<EngineCall> calls = mEngine->calls();
        int refusedAt = -1;
        int lastWithIt = -1;
        // refusedAt is the first call of the refused method. lastWithIt is the last call whose
        // second argument is the refused password.
        for (int i = 0; i < calls.size(); ++i) {
            if (refusedAt < 0 && calls.at(i).method == method)
                refusedAt = i;
            if (calls.at(i).arguments.value(1).toString() == refusedPassword)
                lastWithIt = i;
        }
        QVERIFY(refusedAt >= 0);
        // Equal positions mean the refused call was the last one to carry that password.
        QCOMPARE(lastWithIt, refusedAt);
        QCOMPARE(mEngine->callsOf("createNode").size(), storyCalls);
        // The new task's story holds exactly the movie's bytes.
        QCOMPARE(mEngine->storedFile(again->storyId()), fileBytes(movie->path()));
    }

    // --- quitting ---

    void quittingAsksOnlyWithOpenUploads()
    {
        UploadModule module(&mManager, nullptr);
        ModuleScope scope(&module);
        HeldUploadTask* running = HeldUploadTask::hold(module.taskList());
        QVERIFY(running);

        scope.answer = QMessageBox::No;
        // canShutdown returns 1 when the user answers No and 0 when the user answers Yes.
        QCOMPARE(module.canShutdown(), 1);
        QCOMPARE(scope.asked, QStringList{"There are currently movies in the upload list.  Are you sure you want "
                                          "to quit?"});
        scope.answer = QMessageBox::Yes;
        QCOMPARE(module.canShutdown(), 0);

        running->finish(UploadTask::UploadResultSuccess);
        QTRY_COMPARE_WITH_TIMEOUT(running->progressStatus(), int(VBackgroundTask::ProgressFinished), 10000);
        scope.asked.clear();
        // Once the only task has finished, quitting is allowed without asking.
        QCOMPARE(module.canShutdown(), 0);
        QVERIFY(scope.asked.isEmpty());
    }

    void quittingAsksForEveryUnfinishedUpload_data()
    {
        QTest::addColumn<int>("progress");
        QTest::addColumn<int>("active");
        QTest::addColumn<bool>("asks");
        // Each row gives raw status numbers, and the row's name describes the state. Only the last
        // three rows let the program quit without asking.
        QTest::newRow("queued, not started") << 0 << 1 << true;
        QTest::newRow("waiting its turn") << 0 << 0 << true;
        QTest::newRow("pending, paused") << 0 << 2 << true;
        QTest::newRow("starting") << 2 << 1 << true;
        QTest::newRow("uploading") << 3 << 1 << true;
        QTest::newRow("resumed, waiting") << 3 << 0 << true;
        QTest::newRow("paused") << 3 << 2 << true;
        QTest::newRow("stalled") << 3 << 3 << true;
        QTest::newRow("finished") << 4 << 1 << false;
        QTest::newRow("canceled") << 4 << 5 << false;
        QTest::newRow("aborted before it started") << 0 << 5 << false;
    }

    void quittingAsksForEveryUnfinishedUpload()
    {
        QFETCH(int, progress);
        QFETCH(int, active);
        QFETCH(bool, asks);
        UploadModule module(&mManager, nullptr);
        ModuleScope scope(&module);
        UploadTaskList* list = module.taskList();
        HeldUploadTask* running = HeldUploadTask::hold(list);
        QVERIFY(running);
        auto* task = new HeldUploadTask(list);
        list->add(task);
        // Only the statuses count here: nothing reacts to them.
        for (UploadTask* t : {static_cast<UploadTask*>(running), static_cast<UploadTask*>(task)}) {
            // Disconnected so that setting the statuses by hand triggers neither the module nor
            // the list.
            QObject::disconnect(t, nullptr, &module, nullptr);
            QObject::disconnect(t, nullptr, list, nullptr);
        }
        // The held task is marked finished, so only the second task's status decides.
        running->setProgressStatus(VBackgroundTask::ProgressFinished);
        task->setProgressStatus(progress);
        task->setActiveStatus(active);

        scope.answer = QMessageBox::No;
        QCOMPARE(module.canShutdown(), asks ? 1 : 0);
        QCOMPARE(scope.asked.size(), asks ? 1 : 0);
        // Ends the held task so the module can be destroyed with no running upload.
        running->finish(UploadTask::UploadResultSuccess);
    }

    void pendingOrUploadingPaths()
    {
        UploadModule module(&mManager, nullptr);
        ModuleScope scope(&module);
        QVERIFY(HeldUploadTask::hold(module.taskList()));
        auto paused = f.movie(QStringLiteral("paused.mp4"));
        auto ended = f.movie(QStringLiteral("ended.mp4"));
        QVERIFY(module.addMovie(paused.get(), paused->path(), DirectSharingService::kYouTubeUploadService, true));
        QVERIFY(module.addMovie(ended.get(), ended->path(), DirectSharingService::kYouTubeUploadService, true));
        QVERIFY(module.hasFilePathAsPendingOrUploading(paused->path()));
        QVERIFY(module.hasFilePathAsPendingOrUploading(ended->path()));

        // Of the two added tasks, one is paused and the other aborted. Paused still counts as
        // pending; aborted does not.
        module.taskList()->pauseTask(module.taskList()->at(1));
        module.taskList()->at(2)->abort();
        QVERIFY(module.hasFilePathAsPendingOrUploading(paused->path()));
        QVERIFY(!module.hasFilePathAsPendingOrUploading(ended->path()));
        // The comparison is case-sensitive.
        QVERIFY(!module.hasFilePathAsPendingOrUploading(paused->path().toUpper()));
    }

    // --- proxy and style sheet ---

    void proxyFromTheSettings_data()
    {
        QTest::addColumn<QByteArray>("lines");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        const int none = QNetworkProxy::NoProxy;
        const int http = QNetworkProxy::HttpProxy;
        // proxy_on accepts yes in any case, as well as True. Without a host no proxy is set,
        // whatever proxy_on says.
        QTest::newRow("off") << QByteArray("proxy_on=no\nproxy_host=proxy.example\n") << none << "" << 0 << ""
                             << "";
        QTest::newRow("YES without host") << QByteArray("proxy_on=YES\n") << none << "" << 0 << "" << "";
        QTest::newRow("True, host and port")
            << QByteArray("proxy_on=True\nproxy_host=proxy.example\nproxy_port=3128\n") << http << "proxy.example"
            << 3128 << "" << "";
        // A port that is not a number reads as 0, and a password without a user is dropped.
        QTest::newRow("port not a number")
            << QByteArray("proxy_on=yes\nproxy_host=proxy.example\nproxy_port=web\n") << http << "proxy.example"
            << 0 << "" << "";
        QTest::newRow("credentials")
            << QByteArray("proxy_on=yes\nproxy_host=proxy.example\nproxy_port=8080\nproxy_username=ann\n"
                          "proxy_password=pw-5521\n")
            << http << "proxy.example" << 8080 << "ann" << "pw-5521";
        QTest::newRow("password without user")
            << QByteArray("proxy_on=yes\nproxy_host=proxy.example\nproxy_password=pw-5521\n") << http
            << "proxy.example" << 0 << "" << "";
    }
    void proxyFromTheSettings()
    {
        QFETCH(QByteArray, lines);
        QFETCH(int, type);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QVERIFY(f.useSettings(moduleSettings() + lines));
        MwTest::LogCapture log;
        // Constructing the module sets the application proxy from the settings.
        UploadModule module(&mManager, nullptr);
        const QNetworkProxy proxy = QNetworkProxy::applicationProxy();
        // The proxy and the settings are reset before the checks, so a failing row does not leave
        // them set for later tests.
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        QVERIFY(f.useSettings(moduleSettings()));
        QCOMPARE(int(proxy.type()), type);
        QCOMPARE(proxy.hostName(), host);
        QCOMPARE(int(proxy.port()), port);
        QCOMPARE(proxy.user(), user);
        QCOMPARE(proxy.password(), password);
        // The proxy password never appears in the log.
        QVERIFY(!log.contains(QStringLiteral("pw-5521")));
    }

    void styleSheetFromOutsideOrBuiltIn()
    {
        UploadModule module(&mManager, nullptr);
        const QString builtIn =
            VStringUtils::readStringFromFile(QStringLiteral(":/uploadmodule/stylesheets/uploadmodule.qss"));
        QVERIFY(builtIn.contains(QStringLiteral("#mDeletePushButton")));
        // Without an outside file, the style sheet is the one built into the resources.
        QCOMPARE(module.styleSheet(), builtIn);

        const QString external = QFileInfo(VAppSettings::sharedSettingsFilePath()).absoluteDir().filePath(
            QStringLiteral("UploadModuleStyleSheet.qss"));
        QFile file(external);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("QLabel#mStatusLabel { color: blue; }\n");
        file.close();
        // A file next to the shared settings file replaces the built-in sheet. It is read again on
        // each call, so deleting it brings the built-in one back.
        QCOMPARE(module.styleSheet(), QStringLiteral("QLabel#mStatusLabel { color: blue; }\n"));
        QFile::remove(external);
        QCOMPARE(module.styleSheet(), builtIn);
    }
};

MW_UPLOAD_APP_TEST_MAIN(TestUploadModule)
#include "tst_uploadmodule.moc"
