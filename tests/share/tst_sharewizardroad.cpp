// The share road end to end in the program's main window, offscreen: the
// File menu's "Share to YouTube..." over a movie selected in the Movies
// view, the clip suggestion and the share wizard driven by clicks, the
// Facebook sign-in (and the user's cancel while it waits), and the hand-off
// to the upload module or, for a clip, to the export queue first; a shared
// movie's upload runs to its end. The
// map, the maker's service with its Facebook token exchange, the Graph API
// and the video site are fakes on loopback servers.

#include "../app/AppTestMain.h"
#include "../ui/WindowCommandsFixture.h"
#include "ShareWizardFixture.h"

#include <FakeGraphService.h>
#include <FakeMakerService.h>
#include <FakeVideoSite.h>
#include <MapTestSupport.h>
#include <MwDuringWait.h>
#include <MwForwardingProxy.h>
#include <MwMessageRecord.h>
#include <MwRefusingProxy.h>
#include <MwRequestedPaths.h>

#include <AbstractSharingService.h>
#include <DirectSharingService.h>
#include <ImportTaskModel.h>
#include <MirrowscapeApplication.h>
#include <ImportTaskView.h>
#include <PlayerView.h>
#include <PreferencesDialog.h>
#include <FbUserInfo.h>
#include <QtFacebookLogin.h>
#include <SignInVerdict.h>
#include <VBusyWait.h>
#include <ShareClipSuggestionDialog.h>
#include <SimpleSignInDialog.h>
#include <SimpleSignInWidget.h>
#include <UploadDialog.h>
#include <UploadListItemWidget.h>
#include <UploadListWidget.h>
#include <UploadTask.h>
#include <UploadTaskList.h>
#include <YouTubeService.h>
#include <VEventList.h>
#include <VMovieList.h>
#include <VUser.h>

#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QNetworkProxy>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTimer>
#include <QToolButton>

using namespace ShareTest;

Q_DECLARE_METATYPE(MwTest::HttpRoute)

namespace
{
const char kSigningKey[] = "share-road-test-signing-key-0001";
const char kEmail[] = "rider@example.org";
const char kPassword[] = "pw-7";
// The rounds of refusals by the user's proxy in one process.
const int kRefusalRounds = 6;

// The Facebook sign-in windows on screen.
int visibleSignInWindows()
{
    int shown = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<FBConnectDialog*>(widget) && widget->isVisible())
            ++shown;
    }
    return shown;
}

ShareDialog* shownWizard()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* wizard = qobject_cast<ShareDialog*>(widget))
            if (wizard->isVisible())
                return wizard;
    }
    return nullptr;
}

struct InternetScope
{
    explicit InternetScope(bool have)
        : InternetScope(have ? VApplication::InternetAvailable : VApplication::InternetMissing)
    {
    }
    explicit InternetScope(VApplication::InternetState_t state) : previous(VApplication::internetState())
    {
        VApplication::setInternetState(state);
    }
    ~InternetScope() { VApplication::setInternetState(previous); }
    VApplication::InternetState_t previous;
};

const QString kFacebookNotChecked =
    QStringLiteral("box: Your Facebook sign-in could not be checked: the server did not answer.");

// The main window over a library of fixture movies, with every web peer
// faked, answering the share road's dialogs as the test says.
struct Road
{
    Road() : ready(map.ok() && web.start()) { graph.install(); }

    // Opens the main window over the movies added so far.
    bool start()
    {
        if (!ready)
            return false;
        const QString base = web.baseUrl();
        QStringList settings{
            "MapTileUrl=" + map.server.url(QStringLiteral("/tiles/{type}/{z}/{x}/{y}.png")),
            "MapGeocoderUrl=" + map.server.url(QStringLiteral("/geo")),
            "MapOnlineTestTimeout=3",
            QStringLiteral("TravlenComResponseTimeout=%1").arg(responseTimeout),
            QStringLiteral("RequestSigningSecret=\"%1\"").arg(QLatin1String(kSigningKey)),
            "FacebookServiceUrl=\""
                + (!facebookServiceSetUp          ? QString()
                   : facebookServiceUrl.isEmpty() ? base + "/facebook/"
                                                  : facebookServiceUrl)
                + "\"",
            "FacebookDialogUrl=\"" + (facebookDialogUrl.isEmpty() ? base + "/dialog/oauth" : facebookDialogUrl) + "\"",
            "FacebookCallbackUrl=\"" + base + "/facebook_callback\"",
            "FacebookSuccessUrl=\"" + base + "/\"",
            "FacebookGraphUrl=\"" + (graphUrl.isEmpty() ? base : graphUrl) + "\"",
            "FacebookAppId=\"123456789012345\""};
        for (const QByteArray& line : site.settingsLines().split('\n')) {
            if (line.trimmed().isEmpty())
                continue;
            if (!clientLoginUrl.isEmpty() && line.startsWith("YouTubeClientLoginUrl="))
                settings << "YouTubeClientLoginUrl=" + clientLoginUrl;
            else
                settings << QString::fromUtf8(line);
        }
        settings << moreSettings;
        window.reset(new WindowTest::Window(&movies, &events, settings, sharedSettings));
        window->respond = [this](const VModalResponder::Request& request) { return answer(request); };
        window->user.setCredentials(QString(), QString(), QString::fromLatin1(kEmail),
                                    QString::fromLatin1(kPassword), QStringLiteral("YouTube"));
        QtFacebookLogin::clearSession();
        return true;
    }
    ~Road()
    {
        window.reset();
        QtFacebookLogin::clearSession();
    }
    bool ok() const { return ready; }

    // The account's sign-in does not reach the shared YouTube client: signs
    // it in to the fake site with the account's YouTube credentials.
    bool signInYouTube()
    {
        site.addAccount(QString::fromLatin1(kEmail), QString::fromLatin1(kPassword), QStringLiteral("yt-token-1"));
        auto* client =
            static_cast<YouTubeService*>(DirectSharingService::getYouTubeService(&window->user)->mService);
        if (!client)
            return false;
        QSignalSpy over(client, &AbstractSharingService::authOver);
        client->authenticate();
        return over.wait(20000) && client->isAuthenticated();
    }

    // Facebook's sign-in page waits for the user: neither a success nor a
    // failure ends the sign-in window before the user does (a failure page
    // would close it at once, before a test could see it).
    void stayOnFacebooksDialog()
    {
        maker.setFault(QStringLiteral("/dialog/oauth"),
                       MwTest::HttpRoute::text(200, "<html><body><p>Log in to continue.</p></body></html>",
                                               "text/html"));
    }

    // The row of the task in an upload list over the window's queue.
    static UploadListItemWidget* rowOf(UploadListWidget& list, UploadTask* task)
    {
        for (UploadListItemWidget* row : list.findChildren<UploadListItemWidget*>()) {
            if (row->task() == task && list.layout()->indexOf(row) >= 0)
                return row;
        }
        return nullptr;
    }

    // A library movie of a fixture file of that length.
    VMovie* addMovie(const QString& name, int seconds)
    {
        const QString path = dir.filePath(name + QStringLiteral(".mp4"));
        if (!makeMovieFile(path, seconds))
            return nullptr;
        std::unique_ptr<VMovie> movie = openMovie(path);
        if (!movie)
            return nullptr;
        movie->setName(name);
        movie->setLength(qint64(seconds) * 1000, false);
        movie->save();
        movies.append(movie.get(), false);
        return movie.release();
    }

    // The File menu's "Share to YouTube..." over the movie selected in the
    // Movies view.
    void shareFromFileMenu(VMovie* movie)
    {
        window->selectMovies({movie});
        QAction* share = window->window->findChild<QAction*>(QStringLiteral("actionShareToYouTube"));
        QVERIFY(share);
        QVERIFY(share->isVisible());
        QVERIFY(share->isEnabled());
        QCOMPARE(share->text(), QStringLiteral("Share to YouTube..."));
        share->trigger();
    }

    int answer(const VModalResponder::Request& request)
    {
        if (auto* suggestion = qobject_cast<ShareClipSuggestionDialog*>(request.dialog)) {
            asked << QStringLiteral("suggestion");
            QTest::mouseClick(child<QPushButton>(suggestion, clipVideo ? "mPrefsOkButton" : "mShareClipCancelButton"),
                              Qt::LeftButton);
            return suggestion->result();
        }
        if (auto* wizard = qobject_cast<ShareDialog*>(request.dialog)) {
            asked << QStringLiteral("wizard");
            wizard->show();
            Wizard ui(wizard);
            if (fillWizard)
                fillWizard(ui);
            QTest::mouseClick(finishWizard ? ui.finish() : ui.cancel(), Qt::LeftButton);
            if (afterClick)
                afterClick();
            if (afterFinish && wizard->isVisible())
                afterFinish(ui);
            const int result = wizard->result();
            wizard->hide();
            return result;
        }
        if (auto* videoSignIn = qobject_cast<SimpleSignInDialog*>(request.dialog)) {
            asked << QStringLiteral("video sign-in");
            return signInToVideoSite ? signInToVideoSite(videoSignIn) : int(QDialog::Rejected);
        }
        asked << QStringLiteral("box: ") + (request.text.isEmpty() ? request.title : request.text);
        return int(QMessageBox::Ok);
    }

