// The main window's commands beside the library, over the fake camera
// volumes and the loopback test server: the camera menu and the camera
// commands, the sign-outs and the Facebook check, the web pages and the
// support sender, the preferences and the Test menu.

#include "WindowCommandsFixture.h"
#include "FakeCameraVolumes.h"
#include "CountingUpdater.h"

#include <Camera.h>
#include <CameraList.h>
#include <ConfigureView.h>
#include <FakeMassStorageWatcher.h>
#include <FbUserInfo.h>
#include <LeftMenuWidget.h>
#include <MainStackedWidget.h>
#include "FakeOpener.h"
#include <MediaFixtures.h>
#include <MwTestServer.h>
#include <MwTestSupport.h>
#include <MwUnwritableFile.h>
#include <MwUrlCatcher.h>
#include <PreferencesDialog.h>
#include <QtFacebookLogin.h>
#include <RegisterCameraDialog.h>
#include <SupportInfoDlg.h>
#include <TravlenApplication.h>
#include <VApplication.h>
#include <VEventTracker.h>
#include <VFileUtils.h>
#include <VUpdaterList.h>

#include <QCryptographicHash>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QMenu>
#include <QMutex>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTreeWidgetItem>
#include <QScopeGuard>
#include <QtTest>

#include <atomic>
#include <memory>

using WindowTest::Window;

namespace
{
// Passed to the window as the request-signing secret through serverSettings; the Facebook sign-out
// test rebuilds the expected signature from it and checks that it never reaches the log.
const QByteArray kSecret = "facebook-signing-key-for-the-tests-0001";

// Truncate replaces any earlier content in full, so a test can plant an old file and later see it
// overwritten; a failed open records a failure that names the path and returns before writing.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    file.write(bytes);
}

// Catches what the program would hand to the desktop for these schemes.
class SchemeCatcher : public QObject
{
    Q_OBJECT

public:
    // Registers this object as the desktop handler of each scheme, so a QDesktopServices::openUrl
    // call for those schemes reaches the open slot instead of the desktop; the destructor
    // unregisters them so later tests get the default handling back.
    explicit SchemeCatcher(const QStringList& schemes) : mSchemes(schemes)
    {
        for (const QString& scheme : mSchemes)
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~SchemeCatcher() override
    {
        for (const QString& scheme : mSchemes)
            QDesktopServices::unsetUrlHandler(scheme);
    }
    // Every URL handed to open, in arrival order; tests expect it to stay empty when nothing may
    // leave the program.
    QList<QUrl> urls;

public slots:
    // Named by the string "open" in setUrlHandler, so it must stay a slot with this name and a
    // QUrl argument, or the handler is never called.
    void open(const QUrl& url) { urls.append(url); }

private:
    QStringList mSchemes;
};

// Lower-case hex of the SHA-1 digest, always 40 characters, the form the signature capture in the
// sign-out test expects.
QString sha1(const QByteArray& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha1).toHex());
}
} // namespace

// Each test builds its own window through Window and mounts fake camera volumes, while the
// volumes, the counting updater and the loopback server last for the whole run; cleanup returns
// that shared state, plus the user settings and session that tests touch, to a fixed start after
// every test.
class TestWindowAccountCommands : public QObject
{
    Q_OBJECT

    FakeCameraVolumes mVolumes;
    // Created in initTestCase and added to the updater list once; its start count keeps growing
    // across tests, so a test compares against the value it read first.
    CountingUpdater* mUpdater = nullptr;
    // Started once for the whole run; its routes and recorded requests are cleared after every
    // test, so each test sets only the routes it needs.
    MwTest::TestServer mServer;

    // Returns the mounted volume's root path, which tests then use to select that camera and to
    // compare with the configure view's current camera.
    QString mount(const QString& folder, const QString& name) { return mVolumes.mount(folder, name); }
    void unmount(const QString& root) { mVolumes.unmount(root); }

    // Picks the camera in the source list, as a click does.
    static void selectCamera(Window& scope, const QString& root)
    {
        // Fails the test when the source list has no item for the root, since every later step
        // assumes the camera is selected.
        QVERIFY2(FakeCameraVolumes::selectCamera(scope.window, root), "no source-list item for the camera");
    }

    // Settings lines that point the service addresses at the loopback server, set the signing
    // secret and a 5-second response timeout, show the sharing commands, and give the host name
    // that youTubeSignOut expects in the window title.
    QStringList serverSettings() const
    {
        return {"CuidExistsUrl=\"\"", "FacebookServiceUrl=\"" + mServer.url(QStringLiteral("/facebook/")) + "\"",
                "CuidRecordUrl=\"" + mServer.url(QStringLiteral("/register")) + "\"",
                "RequestSigningSecret=\"" + QString::fromLatin1(kSecret) + "\"", "ServerResponseTimeout=5",
                "HideSharingFunctionality=0", "TravlenHostname=test.example"};
    }

private slots:
    // The volumes must be valid and the server running before the volumes are installed and any
    // window exists; the updater joins the list here once, so every window of the run starts the
    // same one.
    void initTestCase()
    {
        QVERIFY(mVolumes.isValid());
        QVERIFY(mServer.start(600000));
        mVolumes.install();
        CameraList::getCameraList()->setRebootTimeout(10000);
        mUpdater = new CountingUpdater;
        VUpdaterList::getUpdaterList()->addUpdater(mUpdater, nullptr);
    }

    // Runs after every test: unmounting all volumes and then checking an empty camera list keeps a
    // camera from leaking into the next test, and the two user keys removed are the ones the
    // firmware and Test-menu tests write.
    void cleanup()
    {
        mVolumes.unmountAll();
        QCOMPARE(CameraList::getCameraList()->count(), 0);
        mServer.clearRoutes();
        mServer.clearRequests();
        QtFacebookLogin::clearSession();
        if (QSettings* user = VAppSettings::userApplicationSettings()) {
            user->remove(QStringLiteral("showTestMenu"));
            user->remove(QStringLiteral("PREFERENCES/enableFirmwareUpdates"));
        }
        VEventTracker::instance()->clearForTesting();
    }

    // --- cameras ---

