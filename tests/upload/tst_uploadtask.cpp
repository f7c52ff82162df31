// One upload task: its values, the hand-off to the YouTube client as the
// fake video site records it, and the end of the upload with and without
// the Facebook wall post.

#include "MwTestSupport.h"
#include <VWorkerThreads.h>
#include <MwEndlessAnswerProxy.h>
#include <MwForwardingProxy.h>
#include <MwPeakGrowth.h>
#include <MwRefusingProxy.h>
#include "UploadTaskFixture.h"

#include <QNetworkProxy>
#include <SignInVerdict.h>
#include <UploadListItemWidget.h>

using namespace UploadTest;

Q_DECLARE_METATYPE(MwTest::HttpRoute)

class TestUploadTask : public QObject
{
    Q_OBJECT

    // Runs one task of a fresh queue to its end.
    UploadTask* runToEnd(UploadTaskList& list, const VMovie& movie,
                         const QString& service = DirectSharingService::kYouTubeUploadService)
    {
        UploadTask* task = TaskFixture::task(list, movie, service);
        list.add(task);
        if (!TaskFixture::waitForProgress(task, VBackgroundTask::ProgressFinished) || !task->wait(20000))
            return nullptr;
        QCoreApplication::processEvents();
        return task;
    }

    // The Atom entry of the last upload request.
    QByteArray lastEntry() const
    {
        const QList<MwTest::RecordedRequest> requests = f.site.uploadRequests();
        if (requests.isEmpty())
            return QByteArray();
        const QByteArray body = requests.last().body;
        const int start = body.indexOf("<entry");
        const int end = body.indexOf("</entry>");
        return start >= 0 && end > start ? body.mid(start, end - start) : QByteArray();
    }

private slots:
    void initTestCase() { QVERIFY(f.start()); }

    void cleanupTestCase() { f.stop(); }

    void init()
    {
        f.server.clearRequests();
        f.graph.clearPosts();
        f.graph.clearAnswer();
        f.site.setUploadAnswerByDefault();
        FbUserInfo::getInstance()->clear();
    }

    // --- values ---

