// The main window's share road: the size and length checks, the clip
// suggestion, the sign-in and connection checks, the share wizard and the
// hand-off to the upload queue or the export queue; the sharing sub-views
// and the upload window.

#include "ApplicationWindowFixture.h"

#include <ImportTaskModel.h>
#include <ImportTaskView.h>
#include <MainStackedWidget.h>
#include <DirectSharingService.h>
#include <MapTestSupport.h>
#include <MwTestSupport.h>
#include <OAuthDialog.h>
#include <ShareClipSuggestionDialog.h>
#include <ShareDialog.h>
#include <SignInDialog.h>
#include <SimpleSignInDialog.h>
#include <UploadDialog.h>
#include <VApplication.h>

#include <QtTest>

namespace
{
// What the share road asked, in order: the dialog classes, and the message
// boxes as "box: " and their title or text.
struct ShareAnswers
{
    // Compared as a whole with each row's expected list, so one dialog too many or too few, or the
    // same dialogs in another order, fails the row.
    QStringList asked;
    // Kept out of asked, so the expected lists hold only the steps of the road.
    QStringList thumbnailErrors;
    // "reject" returns Rejected before the dialog's choice is touched; any value other than "clip"
    // leaves mClipVideo false.
    QString clipAnswer = QStringLiteral("whole");  // "whole", "clip" or "reject"
    bool finishWizard = true;
    // Empty until a wizard is answered; shareRoad checks it only on rows whose expected list holds
    // "wizard".
    QString wizardService;

    ShareAnswers()
    {
        // The order of the checks matters: the two dialog classes are recognised first, then the
        // thumbnail box by its title, and anything else is logged as a box and answered Ok.
        VModalResponder::setResponder([this](const VModalResponder::Request& request) {
            if (auto* suggestion = qobject_cast<ShareClipSuggestionDialog*>(request.dialog)) {
                asked << QStringLiteral("suggestion");
                if (clipAnswer == QLatin1String("reject"))
                    return int(QDialog::Rejected);
                suggestion->mClipVideo = clipAnswer == QLatin1String("clip");
                return int(QDialog::Accepted);
            }
            if (auto* wizard = qobject_cast<ShareDialog*>(request.dialog)) {
                asked << QStringLiteral("wizard");
                wizardService = wizard->uploadServiceName();
                return int(finishWizard ? QDialog::Accepted : QDialog::Rejected);
            }
            // The fixture movies have no files: the wizard's thumbnail
            // picker says so when it is built. No step of the road.
            if (request.title == QLatin1String("Thumbnail Error")) {
                thumbnailErrors << request.text;
                return int(QMessageBox::Ok);
            }
            // The text is logged when there is one and the title only when the text is empty, so
            // the expected entries hold the message text.
            asked << QStringLiteral("box: ") + (request.text.isEmpty() ? request.title : request.text);
            return int(QMessageBox::Ok);
        });
    }
    // The responder's lambda holds this, so it has to be cleared when the answers go; otherwise
    // later dialogs would call into a destroyed object.
    ~ShareAnswers() { VModalResponder::clearResponder(); }
};

// Sets the application-wide connection state for its lifetime and puts the earlier state back, so
// one data row's connection does not carry over into the next.
struct InternetScope
{
    explicit InternetScope(int state) : previous(VApplication::internetState())
    {
        VApplication::setInternetState(VApplication::InternetState_t(state));
    }
    ~InternetScope() { VApplication::setInternetState(previous); }
    VApplication::InternetState_t previous;
};

// Stored as plain ints because the data column "connection" is an int; InternetScope casts the
// value back to InternetState_t.
const int kOnline = VApplication::InternetAvailable;
const int kOffline = VApplication::InternetMissing;
const int kNeverChecked = VApplication::InternetUnknown;

// Settings lines that point the wizard's map at the loopback map services.
QStringList mapSettings(const MapTest::Services& map)
{
    // The placeholders in the tile path are left in the string as written; these lines are added
    // to the window's other settings lines.
    return {QStringLiteral("MapTileUrl=") + map.server.url(QStringLiteral("/tiles/{type}/{z}/{x}/{y}.png")),
            QStringLiteral("MapGeocoderUrl=") + map.server.url(QStringLiteral("/geo")),
            QStringLiteral("MapOnlineTestTimeout=3")};
}

// The only entry logged for a signed-in user while the connection state says the Internet is
// missing.
const QString kCannotContact =
    QStringLiteral("box: Unable to contact the server. Please check your Internet connection, or try again later.");
} // namespace