    void cameraMenuFollowsTheCameras_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::newRow("none") << QStringList();
        QTest::newRow("one") << QStringList{"Alpha"};
        QTest::newRow("two") << QStringList{"Alpha", "Beta"};
    }
    // Volume i gets the folder CAMi and the row's name i. With no camera the configure command is
    // disabled; with one it is a plain command whose trigger opens the settings page; with two it
    // becomes a submenu with one entry per camera in mount order.
    void cameraMenuFollowsTheCameras()
    {
        QFETCH(QStringList, names);
        VMovieList movies;
        VEventList events;
        Window scope(&movies, &events, serverSettings());
        QStringList roots;
        for (int i = 0; i < names.size(); ++i)
            roots << mount(QStringLiteral("CAM%1").arg(i), names.at(i));
        QCOMPARE(CameraList::getCameraList()->count(), names.size());
        QAction* configure = scope.window->ui().actionConfigure_Camera;
        QCOMPARE(configure->isEnabled(), !names.isEmpty());
        if (names.isEmpty())
            return;
        if (names.size() == 1) {
            QCOMPARE(configure->text(), QStringLiteral("Configure Camera..."));
            QVERIFY(!configure->menu());
            configure->trigger();
            // An empty path: the settings page edits the one camera.
            QCOMPARE(ConfigureView::currentCamera(), QString());
            QCOMPARE(scope.window->mainStackedWidget()->currentViewType(), MainViewConfigureCamera);
            return;
        }
        QCOMPARE(configure->text(), QStringLiteral("Configure Camera"));
        QVERIFY(configure->menu());
        const QList<QAction*> entries = configure->menu()->actions();
        QCOMPARE(entries.size(), 2);
        // The movies view is shown before each trigger, so the configure view checked afterwards
        // comes from this entry and not from the one before.
        for (int i = 0; i < entries.size(); ++i) {
            QCOMPARE(entries.at(i)->text(), names.at(i));
            scope.window->openMainView(MainViewMovies, nullptr, nullptr);
            entries.at(i)->trigger();
            QCOMPARE(ConfigureView::currentCamera(), roots.at(i));
            QCOMPARE(scope.window->mainStackedWidget()->currentViewType(), MainViewConfigureCamera);
        }
    }

    void cameraTimeNeedsASelectedCamera()
    {
        VMovieList movies;
        VEventList events;
        Window scope(&movies, &events, serverSettings());
        const QString root = mount(QStringLiteral("CAM0"), QStringLiteral("Alpha"));
        scope.window->setCameraTime();
        // With no camera selected the command returns without any box.
        QVERIFY(scope.asked.isEmpty());

        mVolumes.watcher()->setRebootDelay(50);
        selectCamera(scope, root);
        scope.window->setCameraTime();
        QVERIFY(!scope.asked.isEmpty());
        QVERIFY2(scope.asked.last().text.startsWith(QStringLiteral("The time has been updated on the camera")),
                 qPrintable(scope.asked.last().text));
        // A success: the information picture, not the stop picture.
        QCOMPARE(scope.asked.last().icon, QMessageBox::Information);
    }

    // Three cameras are mounted and the first selected; only losing the selected camera changes
    // the reboot command and rebuilds the configure entry.
    void removingTheSelectedCameraDisablesReboot()
    {
        VMovieList movies;
        VEventList events;
        Window scope(&movies, &events, serverSettings());
        const QString alpha = mount(QStringLiteral("CAM0"), QStringLiteral("Alpha"));
        const QString beta = mount(QStringLiteral("CAM1"), QStringLiteral("Beta"));
        const QString gamma = mount(QStringLiteral("CAM2"), QStringLiteral("Gamma"));
        Ui_Travlen_MainWindow& ui = scope.window->ui();
        selectCamera(scope, alpha);
        QVERIFY(ui.actionTestRebootCamera->isEnabled());

        // Another camera goes: the entries stay as they were.
        unmount(gamma);
        QVERIFY(ui.actionTestRebootCamera->isEnabled());
        // Three entries remain after another camera goes, as the comment above says.
        QCOMPARE(ui.actionConfigure_Camera->menu()->actions().size(), 3);

        // The selected one goes: no reboot, the configure entry for the one left.
        unmount(alpha);
        // With the selected camera gone the reboot command turns off, and with one camera left the
        // configure command goes back to the plain "Configure Camera..." form without a submenu.
        QVERIFY(!ui.actionTestRebootCamera->isEnabled());
        QCOMPARE(ui.actionConfigure_Camera->text(), QStringLiteral("Configure Camera..."));
        QVERIFY(!ui.actionConfigure_Camera->menu());
        QVERIFY(ui.actionConfigure_Camera->isEnabled());
        unmount(beta);
        // With no camera left the configure command is disabled.
        QVERIFY(!ui.actionConfigure_Camera->isEnabled());
    }

    // A camera that goes while a view is shown: the grid shows all movies,
    // and the source list says so, whichever view was shown.
    void sourceListFollowsTheViewWhenACameraGoes_data()
    {
        // The source-list text to show before the camera goes, or "camera" to stay on the camera's
        // own devices view.
        QTest::addColumn<QString>("shown");
        QTest::newRow("latest import") << "Latest Import";
        QTest::newRow("the camera's own view") << "camera";
    }

    void sourceListFollowsTheViewWhenACameraGoes()
    {
        QFETCH(QString, shown);
        VMovieList movies;
        VEventList events;
        Window scope(&movies, &events, serverSettings());
        const QString alpha = mount(QStringLiteral("CAM0"), QStringLiteral("Alpha"));
        LeftMenuWidget* menu = scope.window->menuWidget();
        MainStackedWidget* stack = scope.window->mainStackedWidget();
        selectCamera(scope, alpha);
        // The casts to int let QCOMPARE print the two view types if they differ.
        QCOMPARE(int(stack->currentViewType()), int(MainViewDevices));
        if (shown != "camera") {
            // Picking the latest-import item moves the stack away from the devices view that
            // selecting the camera opened.
            menu->setCurrentItem(shown);
            QCOMPARE(int(stack->currentViewType()), int(MainViewLatestImport));
        }
        unmount(alpha);
        QCOMPARE(int(stack->currentViewType()), int(MainViewMovies));
        QVERIFY(menu->currentItem());
        // The current item's user-role data names the all-movies entry, so the list and the grid
        // agree.
        QCOMPARE(menu->currentItem()->data(0, Qt::UserRole).toString(), QStringLiteral("Movies"));
    }

    void arrivingCamerasStartTheUpdatersAndAreCounted_data()
    {
        // An invalid variant leaves the firmware preference unset, so that row tests the default,
        // which starts the updaters like "on".
        QTest::addColumn<QVariant>("preference");
        QTest::addColumn<bool>("starts");
        QTest::newRow("default") << QVariant() << true;
        QTest::newRow("on") << QVariant(true) << true;
        QTest::newRow("off") << QVariant(false) << false;
    }
    void arrivingCamerasStartTheUpdatersAndAreCounted()
    {
        QFETCH(QVariant, preference);
        QFETCH(bool, starts);
        // mUpdater lives across tests, so starts are compared with the count read at the start of
        // this test.
        const int initial = mUpdater->starts;
        VMovieList movies;
        VEventList events;
        Window scope(&movies, &events, serverSettings());
        // The start-up run first.
        QTRY_COMPARE(mUpdater->starts, initial + 1);
        // Waiting for the start-up run to end keeps it from being counted as a start caused by the
        // cameras.
        QTRY_VERIFY(!VUpdaterList::getUpdaterList()->isRunning());
        if (preference.isValid())
            VAppSettings::setUserPreferenceValue(QStringLiteral("enableFirmwareUpdates"), preference);
        const int before = mUpdater->starts;

        QStringList roots;
        for (int i = 0; i < 5; ++i)
            roots << mount(QStringLiteral("CAM%1").arg(i), QStringLiteral("Cam%1").arg(i));
        // Plugged again: counted once.
        unmount(roots.at(1));
        // Camera 1 is unplugged and plugged in again; camerasUsed still reports five, so a
        // returning camera is counted once.
        mount(QStringLiteral("CAM1"), QStringLiteral("Cam1"));
        QTRY_VERIFY(!VUpdaterList::getUpdaterList()->isRunning());
        // Starts grow past before only when the preference allows updates, whatever the number of
        // cameras.
        QCOMPARE(mUpdater->starts > before, starts);
        QCOMPARE(scope.window->camerasUsed().size(), 5);

        // What the quit records (a quit itself would end every later event
        // loop of this test program).
        VEventTracker* tracker = VEventTracker::instance();
        scope.window->saveAppClosingUsageData();
        // The usage keys count from 1: Cam0 is stored as CameraUsed1 and Cam2 as CameraUsed3.
        QCOMPARE(tracker->value("NumOfCameras").toInt(), 5);
        QCOMPARE(tracker->value("CameraUsed1").toString(), QStringLiteral("Cam0"));
        QCOMPARE(tracker->value("CameraUsed3").toString(), QStringLiteral("Cam2"));
        QVERIFY(!tracker->value("CameraUsed4").isValid());
    }

    void rebootReportsItsOutcome_data()
    {
        // relabelFails breaks the volume's relabel; stopPicture says whether the box shows the 50
        // by 50 stop picture instead of the information icon.
        QTest::addColumn<bool>("relabelFails");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("stopPicture");
        QTest::newRow("comes back") << false << "Reboot succeeded." << false;
        QTest::newRow("relabel refused") << true << "Reboot failed." << true;
    }
    void rebootReportsItsOutcome()
    {
        QFETCH(bool, relabelFails);
        QFETCH(QString, message);
        QFETCH(bool, stopPicture);
        VMovieList movies;
        VEventList events;
        Window scope(&movies, &events, serverSettings());
        const QString root = mount(QStringLiteral("CAM0"), QStringLiteral("Alpha"));
        // Nothing selected: nothing happens.
        scope.window->onRebootCamera();
        QVERIFY(scope.asked.isEmpty());

        selectCamera(scope, root);
        // The watcher's reboot delay is set before the command runs, so the camera comes back
        // within the window's 10-second reboot timeout set in initTestCase.
        mVolumes.watcher()->setRebootDelay(50);
        if (relabelFails) {
            // A volume file that cannot be rewritten refuses the relabel.
            QFile::remove(root + QStringLiteral("/volume.ini"));
            // A folder put where volume.ini was cannot be opened as a file, so rewriting the label
            // fails.
            QDir().mkpath(root + QStringLiteral("/volume.ini"));
        }
        scope.window->onRebootCamera();
        QCOMPARE(scope.asked.size(), 1);
        QCOMPARE(scope.asked.first().text, message);
        // A success shows the information picture, a failure the stop picture.
        QCOMPARE(scope.asked.first().picture == QSize(50, 50), stopPicture);
        // A failure uses the stop picture with no standard icon; a success has no 50 by 50 picture
        // and the Information icon.
        QCOMPARE(scope.asked.first().icon, stopPicture ? QMessageBox::NoIcon : QMessageBox::Information);
    }

    // Only Register sends the form, and only with every field filled;
    // Cancel and Escape send nothing.
    void registerCameraCuidSendsTheForm_data()
    {
        QTest::addColumn<QString>("email");
        // how picks the way the dialog is closed: 0 clicks Register, 1 clicks Cancel, 2 presses
        // Escape.
        QTest::addColumn<int>("how"); // 0 Register, 1 Cancel, 2 Escape
        QTest::addColumn<int>("requests");
        QTest::newRow("Register with e-mail") << "jo@mail.example" << 0 << 1;
        QTest::newRow("Register without e-mail") << QString() << 0 << 0;
        QTest::newRow("Cancel with every field filled") << "jo@mail.example" << 1 << 0;
        QTest::newRow("Escape with every field filled") << "jo@mail.example" << 2 << 0;
    }
    void registerCameraCuidSendsTheForm()
    {
        QFETCH(QString, email);
        QFETCH(int, how);
        QFETCH(int, requests);
        // The registration address answers 201 with JSON, so a sent form meets a successful reply.
        mServer.setRoute("POST", QStringLiteral("/register"),
                         MwTest::HttpRoute::text(201, "{\"status\":\"created\"}", "application/json"));
        VMovieList movies;
        VEventList events;
        Window scope(&movies, &events, serverSettings());
        QString title;
        QStringList boxes;
        // Answers every modal the window opens: a message box is recorded and answered Ok, while
        // the registration dialog is shown, filled and closed the way the row asks.
        scope.respond = [&](const VModalResponder::Request& request) {
            auto* dialog = qobject_cast<RegisterCameraDialog*>(request.dialog);
            if (!dialog) {
                boxes << request.text;
                return int(QMessageBox::Ok);
            }
            title = request.title;
            dialog->show();
            dialog->findChild<QLineEdit*>(QStringLiteral("mEmailEdit"))->setText(email);
            dialog->findChild<QLineEdit*>(QStringLiteral("mFirstNameEdit"))->setText(QStringLiteral("Jo"));
            dialog->findChild<QLineEdit*>(QStringLiteral("mLastNameEdit"))->setText(QStringLiteral("Doe"));
            if (how == 0)
                dialog->findChild<QPushButton*>(QStringLiteral("mOkButton"))->click();
            else if (how == 1)
                dialog->findChild<QPushButton*>(QStringLiteral("mCancelButton"))->click();
            else
                QTest::keyClick(dialog, Qt::Key_Escape);
            // A dialog still visible after Register kept itself open because the e-mail was
            // missing, so it is reported as rejected; otherwise its own result is returned.
            const int result = dialog->isVisible() ? int(QDialog::Rejected) : dialog->result();
            dialog->hide();
            return result;
        };
        scope.window->ui().actionTestRegisterCameraCUID->trigger();
        QCOMPARE(scope.kinds().value(0), QStringLiteral("RegisterCameraDialog"));
        QCOMPARE(title, QStringLiteral("Camera Registration"));
        // Only Register with an empty e-mail shows the box asking for an e-mail; every other row
        // shows no box.
        QCOMPARE(boxes, email.isEmpty() && how == 0
                            ? QStringList{"Please enter your email to register the camera."}
                            : QStringList());
        // Only the form's own posts count; the targets of all requests are
        // shown when they differ.
        QList<MwTest::RecordedRequest> posts;
        QStringList targets;
        // Every request's method and target are collected for the failure message, but only POSTs
        // to the registration path count, since other window checks may reach the server too.
        for (const MwTest::RecordedRequest& request : mServer.requests()) {
            targets << QString::fromLatin1(request.method + ' ' + request.target);
            if (request.method == "POST" && request.path == "/register")
                posts << request;
        }
        QVERIFY2(posts.size() == requests, qPrintable(targets.join(QStringLiteral(", "))));
        if (!requests)
            return;
        const QByteArray body = posts.first().body;
        // The form is URL-encoded inside the JSON: '@' and '.' of the e-mail appear as %40 and
        // %2E.
        QVERIFY2(body.contains("\"email\":\"jo%40mail%2Eexample\",\"first_name\":\"Jo\",\"last_name\":\"Doe\""),
                 body.constData());
        // The serial number is sent as exactly nine digits.
        QVERIFY2(QRegularExpression(QStringLiteral("\"serial_no\":\"\\d{9}\"")).match(QString::fromUtf8(body)).hasMatch(),
                 body.constData());
    }

    void insetTestReplacesTheOldOutput_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("output");
        // Yes saves as mp4 and No as mov; the output is named after the source with "_out" and the
        // chosen extension.
        QTest::newRow("mp4") << int(QMessageBox::Yes) << "trip 1_out.mp4";
        QTest::newRow("mov") << int(QMessageBox::No) << "trip 1_out.mov";
    }
    void insetTestReplacesTheOldOutput()
    {
        QFETCH(int, answer);
        QFETCH(QString, output);
        if (!MediaFixtures::ffmpegAvailable())
            QSKIP("the ffmpeg program makes the fixture movie");
        QTemporaryDir dir;
        const QString movie = dir.filePath(QStringLiteral("trip 1.mp4"));
        QVERIFY(MediaFixtures::makeVideo(movie, 40));
        const QByteArray source = MediaFixtures::fileBytes(movie);
        const QString outputPath = dir.filePath(output);
        // An old file already holds the output name, so the test can see it replaced by the new
        // movie.
        writeBytes(outputPath, "an old output");

        VMovieList movies;
        VEventList events;
        Window scope(&movies, &events, serverSettings());
        scope.answer = answer;
        VModalResponder::FileRequest asked;
        // The file picker is answered with the fixture movie, and its request is kept to check
        // caption, filter and starting folder.
        VModalResponder::setFileResponder([&](const VModalResponder::FileRequest& request) {
            asked = request;
            return QStringList{movie};
        });
        scope.window->onInsertVideoInsetTest();
        QCOMPARE(asked.caption, QStringLiteral("Pick a movie (mp4 or mov)"));
        QCOMPARE(asked.filter, QStringLiteral("Movie files (*.mov *.mp4)"));
        // A folder that is there (the test's home has no desktop folder).
        QCOMPARE(asked.directory, VFileUtils::desktopOrHomePath());
        QVERIFY(QFileInfo(asked.directory).isDir());
        QCOMPARE(scope.asked.size(), 1);
        // The only box is the format question, answered through scope.answer.
        QCOMPARE(scope.asked.first().text, QStringLiteral("Do you want to save as mp4 (no means save as .mov)"));
        // A new movie in place of the old file; the source untouched.
        QCOMPARE(MediaFixtures::fileBytes(movie), source);
        QVERIFY(MediaFixtures::fileBytes(outputPath) != "an old output");
        // The new output must carry readable codec tags, so it is a real movie and not the planted
        // text.
        QVERIFY(!MediaFixtures::probeCodecTags(outputPath).isEmpty());
    }

    // --- sign-outs, pages and support ---

    void youTubeSignOut()
    {
        // The YouTube credentials enable the log-out command; the program's own sign-in set
        // afterwards is not yet in the title, and only the log-out's title refresh puts the host
        // name and e-mail there.
        VMovieList movies;
        VEventList events;
        Window scope(&movies, &events, serverSettings());
        QAction* logout = scope.window->ui().actionLogoutFromYouTube;
        scope.user.setCredentials(QString(), QString(), QStringLiteral("me@example.org"), QStringLiteral("secret"),
                                  QStringLiteral("YouTube"));
        scope.window->setLoginOutEnabled();
        QVERIFY(logout->isEnabled());
        scope.user.setCredentials(QStringLiteral("u1"), QStringLiteral("jo"), QStringLiteral("jo@mail.example"),
                                  QStringLiteral("pw"), QString());
        QVERIFY(!scope.window->windowTitle().contains(QStringLiteral("jo@mail.example")));
        logout->trigger();
        QVERIFY(!scope.user.isSignedIn(QStringLiteral("YouTube")));
        QVERIFY(!logout->isEnabled());
        QCOMPARE(scope.window->windowTitle(), QStringLiteral("Travlen Mirrowscape - test.example (jo@mail.example)"));
    }

    void facebookSignOutSendsItsSignedRequest()
    {
        VMovieList movies;
        VEventList events;
        Window scope(&movies, &events, serverSettings());
        // The start-up check first, so that no check of its own is under way.
        QSignalSpy started(scope.window, &ApplicationWindow::startupAuthorizationComplete);
        // Waits for the start-up authorization, so no check of the window's own is still running
        // when the sign-out begins.
        QVERIFY(started.wait(5000));
        const QString id = loginIdFor();
        mServer.setRoute("GET", QStringLiteral("/facebook/access_token/") + id, okToken());
        // What the login id's file says as the service is asked: a program
        // ended during the wait (a desktop log-out ends it, and the program
        // has no handler of its own for that) leaves the file as it is then.
        const QString idFile = QtFacebookLogin::loginIdFilePath();
        // -1 until the log-out route runs, then 1 or 0 for the pending flag found in the login
        // id's file; shared and atomic because the route's handler writes it while the test reads
        // it.
        const auto keptWhenAsked = std::make_shared<std::atomic<int>>(-1);
        mServer.setRoute("POST", QStringLiteral("/facebook/log_out/") + id,
                         MwTest::HttpRoute::handledBy([idFile, keptWhenAsked](const MwTest::RecordedRequest&) {
                             const QSettings file(idFile, QSettings::IniFormat);
                             *keptWhenAsked = file.value(QStringLiteral("FaceBookSignOutPending"), false).toBool();
                             return MwTest::HttpRoute::text(200, "{\"result\":\"OK\"}");
                         }));
        LogCapture log;
        QAction* signOut = scope.window->ui().actionSignOutFromFacebook;
        // Each call refreshes the sign-out command from the current session, so QTRY_VERIFY polls
        // until the token check has answered OK.
        const auto check = [&]() {
            scope.window->setLoginOutEnabled();
            return signOut->isEnabled();
        };
        QTRY_VERIFY(check());
        // Cleared so that the one request counted next is the sign-out's own.
        mServer.clearRequests();

        signOut->trigger();
        QVERIFY(!signOut->isEnabled());
        QCOMPARE(mServer.requestCount(), 1);
        const MwTest::RecordedRequest request = mServer.lastRequest();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, ("/facebook/log_out/" + id).toUtf8());
        QCOMPARE(request.header("User-Agent"), TravlenApplication::facebookHttpUserAgentString().toUtf8());
        // Kept before the service was asked, cleared by its confirmation.
        QCOMPARE(keptWhenAsked->load(), 1);
        QVERIFY(!QtFacebookLogin::signOutPending());
        QVERIFY(!QSettings(idFile, QSettings::IniFormat).value(QStringLiteral("FaceBookSignOutPending"), false).toBool());
        // The header must match exactly: a fixed consumer, a 40-hex signature, a 14-digit
        // timestamp and the method name.
        const QRegularExpressionMatch header =
            QRegularExpression(QStringLiteral("^consumer=MW36,signature=([0-9a-f]{40}),timestamp=(\\d{14}),"
                                              "signature-method=HMAC-SHA-1$"))
                .match(QString::fromLatin1(request.header("X-TNL-Authorization")));
        QVERIFY2(header.hasMatch(), request.header("X-TNL-Authorization").constData());
        // The signature is the SHA-1 of the secret, then the login id, then the same timestamp the
        // header carries, so the test recomputes it from the captured timestamp.
        QCOMPARE(header.captured(1), sha1(kSecret + id.toLatin1() + header.captured(2).toLatin1()));
        // Neither the key, the signature nor the token reaches the log.
        for (const QString& line : log.lines) {
            QVERIFY2(!line.contains(QString::fromLatin1(kSecret)), qPrintable(line));
            QVERIFY2(!line.contains(header.captured(1)), qPrintable(line));
            QVERIFY2(!line.contains(QStringLiteral("fb-token-1")), qPrintable(line));
        }
        // Still signed out at the next check: the service says so.
        mServer.setRoute("GET", QStringLiteral("/facebook/access_token/") + id,
                         MwTest::HttpRoute::text(200, "{\"result\":\"NO\"}"));
        // The command is turned on by hand; the next check, answered NO, must turn it off again.
        signOut->setEnabled(true);
        scope.window->setLoginOutEnabled();
        QTRY_VERIFY(!signOut->isEnabled());
    }

    // Sign Out from Facebook that the service did not confirm is told with
    // its cause. A certificate of the service's server that is refused
    // names the service's identity, not a server that did not answer. A
    // login id's file that cannot be written (a folder stands in its place,
    // the id as an older run kept it in the user's settings) ends the
    // session in this run only: the box says that the next start does not
    // know of the sign-out.
    void facebookSignOutNotConfirmedTellsWhy_data()
    {
        // true points the service at a TLS server whose self-signed certificate the client
        // refuses; false makes the log-out answer 503 and blocks writes to the login id's file.
        QTest::addColumn<bool>("certificate");
        QTest::newRow("the service's certificate is refused") << true;
        QTest::newRow("the login id's file cannot be written") << false;
    }
    void facebookSignOutNotConfirmedTellsWhy()
    {
        QFETCH(bool, certificate);
        MwTest::TestServer tls;
        QStringList settings = serverSettings();
        if (certificate) {
            QByteArray pem;
            QByteArray key;
            if (!MwTest::makeSelfSignedCertificate(&pem, &key))
                QSKIP("the openssl program is not available");
            QVERIFY(tls.startTls(pem, key));
            tls.setDefaultRoute(MwTest::HttpRoute::text(200, "{\"result\":\"OK\"}", "application/json"));
            // Only the Facebook service address moves to the TLS server; the other addresses stay
            // on the loopback server.
            settings.replaceInStrings(QRegularExpression(QStringLiteral("^FacebookServiceUrl=.*$")),
                                      "FacebookServiceUrl=\"" + tls.httpsUrl(QStringLiteral("/facebook/")) + "\"");
        }
        VMovieList movies;
        VEventList events;
        Window scope(&movies, &events, settings);
        QSignalSpy started(scope.window, &ApplicationWindow::startupAuthorizationComplete);
        QVERIFY(started.wait(5000));
        const QString id = loginIdFor();
        const QString path = QtFacebookLogin::loginIdFilePath();
        QSettings* user = VAppSettings::userApplicationSettings();
        // Runs on every return, including a failed check, so the id planted in the user settings
        // never reaches later tests.
        const auto forget = qScopeGuard([user] {
            user->remove(QStringLiteral("FaceBookUserUuid"));
            user->sync();
        });
        std::unique_ptr<MwTest::UnwritableFile> unwritable;
        if (!certificate) {
            mServer.setRoute("POST", QStringLiteral("/facebook/log_out/") + id, MwTest::HttpRoute::text(503, "busy"));
            // The id is kept in the user settings as an older run did, and the login id's file
            // path is then made unwritable.
            user->setValue(QStringLiteral("FaceBookUserUuid"), id);
            user->sync();
            unwritable = std::make_unique<MwTest::UnwritableFile>(path);
            QVERIFY(unwritable->isReady());
        }
        mServer.clearRequests();
        QAction* signOut = scope.window->ui().actionSignOutFromFacebook;
        // Turned on by hand, so the trigger works whatever the start-up check decided.
        signOut->setEnabled(true);
        signOut->trigger();

        QCOMPARE(scope.asked.size(), 1);
        const QString told = scope.asked.first().text;
        if (certificate) {
            QVERIFY2(!told.contains(QStringLiteral("did not answer")), qPrintable(told));
            QVERIFY2(told.startsWith(QStringLiteral("Your sign-out from Facebook did not reach the Travlen service. "
                                                    "The identity of the Travlen service could not be verified")),
                     qPrintable(told));
            QVERIFY2(told.contains(QStringLiteral("Nothing will be posted to Facebook until you sign in")),
                     qPrintable(told));
            // Nothing went over the refused connection.
            QCOMPARE(tls.requestCount(), 0);
        } else {
            // Other checks of the window may reach the server meanwhile; the sign-out is asked once.
            int signOuts = 0;
            // Counts only requests to this id's log-out path, since other window checks may reach
            // the server meanwhile.
            for (const auto& request : mServer.requests())
                signOuts += request.path == ("/facebook/log_out/" + id).toUtf8() ? 1 : 0;
            QCOMPARE(signOuts, 1);
            QVERIFY2(told.contains(QStringLiteral("could not be kept on this computer")), qPrintable(told));
            // The box names the file in the platform's native path form.
            QVERIFY2(told.contains(QDir::toNativeSeparators(path)), qPrintable(told));
            QVERIFY2(told.contains(QStringLiteral("the next time the program starts, it may post with the Facebook "
                                                  "session you ended")),
                     qPrintable(told));
        }
        // Signed out in this run, and the command stays for another try.
        QVERIFY(FbUserInfo::getInstance()->getSessionKey().isEmpty());
        QVERIFY(QtFacebookLogin::signOutPending());
        QVERIFY(signOut->isEnabled());
    }

    void uploadProgressKeepsOneFacebookCheckInFlight()
    {
        // Each check answered after 500 ms; "no" keeps every later check
        // asking the service again.
        VMovieList movies;
        VEventList events;
        Window scope(&movies, &events, serverSettings());
        struct Arrivals
        {
            QMutex mutex;
            QList<qint64> times;
            QElapsedTimer clock;
            bool signedIn = false;
        };
        // Shared with the route's handler, which may outlive this scope; the mutex guards the
        // arrival times and the sign-in switch between the handler and the test.
        auto state = std::make_shared<Arrivals>();
        state->clock.start();
        mServer.setRoute("GET", QStringLiteral("/facebook/access_token/") + loginIdFor(),
                         MwTest::HttpRoute::handledBy([state](const MwTest::RecordedRequest&) {
                             QMutexLocker lock(&state->mutex);
                             state->times.append(state->clock.elapsed());
                             MwTest::HttpRoute route = state->signedIn
                                                           ? okToken()
                                                           : MwTest::HttpRoute::text(200, "{\"result\":\"NO\"}");
                             // Every answer waits 500 ms, so a second check that starts before the
                             // first is answered shows up as a gap under 500 ms.
                             route.delayMs = 500;
                             return route;
                         }));
        QAction* signOut = scope.window->ui().actionSignOutFromFacebook;
        signOut->setEnabled(true);

        // Ten progress reports a second for 1.6 s.
        QTimer ticks;
        int count = 0;
        // Each tick reports upload progress, the event that asks the window for a Facebook check.
        connect(&ticks, &QTimer::timeout, this, [&]() {
            ++count;
            emit scope.upload.taskList()->taskProgressStatusChanged(nullptr);
        });
        ticks.start(100);
        // Sixteen ticks at 100 ms give about 1.6 s, room for at least two checks one after
        // another.
        QTRY_VERIFY_WITH_TIMEOUT(count >= 16, 10000);
        ticks.stop();
        QTRY_VERIFY(!signOut->isEnabled());
        {
            // One check at a time: each asks only once the one before was
            // answered, 500 ms after it arrived.
            QMutexLocker lock(&state->mutex);
            const QList<qint64>& times = state->times;
            QVERIFY2(times.size() >= 2, qPrintable(QString::number(times.size())));
            for (int i = 1; i < times.size(); ++i)
                QVERIFY2(times.at(i) - times.at(i - 1) >= 480, qPrintable(QString::number(times.at(i) - times.at(i - 1))));
            // From here on the service answers OK, so a later check can enable the sign-out
            // command.
            state->signedIn = true;
        }
        // The answer sets the action.
        const auto nudge = [&]() {
            // A task-list change asks for a new check; polling repeats it until the OK answer has
            // enabled the command.
            emit scope.upload.taskList()->taskListChanged();
            return signOut->isEnabled();
        };
        QTRY_VERIFY(nudge());
    }

    void sharedExportsGoToTheUploadQueue()
    {
        VMovieList movies;
        VEventList events;
        auto* movie = new VMovie;
        // The movie's library path; sharing this same path is treated as sharing the movie itself.
        movie->setPath(QStringLiteral("/library/trip.mp4"), false);
        // Named, so that the upload asks for no title.
        movie->setName(QStringLiteral("Trip"));
        // Added before the window is built, so the window sees the movie from the start.
        movies.append(movie, false);
        Window scope(&movies, &events, serverSettings());
        // The movie's own file is shared as the movie, not queued.
        scope.window->onShareMovie(movie, movie->path(), QStringLiteral("YouTube"));
        QVERIFY(scope.queuedPaths().isEmpty());
        scope.user.setCredentials(QString(), QString(), QStringLiteral("a@b.example"), QStringLiteral("pw"),
                                  QStringLiteral("YouTube"));
        scope.window->onShareMovie(movie, QStringLiteral("/export/trip.mp4"), QStringLiteral("YouTube"));
        // With YouTube credentials set, an exported file that is not the movie's own path goes to
        // the upload queue.
        QCOMPARE(scope.queuedPaths(), QStringList{"/export/trip.mp4"});
    }

    void pagesOpenTheSettingsUrls_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("url");
        // Each row pairs an action's object name with the settings address it must open.
        QTest::newRow("Online Help") << "actionOnlineSupport" << "https://help.example/online";
        QTest::newRow("Contact Support") << "actionContact_Support" << "https://help.example/contact";
        QTest::newRow("Register Camera") << "actionRegisterCamera" << "https://help.example/register";
    }
    void pagesOpenTheSettingsUrls()
    {
        QFETCH(QString, action);
        QFETCH(QString, url);
        VMovieList movies;
        VEventList events;
        Window scope(&movies, &events,
                     {"TravlenSupportUrl=https://help.example/online", "TravlenContactUrl=https://help.example/contact",
                      "TravlenRegisterCameraUrl=https://help.example/register"});
        // Catches what the desktop would open, so exactly one URL must arrive: the one named in
        // the settings.
        MwTest::UrlCatcher catcher;
        auto* triggered = scope.window->findChild<QAction*>(action);
        QVERIFY(triggered);
        triggered->trigger();
        QCOMPARE(catcher.urls, QList<QUrl>{QUrl(url)});
    }

    // With no web browser that can start, each page tells the user so in a
    // box that shows the address as selectable text; a page whose address is
    // not set says that.
    // An address that a settings file or the update server's remote
    // settings name reaches the browser only when it is a web address:
    // a local file, a bare path or another scheme is refused with a word,
    // and nothing is handed to the desktop.
    void onlyWebAddressesLeave_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("address");
        // true delivers the address through the remote settings file; false puts it in the shared
        // settings lines.
        QTest::addColumn<bool>("remote");
        QTest::newRow("Online Help, a file") << "actionOnlineSupport" << "TravlenSupportUrl"
                                             << "file:///tmp/evil.sh" << true;
        QTest::newRow("Online Help, a bare path") << "actionOnlineSupport" << "TravlenSupportUrl" << "/tmp/evil.sh"
                                                  << true;
        QTest::newRow("Contact Support, a file") << "actionContact_Support" << "TravlenContactUrl"
                                                 << "file:///home/user/evil.desktop" << true;
        QTest::newRow("Contact Support, mail") << "actionContact_Support" << "TravlenContactUrl"
                                               << "mailto:help@example.org" << false;
        QTest::newRow("Register Camera, a relative path") << "actionRegisterCamera" << "TravlenRegisterCameraUrl"
                                                          << "evil.sh" << false;
        QTest::newRow("Register Camera, ftp") << "actionRegisterCamera" << "TravlenRegisterCameraUrl"
                                              << "ftp://files.example/evil.sh" << false;
        QTest::newRow("Online Help, http without a host") << "actionOnlineSupport" << "TravlenSupportUrl"
                                                          << "http:/tmp/evil.sh" << false;
    }
    void onlyWebAddressesLeave()
    {
        QFETCH(QString, action);
        QFETCH(QString, key);
        QFETCH(QString, address);
        QFETCH(bool, remote);
        VMovieList movies;
        VEventList events;
        // The key from the remote settings alone (the shared file's value
        // would win over them), or from the shared file.
        QStringList lines;
        for (const QString& other : {"TravlenSupportUrl=https://help.example/online",
                                     "TravlenContactUrl=https://help.example/contact",
                                     "TravlenRegisterCameraUrl=https://help.example/register"}) {
            // Keeps the other two page addresses valid and drops the tested key, so its value
            // comes only from the source the row picks.
            if (!other.startsWith(key + QLatin1Char('=')))
                lines << other;
        }
        const QString line = key + QStringLiteral("=\"") + address + QLatin1Char('"');
        if (!remote)
            lines << line;
        Window scope(&movies, &events, lines);
        QTemporaryDir served;
        if (remote) {
            // The remote settings are written as an INI file with a [General] group and loaded as
            // a finished download.
            writeBytes(served.filePath(QStringLiteral("remote.ini")), "[General]\n" + line.toUtf8() + "\n");
            QVERIFY(VAppSettings::remoteSettingsDownloadComplete(served.filePath(QStringLiteral("remote.ini"))));
        }
        // The address reaches the settings unchanged either way, so the refusal comes from the
        // command's own check.
        QCOMPARE(VAppSettings::applicationValue(key).toString(), address);
        MwTest::UrlCatcher web;
        // Catches the non-web schemes used by the rows, so any URL handed to the desktop for them
        // would show up here.
        SchemeCatcher others({"file", "", "mailto", "ftp"});
        auto* triggered = scope.window->findChild<QAction*>(action);
        QVERIFY(triggered);
        triggered->trigger();
        QVERIFY(web.urls.isEmpty());
        QVERIFY(others.urls.isEmpty());
        // The only dialog is one warning box that quotes the refused address after the fixed text.
        QCOMPARE(scope.kinds(), QStringList{"QMessageBox"});
        QCOMPARE(scope.asked.first().icon, QMessageBox::Warning);
        QCOMPARE(scope.asked.first().text,
                 QStringLiteral("This address is not a web page, so it was not opened:\n\n") + address);
    }

    // The desktop's opener is run for the page with the address as its one
    // argument; when it ends with a failure (no program set for web pages:
    // exit code 3), the user is told, with the address to copy.
    void openerThatFailsIsTold_data()
    {
        // exitCode is what the fake opener ends with; told says whether the user must then see a
        // box.
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("told");
        QTest::newRow("no program set for the page") << 3 << true;
        QTest::newRow("a failure of the opener") << 1 << true;
        QTest::newRow("opened") << 0 << false;
    }
    void openerThatFailsIsTold()
    {
        QFETCH(int, exitCode);
        QFETCH(bool, told);
        VMovieList movies;
        VEventList events;
        // The address holds a space and a query, so the argument handed to the opener must be
        // fully encoded.
        const QString page = QStringLiteral("https://help.example/online?topic=a b&lang=de");
        Window scope(&movies, &events, {"TravlenSupportUrl=\"" + page + "\""});
        // Answers the box the failure shows, so the command does not wait on it.
        scope.answer = QMessageBox::Ok;
        FakeOpener opener(exitCode);
        // ended carries the outcome in its second argument; true means the opener succeeded.
        QSignalSpy ended(opener.handler(), &VDesktopOpener::ended);
        scope.window->findChild<QAction*>(QStringLiteral("actionOnlineSupport"))->trigger();
        // Nothing waits for the opener: the command has returned.
        QVERIFY(scope.asked.isEmpty());
        // The opener runs apart from the command, so the test waits up to 20 s for it to end.
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 20000);
        const QString sent = QUrl(page).toString(QUrl::FullyEncoded);
        // The opener gets one argument: the address fully encoded, the space as %20.
        QCOMPARE(opener.received(), QStringList{sent});
        QCOMPARE(ended.first().at(1).toBool(), !told);
        if (!told) {
            QVERIFY(scope.asked.isEmpty());
            return;
        }
        QCOMPARE(scope.kinds(), QStringList{"QMessageBox"});
        // The box shows the address in display form, readable for the user to copy.
        QCOMPARE(scope.asked.first().text, QStringLiteral("No web browser could be started to open this page. You can "
                                                          "copy its address and open it yourself:\n\n")
                                               + QUrl(page).toDisplayString());
    }

    void pagesTellWhenNoBrowserStarts_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("shown");
        QTest::newRow("Online Help") << "actionOnlineSupport" << "https://help.example/online";
        QTest::newRow("Contact Support") << "actionContact_Support" << "https://help.example/contact";
        QTest::newRow("Register Camera") << "actionRegisterCamera" << "https://help.example/register?camera=1&lang=de";
        QTest::newRow("no address set") << "actionOnlineSupport" << QString();
    }
    void pagesTellWhenNoBrowserStarts()
    {
        QFETCH(QString, action);
        QFETCH(QString, shown);
        VMovieList movies;
        VEventList events;
        // The last row gives the Online Help address an empty quoted value, so the box says no
        // address is set.
        const QString online = shown.isEmpty() ? QStringLiteral("\"\"") : QStringLiteral("https://help.example/online");
        Window scope(&movies, &events,
                     {"TravlenSupportUrl=" + online, "TravlenContactUrl=https://help.example/contact",
                      "TravlenRegisterCameraUrl=\"https://help.example/register?camera=1&lang=de\""});
        // No browser can start: no program to find, none named.
        QTemporaryDir emptyFolder;
        const QByteArray path = qgetenv("PATH");
        const QByteArray browser = qgetenv("BROWSER");
        const QByteArray defaultBrowser = qgetenv("DEFAULT_BROWSER");
        // An empty folder as PATH and no browser variables leave the desktop with nothing to
        // start.
        qputenv("PATH", emptyFolder.path().toLocal8Bit());
        qunsetenv("BROWSER");
        qunsetenv("DEFAULT_BROWSER");
        // Restores PATH, and each browser variable only if it was set before: isNull tells an
        // unset variable from an empty one.
        const auto restore = qScopeGuard([&] {
            qputenv("PATH", path);
            if (!browser.isNull())
                qputenv("BROWSER", browser);
            if (!defaultBrowser.isNull())
                qputenv("DEFAULT_BROWSER", defaultBrowser);
        });
        bool selectable = false;
        bool plain = false;
        // Records whether the box lets the mouse select its text and shows it as plain text, so
        // the address can be copied as written.
        scope.respond = [&](const VModalResponder::Request& request) {
            if (auto* box = qobject_cast<QMessageBox*>(request.dialog)) {
                selectable = box->textInteractionFlags().testFlag(Qt::TextSelectableByMouse);
                plain = box->textFormat() == Qt::PlainText;
            }
            return int(QMessageBox::Ok);
        };
        auto* triggered = scope.window->findChild<QAction*>(action);
        QVERIFY(triggered);
        triggered->trigger();
        QCOMPARE(scope.kinds(), QStringList{"QMessageBox"});
        const WindowTest::Asked& box = scope.asked.first();
        QCOMPARE(box.title, QStringLiteral("Travlen Mirrowscape"));
        QCOMPARE(box.icon, QMessageBox::Warning);
        // An unset address gets its own message and no address is shown.
        if (shown.isEmpty()) {
            QCOMPARE(box.text, QStringLiteral("The address of this page is not set up, so it cannot be opened."));
        } else {
            QCOMPARE(box.text, QStringLiteral("No web browser could be started to open this page. You can copy its "
                                              "address and open it yourself:\n\n")
                                   + shown);
            QVERIFY(selectable);
            QVERIFY(plain);
        }
    }

    void supportSenderGetsItsAddresses()
    {
        VMovieList movies;
        VEventList events;
        Window scope(&movies, &events,
                     {"SystemInfoServerUrl=https://sys.example/up", "TravlenPrivacyPolicyUrl=https://sys.example/privacy"});
        QStringList given;
        // Reads the three addresses the dialog was given and then rejects it, so nothing is sent.
        scope.respond = [&given](const VModalResponder::Request& request) {
            if (auto* dialog = qobject_cast<SupportInfoDlg*>(request.dialog))
                given << dialog->uploadUrl() << dialog->logFilePath() << dialog->privacyPolicyUrl();
            return int(QDialog::Rejected);
        };
        scope.window->onSendSupportInfo();
        // The upload and privacy addresses come from the settings lines; the log path is the
        // application's own log file.
        QCOMPARE(given, (QStringList{"https://sys.example/up", app->logFilePath(), "https://sys.example/privacy"}));
    }

    // --- preferences and the Test menu ---

    void preferencesWaitForTheQueue()
    {
        VMovieList movies;
        VEventList events;
        Window scope(&movies, &events);
        QTemporaryDir dir;
        writeBytes(dir.filePath(QStringLiteral("a.mp4")), "x");
        // A one-byte file starts an import, and the preferences are asked for while it is still
        // running.
        scope.window->importMovies({dir.filePath(QStringLiteral("a.mp4"))}, false);
        QVERIFY(scope.window->isImporting());
        scope.window->showPreferences();
        QCOMPARE(scope.kinds(), QStringList{"QMessageBox"});
        QCOMPARE(scope.asked.first().text, QStringLiteral("<b>Movies are being imported to the Travlen library.</b>"
                                                          "<br><br>Please wait for the import to complete."));
        QCOMPARE(scope.asked.first().title, QStringLiteral("Travlen Mirrowscape"));
        // While importing, only a message box appears and no preferences sub-view is made.
        QVERIFY(!scope.window->haveSubView(SubViewPreferences));
        // Waits up to 30 s for the import to end before the window is destroyed.
        QTRY_VERIFY_WITH_TIMEOUT(!scope.window->isImporting(), 30000);
    }

    void preferencesOpenOnceAndSetTheTestMenu_data()
    {
        // The user value overrides the application settings' showTestMenu=true; an invalid variant
        // leaves the user setting unset, so the application value shows the menu.
        QTest::addColumn<QVariant>("userValue");
        QTest::addColumn<bool>("testMenu");
        QTest::newRow("no user value") << QVariant() << true;
        QTest::newRow("shown") << QVariant(true) << true;
        QTest::newRow("hidden") << QVariant(false) << false;
    }
    void preferencesOpenOnceAndSetTheTestMenu()
    {
        QFETCH(QVariant, userValue);
        QFETCH(bool, testMenu);
        VMovieList movies;
        VEventList events;
        // The application settings show the Test menu to begin with.
        Window scope(&movies, &events, {"showTestMenu=true"});
        if (userValue.isValid())
            VAppSettings::setUserValue(QStringLiteral("showTestMenu"), userValue);
        // The page each opening shows, and whether initialize() loaded the
        // values before it (one unit chosen, the library folder shown).
        QStringList pages;
        bool initialized = true;
        LogCapture log;
        // For the preferences dialog, records the page shown, checks that a unit button is checked
        // and the library folder label matches the library path, then asks again while the dialog
        // is open.
        scope.respond = [&](const VModalResponder::Request& request) {
            if (auto* dialog = qobject_cast<PreferencesDialog*>(request.dialog)) {
                pages << dialog->findChild<QStackedWidget*>(QStringLiteral("mPrefsStackedWidget"))
                             ->currentWidget()
                             ->objectName();
                const bool unitShown = dialog->findChild<QRadioButton*>(QStringLiteral("mUseFeetButton"))->isChecked()
                                       || dialog->findChild<QRadioButton*>(QStringLiteral("mUseMetersButton"))->isChecked();
                const QString library =
                    dialog->findChild<QLabel*>(QStringLiteral("mActiveLibraryLocationLabel"))->text();
                initialized = initialized && unitShown && library == app->appSpecificPath(ApplicationPathLibraryLocation);
                // Asked again while open: ignored.
                dialog->show();
                // This second call must be ignored and logged, not open a second dialog.
                scope.window->showPreferences(QStringLiteral("Other"));
                dialog->hide();
            }
            return int(QDialog::Accepted);
        };
        scope.window->showPreferences(QStringLiteral("Privacy"));
        // The page asked for by name is shown on the first opening.
        QCOMPARE(pages, QStringList{"mPrivacyPage"});
        QVERIFY(initialized);
        // The repeated request is logged exactly once.
        QCOMPARE(log.count("ApplicationWindow::showPreferences() called when the dialog was already open."), 1);
        // Accepting the dialog applies the user's Test-menu setting to the menu's visibility.
        QCOMPARE(scope.window->ui().menuTest->menuAction()->isVisible(), testMenu);
        // Closed, it goes; the next opening makes a new one.
        QVERIFY(!scope.window->haveSubView(SubViewPreferences));
        scope.window->ui().actionPreferences->trigger();
        // A fresh dialog opened from the menu shows the general page, not the page asked for last
        // time.
        QCOMPARE(pages, (QStringList{"mPrivacyPage", "mGeneralPage"}));
    }

private:
    // The login id from the application settings, used to build the Facebook token and log-out
    // paths of the routes.
    static QString loginIdFor() { return QtFacebookLogin::getFacebookLoginUuid(VAppSettings::applicationSettings()); }
    // A signed-in token reply; the sign-out test checks that its token text never appears in the
    // log.
    static MwTest::HttpRoute okToken()
    {
        return MwTest::HttpRoute::text(200, "{\"result\":\"OK\",\"access_token\":\"fb-token-1\","
                                            "\"token_expires\":\"2030-01-01T00:00:00\"}",
                                       "application/json");
    }
};

int main(int argc, char* argv[])
{
    // The application object must exist before the test object, since every test builds a window
    // on it.
    VApplication application(argc, argv, QStringLiteral("TRAVLEN"), QStringLiteral("Mirrowscape"),
                             QStringLiteral("3.6.2.1043"));
    MwTest::setApplicationIdentity();
    // Fixes the logical DPI at 96, so widget sizes and pictures do not depend on the screen
    // running the tests.
    application.setAttribute(Qt::AA_Use96Dpi, true);
    TestWindowAccountCommands tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_windowaccountcommands.moc"