    void resultNames_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("name");
        QTest::newRow("0") << 0 << "none";
        QTest::newRow("1") << 1 << "success";
        QTest::newRow("2") << 2 << "unable_to_create_s3_node";
        QTest::newRow("3") << 3 << "authentication_error";
        QTest::newRow("4") << 4 << "failed_to_read_source_file";
        QTest::newRow("5") << 5 << "network_error";
        QTest::newRow("6") << 6 << "timeout";
        QTest::newRow("7 canceled") << 7 << "";
        QTest::newRow("8") << 8 << "failed";
        QTest::newRow("9 unknown") << 9 << "";
    }

    void resultNames()
    {
        QFETCH(int, code);
        QTEST(UploadTask::uploadResultName(static_cast<UploadTask::UploadResult_t>(code)), "name");
    }

    void freshTaskValues()
    {
        UploadTaskList list{UploadConfig()};
        const std::unique_ptr<VMovie> movie = f.movie(QStringLiteral("fresh.mp4"), 1000);
        UploadTask* task = TaskFixture::task(list, *movie);
        QCOMPARE(task->progressStatus(), 0);
        QCOMPARE(task->activeStatus(), 1);
        QCOMPARE(task->uploadResult(), UploadTask::UploadResultNone);
        QCOMPARE(task->currentChunkRetryIndex(), -1);
        QCOMPARE(task->taskList(), &list);
        QCOMPARE(task->parent(), &list);
        QCOMPARE(task->sourceFilename(), QStringLiteral("fresh.mp4"));
        QCOMPARE(task->title(), QStringLiteral("Ride fresh.mp4"));
        // Not started: no upload file yet; the size is the movie file's, so
        // that the upload window shows it for a waiting task.
        QVERIFY(task->uploadFilePath().isEmpty());
        QCOMPARE(task->uploadFileSize(), QFileInfo(movie->path()).size());
        QString user;
        QString password;
        task->userCredentials(&user, &password);
        QCOMPARE(user, QStringLiteral("user-1"));
        QCOMPARE(password, QStringLiteral("own-secret"));
        UploadTask* same = TaskFixture::task(list, *movie);
        QVERIFY(task->equals(*same));
    }

    void cloneForRetryContinues()
    {
        UploadConfig config;
        config.chunkRetryCount = 3;
        UploadTaskList list(config);
        const std::unique_ptr<VMovie> movie = f.movie(QStringLiteral("again.mp4"), 1234);
        UploadTask* first = TaskFixture::task(list, *movie);
        UploadTask* second = TaskFixture::task(list, *movie);
        second->cloneForRetry(*first);
        UploadTask* third = TaskFixture::task(list, *movie);
        third->setUserCredentials(QStringLiteral("other"), QStringLiteral("other-secret"));
        QSignalSpy progress(third, &VBackgroundTask::progressStatusChanged);
        QSignalSpy active(third, &VBackgroundTask::activeStatusChanged);
        third->cloneForRetry(*second);
        QCOMPARE(second->retryCount(), 1);
        QCOMPARE(third->retryCount(), 2);
        UploadTask* fourth = TaskFixture::task(list, *movie);
        fourth->cloneForRetry(*third);
        QCOMPARE(fourth->retryCount(), 3);
        QCOMPARE(fourth->uploadResult(), UploadTask::UploadResultNone);
        QCOMPARE(fourth->progressStatus(), 0);
        QCOMPARE(fourth->activeStatus(), 1);
        QCOMPARE(fourth->currentChunkRetryIndex(), -1);
        QCOMPARE(fourth->currentChunkIndex(), third->currentChunkIndex());
        QCOMPARE(fourth->uploadedBytesCount(), third->uploadedBytesCount());
        QCOMPARE(fourth->uploadConfig().chunkRetryCount, 3);
        QCOMPARE(fourth->sourceFilePath(), movie->path());
        QString user;
        third->userCredentials(&user, nullptr);
        QCOMPARE(user, QStringLiteral("user-1"));
        QCOMPARE(progress.count() + active.count(), 0);
    }

    void emptyServiceNameRunsTheOwnService_data()
    {
        QTest::addColumn<QString>("service");
        QTest::newRow("Travlen") << DirectSharingService::kTravlenUploadService;
        QTest::newRow("empty name") << QString();
    }

    void emptyServiceNameRunsTheOwnService()
    {
        // A source file that is gone: the own-service path ends before it
        // asks the upload engine for anything.
        QFETCH(QString, service);
        UploadTaskList list{UploadConfig()};
        const std::unique_ptr<VMovie> movie = f.movie(QStringLiteral("own.mp4"), 2048);
        QVERIFY(QFile::remove(movie->path()));
        UploadTask* task = runToEnd(list, *movie, service);
        QVERIFY(task);
        QCOMPARE(task->uploadResult(), UploadTask::UploadResultFailedToReadSourceFile);
        QCOMPARE(task->progressStatus(), 4);
        QCOMPARE(task->uploadFilePath(), movie->path());
        QCOMPARE(f.site.uploadRequests().size(), 0);
        // The failure makes the next launches log verbosely.
        QCOMPARE(VAppSettings::userPreferenceValue(QStringLiteral("enableMirrowscapeLoggingCount")).toInt(), 2);
        VAppSettings::setUserPreferenceValue(QStringLiteral("enableMirrowscapeLoggingCount"), -1);
    }

    void cancelOfOwnServiceTaskChangesNothing()
    {
        UploadTaskList list{UploadConfig()};
        const std::unique_ptr<VMovie> movie = f.movie(QStringLiteral("own2.mp4"));
        UploadTask* task = TaskFixture::task(list, *movie, DirectSharingService::kTravlenUploadService);
        QSignalSpy progress(task, &VBackgroundTask::progressStatusChanged);
        task->abort();
        QCOMPARE(task->activeStatus(), 5);
        QCOMPARE(task->uploadResult(), UploadTask::UploadResultNone);
        QCOMPARE(task->progressStatus(), 0);
        QCOMPARE(progress.count(), 0);
    }

    // --- the hand-off ---

    void entryCarriesTheMovie_data()
    {
        QTest::addColumn<QString>("tags");
        QTest::addColumn<QString>("category");
        QTest::addColumn<bool>("isPrivate");
        QTest::addColumn<QByteArray>("keywords");
        QTest::addColumn<QByteArray>("term");
        QTest::newRow("surf") << "surf" << "" << false << QByteArray("surf, Travlen") << QByteArray("Sports");
        QTest::newRow("holds Travlen") << "surf,Travlen" << "Travel & Events" << true
                                       << QByteArray("surf,Travlen") << QByteArray("Travel");
        QTest::newRow("other case") << "travlen" << "Autos & Vehicles" << false
                                    << QByteArray("travlen, Travlen") << QByteArray("Autos");
    }

    void entryCarriesTheMovie()
    {
        QFETCH(QString, tags);
        QFETCH(QString, category);
        QFETCH(bool, isPrivate);
        const std::unique_ptr<VMovie> movie = f.movie(QStringLiteral("entry.mp4"));
        movie->setName(QStringLiteral("Pointe du Raz"));
        movie->setDescription(QStringLiteral("Waves at noon"));
        movie->setTags(tags);
        movie->setYouTubeCategory(category);
        movie->setYouTubePrivateMovie(isPrivate);
        UploadTaskList list{UploadConfig()};
        UploadTask* task = runToEnd(list, *movie);
        QVERIFY(task);
        QCOMPARE(task->uploadResult(), UploadTask::UploadResultSuccess);
        QCOMPARE(task->directUploadUrl(), f.watchUrl(QStringLiteral("fakeVideo01")));
        QCOMPARE(task->uploadFileSize(), qint64(64 * 1024));

        const QByteArray entry = lastEntry();
        QVERIFY2(entry.contains("<media:title type='plain'>Pointe du Raz</media:title>"), entry.constData());
        QVERIFY(entry.contains("<media:description type='plain'>Waves at noon</media:description>"));
        QFETCH(QByteArray, keywords);
        QVERIFY2(entry.contains("<media:keywords>" + keywords + "</media:keywords>"), entry.constData());
        QFETCH(QByteArray, term);
        QVERIFY(entry.contains("categories.cat'>" + term));
        QCOMPARE(entry.contains("<yt:private/>"), isPrivate);
    }

    void progressFollowsTheClient()
    {
        MwTest::LogCapture capture;
        const std::unique_ptr<VMovie> movie = f.movie(QStringLiteral("progress.mp4"), 2 * 1024 * 1024);
        UploadTaskList list{UploadConfig()};
        UploadTask* task = TaskFixture::task(list, *movie);
        QSignalSpy progress(task, &UploadTask::progressUpdate);
        list.add(task);
        QVERIFY(TaskFixture::waitForProgress(task, VBackgroundTask::ProgressFinished));
        QVERIFY(task->wait(20000));
        QVERIFY(!progress.isEmpty());
        QCOMPARE(progress.last().at(0).value<UploadTask*>(), task);
        QVERIFY(progress.last().at(1).toLongLong() > 2 * 1024 * 1024);
        QVERIFY(capture.contains(QStringLiteral("UploadTask::run() for ") + movie->path()));
        QVERIFY(capture.contains(QStringLiteral("[SHARE ON INTERNET]: UPLOAD FINISHED")));
    }

    // The bytes reported uploaded follow what the site has taken, not what
    // the system has taken ahead of it: with a site that reads slowly, each
    // report stays within about 1 MB of the bytes the site has read.
    void progressStaysCloseToWhatTheSiteTook()
    {
        const qint64 size = 6 * 1024 * 1024;
        const std::unique_ptr<VMovie> movie = f.movie(QStringLiteral("slow-site.mp4"), static_cast<int>(size));
        f.server.setRoute("POST", QString::fromLatin1(MwTest::FakeVideoSite::kUploadPath),
                          MwTest::HttpRoute::readingSlowly(
                              MwTest::HttpRoute::text(201, MwTest::FakeVideoSite::uploadEntry(QStringLiteral("slow1")),
                                                      "application/atom+xml; charset=UTF-8"),
                              16 * 1024));
        UploadTaskList list{UploadConfig()};
        UploadTask* task = TaskFixture::task(list, *movie);
        const qint64 takenBefore = f.server.streamedBodyBytes();
        qint64 reports = 0;
        qint64 widestLead = 0;
        connect(task, &UploadTask::progressUpdate, this, [&](UploadTask*, qint64 bytes) {
            ++reports;
            widestLead = qMax(widestLead, bytes - (f.server.streamedBodyBytes() - takenBefore));
        });
        list.add(task);
        QVERIFY(TaskFixture::waitForProgress(task, VBackgroundTask::ProgressFinished, 60000));
        QVERIFY(task->wait(20000));
        f.site.setUploadAnswerByDefault();
        QCOMPARE(task->uploadResult(), UploadTask::UploadResultSuccess);
        QVERIFY2(reports >= 5, QByteArray::number(reports).constData());
        qInfo("reports %lld, widest lead %lld bytes", reports, widestLead);
        QVERIFY2(widestLead <= 1024 * 1024, QByteArray::number(widestLead).constData());
    }

    // --- the end of the upload and the wall post ---

    // A failed upload posts nothing to the wall, on either path.
    void failedTransferEndsWithoutPost_data()
    {
        QTest::addColumn<QString>("service");
        QTest::addColumn<int>("result");
        QTest::newRow("video site refuses") << DirectSharingService::kYouTubeUploadService
                                            << int(UploadTask::UploadResultFailed);
        QTest::newRow("own service, unreadable movie") << DirectSharingService::kTravlenUploadService
                                                       << int(UploadTask::UploadResultFailedToReadSourceFile);
    }

    void failedTransferEndsWithoutPost()
    {
        QFETCH(QString, service);
        const bool own = service == DirectSharingService::kTravlenUploadService;
        FbUserInfo::getInstance()->setSessionKey(QString::fromLatin1(kFacebookToken));
        f.site.setUploadReply(500, "<errors/>");
        const std::unique_ptr<VMovie> movie = f.movie(QStringLiteral("failing.mp4"));
        movie->setShareToFacebook(true);
        movie->setFacebookDescription(QStringLiteral("Look"));
        if (own)
            QVERIFY(QFile::remove(movie->path()));
        UploadTaskList list{UploadConfig()};
        UploadTask* task = runToEnd(list, *movie, service);
        f.site.setUploadAnswerByDefault();
        QVERIFY(task);
        QCOMPARE(f.site.uploadRequests().size(), own ? 0 : 1);
        QTEST(int(task->uploadResult()), "result");
        QCOMPARE(task->progressStatus(), 4);
        QVERIFY(task->directUploadUrl().isEmpty());
        QTest::qWait(200);
        QCOMPARE(f.graph.posts().size(), 0);
    }

    // A task paused before its thread ran stays paused: nothing goes to
    // the site until it is resumed, and then one upload.
    void aTaskPausedBeforeItsThreadRanStaysPaused()
    {
        const std::unique_ptr<VMovie> movie = f.movie(QStringLiteral("paused-early.mp4"));
        UploadTaskList list{UploadConfig()};
        UploadTask* task = TaskFixture::task(list, *movie);
        const int uploadsBefore = f.site.uploadRequests().size();
        task->pause();
        VWorkerThreads::start(task);
        QVERIFY(TaskFixture::waitForProgress(task, VBackgroundTask::ProgressWorking));
        QCOMPARE(task->activeStatus(), int(VBackgroundTask::ActivePaused));
        QCOMPARE(f.site.uploadRequests().size(), uploadsBefore);
        task->resume(true);
        QVERIFY(TaskFixture::waitForProgress(task, VBackgroundTask::ProgressFinished));
        QVERIFY(task->wait(20000));
        QCOMPARE(task->uploadResult(), UploadTask::UploadResultSuccess);
        QCOMPARE(f.site.uploadRequests().size(), uploadsBefore + 1);
    }

    // What a failed upload knows of its cause, by the site's answer.
    void failureCauses_data()
    {
        QTest::addColumn<MwTest::HttpRoute>("answer");
        QTest::addColumn<bool>("fileGone");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("cause");
        const auto answer = [](int status, const QByteArray& body) {
            return MwTest::HttpRoute::text(status, body, "application/atom+xml; charset=UTF-8");
        };
        const int failed = UploadTask::UploadResultFailed;
        QTest::newRow("site refuses") << answer(400, "<errors/>") << false << failed
                                      << int(UploadTask::FailureServiceRefused);
        QTest::newRow("sign-in refused by the site") << answer(401, "<errors/>") << false << failed
                                                     << int(UploadTask::FailureSignInRefused);
        QTest::newRow("site forbids") << answer(403, "<errors/>") << false << failed
                                      << int(UploadTask::FailureServiceRefused);
        // A failure of the site is its own, not a refusal of the movie.
        QTest::newRow("site fails (500)") << answer(500, "<errors/>") << false << failed
                                          << int(UploadTask::FailureServiceFailed);
        QTest::newRow("site fails (503)") << answer(503, "busy") << false << failed
                                          << int(UploadTask::FailureServiceFailed);
        // The site accepted the movie (201) and did not say where it is.
        QTest::newRow("accepted, the answer names no video") << answer(201, "<html>busy</html>") << false << failed
                                                             << int(UploadTask::FailureAcceptedNoAddress);
        QTest::newRow("accepted, the answer past the bound")
            << MwTest::HttpRoute::generated(201, 5 * 1024 * 1024) << false << failed
            << int(UploadTask::FailureAcceptedNoAddress);
        // Another status without a video is no acceptance.
        QTest::newRow("200 that names no video") << answer(200, "<html>portal</html>") << false << failed
                                                 << int(UploadTask::FailureServiceRefused);
        QTest::newRow("movie file gone") << MwTest::HttpRoute() << true << failed
                                         << int(UploadTask::FailureFileUnreadable);
        QTest::newRow("success") << MwTest::HttpRoute() << false << int(UploadTask::UploadResultSuccess)
                                 << int(UploadTask::FailureUnknown);
    }

    void failureCauses()
    {
        QFETCH(MwTest::HttpRoute, answer);
        QFETCH(bool, fileGone);
        QFETCH(int, result);
        QFETCH(int, cause);
        if (answer.status != 200 || !answer.body.isEmpty() || answer.generatedBodyBytes >= 0)
            f.server.setRoute("POST", QString::fromLatin1(MwTest::FakeVideoSite::kUploadPath), answer);
        const std::unique_ptr<VMovie> movie = f.movie(QStringLiteral("cause.mp4"));
        if (fileGone)
            QVERIFY(QFile::remove(movie->path()));
        UploadTaskList list{UploadConfig()};
        UploadTask* task = runToEnd(list, *movie);
        QVERIFY(task);
        QCOMPARE(int(task->uploadResult()), result);
        QCOMPARE(int(task->failureCause()), cause);
        if (answer.status == 401) {
            // The refused token is not used again: the client's sign-in
            // has ended, and a new one is needed.
            QVERIFY(!TaskFixture::client()->isAuthenticated());
            QVERIFY(TaskFixture::signInClient());
        }
    }

    // A movie file cut short while it goes out: the upload ends as a file
    // that could not be read, not as the site's refusal.
    void aMovieCutWhileItUploads()
    {
        const int size = 48 * 1024 * 1024;
        const std::unique_ptr<VMovie> movie = f.movie(QStringLiteral("cut-short.mp4"), size);
        f.server.setRoute("POST", QString::fromLatin1(MwTest::FakeVideoSite::kUploadPath),
                          MwTest::HttpRoute::stopReadingAfterBytes(1024 * 1024, false));
        const int before = f.server.requestCount();
        UploadTaskList list{UploadConfig()};
        UploadTask* task = TaskFixture::task(list, *movie);
        list.add(task);
        // The site stopped reading: most of the movie has not been read yet.
        QVERIFY(f.server.waitForRequests(before + 1, 20000));
        QVERIFY(QFile::resize(movie->path(), size / 2));
        f.site.setUploadDiscardingBody();
        f.server.resumeReading();
        QVERIFY(TaskFixture::waitForProgress(task, VBackgroundTask::ProgressFinished));
        QVERIFY(task->wait(20000));
        QCOMPARE(task->uploadResult(), UploadTask::UploadResultFailed);
        QCOMPARE(int(task->failureCause()), int(UploadTask::FailureFileUnreadable));
        QVERIFY(QFile::remove(movie->path()));
    }

    // The site, over TLS, took the whole movie and gave no answer: it may
    // publish the movie all the same, and the cause says so; a site that
    // stopped reading before the end is a plain connection failure.
    // The bound is 1 s. A movie the site has whole ends as delivered
    // without an answer; the movie of these rows is small enough for the
    // site's system to take it whole at once, so the bound counts the
    // site's silence after it, not how fast a busy site reads. A site that
    // stops reading has only a part of a movie larger than what its system
    // takes ahead of it: the bound ends a transfer that stalls.
    void noAnswerAfterTheWholeMovie_data()
    {
        QTest::addColumn<MwTest::HttpRoute>("answer");
        QTest::addColumn<bool>("https");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("cause");
        const int taken = 16 * 1024;
        const int large = 4 * 1024 * 1024;
        const MwTest::HttpRoute stopped = MwTest::HttpRoute::stopReadingAfterBytes(64 * 1024);
        QTest::newRow("closed without an answer") << MwTest::HttpRoute::closeEarly(0) << true << taken
                                                  << int(UploadTask::FailureDeliveredNoAnswer);
        QTest::newRow("silent past the inactivity bound") << MwTest::HttpRoute::silent() << true << taken
                                                          << int(UploadTask::FailureDeliveredNoAnswer);
        // Interim answers without end, or an answer that trickles in, do not
        // keep the upload waiting past the bound: it ends as a site that
        // said nothing.
        MwTest::HttpRoute interim;
        interim.status = 100;
        QTest::newRow("100 Continue every 100 ms, without end")
            << MwTest::HttpRoute::trickled(interim, 1000, 100, true) << true << taken
            << int(UploadTask::FailureDeliveredNoAnswer);
        MwTest::HttpRoute padded = MwTest::HttpRoute::text(201, "<entry/>");
        padded.headers.append({"X-Pad", QByteArray(20000, 'p')});
        QTest::newRow("head trickled") << MwTest::HttpRoute::trickled(padded, 10, 100) << true << taken
                                       << int(UploadTask::FailureDeliveredNoAnswer);
        QTest::newRow("stopped reading before the end, http")
            << stopped << false << large << int(UploadTask::FailureTimeout);
        QTest::newRow("stopped reading before the end, https")
            << stopped << true << large << int(UploadTask::FailureTimeout);
    }

    void noAnswerAfterTheWholeMovie()
    {
        QFETCH(MwTest::HttpRoute, answer);
        QFETCH(bool, https);
        QFETCH(int, size);
        TlsUploads tls(f, https);
        QVERIFY(tls.ok);
        QVERIFY(f.useSettings("YouTubeUploadInactivityTimeout=1\n"));
        MwTest::TestServer& server = https ? f.tlsServer : f.server;
        server.setRoute("POST", QString::fromLatin1(MwTest::FakeVideoSite::kUploadPath), answer);
        const std::unique_ptr<VMovie> movie = f.movie(QStringLiteral("unanswered-%1.mp4").arg(size), size);
        UploadTaskList list{UploadConfig()};
        UploadTask* task = runToEnd(list, *movie);
        QVERIFY(f.useSettings());
        QVERIFY(task);
        QCOMPARE(task->uploadResult(), UploadTask::UploadResultFailed);
        // A site that stopped reading never had the whole movie, over TLS
        // as over plain http.
        QCOMPARE(task->isBodyDelivered(), answer.bodyMode != MwTest::HttpRoute::BodyMode::StopReading);
        QTEST(int(task->failureCause()), "cause");
    }

    // Through an HTTP proxy the acknowledgements are the proxy's: a
    // progress of the whole movie does not mean that the site has it, nor
    // that it does not. A proxy may take the whole movie at once and pass
    // it on slowly, or pass it on as it comes: once the whole movie has
    // left, the site may have all of it, a part or none. Until the site
    // answers, the upload is not paused (a new transfer could publish it
    // twice), and when it ends without the site's answer the failure says
    // that the site may have it. The site is named by a host name, which
    // only the proxy takes to loopback.
    void aProxysAcknowledgementIsNotTheSites_data()
    {
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("holds");
        QTest::newRow("the proxy holds the movie, then stops") << QStringLiteral("proxy stops") << true;
        QTest::newRow("the proxy holds the movie, then passes it on; the site answers")
            << QStringLiteral("site answers") << true;
        QTest::newRow("the proxy drops the end of the movie") << QStringLiteral("proxy stops") << false;
        QTest::newRow("the site closes without an answer") << QStringLiteral("site closes") << false;
    }

    void aProxysAcknowledgementIsNotTheSites()
    {
        QFETCH(QString, end);
        QFETCH(bool, holds);
        NamedUploadHost named(f, "video-site.example");
        QVERIFY(named.ok);
        MwTest::TestServer& server = f.server;
        const qint64 size = 4 * 1024 * 1024;
        const qint64 passedAtOnce = 1024 * 1024;
        MwTest::ForwardingProxy proxy;
        QVERIFY(proxy.listen());
        const QString path = QString::fromLatin1(MwTest::FakeVideoSite::kUploadPath);
        if (end == QLatin1String("site answers")) {
            server.setRoute("POST", path,
                            MwTest::HttpRoute::text(201, MwTest::FakeVideoSite::uploadEntry(QStringLiteral("late")),
                                                    "application/atom+xml; charset=UTF-8"));
        } else if (end == QLatin1String("site closes")) {
            server.setRoute("POST", path, MwTest::HttpRoute::discardingBody(MwTest::HttpRoute::closeEarly(0)));
        } else {
            server.setRoute("POST", path,
                            MwTest::HttpRoute::discardingBody(MwTest::HttpRoute::text(
                                201, MwTest::FakeVideoSite::uploadEntry(QStringLiteral("never")))));
        }
        if (holds)
            proxy.setHoldAfter(passedAtOnce);
        else if (end == QLatin1String("proxy stops"))
            proxy.setForwardLimit(passedAtOnce);
        const qint64 takenBefore = server.streamedBodyBytes();
        const std::unique_ptr<VMovie> movie = f.movie(QStringLiteral("through-proxy.mp4"), static_cast<int>(size));
        QNetworkProxy::setApplicationProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxy.port()));
        const auto noProxy = qScopeGuard([this] {
            QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
            f.site.setUploadAnswerByDefault();
        });
        UploadTaskList list{UploadConfig()};
        UploadTask* task = TaskFixture::task(list, *movie);
        qint64 sent = 0;
        qint64 total = -1;
        bool delivered = false;
        connect(task, &UploadTask::progressUpdate, this, [&](UploadTask*, qint64 bytes, qint64 totalBytes) {
            sent = bytes;
            total = totalBytes;
        });
        connect(task, &UploadTask::transferStateChanged, this,
                [&](UploadTask* t) { delivered = delivered || t->isBodyDelivered(); });
        list.add(task);
        if (end != QLatin1String("site closes")) {
            // The proxy took the whole request; the site has a part of it.
            QTRY_VERIFY_WITH_TIMEOUT(total > size && sent == total, 20000);
            QTRY_VERIFY(task->isBodySent());
            QVERIFY(!task->isBodyDelivered());
            QCOMPARE(int(task->movieOut()), int(UploadTask::MovieLeftThroughProxy));
            // Not paused: the site's answer is awaited.
            QVERIFY(!task->canPause());
            list.pauseTask(task);
            QCOMPARE(task->activeStatus(), int(VBackgroundTask::ActiveRunning));
            QVERIFY(server.streamedBodyBytes() - takenBefore <= passedAtOnce);
            QCOMPARE(task->progressStatus(), int(VBackgroundTask::ProgressWorking));
            if (end == QLatin1String("site answers"))
                proxy.releaseHeld();
            else
                proxy.dropAll();
        }
        const bool ended = TaskFixture::waitForProgress(task, VBackgroundTask::ProgressFinished) && task->wait(20000);
        QVERIFY(ended);
        QVERIFY(proxy.clientBytes() > size);
        QVERIFY(!delivered);
        if (end == QLatin1String("site answers")) {
            QCOMPARE(task->uploadResult(), UploadTask::UploadResultSuccess);
            QCOMPARE(task->directUploadUrl(), f.watchUrl(QStringLiteral("late")));
            QCOMPARE(int(task->movieOut()), int(UploadTask::MovieNotOut));
            return;
        }
        QCOMPARE(task->uploadResult(), UploadTask::UploadResultFailed);
        if (end == QLatin1String("proxy stops"))
            QVERIFY(server.streamedBodyBytes() - takenBefore < size);
        // The site may have the movie, or a part of it: the failure names
        // the connection and says so.
        QCOMPARE(int(task->failureCause()), int(UploadTask::FailureProxyNoAnswer));
        QCOMPARE(int(task->movieOut()), int(UploadTask::MovieLeftThroughProxy));
        QCOMPARE(UploadListItemWidget::failureText(task->failureCause()),
                 QStringLiteral("The connection through your proxy server ended after the whole movie had left for "
                                "the site, before the site answered. The site may have received the movie and may "
                                "still publish it: look on the site before you upload it again."));
    }

    // The user's proxy answers the upload with a head that never ends: to
    // the CONNECT of the https feed, or to the proxy request of an http
    // one. The upload fails within a bound, and the row names the proxy.
    void aProxyAnswerWithoutEndEndsTheUpload_data()
    {
        QTest::addColumn<bool>("https");
        QTest::newRow("https, the tunnel's answer") << true;
        QTest::newRow("http, the proxy request's answer") << false;
    }

    void aProxyAnswerWithoutEndEndsTheUpload()
    {
        QFETCH(bool, https);
        TlsUploads tls(f, https);
        QVERIFY(tls.ok);
        NamedUploadHost named(f, "video-site.example");
        QVERIFY(named.ok);
        MwTest::EndlessAnswerProxy proxy(MwTest::EndlessAnswerProxy::HeaderLines);
        QVERIFY(proxy.listen());
        QNetworkProxy::setApplicationProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxy.port()));
        const auto noProxy = qScopeGuard([] { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); });
        const std::unique_ptr<VMovie> movie = f.movie(QStringLiteral("endless-proxy.mp4"), 1024 * 1024);
        const MwTest::PeakGrowth growth;
        UploadTaskList list{UploadConfig()};
        UploadTask* task = TaskFixture::task(list, *movie);
        list.add(task);
        QVERIFY(TaskFixture::waitForProgress(task, VBackgroundTask::ProgressFinished) && task->wait(20000));
        QCOMPARE(task->uploadResult(), UploadTask::UploadResultFailed);
        QCOMPARE(int(task->failureCause()), int(UploadTask::FailureProxyAnswer));
        QVERIFY(UploadListItemWidget::failureText(task->failureCause())
                    .startsWith(QStringLiteral("Your proxy server sent an answer longer than the program accepts.")));
        QCOMPARE(proxy.heads().size(), 1);
        QVERIFY(growth.bytes() < MwTest::kMaxRefusedGrowthBytes);
    }

    // The sign-in went through (directly here); the user's proxy then
    // refuses the upload's own request (its password changed meanwhile, or
    // it asks for a scheme this road does not speak): the row names the
    // proxy's refusal, never a missing connection, and nothing of the movie
    // went to the proxy.
    void aProxyThatRefusesTheUploadIsNamed_data()
    {
        QTest::addColumn<bool>("digest");
        QTest::newRow("Basic, another password") << false;
        QTest::newRow("Digest") << true;
    }
    void aProxyThatRefusesTheUploadIsNamed()
    {
        QFETCH(bool, digest);
        NamedUploadHost named(f, "video-site.example");
        QVERIFY(named.ok);
        const std::unique_ptr<VMovie> movie = f.movie(QStringLiteral("proxy-refuses-upload.mp4"), 512 * 1024);
        MwTest::ForwardingProxy proxy;
        if (digest)
            proxy.requireDigest("ann", "pw-3307");
        else
            proxy.requireCredentials("ann", "pw-changed");
        QVERIFY(proxy.listen());
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"),
                                                         proxy.port(), QStringLiteral("ann"), QStringLiteral("pw-3307")));
        const int uploadsBefore = f.site.uploadRequests().size();
        UploadTaskList list{UploadConfig()};
        UploadTask* task = runToEnd(list, *movie);
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        QVERIFY(task);
        QVERIFY(proxy.refusals() > 0);
        QCOMPARE(proxy.carried(), 0);
        QCOMPARE(f.site.uploadRequests().size(), uploadsBefore);
        QCOMPARE(task->uploadResult(), UploadTask::UploadResultFailed);
        QCOMPARE(int(task->failureCause()), int(UploadTask::FailureProxyRefused));
        QCOMPARE(UploadListItemWidget::failureText(task->failureCause()), SignInVerdict::proxyRefusedText());
        // The movie waited for the proxy's answer: none of it went out.
        QVERIFY(proxy.clientBytes() < 64 * 1024);
        if (digest) {
            for (const QByteArray& value : proxy.authorizations())
                QVERIFY(!value.toLower().startsWith("basic"));
        }
    }

    // The user's proxy refuses the proxy password of the preferences (407,
    // also once the credentials went): the row says that the proxy refused
    // the sign-in, not that the service could not be reached.
    void proxyThatRefusesItsSignInIsTold()
    {
        NamedUploadHost named(f, "video-site.example");
        QVERIFY(named.ok);
        const std::unique_ptr<VMovie> movie = f.movie(QStringLiteral("proxy-refuses.mp4"));
        UploadTaskList list{UploadConfig()};
        UploadTask* task = nullptr;
        int proxyRequests = 0;
        {
            MwTest::RefusingProxy proxy;
            QVERIFY(proxy.ok());
            task = runToEnd(list, *movie);
            proxyRequests = proxy.requestCount();
        }
        QVERIFY(task);
        QVERIFY(proxyRequests > 0);
        QCOMPARE(task->uploadResult(), UploadTask::UploadResultFailed);
        QCOMPARE(int(task->failureCause()), int(UploadTask::FailureProxyRefused));
        QCOMPARE(UploadListItemWidget::failureText(task->failureCause()),
                 SignInVerdict::proxyRefusedText());
        // The proxy is set in the settings file alone: the text names its
        // keys and the page of the preferences that shows that file.
        const QString text = SignInVerdict::proxyRefusedText();
        QVERIFY(text.contains(QLatin1String("\"proxy_username\"")));
        QVERIFY(text.contains(QLatin1String("\"proxy_password\"")));
        QVERIFY(text.contains(QLatin1String("Debug page of the preferences")));
        QVERIFY(!text.contains(QLatin1String("password in the preferences")));
    }

    void causesOfClientMessages_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("cause");
        QTest::newRow("connection") << "Network Connection Error" << int(UploadTask::FailureNoConnection);
        QTest::newRow("proxy") << "Proxy Connection Error" << int(UploadTask::FailureNoConnection);
        QTest::newRow("certificate") << "SSL Error" << int(UploadTask::FailureCertificateRefused);
        QTest::newRow("proxy sign-in") << "Proxy Authentication Error" << int(UploadTask::FailureProxyRefused);
        QTest::newRow("inactivity abort") << "Operation Aborted" << int(UploadTask::FailureTimeout);
        QTest::newRow("refused content") << "Remote Content Error" << int(UploadTask::FailureServiceRefused);
        QTest::newRow("other status") << "Unknown Error" << int(UploadTask::FailureServiceRefused);
    }

    void causesOfClientMessages()
    {
        QFETCH(QString, message);
        QTEST(int(UploadTask::causeOfClientMessage(message)), "cause");
    }

    void successPostsToTheWall_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("withText");
        QTest::newRow("with text") << QStringLiteral("My ride & more") << true;
        QTest::newRow("address alone") << QString() << false;
    }

    void successPostsToTheWall()
    {
        QFETCH(QString, text);
        QFETCH(bool, withText);
        FbUserInfo::getInstance()->setSessionKey(QString::fromLatin1(kFacebookToken));
        f.site.setUploadVideoId(QStringLiteral("wall01"));
        const std::unique_ptr<VMovie> movie = f.movie(QStringLiteral("wall.mp4"));
        movie->setShareToFacebook(true);
        movie->setFacebookDescription(text);
        UploadTaskList list{UploadConfig()};
        UploadTask* task = runToEnd(list, *movie);
        f.site.setUploadVideoId(QStringLiteral("fakeVideo01"));
        QVERIFY(task);
        QCOMPARE(task->uploadResult(), UploadTask::UploadResultSuccess);
        const QString url = f.watchUrl(QStringLiteral("wall01"));
        // The post goes on after the upload's end.
        QTRY_COMPARE_WITH_TIMEOUT(int(task->wallPost()), int(UploadTask::WallPostMade), 20000);
        const QList<MwTest::GraphPost> posts = f.graph.posts();
        QCOMPARE(posts.size(), 1);
        QCOMPARE(posts.first().field(QStringLiteral("message")), withText ? text + QLatin1Char('\n') + url : url);
        QCOMPARE(posts.first().field(QStringLiteral("access_token")), QString::fromLatin1(kFacebookToken));
    }

    void noPostWithoutTokenOrFacebookMark_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("marked");
        QTest::addColumn<int>("post");
        // A post asked for without a token is told as not made.
        QTest::newRow("empty token") << QString() << true << int(UploadTask::WallPostNotSignedIn);
        QTest::newRow("not marked") << QString::fromLatin1(kFacebookToken) << false << int(UploadTask::WallPostNone);
    }

    void noPostWithoutTokenOrFacebookMark()
    {
        QFETCH(QString, token);
        QFETCH(bool, marked);
        FbUserInfo::getInstance()->setSessionKey(token);
        const std::unique_ptr<VMovie> movie = f.movie(QStringLiteral("nopost.mp4"));
        movie->setShareToFacebook(marked);
        movie->setFacebookDescription(QStringLiteral("Look"));
        UploadTaskList list{UploadConfig()};
        UploadTask* task = runToEnd(list, *movie);
        QVERIFY(task);
        QCOMPARE(task->uploadResult(), UploadTask::UploadResultSuccess);
        QTest::qWait(200);
        QCOMPARE(f.graph.posts().size(), 0);
        QTEST(int(task->wallPost()), "post");
    }

    void canceledTaskPostsNothing()
    {
        FbUserInfo::getInstance()->setSessionKey(QString::fromLatin1(kFacebookToken));
        const std::unique_ptr<VMovie> movie = f.movie(QStringLiteral("canceled.mp4"));
        movie->setShareToFacebook(true);
        movie->setFacebookDescription(QStringLiteral("Look"));
        UploadTaskList list{UploadConfig()};
        UploadTask* task = TaskFixture::task(list, *movie, DirectSharingService::kTravlenUploadService);
        // Canceled after its start was decided, before its thread ran.
        task->abort();
        VWorkerThreads::start(task);
        QVERIFY(task->wait(20000));
        QCOMPARE(task->progressStatus(), 4);
        QCOMPARE(task->uploadResult(), UploadTask::UploadResultFailed);
        QTest::qWait(200);
        QCOMPARE(f.graph.posts().size(), 0);
    }

    // Facebook gives no answer: the upload and its thread end without
    // waiting for the post, which ends within its bound (the response
    // time-out and a margin), told as not answered; the upload stays a
    // success.
    void silentGraphStillFinishes()
    {
        MwTest::LogCapture capture;
        FbUserInfo::getInstance()->setSessionKey(QString::fromLatin1(kFacebookToken));
        f.graph.setAnswer(MwTest::HttpRoute::silent());
        const std::unique_ptr<VMovie> movie = f.movie(QStringLiteral("silent.mp4"));
        movie->setShareToFacebook(true);
        UploadTaskList list{UploadConfig()};
        UploadTask* task = runToEnd(list, *movie);
        QVERIFY(task);
        QCOMPARE(task->uploadResult(), UploadTask::UploadResultSuccess);
        QCOMPARE(task->progressStatus(), 4);
        QVERIFY(!task->isRunning());
        QTRY_COMPARE_WITH_TIMEOUT(int(task->wallPost()), int(UploadTask::WallPostNoAnswer), 20000);
        QCOMPARE(f.graph.posts().size(), 1);
        QCOMPARE(task->uploadResult(), UploadTask::UploadResultSuccess);
        QVERIFY(capture.contains(QStringLiteral("the Facebook post was not made")));
    }

    // The upload ends, its thread too, while Facebook holds its answer: the
    // post is under way then, and is made once Facebook answers.
    void theUploadEndsWhileItsPostWaits()
    {
        MwTest::HeldGraphService held;
        QVERIFY(held.ok());
        FacebookSettings slow(f, 60, held.url());
        QVERIFY(slow.ok);
        FbUserInfo::getInstance()->setSessionKey(QString::fromLatin1(kFacebookToken));
        const std::unique_ptr<VMovie> movie = f.movie(QStringLiteral("held-post.mp4"));
        movie->setShareToFacebook(true);
        movie->setFacebookDescription(QStringLiteral("Held"));
        UploadTaskList list{UploadConfig()};
        UploadTask* task = TaskFixture::task(list, *movie);
        int postAtTheEnd = -1;
        connect(task, &VBackgroundTask::progressStatusChanged, this, [&]() {
            if (task->progressStatus() == VBackgroundTask::ProgressFinished && postAtTheEnd < 0)
                postAtTheEnd = task->wallPost();
        });
        QSignalSpy postChanges(task, &UploadTask::wallPostChanged);
        list.add(task);
        QVERIFY(TaskFixture::waitForProgress(task, VBackgroundTask::ProgressFinished));
        QVERIFY(task->wait(20000));
        QCOMPARE(postAtTheEnd, int(UploadTask::WallPostUnderWay));
        QCOMPARE(task->uploadResult(), UploadTask::UploadResultSuccess);
        // Facebook has the post and holds its answer.
        QTRY_COMPARE_WITH_TIMEOUT(held.posts().size(), 1, 20000);
        QVERIFY(task->isWallPostUnderWay());
        QCOMPARE(held.posts().first().field(QStringLiteral("message")),
                 QStringLiteral("Held\n") + task->directUploadUrl());

        held.release();
        QTRY_COMPARE_WITH_TIMEOUT(int(task->wallPost()), int(UploadTask::WallPostMade), 20000);
        QCOMPARE(postChanges.count(), 1);
        QCOMPARE(held.posts().size(), 1);
    }

    // A post Facebook did not make is told with its cause, over plain http
    // and over TLS; the upload stays a success, and the kept message is
    // posted again on request.
    void aPostNotMadeIsTold_data()
    {
        QTest::addColumn<QString>("where"); // of the Graph API: "http", "https" or "closed"
        QTest::addColumn<bool>("scripted");
        QTest::addColumn<MwTest::HttpRoute>("answer");
        QTest::addColumn<int>("post");
        QTest::addColumn<int>("status");
        QTest::newRow("server error") << "http" << true << MwTest::HttpRoute::text(500, "busy")
                                      << int(UploadTask::WallPostRefused) << 500;
        QTest::newRow("refused, https")
            << "https" << true
            << MwTest::HttpRoute::text(403, R"({"error":{"message":"no permission"}})", "application/json")
            << int(UploadTask::WallPostRefused) << 403;
        QTest::newRow("an answer without the post's id")
            << "http" << true << MwTest::HttpRoute::text(200, "<html>portal</html>", "text/html")
            << int(UploadTask::WallPostUnconfirmed) << 200;
        QTest::newRow("closed without an answer, https") << "https" << true << MwTest::HttpRoute::closeEarly()
                                                         << int(UploadTask::WallPostNoAnswer) << 0;
        QTest::newRow("nobody listens") << "closed" << false << MwTest::HttpRoute()
                                        << int(UploadTask::WallPostNoConnection) << 0;
        QTest::newRow("made, https") << "https" << false << MwTest::HttpRoute() << int(UploadTask::WallPostMade)
                                     << 200;
    }

    void aPostNotMadeIsTold()
    {
        QFETCH(QString, where);
        QFETCH(bool, scripted);
        QFETCH(MwTest::HttpRoute, answer);
        QFETCH(int, post);
        if (!f.tlsSite) {
            TlsUploads start(f); // starts the TLS server; the uploads stay on the plain one
            QVERIFY(start.ok);
        }
        MwTest::FakeGraphService tlsGraph(&f.tlsServer);
        MwTest::FakeGraphService& graph = where == QLatin1String("https") ? tlsGraph : f.graph;
        QString graphUrl;
        if (where == QLatin1String("https"))
            graphUrl = f.tlsServer.httpsUrl(QString());
        else if (where == QLatin1String("closed"))
            graphUrl = QStringLiteral("http://127.0.0.1:%1").arg(MwTest::closedLoopbackPort());
        FacebookSettings settings(f, 2, graphUrl);
        QVERIFY(settings.ok);
        if (scripted)
            graph.setAnswer(answer);
        FbUserInfo::getInstance()->setSessionKey(QString::fromLatin1(kFacebookToken));
        const std::unique_ptr<VMovie> movie = f.movie(QStringLiteral("told.mp4"));
        movie->setShareToFacebook(true);
        movie->setFacebookDescription(QStringLiteral("Told"));
        UploadTaskList list{UploadConfig()};
        UploadTask* task = runToEnd(list, *movie);
        QVERIFY(task);
        QTRY_VERIFY_WITH_TIMEOUT(!task->isWallPostUnderWay(), 20000);
        QTEST(int(task->wallPost()), "post");
        QTEST(task->wallPostHttpStatus(), "status");
        QCOMPARE(task->uploadResult(), UploadTask::UploadResultSuccess);
        QCOMPARE(task->progressStatus(), 4);
        const bool made = post == UploadTask::WallPostMade;
        QCOMPARE(task->wallPostFailed(), !made);
        // The network layer sends a post again on a connection closed
        // without an answer: it reached Facebook at least once.
        QCOMPARE(graph.posts().isEmpty(), where == QLatin1String("closed"));
        if (made) {
            QVERIFY(!task->postToWallAgain());
            return;
        }

        // Posted again, where Facebook takes it now: the same message.
        graph.clearAnswer();
        settings.f.graphUrl = where == QLatin1String("https") ? graphUrl : QString();
        QVERIFY(f.reapplySettings());
        QVERIFY(task->postToWallAgain());
        QVERIFY(task->isWallPostUnderWay());
        QTRY_COMPARE_WITH_TIMEOUT(int(task->wallPost()), int(UploadTask::WallPostMade), 20000);
        const QList<MwTest::GraphPost> posts = graph.posts();
        QVERIFY(!posts.isEmpty());
        QCOMPARE(posts.last().field(QStringLiteral("message")), QStringLiteral("Told\n") + task->directUploadUrl());
        QCOMPARE(task->uploadResult(), UploadTask::UploadResultSuccess);
    }

    // A proxy that refuses its own sign-in is named as the post's cause:
    // Facebook was never reached (407 over http, a refused tunnel over
    // https), and the upload stays a success.
    void aPostRefusedByTheProxyNamesTheProxy_data()
    {
        QTest::addColumn<QString>("scheme");
        QTest::newRow("http") << "http";
        QTest::newRow("https") << "https";
    }

    void aPostRefusedByTheProxyNamesTheProxy()
    {
        QFETCH(QString, scheme);
        // A host of Facebook's own that only the proxy could carry: without
        // the proxy it cannot be looked up.
        FacebookSettings settings(f, 2, scheme + QStringLiteral("://graph.travlen.example"));
        QVERIFY(settings.ok);
        FbUserInfo::getInstance()->setSessionKey(QString::fromLatin1(kFacebookToken));
        const std::unique_ptr<VMovie> movie = f.movie(QStringLiteral("proxied.mp4"));
        movie->setShareToFacebook(true);
        movie->setFacebookDescription(QStringLiteral("Proxied"));
        UploadTaskList list{UploadConfig()};
        UploadTask* task = runToEnd(list, *movie);
        QVERIFY(task);
        QTRY_VERIFY_WITH_TIMEOUT(!task->isWallPostUnderWay(), 20000);
        QCOMPARE(task->uploadResult(), UploadTask::UploadResultSuccess);

        MwTest::RefusingProxy proxy;
        QVERIFY(proxy.ok());
        QVERIFY(task->postToWallAgain());
        QTRY_VERIFY_WITH_TIMEOUT(!task->isWallPostUnderWay(), 20000);
        QVERIFY(proxy.requestCount() > 0);
        QCOMPARE(int(task->wallPost()), int(UploadTask::WallPostProxyRefused));
        QVERIFY(task->wallPostFailed());
        QCOMPARE(UploadListItemWidget::wallPostFailureText(task->wallPost(), task->wallPostHttpStatus()),
                 SignInVerdict::proxyRefusedText());
        QCOMPARE(task->uploadResult(), UploadTask::UploadResultSuccess);
    }

private:
    TaskFixture f;
};

MW_TEST_MAIN(TestUploadTask)
#include "tst_uploadtask.moc"