class TestApplicationWindowShare : public QObject
{
    Q_OBJECT

private slots:
    // An empty service takes the default road; shareRoad treats it as YouTube when it sets
    // credentials and when it checks the wizard's service. "asked" is the expected log and
    // "uploaded" says whether the first movie ends up queued for upload.
    void shareRoad_data()
    {
        QTest::addColumn<QString>("service");
        QTest::addColumn<qint64>("lengthMs");
        QTest::addColumn<int>("fileBytes");  // -1: no file
        QTest::addColumn<bool>("clip");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("connection");
        QTest::addColumn<QString>("clipAnswer");
        QTest::addColumn<bool>("finishWizard");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<bool>("uploaded");

        const QStringList wizard{"wizard"};
        const QStringList suggested{"suggestion", "wizard"};
        // "MaxUploadFileSize" is 100 bytes here.
        QTest::newRow("120,000 ms: no suggestion")
            << "" << qint64(120000) << -1 << false << true << kOnline << "whole" << true << true << wizard << true;
        // Together with the row above, this pins the boundary: a movie of 120,000 ms goes straight
        // to the wizard, and one of 120,001 ms gets the suggestion first.
        QTest::newRow("120,001 ms: suggestion, whole movie")
            << "" << qint64(120001) << -1 << false << true << kOnline << "whole" << true << true << suggested << true;
        QTest::newRow("120,001 ms with a clip: no suggestion")
            << "" << qint64(120001) << -1 << true << true << kOnline << "whole" << true << true << wizard << true;
        // Rejecting the suggestion ends the road: handleObjects returns false and nothing after it
        // is shown.
        QTest::newRow("suggestion closed")
            << "" << qint64(300000) << -1 << false << true << kOnline << "reject" << true << false
            << QStringList{"suggestion"} << false;
        // 900,000 ms fails YouTube's own size rule (see youTubeSizeRule), so the box comes before
        // any wizard.
        QTest::newRow("YouTube, 15 minutes")
            << "YouTube" << qint64(900000) << -1 << false << true << kOnline << "whole" << true << false
            << QStringList{"box: The movie \"M00\" is too large to be uploaded. Please select an Vivazov segment "
                           "and share this."}
            << false;
        // With MaxUploadFileSize=100, a file of exactly 100 bytes passes and the next row's 101
        // bytes fails.
        QTest::newRow("Travlen, at the limit")
            << "Travlen" << qint64(1000) << 100 << false << true << kOnline << "whole" << true << true << wizard << true;
        QTest::newRow("Travlen, over the limit")
            << "Travlen" << qint64(1000) << 101 << false << true << kOnline << "whole" << true << false
            << QStringList{"box: The movie \"M00\" is too large to be uploaded. Please select an Vivazov segment "
                           "and share this."}
            << false;
        // The whole movie is shared: the upload module measures its file,
        // which is over the limit.
        QTest::newRow("Travlen, over the limit with a clip")
            << "Travlen" << qint64(1000) << 101 << true << true << kOnline << "whole" << true << true
            << QStringList{"wizard", "box: The movie \"M00\" is too large to be uploaded. Please select an Vivazov "
                                     "segment and share this."}
            << false;
        // No size check on the road; the upload module has no path to Vimeo
        // and queues nothing.
        QTest::newRow("Vimeo: no size check")
            << "Vimeo" << qint64(1000) << 5000 << false << true << kOnline << "whole" << true << true << wizard << false;
        // Not signed in: the sign-in dialog was shown and left; it has
        // said what there was to say, whatever the connection.
        QTest::newRow("not signed in, online") << "" << qint64(1000) << -1 << false << false << kOnline << "whole"
                                               << true << false << QStringList() << false;
        QTest::newRow("not signed in, offline") << "" << qint64(1000) << -1 << false << false << kOffline << "whole"
                                                << true << false << QStringList() << false;
        QTest::newRow("not signed in, connection never checked")
            << "" << qint64(1000) << -1 << false << false << kNeverChecked << "whole" << true << false << QStringList()
            << false;
        // Signed in but offline: the road stops on the contact message before the wizard.
        QTest::newRow("signed in, offline") << "" << qint64(1000) << -1 << false << true << kOffline << "whole" << true
                                            << false << QStringList{kCannotContact} << false;
        // Not yet known is not offline.
        QTest::newRow("signed in, connection never checked") << "" << qint64(1000) << -1 << false << true
                                                             << kNeverChecked << "whole" << true << true << wizard
                                                             << true;
        // A cancelled wizard returns false and nothing is queued.
        QTest::newRow("wizard cancelled")
            << "" << qint64(1000) << -1 << false << true << kOnline << "whole" << false << false << wizard << false;
    }
    void shareRoad()
    {
        QFETCH(QString, service);
        QFETCH(qint64, lengthMs);
        QFETCH(int, fileBytes);
        QFETCH(bool, clip);
        QFETCH(bool, signedIn);
        QFETCH(int, connection);
        QFETCH(QString, clipAnswer);
        QFETCH(bool, finishWizard);
        QFETCH(bool, result);
        QFETCH(QStringList, asked);
        QFETCH(bool, uploaded);

        MapTest::Services map;
        // map is declared first, so it outlives the window whose settings point at its server.
        WindowScope scope(QStringList{QStringLiteral("MaxUploadFileSize=100")} + mapSettings(map));
        InternetScope internet(connection);
        ShareAnswers answers;
        answers.clipAnswer = clipAnswer;
        answers.finishWizard = finishWizard;
        // The default service is YouTube; the expected result is worked out here so it can be
        // compared with the service the wizard reports.
        const QString effective = service.isEmpty() ? QStringLiteral("YouTube") : service;
        // The own service gets the first two credential arguments and an empty last one; any other
        // service leaves the first two empty and is named in the last argument.
        if (signedIn && effective == QLatin1String(VUser::kOwnServiceName))
            scope.user.setCredentials(QStringLiteral("u1"), QStringLiteral("user"), QStringLiteral("a@b.example"),
                                      QStringLiteral("secret"), QString());
        else if (signedIn)
            scope.user.setCredentials(QString(), QString(), QStringLiteral("a@b.example"), QStringLiteral("secret"),
                                      effective);

        VMovie* movie = scope.library.movie(0);
        movie->setLength(lengthMs, false);
        // A clip from 1 s to 20 s with setUploadSegmentOnly(false): the whole movie is still what
        // gets shared. This is why the rows with a clip skip the suggestion, and why the
        // over-limit file fails only later, in the upload module.
        if (clip) {
            movie->setStartTimeOffset(1.0f);
            movie->setStopTimeOffset(20.0f);
            movie->setUploadSegmentOnly(false);
        }
        // Writes exactly fileBytes bytes to the movie's own path; rows with -1 leave the file
        // absent.
        if (fileBytes >= 0) {
            QFile file(movie->path());
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.write(QByteArray(fileBytes, 'x')) == fileBytes);
        }