    MapTest::Services map;
    MwTest::TestServer web;
    bool ready;
    MwTest::FakeMakerService maker{&web};
    MwTest::FakeGraphService graph{&web};
    MwTest::FakeVideoSite site{web};
    QTemporaryDir dir;
    VMovieList movies;
    VEventList events;
    std::unique_ptr<WindowTest::Window> window;

    QStringList asked;
    // The maker's services' and Facebook's response time-out, in seconds,
    // and the Graph API's address (empty: the fake on the web server).
    int responseTimeout = 5;
    QString graphUrl;
    // The video site's sign-in address and Facebook's sign-in page (empty:
    // the fakes').
    QString clientLoginUrl;
    QString facebookDialogUrl;
    // A settings file names the maker's Facebook token service (false: an
    // empty address).
    bool facebookServiceSetUp = true;
    // The token service's address when set up (empty: the fake's).
    QString facebookServiceUrl;
    // Lines of the settings besides the services', and whether they are
    // the program's shared settings file (as the preferences save it).
    QStringList moreSettings;
    bool sharedSettings = false;
    bool clipVideo = false;
    bool finishWizard = true;
    std::function<void(const Wizard&)> fillWizard;
    // Runs when the wizard's Finish (or Cancel) click has returned.
    std::function<void()> afterClick;
    // Runs when the wizard is still open after Finish.
    std::function<void(const Wizard&)> afterFinish;
    // Answers the video site's sign-in dialog; none: it is cancelled.
    std::function<int(SimpleSignInDialog*)> signInToVideoSite;
};
// The video site's sign-in as the program runs it: the window's sign-in
// module asks the site, for the window's account and, through the dialog's
// widget (which checks what is typed on the application's account), for
// the application's. Neither account holds YouTube credentials. Undone when
// it goes.
struct VideoSignInScope
{
    explicit VideoSignInScope(Road& road) : account(mirrowscapeApp->user())
    {
        road.window->authentication.setAnswerFromStoredCredentials(false);
        road.window->user.signOut(QStringLiteral("YouTube"));
        account->signOut(QStringLiteral("YouTube"));
        previous = account->authenticationModule();
        account->setAuthenticationModule(&road.window->authentication);
    }
    ~VideoSignInScope() { account->setAuthenticationModule(previous); }

    VUser* account;
    VAccountSignIn* previous = nullptr;
};

// The share's own sign-in to the video site goes through the user's proxy,
// which refuses its sign-in (407; over https the refused tunnel has no
// status): the box names the proxy, not the connection, and the stored
// credentials stay.
void shareSignInRefusedByTheProxy(const QString& scheme)
{
    InternetScope internet(false);
    Road road;
    QVERIFY(road.ok());
    road.clientLoginUrl = scheme + QStringLiteral("://www.video-site.example/youtube/accounts/ClientLogin");
    VMovie* movie = road.addMovie(QStringLiteral("Agnel"), 3);
    QVERIFY(movie);
    QVERIFY(road.start());
    road.window->authentication.setAnswerFromStoredCredentials(false);
    MwTest::RefusingProxy proxy;
    QVERIFY(proxy.ok());
    road.finishWizard = false;
    road.shareFromFileMenu(movie);
    QVERIFY(proxy.requestCount() > 0);
    QCOMPARE(road.asked, QStringList{QStringLiteral("box: ") + SignInVerdict::proxyRefusedText()});
    QCOMPARE(road.window->user.password(QStringLiteral("YouTube")), QString::fromLatin1(kPassword));
    QVERIFY(road.window->queuedPaths().isEmpty());
}

// An upload waits behind a running one; meanwhile the client's sign-in
// lapsed and the user's proxy refuses its own sign-in (407 over http, a
// refused tunnel over https). When the running upload ends, the waiting
// one's sign-in check meets the proxy's refusal: its row names the proxy,
// the upload ends with its retry link, and the proxy is not asked again;
// the account keeps its credentials.
void queuedUploadsCheckRefusedByTheProxy(const QString& scheme)
{
    InternetScope internet(true);
    Road road;
    QVERIFY(road.ok());
    VMovie* movie = road.addMovie(QStringLiteral("Lautaret"), 3);
    QVERIFY(movie);
    QVERIFY(road.start());
    QVERIFY(road.signInYouTube());
    UploadListWidget rows(&road.window->upload, nullptr);
    road.shareFromFileMenu(movie);
    QCOMPARE(road.asked, QStringList{"wizard"});
    UploadTaskList* queue = road.window->upload.taskList();
    QCOMPARE(queue->size(), 2);
    UploadTask* task = queue->at(1);
    QCOMPARE(task->activeStatus(), int(VBackgroundTask::ActiveWaiting));

    // The client's sign-in lapses (an answer cut short), and the site's
    // address is now one that only the proxy could carry.
    auto* client = static_cast<YouTubeService*>(DirectSharingService::getYouTubeService(nullptr)->mService);
    road.web.setRoute("POST", QString::fromLatin1(MwTest::FakeVideoSite::kClientLoginPath),
                      MwTest::HttpRoute::closeEarly());
    QSignalSpy over(client, &AbstractSharingService::authOver);
    client->authenticate();
    QVERIFY(over.wait(20000));
    QVERIFY(!client->isAuthenticated());
    road.site.setClientLoginByAccount();
    VAppSettings::applicationSettings()->setValue(
        QStringLiteral("YouTubeClientLoginUrl"),
        scheme + QStringLiteral("://www.video-site.example/youtube/accounts/ClientLogin"));
    road.window->authentication.setAnswerFromStoredCredentials(false);
    road.window->upload.setNetworkRecheckInterval(100);
    MwTest::RefusingProxy proxy;
    QVERIFY(proxy.ok());

    road.window->heldUpload->finish(UploadTask::UploadResultSuccess);
    QTRY_COMPARE_WITH_TIMEOUT(int(task->progressStatus()), int(VBackgroundTask::ProgressFinished), 20000);
    QVERIFY(proxy.requestCount() > 0);
    QCOMPARE(task->uploadResult(), UploadTask::UploadResultFailed);
    QCOMPARE(task->failureCause(), UploadTask::FailureProxyRefused);
    UploadListItemWidget* row = Road::rowOf(rows, task);
    QVERIFY(row);
    QTRY_VERIFY(row->findChild<QLabel*>(QStringLiteral("mStatusLabel"))->text().contains(
        SignInVerdict::proxyRefusedText()));
    QVERIFY(row->findChild<QLabel*>(QStringLiteral("mShowOnlineLabel"))->text().contains(
        QStringLiteral("href=\"retry\"")));
    QCOMPARE(road.window->user.password(QStringLiteral("YouTube")), QString::fromLatin1(kPassword));
    QCOMPARE(road.site.uploadRequests().size(), 0);
}

} // namespace