        // A second movie is passed so the check below can show that only the first one is shared.
        QList<VObject*> objects{movie, scope.library.movie(1)};
        QCOMPARE(scope.window->handleObjects(objects, HandleObjectShare, nullptr, service), result);
        QCOMPARE(answers.asked, asked);
        QCOMPARE(scope.upload.hasFilePathAsPendingOrUploading(movie->path()), uploaded);
        // Only the first movie is shared.
        QVERIFY(!scope.upload.hasFilePathAsPendingOrUploading(scope.library.movie(1)->path()));
        // The upload window appears exactly when something was queued.
        QCOMPARE(scope.window->uploadDialog()->isVisible(), uploaded);
        if (asked.contains(QStringLiteral("wizard")))
            QCOMPARE(answers.wizardService, effective);
        // The wizard is gone after its run.
        QVERIFY(!scope.window->haveSubView(SubViewShareWizard));
        // Each row, including those that stop early, must leave no override cursor behind.
        QVERIFY(!QApplication::overrideCursor());
    }

    // Offsets are in seconds and lengths in ms. A clip from 10 s to 910 s lasts 900 s (900,000 ms)
    // and fails, while one ending at 909.9995 s passes. The 60,000 ms movie passes even though its
    // stop offset lies past its end.
    void youTubeSizeRule_data()
    {
        QTest::addColumn<qint64>("lengthMs");
        QTest::addColumn<float>("start");
        QTest::addColumn<float>("stop");
        QTest::addColumn<bool>("ok");
        QTest::newRow("899,999 ms") << qint64(899999) << 0.0f << 0.0f << true;
        QTest::newRow("900,000 ms") << qint64(900000) << 0.0f << 0.0f << false;
        QTest::newRow("long, clip just under") << qint64(1200000) << 10.0f << 909.9995f << true;
        QTest::newRow("long, clip of 15 minutes") << qint64(1200000) << 10.0f << 910.0f << false;
        QTest::newRow("short, any clip") << qint64(60000) << 0.0f << 2000.0f << true;
    }
    void youTubeSizeRule()
    {
        QFETCH(qint64, lengthMs);
        QFETCH(float, start);
        QFETCH(float, stop);
        QFETCH(bool, ok);
        VMovie movie;
        movie.setLength(lengthMs, false);
        movie.setStartTimeOffset(start);
        movie.setStopTimeOffset(stop);
        QCOMPARE(DirectSharingService::getYouTubeService(nullptr)->movieSizeIsOk(&movie), ok);
        QCOMPARE(DirectSharingService::getYouTubeService(nullptr)->serviceName(), QStringLiteral("YouTube"));
        // A null movie is never accepted.
        QVERIFY(!DirectSharingService::getYouTubeService(nullptr)->movieSizeIsOk(nullptr));
    }

    // 200,000 ms is over 120,000 ms, so the suggestion appears. Answering "clip" switches to the
    // player, ends the road with false and queues nothing.
    void clipVideoOpensThePlayerAndEndsTheRoad()
    {
        WindowScope scope;
        InternetScope internet(kOnline);
        ShareAnswers answers;
        answers.clipAnswer = QStringLiteral("clip");
        scope.user.setCredentials(QString(), QString(), QStringLiteral("a@b.example"), QStringLiteral("pw"),
                                  QStringLiteral("YouTube"));
        VMovie* movie = scope.library.movie(2);
        movie->setLength(200000, false);
        QList<VObject*> objects{movie};
        QVERIFY(!scope.window->handleObjects(objects, HandleObjectShare, nullptr, QString()));
        QCOMPARE(answers.asked, QStringList{"suggestion"});
        QCOMPARE(int(scope.window->mainStackedWidget()->currentViewType()), int(MainViewPlayer));
        QVERIFY(!scope.upload.hasFilePathAsPendingOrUploading(movie->path()));
    }

    // movie(4) already has a wizard, opened with create set to true. A second share returns true
    // at once: nothing is asked, nothing is queued, and the open wizard is still the same object.
    void aRunningWizardEndsASecondShareAtOnce()
    {
        WindowScope scope;
        InternetScope internet(kOnline);
        ShareAnswers answers;
        scope.user.setCredentials(QString(), QString(), QStringLiteral("a@b.example"), QStringLiteral("pw"),
                                  QStringLiteral("YouTube"));
        VMovie* movie = scope.library.movie(3);
        movie->setLength(300000, false);
        VSubView* open = scope.window->subView(SubViewShareWizard, true, QString(), scope.library.movie(4));
        QVERIFY(open);
        QList<VObject*> objects{movie};
        QVERIFY(scope.window->handleObjects(objects, HandleObjectShare, nullptr, QString()));
        QVERIFY(answers.asked.isEmpty());
        QVERIFY(!scope.upload.hasFilePathAsPendingOrUploading(movie->path()));
        QCOMPARE(scope.window->subView(SubViewShareWizard), open);
    }

    // The limit is 10 bytes and the file has 11. The name is shown escaped for rich text, so <, >
    // and & appear as entities.
    void tooLargeMessageShowsTheNameAsWritten()
    {
        WindowScope scope({QStringLiteral("MaxUploadFileSize=10")});
        ShareAnswers answers;
        VMovie* movie = scope.library.movie(5);
        movie->setName(QStringLiteral("<b>x</b> & y"));
        QFile file(movie->path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(11, 'x'));
        file.close();
        QList<VObject*> objects{movie};
        QVERIFY(!scope.window->handleObjects(objects, HandleObjectShare, nullptr, QStringLiteral("Travlen")));
        QCOMPARE(answers.asked,
                 QStringList{"box: The movie \"&lt;b&gt;x&lt;/b&gt; &amp; y\" is too large to be uploaded. Please "
                             "select an Vivazov segment and share this."});
    }

    // setUploadSegmentOnly(true) sends the share to the import task view as one export task
    // instead of the upload queue.
    void clipOnlySharesGoThroughTheExportQueue()
    {
        MapTest::Services map;
        WindowScope scope(mapSettings(map));
        InternetScope internet(kOnline);
        ShareAnswers answers;
        scope.user.setCredentials(QString(), QString(), QStringLiteral("a@b.example"), QStringLiteral("pw"),
                                  QStringLiteral("YouTube"));
        VMovie* movie = scope.library.movie(6);
        movie->setLength(1000, false);
        movie->setStartTimeOffset(0.5f);
        movie->setStopTimeOffset(0.8f);
        movie->setUploadSegmentOnly(true);
        QList<VObject*> objects{movie};
        QVERIFY(scope.window->handleObjects(objects, HandleObjectShare, nullptr, QString()));
        QCOMPARE(answers.asked, QStringList{"wizard"});
        QCOMPARE(scope.window->importTaskView()->model()->tasks().size(), 1);
        QVERIFY(!scope.upload.hasFilePathAsPendingOrUploading(movie->path()));
        // The movie has no file: the export ends without a clip.
        QTRY_VERIFY_WITH_TIMEOUT(!scope.window->isImporting(), 30000);
    }

    // With create set to true, subView builds each of the four kinds of view. The wizard gets the
    // movie it was given and the window as its parent.
    void sharingSubViews()
    {
        WindowScope scope;
        ApplicationWindow* window = scope.window;
        QVERIFY(dynamic_cast<OAuthDialog*>(window->subView(SubViewOAuthDialog, true, QString(), nullptr)));
        QVERIFY(dynamic_cast<SignInDialog*>(window->subView(SubViewSignIn, true, QString(), nullptr)));
        QVERIFY(dynamic_cast<SimpleSignInDialog*>(window->subView(SubViewSimpleSignIn, true, QString(), nullptr)));
        auto* wizard = dynamic_cast<ShareDialog*>(
            window->subView(SubViewShareWizard, true, QString(), scope.library.movie(8)));
        QVERIFY(wizard);
        QCOMPARE(wizard->movie(), scope.library.movie(8));
        QCOMPARE(wizard->parentWidget(), window);
        // Kept: asked again, the same one.
        QCOMPARE(window->subView(SubViewShareWizard, true, QString(), nullptr), static_cast<VSubView*>(wizard));
        // Without the create flag, subView returns the views built above, each reporting its own
        // type.
        for (SubViewType_t type : {SubViewOAuthDialog, SubViewSignIn, SubViewSimpleSignIn, SubViewShareWizard})
            QCOMPARE(window->subView(type)->type(), type);
    }

    // The upload window exists from the start as a hidden dialog child of the main window.
    void uploadWindowIsMadeHidden()
    {
        WindowScope scope;
        UploadDialog* upload = scope.window->uploadDialog();
        QVERIFY(upload);
        QCOMPARE(upload->parentWidget(), scope.window);
        QVERIFY(upload->isWindow());
        QVERIFY(upload->windowFlags() & Qt::Dialog);
        QVERIFY(!upload->isVisible());
        QCOMPARE(upload->windowTitle(), QStringLiteral("Travlen Upload"));
        // Closing only hides it.
        upload->show();
        QVERIFY(upload->close());
        QVERIFY(!upload->isVisible());
        QCOMPARE(scope.window->uploadDialog(), upload);
        // The View menu's "Upload Window" brings it back.
        scope.window->onShowUploadWnd();
        QVERIFY(upload->isVisible());
        upload->hide();
    }
};

MW_TEST_MAIN(TestApplicationWindowShare)
#include "tst_applicationwindow_share.moc"