class TestShareWizardRoad : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(MediaFixtures::ffmpegAvailable());
    }

    void shareToYouTubeWithFacebook()
    {
        InternetScope internet(true);
        Road road;
        QVERIFY(road.ok());
        VMovie* movie = road.addMovie(QStringLiteral("Galibier"), 90);
        QVERIFY(movie);
        QVERIFY(road.start());
        QVERIFY(road.signInYouTube());
        // The upload window's list, over the queue the window hands uploads to.
        UploadListWidget rows(&road.window->upload, nullptr);
        road.maker.setFacebookToken(QtFacebookLogin::getFacebookLoginUuid(VAppSettings::applicationSettings()),
                                    QStringLiteral("fb-token-1"));
        road.fillWizard = [](const Wizard& ui) {
            ui.typeTitle(QStringLiteral("Col du Galibier"));
            ui.description()->setPlainText(QStringLiteral("Top of the #col du  #alps"));
            ui.category()->setCurrentText(QStringLiteral("Travel & Events"));
            ui.tickFacebook(QStringLiteral("Made it to the top"));
        };
        road.shareFromFileMenu(movie);
        // 90 s: no clip suggestion.
        QCOMPARE(road.asked, QStringList{"wizard"});
        QCOMPARE(movie->name(), QStringLiteral("Col du Galibier"));
        QCOMPARE(movie->descriptionWithHashTags(), QStringLiteral("Top of the #col du  #alps"));
        QCOMPARE(movie->description(), QStringLiteral("Top of the col du  alps"));
        QCOMPARE(movie->tags(), QStringLiteral("col du,alps"));
        QCOMPARE(movie->youtubeCategory(), QStringLiteral("Travel & Events"));
        // The token exchange answered with a token: the post stays on.
        QVERIFY(movie->shareToFacebook());
        QCOMPARE(movie->facebookDescription(), QStringLiteral("Made it to the top"));
        // One task queued behind the running one; the module shows its window.
        QCOMPARE(road.window->queuedPaths(), QStringList{movie->path()});
        QVERIFY(road.window->window->uploadDialog()->isVisible());
        QVERIFY(!road.window->window->haveSubView(SubViewShareWizard));
        UploadTaskList* queue = road.window->upload.taskList();
        QCOMPARE(queue->size(), 2);
        UploadTask* task = queue->at(0) == road.window->heldUpload ? queue->at(1) : queue->at(0);
        QCOMPARE(task->serviceName(), DirectSharingService::kYouTubeUploadService);

        // The running upload ends; the shared one goes to the fake site.
        road.window->heldUpload->finish(UploadTask::UploadResultSuccess);
        QTRY_COMPARE_WITH_TIMEOUT(int(task->progressStatus()), int(VBackgroundTask::ProgressFinished), 60000);
        QCOMPARE(task->uploadResult(), UploadTask::UploadResultSuccess);
        const QList<MwTest::RecordedRequest> uploads = road.site.uploadRequests();
        QCOMPARE(uploads.size(), 1);
        const QString entry = QString::fromUtf8(uploads.first().body);
        QVERIFY2(entry.contains(QStringLiteral("<media:title type='plain'>Col du Galibier</media:title>")),
                 qPrintable(entry.left(2000)));
        QVERIFY(entry.contains(QStringLiteral("<media:description type='plain'>Top of the col du  alps"
                                              "</media:description>")));
        QVERIFY(entry.contains(QStringLiteral("<media:keywords>col du,alps, Travlen</media:keywords>")));
        QVERIFY(entry.contains(QRegularExpression(QStringLiteral("categories\\.cat'>Travel\\s*</media:category>"))));

        // The wall post: the Facebook text, a line break and the watch address.
        QTRY_COMPARE_WITH_TIMEOUT(road.graph.posts().size(), 1, 20000);
        QCOMPARE(road.graph.posts().first().field(QStringLiteral("message")),
                 QStringLiteral("Made it to the top\n") + road.site.watchUrl() + QStringLiteral("?v=fakeVideo01"));

        // The upload list's row shows the success.
        QVERIFY(Road::rowOf(rows, task));
        QTRY_COMPARE(Road::rowOf(rows, task)->findChild<QLabel*>(QStringLiteral("mStatusLabel"))->text(),
                     QStringLiteral("Your story has been uploaded and the video is now being processed..."));
    }

    // The share's own YouTube sign-in decides whether the server could be
    // contacted, whatever was recorded before it: an answer opens the
    // wizard, no answer says "Could Not Contact Server" (and keeps the
    // credentials), and an answer that is a failure of the site says so.
    void shareSignsInWithNoConnectionRecordedBefore_data()
    {
        QTest::addColumn<int>("status"); // 0: the site closes without an answer; 200: it answers
        QTest::addColumn<QStringList>("asked");
        QTest::newRow("the site answers") << 200 << QStringList{"wizard"};
        QTest::newRow("the site closes without an answer")
            << 0 << QStringList{"box: Unable to contact the server. Please check your Internet connection, or try "
                                "again later."};
        QTest::newRow("the site fails (503)")
            << 503 << QStringList{"box: YouTube is failing at the moment. Please try again later."};
    }
    void shareSignsInWithNoConnectionRecordedBefore()
    {
        QFETCH(int, status);
        QFETCH(QStringList, asked);
        const bool answered = status == 200;
        InternetScope internet(false);
        Road road;
        QVERIFY(road.ok());
        VMovie* movie = road.addMovie(QStringLiteral("Izoard"), 3);
        QVERIFY(movie);
        QVERIFY(road.start());
        // The sign-in goes to the fake site through the program's own client.
        road.window->authentication.setAnswerFromStoredCredentials(false);
        road.site.addAccount(QString::fromLatin1(kEmail), QString::fromLatin1(kPassword), QStringLiteral("yt-token-1"));
        if (status == 0)
            road.web.setRoute("POST", QString::fromLatin1(MwTest::FakeVideoSite::kClientLoginPath),
                              MwTest::HttpRoute::closeEarly());
        else if (!answered)
            road.site.setClientLoginReply("Error=ServiceUnavailable\n", status);
        road.finishWizard = false;
        road.shareFromFileMenu(movie);
        // The network layer may try a connection closed without an answer once more.
        const int logins = road.site.clientLoginRequests().size();
        QVERIFY(logins == 1 || (status == 0 && logins == 2));
        QCOMPARE(VApplication::haveInternet(), answered);
        QCOMPARE(road.asked, asked);
        if (!answered)
            QCOMPARE(road.window->user.password(QStringLiteral("YouTube")), QString::fromLatin1(kPassword));
    }

    // The share's own sign-in to the video site goes through the user's
    // proxy, which refuses its sign-in (407; over https the refused tunnel
    // has no status): the box names the proxy, not the connection, and the
    // stored credentials stay.
    void shareSignInThroughARefusingProxyNamesTheProxy_data()
    {
        QTest::addColumn<QString>("scheme");
        QTest::newRow("http") << "http";
        QTest::newRow("https") << "https";
    }
    void shareSignInThroughARefusingProxyNamesTheProxy()
    {
        QFETCH(QString, scheme);
        shareSignInRefusedByTheProxy(scheme);
    }

    // The video site's https sign-in meets a certificate nobody vouches
    // for: the share's own sign-in with the stored credentials, and the
    // sign-in dialog's with typed ones, say that the site's identity could
    // not be verified, not that there is no connection. Nothing reaches the
    // site, and the stored credentials stay.
    void aRefusedCertificateOfTheVideoSiteIsNamed_data()
    {
        QTest::addColumn<bool>("typed");
        QTest::newRow("the share's own sign-in") << false;
        QTest::newRow("the sign-in dialog") << true;
    }
    void aRefusedCertificateOfTheVideoSiteIsNamed()
    {
        QFETCH(bool, typed);
        InternetScope internet(true);
        QByteArray pem;
        QByteArray key;
        if (!MwTest::makeSelfSignedCertificate(&pem, &key))
            QSKIP("the openssl program is not available");
        MwTest::TestServer tls;
        QVERIFY(tls.startTls(pem, key));
        MwTest::FakeVideoSite tlsSite(tls);
        tlsSite.addAccount(QString::fromLatin1(kEmail), QString::fromLatin1(kPassword), QStringLiteral("yt-token-1"));
        Road road;
        QVERIFY(road.ok());
        road.clientLoginUrl = tls.httpsUrl(QString::fromLatin1(MwTest::FakeVideoSite::kClientLoginPath));
        VMovie* movie = road.addMovie(QStringLiteral("Agnel"), 3);
        QVERIFY(movie);
        QVERIFY(road.start());
        road.window->authentication.setAnswerFromStoredCredentials(false);
        std::unique_ptr<VideoSignInScope> videoSignIn;
        if (typed)
            videoSignIn = std::make_unique<VideoSignInScope>(road);
        road.signInToVideoSite = [&](SimpleSignInDialog* dialog) {
            SimpleSignInWidget* widget = dialog->ui().mSignInRegisterWidget;
            dialog->show();
            widget->mSignInEmailEdit->setText(QString::fromLatin1(kEmail));
            widget->mSignInPasswordEdit->setText(QStringLiteral("typed-pw-77"));
            widget->mTravlenSignInButton->click();
            QTest::mouseClick(dialog->ui().mPrefsCancelButton, Qt::LeftButton);
            return dialog->QDialog::result();
        };
        road.finishWizard = false;
        road.shareFromFileMenu(movie);
        const QString told = QStringLiteral("box: The identity of YouTube could not be verified: the certificate of "
                                            "its server was refused. Check the date and time of this computer, or "
                                            "try again on another network.");
        const QStringList expected = typed ? QStringList{QStringLiteral("video sign-in"), told} : QStringList{told};
        QCOMPARE(road.asked, expected);
        QVERIFY(tlsSite.clientLoginRequests().isEmpty());
        QVERIFY(road.window->queuedPaths().isEmpty());
        if (!typed)
            QCOMPARE(road.window->user.password(QStringLiteral("YouTube")), QString::fromLatin1(kPassword));
    }

    // File > Sign Out from Facebook while the maker's service cannot be
    // reached (a server failure, no answer): the user is told, and the
    // command stays, so the sign-out can be tried again. The service still
    // holds the ended session's token, yet the window's checks fetch it no
    // more, and the next share with a Facebook post opens Facebook's sign-in
    // window: the post goes out with the token of that new sign-in, never
    // with the ended session's. A sign-out that reaches the service ends
    // the session there too, and the command greys out, without a word.
    void aSignOutThatDidNotReachTheServiceIsToldAndTriedAgain_data()
    {
        QTest::addColumn<MwTest::HttpRoute>("answer");
        QTest::newRow("server failure") << MwTest::HttpRoute::text(503, "busy");
        QTest::newRow("no answer") << MwTest::HttpRoute::closeEarly();
    }
    void aSignOutThatDidNotReachTheServiceIsToldAndTriedAgain()
    {
        QFETCH(MwTest::HttpRoute, answer);
        InternetScope internet(true);
        Road road;
        QVERIFY(road.ok());
        VMovie* movie = road.addMovie(QStringLiteral("Izoard"), 3);
        QVERIFY(movie);
        QVERIFY(road.start());
        QVERIFY(road.signInYouTube());
        const QString id = QtFacebookLogin::getFacebookLoginUuid(VAppSettings::applicationSettings());
        const QString exchangePath = QStringLiteral("/facebook/access_token/") + id;
        const QString logoutPath = QStringLiteral("/facebook/log_out/") + id;
        road.maker.setFacebookToken(id, QStringLiteral("fb-token-1"));
        ApplicationWindow* window = road.window->window;
        QAction* signOut = window->findChild<QAction*>(QStringLiteral("actionSignOutFromFacebook"));
        QVERIFY(signOut);
        // The window's own checks, as upload progress asks them; each waits
        // for the one under way.
        const auto checksEnded = [window]() {
            return window->findChildren<QtFacebookLogin*>(QString(), Qt::FindDirectChildrenOnly).isEmpty();
        };
        const auto check = [&]() {
            window->setLoginOutEnabled();
            return signOut->isEnabled();
        };
        QTRY_VERIFY(check());
        const QString told = QStringLiteral("box: Your sign-out from Facebook did not reach the Travlen service: the "
                                            "server did not answer.");

        // Told, and tried again: the same answer, told again.
        road.maker.setFault(logoutPath, answer);
        for (int attempt = 1; attempt <= 2; ++attempt) {
            signOut->trigger();
            QCOMPARE(road.asked.size(), attempt);
            QVERIFY2(road.asked.last().startsWith(told), qPrintable(road.asked.last()));
            QVERIFY(signOut->isEnabled());
            QVERIFY(FbUserInfo::getInstance()->getSessionKey().isEmpty());
        }
        // The service answers again (the routes of the fakes on its server
        // back as they were).
        road.maker.clearFaults();
        road.graph.install();
        road.site.setClientLoginByAccount();
        road.site.setUploadAnswerByDefault();
        QCOMPARE(road.maker.facebookToken(id), QStringLiteral("fb-token-1"));
        const int exchanges = MwTest::requestedPaths(road.web).count(exchangePath);
        window->setLoginOutEnabled();
        QTRY_VERIFY(checksEnded());
        QVERIFY(signOut->isEnabled());
        QCOMPARE(MwTest::requestedPaths(road.web).count(exchangePath), exchanges);
        QVERIFY(FbUserInfo::getInstance()->getSessionKey().isEmpty());

        // The next share signs in anew through Facebook's window.
        road.asked.clear();
        road.fillWizard = [](const Wizard& ui) { ui.tickFacebook(QStringLiteral("Over the Izoard")); };
        const int signInPages = MwTest::requestedPaths(road.web).count(QStringLiteral("/dialog/oauth"));
        road.shareFromFileMenu(movie);
        QCOMPARE(road.asked, QStringList{"wizard"});
        QCOMPARE(MwTest::requestedPaths(road.web).count(QStringLiteral("/dialog/oauth")), signInPages + 1);
        QVERIFY(movie->shareToFacebook());
        const QString renewed = road.maker.facebookToken(id);
        QVERIFY(!renewed.isEmpty());
        QVERIFY(renewed != QLatin1String("fb-token-1"));
        UploadTaskList* queue = road.window->upload.taskList();
        QCOMPARE(queue->size(), 2);
        UploadTask* task = queue->at(1);
        road.window->heldUpload->finish(UploadTask::UploadResultSuccess);
        QTRY_COMPARE_WITH_TIMEOUT(int(task->progressStatus()), int(VBackgroundTask::ProgressFinished), 60000);
        QCOMPARE(task->uploadResult(), UploadTask::UploadResultSuccess);
        QTRY_COMPARE_WITH_TIMEOUT(int(task->wallPost()), int(UploadTask::WallPostMade), 20000);
        const QList<MwTest::GraphPost> posts = road.graph.posts();
        QCOMPARE(posts.size(), 1);
        QCOMPARE(posts.first().field(QStringLiteral("access_token")), renewed);

        // A sign-out that reaches the service: nothing to tell.
        road.asked.clear();
        QTRY_VERIFY(check());
        signOut->trigger();
        QVERIFY(road.asked.isEmpty());
        QVERIFY(!signOut->isEnabled());
        QCOMPARE(road.maker.facebookLogouts(), QStringList{id});
        QVERIFY(road.maker.facebookToken(id).isEmpty());
        QVERIFY(!QtFacebookLogin::signOutPending());
    }

    // A video-site upload waits behind a running one; meanwhile the site's
    // client has lost its sign-in, and the user's proxy now refuses its own
    // sign-in (407 over http, a refused tunnel over https). When the
    // running upload ends, the waiting one's sign-in check meets the
    // proxy's refusal: its row names the proxy, the upload ends with its
    // retry link, and the proxy is not asked again; the account keeps its
    // credentials.
    void aQueuedUploadsSignInRefusedByTheProxyNamesTheProxy_data()
    {
        QTest::addColumn<QString>("scheme");
        QTest::newRow("http") << "http";
        QTest::newRow("https") << "https";
    }
    void aQueuedUploadsSignInRefusedByTheProxyNamesTheProxy()
    {
        QFETCH(QString, scheme);
        queuedUploadsCheckRefusedByTheProxy(scheme);
    }

    // Round after round in one process, the share's sign-in and then a
    // queued upload's sign-in check meet the user's proxy refusing them
    // (the network layer asking the program for the proxy's credentials
    // each time): each is told as the proxy's refusal, no reply reports its
    // end twice ("must only be called once"), and the process goes on.
    void aProxyRefusingRoundAfterRoundIsToldEachTime_data()
    {
        QTest::addColumn<QString>("scheme");
        QTest::newRow("http") << "http";
        QTest::newRow("https") << "https";
    }
    void aProxyRefusingRoundAfterRoundIsToldEachTime()
    {
        QFETCH(QString, scheme);
        MwTest::MessageRecord messages;
        const QString twice = QStringLiteral("this method must only be called once");
        const int before = MwTest::MessageRecord::count(twice);
        for (int round = 1; round <= kRefusalRounds; ++round) {
            shareSignInRefusedByTheProxy(scheme);
            if (QTest::currentTestFailed())
                return qWarning("The share's sign-in failed in round %d.", round);
            queuedUploadsCheckRefusedByTheProxy(scheme);
            if (QTest::currentTestFailed())
                return qWarning("The queued upload's check failed in round %d.", round);
            QVERIFY2(MwTest::MessageRecord::count(twice) == before,
                     qPrintable(QStringLiteral("round %1: %2").arg(round).arg(
                         MwTest::MessageRecord::messages().filter(twice).join(QLatin1Char('\n')))));
        }
    }

    // An upload waits behind a running one; meanwhile the video site's
    // sign-in address has moved behind a certificate this computer does
    // not trust. When the running upload ends, the waiting one's sign-in
    // check meets the refused certificate once: the upload ends, its row
    // names the site's identity with the retry link, no check follows,
    // nothing reaches the site over the refused connection, and the
    // account keeps its credentials.
    void aQueuedUploadsSignInOverARefusedCertificateNamesTheSitesIdentity()
    {
        InternetScope internet(true);
        QByteArray pem;
        QByteArray key;
        if (!MwTest::makeSelfSignedCertificate(&pem, &key))
            QSKIP("the openssl program is not available");
        MwTest::TestServer tls;
        QVERIFY(tls.startTls(pem, key));
        MwTest::FakeVideoSite tlsSite(tls);
        tlsSite.addAccount(QString::fromLatin1(kEmail), QString::fromLatin1(kPassword), QStringLiteral("yt-token-1"));
        Road road;
        QVERIFY(road.ok());
        VMovie* movie = road.addMovie(QStringLiteral("Vars"), 3);
        QVERIFY(movie);
        QVERIFY(road.start());
        QVERIFY(road.signInYouTube());
        UploadListWidget rows(&road.window->upload, nullptr);
        road.shareFromFileMenu(movie);
        QCOMPARE(road.asked, QStringList{"wizard"});
        UploadTaskList* queue = road.window->upload.taskList();
        QCOMPARE(queue->size(), 2);
        UploadTask* task = queue->at(1);
        QCOMPARE(task->activeStatus(), int(VBackgroundTask::ActiveWaiting));

        // The client's sign-in lapses (an answer cut short), and the site's
        // sign-in is now behind the untrusted certificate.
        auto* client = static_cast<YouTubeService*>(DirectSharingService::getYouTubeService(nullptr)->mService);
        road.web.setRoute("POST", QString::fromLatin1(MwTest::FakeVideoSite::kClientLoginPath),
                          MwTest::HttpRoute::closeEarly());
        QSignalSpy over(client, &AbstractSharingService::authOver);
        client->authenticate();
        QVERIFY(over.wait(20000));
        QVERIFY(!client->isAuthenticated());
        road.site.setClientLoginByAccount();
        VAppSettings::applicationSettings()->setValue(
            QStringLiteral("YouTubeClientLoginUrl"),
            tls.httpsUrl(QString::fromLatin1(MwTest::FakeVideoSite::kClientLoginPath)));
        road.window->authentication.setAnswerFromStoredCredentials(false);
        road.window->upload.setNetworkRecheckInterval(100);
        // Every sign-in check of the site: each meets the certificate.
        int checks = 0;
        int refusals = 0;
        connect(client, &AbstractSharingService::authOver, this, [&checks] { ++checks; });
        connect(client, &AbstractSharingService::error, this, [&refusals](const QString& message) {
            if (SignInVerdict::isCertificateRefusalMessage(message))
                ++refusals;
        });
        const auto disconnectClient = qScopeGuard([&] { disconnect(client, nullptr, this, nullptr); });

        road.window->heldUpload->finish(UploadTask::UploadResultSuccess);
        QTRY_COMPARE_WITH_TIMEOUT(int(task->progressStatus()), int(VBackgroundTask::ProgressFinished), 20000);
        QCOMPARE(task->uploadResult(), UploadTask::UploadResultFailed);
        QCOMPARE(task->failureCause(), UploadTask::FailureCertificateRefused);
        // The client tells of the refused certificate at once, and that
        // ends the check's wait; the check's own end (authOver) follows when
        // the network layer ends the request, which a busy machine may post
        // after the upload has ended.
        QTRY_COMPARE_WITH_TIMEOUT(checks, 1, 20000);
        QCOMPARE(refusals, 1);
        // Nothing is due again: the queue holds no upload that waits.
        QVERIFY(!road.window->upload.isNetworkRecheckPending());
        road.window->upload.runNextPendingTask();
        QCOMPARE(checks, 1);

        UploadListItemWidget* row = Road::rowOf(rows, task);
        QVERIFY(row);
        QTRY_COMPARE(row->findChild<QLabel*>(QStringLiteral("mStatusLabel"))->text(),
                     QStringLiteral("<span style=\"color:red\">Failed!</span> The identity of the site could not be "
                                    "verified: the certificate of its server was refused. Check the date and time of "
                                    "this computer, or try again on another network."));
        QVERIFY(row->findChild<QLabel*>(QStringLiteral("mShowOnlineLabel"))->text().contains(
            QStringLiteral("href=\"retry\"")));
        QCOMPARE(tls.requestCount(), 0);
        QVERIFY(tlsSite.clientLoginRequests().isEmpty());
        QCOMPARE(road.site.uploadRequests().size(), 0);
        QCOMPARE(road.window->user.password(QStringLiteral("YouTube")), QString::fromLatin1(kPassword));

        // Once the site's sign-in is one this computer trusts again, the
        // retry signs in and uploads the movie.
        VAppSettings::applicationSettings()->setValue(QStringLiteral("YouTubeClientLoginUrl"),
                                                      road.site.clientLoginUrl());
        const quint64 upload = task->uploadId();
        row->onLinkActivated(QStringLiteral("retry"));
        UploadTask* retry = queue->taskOfUpload(upload);
        QVERIFY(retry && retry != task);
        QTRY_COMPARE_WITH_TIMEOUT(int(retry->progressStatus()), int(VBackgroundTask::ProgressFinished), 20000);
        QCOMPARE(retry->uploadResult(), UploadTask::UploadResultSuccess);
        QCOMPARE(road.site.uploadRequests().size(), 1);
        QCOMPARE(refusals, 1);
        QCOMPARE(tls.requestCount(), 0);
    }

    // The user's proxy refuses the share's sign-in: the password of the
    // settings is wrong, and the box sends the user to the preferences.
    // There the settings page (shown with Shift and Ctrl held) gets the
    // right password and is saved. The next share signs in through the
    // proxy with it at once, without a restart: neither the settings read
    // at the start nor the site's sign-in, whose client lives for the whole
    // run, hold on to the refused password.
    void aProxyPasswordMendedInThePreferencesIsUsedAtOnce()
    {
        InternetScope internet(true);
        MwTest::ForwardingProxy proxy;
        proxy.requireCredentials("ann", "right-pw-2");
        QVERIFY(proxy.listen());
        Road road;
        QVERIFY(road.ok());
        // An address of the site's own, over http, which only the proxy
        // carries (to the fake site).
        road.clientLoginUrl =
            QStringLiteral("http://www.video-site.example:%1/youtube/accounts/ClientLogin").arg(road.web.port());
        road.moreSettings = QStringList{QStringLiteral("proxy_on=yes"), QStringLiteral("proxy_host=127.0.0.1"),
                             QStringLiteral("proxy_port=%1").arg(proxy.port()), QStringLiteral("proxy_username=ann"),
                             QStringLiteral("proxy_password=wrong-pw-1")};
        road.sharedSettings = true;
        VMovie* movie = road.addMovie(QStringLiteral("Vars"), 3);
        QVERIFY(movie);
        QVERIFY(road.start());
        const auto noProxy = qScopeGuard([] { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); });
        QCOMPARE(QNetworkProxy::applicationProxy().password(), QStringLiteral("wrong-pw-1"));
        road.site.addAccount(QString::fromLatin1(kEmail), QString::fromLatin1(kPassword), QStringLiteral("yt-token-1"));
        road.window->authentication.setAnswerFromStoredCredentials(false);
        road.finishWizard = false;
        road.shareFromFileMenu(movie);
        QCOMPARE(road.asked, QStringList{QStringLiteral("box: ") + SignInVerdict::proxyRefusedText()});
        QVERIFY(proxy.refusals() > 0);
        QCOMPARE(proxy.carried(), 0);

        // The preferences' settings page, mended and saved; then OK.
        PreferencesDialog::setModifierSourceForTesting(
            []() { return Qt::KeyboardModifiers(Qt::ShiftModifier | Qt::ControlModifier); });
        const auto modifiers = qScopeGuard([] { PreferencesDialog::setModifierSourceForTesting({}); });
        road.asked.clear();
        road.window->respond = [&road](const VModalResponder::Request& request) {
            auto* preferences = qobject_cast<PreferencesDialog*>(request.dialog);
            if (!preferences)
                return road.answer(request);
            road.asked << QStringLiteral("preferences");
            preferences->show();
            QTest::mouseClick(child<QToolButton>(preferences, "mDebugButton"), Qt::LeftButton);
            auto* text = child<QPlainTextEdit>(preferences, "mIniTextEdit");
            QString settings = text->toPlainText();
            settings.replace(QStringLiteral("wrong-pw-1"), QStringLiteral("right-pw-2"));
            text->setPlainText(settings);
            QTest::mouseClick(child<QPushButton>(preferences, "mSaveIniButton"), Qt::LeftButton);
            QTest::mouseClick(child<QPushButton>(preferences, "mPrefsOkButton"), Qt::LeftButton);
            return preferences->result();
        };
        QVERIFY(road.window->window->showPreferences(QString()));
        QCOMPARE(road.asked, QStringList{"preferences"});
        road.window->respond = [&road](const VModalResponder::Request& request) { return road.answer(request); };

        road.asked.clear();
        road.shareFromFileMenu(movie);
        QCOMPARE(road.asked, QStringList{"wizard"});
        QVERIFY(proxy.carried() > 0);
        auto* client = static_cast<YouTubeService*>(DirectSharingService::getYouTubeService(nullptr)->mService);
        QVERIFY(client->isAuthenticated());
    }

    // The user closes the Facebook sign-in window while its page is still
    // loading, and the page fails only after the close (while the share
    // asks the maker's service once more): the close is the user's, told
    // nothing, and the upload is queued without the post.
    void facebookSignInClosedWhileItsPageLoads()
    {
        InternetScope internet(true);
        QSemaphore closed;
        MwTest::TestServer pages;
        QVERIFY(pages.start());
        pages.setRoute("GET", QStringLiteral("/dialog/oauth"),
                       MwTest::HttpRoute::handledBy([&closed](const MwTest::RecordedRequest&) {
                           closed.tryAcquire(1, 20000);
                           return MwTest::HttpRoute::text(
                               503, "<html><body><p>Service Unavailable</p></body></html>", "text/html");
                       }));
        Road road;
        QVERIFY(road.ok());
        road.facebookDialogUrl = pages.url(QStringLiteral("/dialog/oauth"));
        VMovie* movie = road.addMovie(QStringLiteral("Glandon"), 3);
        QVERIFY(movie);
        QVERIFY(road.start());
        // No token: the service says so, and takes its time after the close.
        MwTest::HttpRoute noToken = MwTest::HttpRoute::text(200, R"({"result":"NO"})", "application/json");
        noToken.delayMs = 1000;
        road.maker.setFault(QStringLiteral("/facebook/access_token/")
                                + QtFacebookLogin::getFacebookLoginUuid(VAppSettings::applicationSettings()),
                            noToken);
        road.fillWizard = [](const Wizard& ui) { ui.tickFacebook(QStringLiteral("Look")); };
        int closes = 0;
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<FBConnectDialog*>(widget);
                if (dialog && dialog->isVisible() && pages.requestCount() > 0) {
                    ++closes;
                    dialog->reject();
                    closed.release();
                }
            }
        });
        closer.start(20);
        road.shareFromFileMenu(movie);
        closed.release();
        QCOMPARE(closes, 1);
        QCOMPARE(road.asked, QStringList{"wizard"});
        QVERIFY(!movie->shareToFacebook());
        QCOMPARE(road.window->queuedPaths(), QStringList{movie->path()});
    }

    void facebookSignInCancelled()
    {
        InternetScope internet(true);
        Road road;
        QVERIFY(road.ok());
        VMovie* movie = road.addMovie(QStringLiteral("Vercors"), 3);
        QVERIFY(movie);
        QVERIFY(road.start());
        // No token for this installation: Finish opens the sign-in window,
        // whose page goes nowhere; the user closes it.
        road.stayOnFacebooksDialog();
        road.fillWizard = [](const Wizard& ui) { ui.tickFacebook(QStringLiteral("Look")); };
        FacebookSignInCloser closer;
        road.shareFromFileMenu(movie);
        QCOMPARE(closer.closed, 1);
        QCOMPARE(road.asked, QStringList{"wizard"});
        QVERIFY(!movie->shareToFacebook());
        QCOMPARE(movie->facebookDescription(), QString());
        QCOMPARE(road.window->queuedPaths(), QStringList{movie->path()});
    }

    // The maker's service gives no answer of its own about the Facebook
    // token (a server failure, a portal's page): without a session the user
    // is told, no Facebook window opens, and the wizard stays open with
    // everything typed and the movie untouched; clearing the Facebook box
    // then shares without the post. A session of earlier in the run is
    // kept, and the post with it, after one question to the service; a kept
    // session whose token has expired is no sign-in.
    void facebookWithoutTheServicesAnswer_data()
    {
        QTest::addColumn<MwTest::HttpRoute>("answer");
        QTest::addColumn<QString>("expiry"); // of a session of earlier; empty: none
        QTest::newRow("server error") << MwTest::HttpRoute::text(500, "busy") << QString();
        QTest::newRow("a portal's page") << MwTest::FakeMakerService::notJson() << QString();
        QTest::newRow("server error, a session of earlier")
            << MwTest::HttpRoute::text(500, "busy") << QStringLiteral("2030-01-01T00:00:00");
        QTest::newRow("server error, an expired session of earlier")
            << MwTest::HttpRoute::text(500, "busy") << QStringLiteral("2020-01-01T00:00:00");
    }
    void facebookWithoutTheServicesAnswer()
    {
        QFETCH(MwTest::HttpRoute, answer);
        QFETCH(QString, expiry);
        const bool sessionBefore = expiry.startsWith(QLatin1String("2030"));
        InternetScope internet(true);
        Road road;
        QVERIFY(road.ok());
        VMovie* movie = road.addMovie(QStringLiteral("Lautaret"), 3);
        QVERIFY(movie);
        QVERIFY(road.start());
        const QString loginId = QtFacebookLogin::getFacebookLoginUuid(VAppSettings::applicationSettings());
        road.maker.setFault(QStringLiteral("/facebook/access_token/") + loginId, answer);
        if (!expiry.isEmpty()) {
            // Signed in earlier in the run; the token is not fresh any more.
            FbUserInfo::getInstance()->setSessionKey(QStringLiteral("fb-token-earlier"));
            FbUserInfo::getInstance()->setSessionTimeout(expiry);
        }
        // The window checks the Facebook sign-in once it has started up
        // (after a timer) and after the video-site sign-in: the wizard's
        // exchanges are counted once both have ended.
        bool startedUp = false;
        QObject::connect(road.window->window, &ApplicationWindow::startupAuthorizationComplete, road.window->window,
                         [&startedUp] { startedUp = true; });
        // The token exchanges that the first Finish asked for.
        auto exchangesSoFar = [&road] {
            int count = 0;
            for (const MwTest::RecordedRequest& request : road.web.requests())
                count += request.path.startsWith("/facebook/access_token/") ? 1 : 0;
            return count;
        };
        int exchangesBefore = -1;
        int exchanges = -1;
        road.afterClick = [&] {
            if (exchanges < 0)
                exchanges = exchangesSoFar() - exchangesBefore;
        };
        road.fillWizard = [&](const Wizard& ui) {
            ui.typeTitle(QStringLiteral("Col du Lautaret"));
            ui.tickFacebook(QStringLiteral("Windy up here"));
            // The window's own checks of the Facebook sign-in have ended.
            QTRY_VERIFY(startedUp);
            QTRY_VERIFY(road.window->window->findChildren<QtFacebookLogin*>(QString(), Qt::FindDirectChildrenOnly)
                            .isEmpty());
            exchangesBefore = exchangesSoFar();
        };
        bool keptOpen = false;
        int windowsSeen = 0;
        road.afterFinish = [&](const Wizard& ui) {
            windowsSeen = visibleSignInWindows();
            keptOpen = ui.facebook()->isChecked() && ui.facebookText()->toPlainText() == QLatin1String("Windy up here")
                       && ui.title()->text() == QLatin1String("Col du Lautaret") && !movie->shareToFacebook()
                       && movie->name() == QLatin1String("Lautaret") && road.window->queuedPaths().isEmpty();
            // The user shares without the post.
            ui.tabs()->setCurrentIndex(1);
            QCoreApplication::sendPostedEvents();
            clickBox(ui.facebook());
            QTest::mouseClick(ui.finish(), Qt::LeftButton);
        };
        road.shareFromFileMenu(movie);
        QCOMPARE(road.window->queuedPaths(), QStringList{movie->path()});
        QCOMPARE(movie->name(), QStringLiteral("Col du Lautaret"));
        QCOMPARE(windowsSeen, 0);
        QCOMPARE(visibleSignInWindows(), 0);
        QCOMPARE(exchanges, 1);
        if (sessionBefore) {
            QCOMPARE(road.asked, QStringList{"wizard"});
            QVERIFY(movie->shareToFacebook());
            QCOMPARE(movie->facebookDescription(), QStringLiteral("Windy up here"));
            QCOMPARE(FbUserInfo::getInstance()->getSessionKey(), QStringLiteral("fb-token-earlier"));
            return;
        }
        QCOMPARE(road.asked.size(), 2);
        QCOMPARE(road.asked.first(), QStringLiteral("wizard"));
        QVERIFY2(road.asked.last().startsWith(kFacebookNotChecked), qPrintable(road.asked.last()));
        QVERIFY(road.asked.last().contains(QStringLiteral("what you typed is kept")));
        QVERIFY(keptOpen);
        QVERIFY(!movie->shareToFacebook());
    }

    // The maker's token service shows a certificate this computer does not
    // trust: the share's Facebook check says that the service's identity
    // could not be verified, not that it did not answer. Nothing is shared
    // yet, what was typed is kept, and the share goes on without the post.
    void facebookCheckOverARefusedCertificateNamesIt()
    {
        InternetScope internet(true);
        QByteArray pem;
        QByteArray key;
        if (!MwTest::makeSelfSignedCertificate(&pem, &key))
            QSKIP("the openssl program is not available");
        MwTest::TestServer tls;
        QVERIFY(tls.startTls(pem, key));
        tls.setDefaultRoute(MwTest::HttpRoute::text(200, "{\"result\":\"OK\"}", "application/json"));
        Road road;
        QVERIFY(road.ok());
        road.facebookServiceUrl = tls.httpsUrl(QStringLiteral("/facebook/"));
        VMovie* movie = road.addMovie(QStringLiteral("Galibier"), 3);
        QVERIFY(movie);
        QVERIFY(road.start());
        road.fillWizard = [&](const Wizard& ui) {
            ui.typeTitle(QStringLiteral("Col du Galibier"));
            ui.tickFacebook(QStringLiteral("Cold up here"));
        };
        bool keptOpen = false;
        road.afterFinish = [&](const Wizard& ui) {
            keptOpen = ui.facebook()->isChecked() && ui.facebookText()->toPlainText() == QLatin1String("Cold up here")
                       && ui.title()->text() == QLatin1String("Col du Galibier") && !movie->shareToFacebook()
                       && road.window->queuedPaths().isEmpty();
            ui.tabs()->setCurrentIndex(1);
            QCoreApplication::sendPostedEvents();
            clickBox(ui.facebook());
            QTest::mouseClick(ui.finish(), Qt::LeftButton);
        };
        road.shareFromFileMenu(movie);
        QCOMPARE(road.asked.size(), 2);
        QCOMPARE(road.asked.first(), QStringLiteral("wizard"));
        const QString told = road.asked.last();
        QVERIFY2(told.startsWith(QStringLiteral("box: Your Facebook sign-in could not be checked. The identity of "
                                                "the Travlen service could not be verified")),
                 qPrintable(told));
        QVERIFY2(!told.contains(QStringLiteral("did not answer")), qPrintable(told));
        QVERIFY2(told.contains(QStringLiteral("what you typed is kept")), qPrintable(told));
        QVERIFY(keptOpen);
        QCOMPARE(tls.requestCount(), 0);
        QCOMPARE(road.window->queuedPaths(), QStringList{movie->path()});
        QVERIFY(!movie->shareToFacebook());
    }

    // The Facebook post cannot be made although the user did not decline
    // it: the maker's service hands out no token after the user signed in
    // on Facebook's pages, or says yes without one, or Facebook's page
    // reports a failure. The user is told why, and the wizard stays open
    // with everything typed and the movie untouched; clearing the Facebook
    // box then shares without the post.
    void facebookPostThatCannotBeMadeIsTold_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("why");
        QTest::newRow("no token after the sign-in") << "callback stores nothing"
                                                    << "The Travlen service handed out no permission to post on your "
                                                       "Facebook wall.";
        QTest::newRow("yes without a token") << "exchange without token"
                                             << "The Travlen service handed out no permission to post on your "
                                                "Facebook wall.";
        QTest::newRow("Facebook's page fails") << "dialog fails" << "Facebook did not sign you in.";
        QTest::newRow("Facebook's page answers 503")
            << "dialog 503"
            << "Facebook did not sign you in. Facebook's sign-in page answered with an error (HTTP 503).";
        QTest::newRow("Facebook's page cannot be loaded")
            << "dialog closes" << "Facebook did not sign you in. Facebook's sign-in page could not be loaded.";
        QTest::newRow("no address of the service")
            << "no service" << "This program's settings name no address of the Travlen service for Facebook posts";
    }
    void facebookPostThatCannotBeMadeIsTold()
    {
        QFETCH(QString, fault);
        QFETCH(QString, why);
        InternetScope internet(true);
        Road road;
        QVERIFY(road.ok());
        VMovie* movie = road.addMovie(QStringLiteral("Bonette"), 3);
        QVERIFY(movie);
        road.facebookServiceSetUp = fault != QLatin1String("no service");
        QVERIFY(road.start());
        const QString loginId = QtFacebookLogin::getFacebookLoginUuid(VAppSettings::applicationSettings());
        if (fault == QLatin1String("callback stores nothing"))
            road.maker.setFault(QStringLiteral("/facebook_callback"), MwTest::HttpRoute::redirect(302, "/"));
        else if (fault == QLatin1String("exchange without token"))
            road.maker.setFault(QStringLiteral("/facebook/access_token/") + loginId,
                                MwTest::HttpRoute::text(200, R"({"result":"OK"})", "application/json"));
        else if (fault == QLatin1String("dialog 503"))
            road.maker.setFault(QStringLiteral("/dialog/oauth"),
                                MwTest::HttpRoute::text(503, "<html><body><p>Service Unavailable</p></body></html>",
                                                        "text/html"));
        else if (fault == QLatin1String("dialog closes"))
            road.maker.setFault(QStringLiteral("/dialog/oauth"), MwTest::HttpRoute::closeEarly());
        else if (fault == QLatin1String("dialog fails"))
            road.maker.setFacebookDialogRefuses(true);
        road.fillWizard = [](const Wizard& ui) {
            ui.typeTitle(QStringLiteral("Cime de la Bonette"));
            ui.tickFacebook(QStringLiteral("Highest road"));
        };
        bool keptOpen = false;
        int windowsSeen = -1;
        road.afterFinish = [&](const Wizard& ui) {
            windowsSeen = visibleSignInWindows();
            keptOpen = ui.facebook()->isChecked() && ui.facebookText()->toPlainText() == QLatin1String("Highest road")
                       && ui.title()->text() == QLatin1String("Cime de la Bonette") && !movie->shareToFacebook()
                       && movie->name() == QLatin1String("Bonette") && road.window->queuedPaths().isEmpty();
            // The user shares without the post.
            ui.tabs()->setCurrentIndex(1);
            QCoreApplication::sendPostedEvents();
            clickBox(ui.facebook());
            QTest::mouseClick(ui.finish(), Qt::LeftButton);
        };
        road.shareFromFileMenu(movie);
        QCOMPARE(road.asked.size(), 2);
        QCOMPARE(road.asked.first(), QStringLiteral("wizard"));
        QVERIFY2(road.asked.last().startsWith(QStringLiteral("box: ") + why), qPrintable(road.asked.last()));
        QVERIFY(road.asked.last().contains(QStringLiteral("what you typed is kept")));
        QVERIFY(keptOpen);
        QCOMPARE(windowsSeen, 0);
        QCOMPARE(road.window->queuedPaths(), QStringList{movie->path()});
        QCOMPARE(movie->name(), QStringLiteral("Cime de la Bonette"));
        QVERIFY(!movie->shareToFacebook());
    }

    // Facebook holds its answer to the wall post of a shared movie whose
    // upload has ended: a second share goes through the wizard meanwhile
    // and its upload is queued, its row there, at once; once Facebook
    // answers, the post is made.
    void aSecondShareIsTakenWhileAPostIsMade()
    {
        InternetScope internet(true);
        // Facebook takes the post and answers only when the test lets it.
        MwTest::HeldGraphService held;
        QVERIFY(held.ok());
        Road road;
        QVERIFY(road.ok());
        road.responseTimeout = 60;
        road.graphUrl = held.url();
        VMovie* first = road.addMovie(QStringLiteral("Galibier"), 3);
        VMovie* second = road.addMovie(QStringLiteral("Izoard"), 4);
        QVERIFY(first && second);
        QVERIFY(road.start());
        QVERIFY(road.signInYouTube());
        UploadListWidget rows(&road.window->upload, nullptr);
        road.maker.setFacebookToken(QtFacebookLogin::getFacebookLoginUuid(VAppSettings::applicationSettings()),
                                    QStringLiteral("fb-token-1"));
        road.fillWizard = [](const Wizard& ui) { ui.tickFacebook(QStringLiteral("First over the top")); };
        road.shareFromFileMenu(first);
        UploadTaskList* queue = road.window->upload.taskList();
        QCOMPARE(queue->size(), 2);
        UploadTask* posted = queue->at(1);
        road.window->heldUpload->finish(UploadTask::UploadResultSuccess);
        QTRY_COMPARE_WITH_TIMEOUT(int(posted->progressStatus()), int(VBackgroundTask::ProgressFinished), 60000);
        QCOMPARE(posted->uploadResult(), UploadTask::UploadResultSuccess);
        QVERIFY(posted->isWallPostUnderWay());
        QTRY_COMPARE_WITH_TIMEOUT(held.posts().size(), 1, 20000);

        road.asked.clear();
        road.fillWizard = nullptr;
        // The same road as the File menu's, for a movie the view does not
        // show next to the first (as the player view's share button takes it).
        QList<VObject*> objects{second};
        road.window->window->handleObjects(objects, HandleObjectShare, nullptr, QStringLiteral("YouTube"));
        QCOMPARE(road.asked, QStringList{"wizard"});
        QCOMPARE(road.window->queuedPaths(), (QStringList{first->path(), second->path()}));
        QCOMPARE(queue->size(), 3);
        QVERIFY(Road::rowOf(rows, queue->at(2)));
        QVERIFY(posted->isWallPostUnderWay());

        held.release();
        QTRY_COMPARE_WITH_TIMEOUT(int(posted->wallPost()), int(UploadTask::WallPostMade), 20000);
        QCOMPARE(held.posts().size(), 1);
        QCOMPARE(held.posts().first().field(QStringLiteral("message")),
                 QStringLiteral("First over the top\n") + posted->directUploadUrl());
        QTRY_COMPARE(Road::rowOf(rows, posted)->findChild<QLabel*>(QStringLiteral("mStatusLabel"))->text(),
                     QStringLiteral("Your story has been uploaded and the video is now being processed..."));
    }

    // Cancel, Escape or close while Share waits for the Facebook sign-in
    // (or for the token exchange before it): the wizard ends with 0 and takes
    // the sign-in window with it; nothing is queued and the movie is neither
    // changed nor saved. A second Share press meanwhile opens no second
    // sign-in window.
    void cancelDuringTheFacebookSignIn_data()
    {
        QTest::addColumn<int>("how");
        QTest::addColumn<bool>("duringExchange"); // the token exchange before the window
        MwTest::addUserEndRows("the sign-in window", false);
        MwTest::addUserEndRows("the token exchange", true);
    }
    void cancelDuringTheFacebookSignIn()
    {
        QFETCH(int, how);
        QFETCH(bool, duringExchange);
        InternetScope internet(true);
        Road road;
        QVERIFY(road.ok());
        VMovie* movie = road.addMovie(QStringLiteral("Chartreuse"), 3);
        QVERIFY(movie);
        QVERIFY(road.start());
        // No token for this installation, and a sign-in page that goes
        // nowhere (or an exchange that never answers): Share waits until the
        // user acts.
        road.stayOnFacebooksDialog();
        if (duringExchange) {
            const QString loginId = QtFacebookLogin::getFacebookLoginUuid(VAppSettings::applicationSettings());
            road.maker.setFault(QStringLiteral("/facebook/access_token/") + loginId, MwTest::HttpRoute::silent());
        }
        road.fillWizard = [](const Wizard& ui) {
            ui.typeTitle(QStringLiteral("Changed"));
            ui.tickFacebook(QStringLiteral("Look"));
        };
        auto exchanges = [&road] {
            int count = 0;
            for (const MwTest::RecordedRequest& request : road.web.requests())
                count += request.path.startsWith("/facebook/access_token/") ? 1 : 0;
            return count;
        };
        bool shareOff = false;
        int windowsAfterSecondPress = -1;
        auto shareWaits = [] { return shownWizard() && shownWizard()->busyWait()->isBusy(); };
        MwTest::DuringWait during([&] { return shareWaits() && (duringExchange ? exchanges() > 0 : visibleSignInWindows() > 0); },
                                  [&] {
                                      ShareDialog* wizard = shownWizard();
                                      Wizard ui(wizard);
                                      // Busy: Share off, the wait cursor on.
                                      shareOff = !ui.finish()->isEnabled()
                                                 && wizard->cursor().shape() == Qt::WaitCursor;
                                      QTest::mouseClick(ui.finish(), Qt::LeftButton);
                                      QTest::keyClick(wizard, Qt::Key_Return);
                                      QMetaObject::invokeMethod(wizard, "onFinishButtonClicked");
                                      windowsAfterSecondPress = visibleSignInWindows();
                                      MwTest::endByUser(wizard, ui.cancel(), how);
                                  });
        road.shareFromFileMenu(movie);
        QVERIFY(during.acted());
        QVERIFY(shareOff);
        QCOMPARE(windowsAfterSecondPress, duringExchange ? 0 : 1);
        QCOMPARE(road.asked, QStringList{"wizard"});
        QCOMPARE(visibleSignInWindows(), 0);
        QVERIFY(road.window->queuedPaths().isEmpty());
        QVERIFY(!road.window->window->uploadDialog()->isVisible());
        QVERIFY(!road.window->window->haveSubView(SubViewShareWizard));
        QCOMPARE(movie->name(), QStringLiteral("Chartreuse"));
        QVERIFY(!movie->shareToFacebook());
        QCOMPARE(movie->facebookDescription(), QString());
        std::unique_ptr<VMovie> reopened = openMovie(movie->path());
        QVERIFY(reopened);
        QCOMPARE(reopened->name(), QStringLiteral("Chartreuse"));
    }

    // Cancel, Escape or close while the video site checks the credentials
    // typed in its sign-in dialog: the share goes no further, nothing is
    // stored or queued and no box follows, also when the site answers
    // (accepting) after the cancel.
    void cancelDuringTheVideoSiteSignIn_data()
    {
        QTest::addColumn<int>("how");
        MwTest::addUserEndRows("the video-site sign-in");
    }
    void cancelDuringTheVideoSiteSignIn()
    {
        QFETCH(int, how);
        InternetScope internet(true);
        Road road;
        QVERIFY(road.ok());
        VMovie* movie = road.addMovie(QStringLiteral("Galibier"), 3);
        QVERIFY(movie);
        QVERIFY(road.start());
        VideoSignInScope videoSignIn(road);
        VUser* account = videoSignIn.account;
        const QString typedPassword = QStringLiteral("typed-pw-77");
        road.site.addAccount(QString::fromLatin1(kEmail), typedPassword, QStringLiteral("yt-token-1"));
        auto arrived = std::make_shared<QSemaphore>();
        auto letGo = std::make_shared<QSemaphore>();
        road.web.setRoute("POST", QString::fromLatin1(MwTest::FakeVideoSite::kClientLoginPath),
                          MwTest::HttpRoute::handledBy([arrived, letGo](const MwTest::RecordedRequest&) {
                              arrived->release();
                              letGo->tryAcquire(1, 10000);
                              return MwTest::HttpRoute::text(200, "Auth=yt-token-1\nYouTubeUser=rider\n");
                          }));
        bool acted = false;
        road.signInToVideoSite = [&](SimpleSignInDialog* dialog) {
            SimpleSignInWidget* widget = dialog->ui().mSignInRegisterWidget;
            dialog->show();
            widget->mSignInEmailEdit->setText(QString::fromLatin1(kEmail));
            widget->mSignInPasswordEdit->setText(typedPassword);
            MwTest::DuringWait during([&] { return arrived->available() > 0; },
                                      [&] {
                                          MwTest::endByUser(dialog, dialog->ui().mPrefsCancelButton, how);
                                          letGo->release();
                                      });
            widget->mTravlenSignInButton->click();
            acted = during.acted();
            return dialog->QDialog::result();
        };
        road.shareFromFileMenu(movie);
        QVERIFY(acted);
        QCOMPARE(road.asked, QStringList{"video sign-in"});
        QVERIFY(!road.window->user.haveCredentials(QStringLiteral("YouTube")));
        QVERIFY(!account->haveCredentials(QStringLiteral("YouTube")));
        QVERIFY(road.window->queuedPaths().isEmpty());
        QVERIFY(!road.window->window->haveSubView(SubViewShareWizard));
        QVERIFY(VApplication::haveInternet());
    }

    // With the connection never checked (no update server asked, no
    // sign-in yet), the video site's sign-in dialog left by Cancel ends the
    // share with nothing more shown, and an e-mail typed without "@" is
    // named as what it is, under the field, before anything is sent.
    void videoSignInWithTheConnectionNeverChecked_data()
    {
        QTest::addColumn<QString>("typedEmail"); // empty: Cancel at once
        QTest::newRow("Cancel") << QString();
        QTest::newRow("an e-mail without \"@\", then Cancel") << QStringLiteral("rider.example.org");
    }
    void videoSignInWithTheConnectionNeverChecked()
    {
        QFETCH(QString, typedEmail);
        InternetScope internet(VApplication::InternetUnknown);
        Road road;
        QVERIFY(road.ok());
        VMovie* movie = road.addMovie(QStringLiteral("Iseran"), 3);
        QVERIFY(movie);
        QVERIFY(road.start());
        VideoSignInScope videoSignIn(road);
        QString shownInline;
        road.signInToVideoSite = [&](SimpleSignInDialog* dialog) {
            SimpleSignInWidget* widget = dialog->ui().mSignInRegisterWidget;
            dialog->show();
            if (!typedEmail.isEmpty()) {
                widget->mSignInEmailEdit->setText(typedEmail);
                widget->mSignInPasswordEdit->setText(QStringLiteral("typed-pw-77"));
                widget->mTravlenSignInButton->click();
                shownInline = widget->mSignInErrorLabel->isVisible() ? widget->mSignInErrorLabel->text() : QString();
            }
            QTest::mouseClick(dialog->ui().mPrefsCancelButton, Qt::LeftButton);
            return dialog->QDialog::result();
        };
        road.shareFromFileMenu(movie);
        QCOMPARE(road.asked, QStringList{"video sign-in"});
        QCOMPARE(shownInline, typedEmail.isEmpty() ? QString() : QStringLiteral("Please enter a valid email address."));
        QVERIFY(road.site.clientLoginRequests().isEmpty());
        QVERIFY(road.window->queuedPaths().isEmpty());
        QCOMPARE(VApplication::internetState(), VApplication::InternetUnknown);
    }

    void clipSuggestion_data()
    {
        QTest::addColumn<bool>("playerCurrent");
        QTest::addColumn<bool>("clipVideo");
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<bool>("queued");
        QTest::newRow("Clip Video from the Movies view: the player opens")
            << false << true << QStringList{"suggestion"} << false;
        QTest::newRow("Clip Video in the player: nothing opens")
            << true << true << QStringList{"suggestion"} << false;
        QTest::newRow("No thanks: the wizard") << false << false << QStringList{"suggestion", "wizard"} << true;
    }
    void clipSuggestion()
    {
        QFETCH(bool, playerCurrent);
        QFETCH(bool, clipVideo);
        QFETCH(QStringList, asked);
        QFETCH(bool, queued);
        InternetScope internet(true);
        Road road;
        QVERIFY(road.ok());
        VMovie* movie = road.addMovie(QStringLiteral("Long"), 150);
        VMovie* other = road.addMovie(QStringLiteral("Other"), 2);
        QVERIFY(movie && other);
        QVERIFY(road.start());
        road.clipVideo = clipVideo;
        MainStackedWidget* stack = road.window->window->mainStackedWidget();
        QList<VObject*> objects{movie};
        if (playerCurrent) {
            QList<VObject*> open{other};
            QVERIFY(stack->handleObjects(open, HandleObjectOpen));
            QCOMPARE(int(stack->currentViewType()), int(MainViewPlayer));
            // The player view's share button takes the same road.
            road.window->window->handleObjects(objects, HandleObjectShare, nullptr, QStringLiteral("YouTube"));
        } else {
            road.shareFromFileMenu(movie);
        }
        QCOMPARE(road.asked, asked);
        QCOMPARE(road.window->queuedPaths().contains(movie->path()), queued);
        if (clipVideo) {
            QCOMPARE(int(stack->currentViewType()), int(MainViewPlayer));
            auto* player = qobject_cast<PlayerView*>(stack->currentView());
            QVERIFY(player);
            // Opened for the clip; in the player, the movie shown stays.
            QCOMPARE(player->movie(), playerCurrent ? other : movie);
        }
    }

    void aClipIsExportedBeforeItIsQueued()
    {
        InternetScope internet(true);
        Road road;
        QVERIFY(road.ok());
        VMovie* movie = road.addMovie(QStringLiteral("Clip"), 4);
        QVERIFY(movie);
        movie->setStartTimeOffset(1.0f);
        movie->setStopTimeOffset(2.0f);
        movie->setUploadSegmentOnly(false);
        QVERIFY(road.start());
        road.shareFromFileMenu(movie);
        QCOMPARE(road.asked, QStringList{"wizard"});
        // The page chose the segment; the export queue has it first.
        QVERIFY(movie->uploadSegmentOnly());
        QVERIFY(road.window->queuedPaths().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!road.window->window->isImporting(), 60000);
        QTRY_COMPARE_WITH_TIMEOUT(road.window->queuedPaths().size(), 1, 10000);
        const QString clip = road.window->queuedPaths().first();
        QVERIFY(clip != movie->path());
        QCOMPARE(QFileInfo(clip).fileName(), QFileInfo(movie->path()).fileName());
        QVERIFY(QFileInfo::exists(clip));
        QVERIFY(road.window->window->uploadDialog()->isVisible());
    }

    void cancelLeavesTheMovieAlone()
    {
        InternetScope internet(true);
        Road road;
        QVERIFY(road.ok());
        VMovie* movie = road.addMovie(QStringLiteral("Kept"), 3);
        QVERIFY(movie);
        movie->setDescriptionWithHashTags(QStringLiteral("As it was #before"));
        movie->setYouTubeCategory(QStringLiteral("Comedy"));
        QVERIFY(road.start());
        road.finishWizard = false;
        road.fillWizard = [](const Wizard& ui) {
            ui.typeTitle(QStringLiteral("Changed"));
            ui.description()->setPlainText(QStringLiteral("Changed #after"));
            clickBox(ui.privacy());
            ui.category()->setCurrentText(QStringLiteral("Music"));
        };
        road.shareFromFileMenu(movie);
        QCOMPARE(road.asked, QStringList{"wizard"});
        QCOMPARE(movie->name(), QStringLiteral("Kept"));
        QCOMPARE(movie->descriptionWithHashTags(), QStringLiteral("As it was #before"));
        QCOMPARE(movie->youtubeCategory(), QStringLiteral("Comedy"));
        QVERIFY(!movie->youtubePrivateMovie());
        QVERIFY(road.window->queuedPaths().isEmpty());
        QVERIFY(!road.window->window->uploadDialog()->isVisible());
        std::unique_ptr<VMovie> reopened = openMovie(movie->path());
        QVERIFY(reopened);
        QCOMPARE(reopened->name(), QStringLiteral("Kept"));
    }
};

MW_APP_TEST_MAIN(TestShareWizardRoad)
#include "tst_sharewizardroad.moc"
