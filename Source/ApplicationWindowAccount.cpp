// The main window's commands beside the library: the sign-out actions and
// the sign-outs, the share commands of the menu and the hand-over of shared
// exports, the web pages and the support sender, the preferences, the
// camera commands with the camera submenu, and the Test menu.

#include "ApplicationWindow.h"

#include <UploadDialog.h>

#include "ConfigureView.h"
#include "MainStackedWidget.h"
#include "QtFacebookLogin.h"
#include "RegisterCameraDialog.h"
#include "SignInVerdict.h"
#include "ShareExportCleanup.h"
#include "ui_RegisterCameraDialog.h"
#include "TravlenApplication.h"
#include "UpdateCameraTimeDialog.h"
#include "VApplication.h"
#include "VMessageBox.h"
#include "VUrlOpener.h"

#include <Camera.h>
#include <CameraList.h>
#include <InsetMovieGenerator.h>
#include <PreferencesDialog.h>
#include <QApplication>
#include <QsLog.h>
#include <SupportInfoDlg.h>
#include <UiStrings.h>
#include <UploadDialog.h>
#include <UploadModule.h>
#include <VAppSettings.h>
#include <VFileUtils.h>
#include <VModalResponder.h>
#include <VMovie.h>
#include <VUpdaterList.h>
#include <VUser.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QSettings>
#include <QTime>
#include <QUrl>
#include <UploadDialog.h>

#include <memory>

namespace
{
const char* const kYouTube = "YouTube";
const char* const kVimeo = "Vimeo";

// The page named by an application value, in the web browser; a box tells
// the user when no browser could be started.
void openApplicationUrl(const char* key, QWidget* parent)
{
    VUrlOpener::open(QUrl(VAppSettings::applicationValue(QLatin1String(key)).toString()), parent);
}

QtFacebookLogin* newFacebookLogin(QObject* parent)
{
    return new QtFacebookLogin(QtFacebookLogin::getFacebookLoginUuid(VAppSettings::applicationSettings()),
                               TravlenApplication::facebookHmacSecretKey(),
                               TravlenApplication::facebookHttpUserAgentString(), nullptr, parent);
}
} // namespace

// --- sign-ins and sharing ---

void ApplicationWindow::onLogin() {}

void ApplicationWindow::setLoginOutEnabled()
{
    const VUser* account = user();
    mUi.actionLogoutFromYouTube->setEnabled(account && account->isSignedIn(QLatin1String(kYouTube)));
    startFacebookCheck();
}

void ApplicationWindow::startFacebookCheck()
{
    // Upload progress asks several times a second and the check may wait for
    // the network: one check at a time answers every request made meanwhile,
    // and the window never waits for it.
    if (mFacebookCheck)
        return;
    QtFacebookLogin* login = newFacebookLogin(this);
    mFacebookCheck = login;
    const int generation = mFacebookCheckGeneration;
    connect(login, &QtFacebookLogin::loggedInChecked, this, [this, login, generation](bool loggedIn) {
        // A sign-out since the check began makes its answer stale. A
        // sign-out the service has not confirmed can be tried again.
        if (generation == mFacebookCheckGeneration)
            mUi.actionSignOutFromFacebook->setEnabled(loggedIn || QtFacebookLogin::signOutPending());
        if (mFacebookCheck == login)
            mFacebookCheck = nullptr;
        login->deleteLater();
    });
    login->checkLoggedIn();
}

void ApplicationWindow::onLogoutFromYouTube()
{
    if (VUser* account = user())
        account->signOut(QLatin1String(kYouTube));
    setLoginOutEnabled();
    setAppWindowTitle();
}

void ApplicationWindow::onLogoutFromFacebook()
{
    // One sign-out at a time: the command is off while the service is asked.
    static bool signingOut = false;
    if (signingOut)
        return;
    signingOut = true;
    mUi.actionSignOutFromFacebook->setEnabled(false);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    ++mFacebookCheckGeneration;
    mFacebookCheck = nullptr;
    // The sign-out waits for the service's answer in a local event loop:
    // the window may go meanwhile.
    QPointer<ApplicationWindow> self(this);
    bool confirmed = false;
    bool proxyRefused = false;
    bool refused = false;
    bool certificateRefused = false;
    bool kept = true;
    {
        std::unique_ptr<QtFacebookLogin> login(newFacebookLogin(nullptr));
        login->logoutFromFacebook();
        confirmed = login->logoutConfirmed();
        proxyRefused = login->logoutProxyRefused();
        refused = login->logoutRefused();
        certificateRefused = login->logoutCertificateRefused();
        kept = login->logoutKept();
    }
    QApplication::restoreOverrideCursor();
    signingOut = false;
    if (!self)
        return;
    // Signed out here either way; the command stays for another try while
    // the service has not confirmed it.
    mUi.actionSignOutFromFacebook->setEnabled(!confirmed);
    setAppWindowTitle();
    if (confirmed)
        return;
    QString why;
    if (proxyRefused)
        why = tr("Your sign-out from Facebook did not reach the Travlen service.") + QLatin1Char(' ')
              + SignInVerdict::proxyRefusedText();
    else if (refused)
        why = tr("The Travlen service refused your sign-out from Facebook.");
    else if (certificateRefused)
        why = tr("Your sign-out from Facebook did not reach the Travlen service.") + QLatin1Char(' ')
              + SignInVerdict::certificateRefusedText(tr("the Travlen service"));
    else
        why = tr("Your sign-out from Facebook did not reach the Travlen service: the server did not answer.");
    const QString again = mUi.actionSignOutFromFacebook->text();
    // Without the record in the login id's file the next start would take
    // the session up again: the user hears it.
    const QString next =
        kept ? tr("Nothing will be posted to Facebook until you sign in to Facebook again. Choose \"%1\" again "
                  "later to end your Facebook session at the service as well.")
                   .arg(again)
             : tr("Nothing will be posted to Facebook while the program runs, until you sign in to Facebook "
                  "again. But your sign-out could not be kept on this computer (the file \"%1\" cannot be "
                  "written): the next time the program starts, it may post with the Facebook session you ended. "
                  "Choose \"%2\" again once the Travlen service can be reached.")
                   .arg(QDir::toNativeSeparators(QtFacebookLogin::loginIdFilePath()), again);
    QMessageBox box(QMessageBox::Warning, tr("Facebook Sign-Out"), why + QStringLiteral("\n\n") + next,
                    QMessageBox::Ok, this);
    VModalResponder::exec(box);
}

void ApplicationWindow::onShareToYouTubeTriggered()
{
    QList<VObject*> movies;
    if (myMainStackedWidget)
        myMainStackedWidget->selectedObjects(movies, kObjectType_Movie);
    handleObjects(movies, HandleObjectShare, nullptr, QLatin1String(kYouTube));
}

void ApplicationWindow::onShareToVimeoTriggered()
{
    QList<VObject*> movies;
    if (myMainStackedWidget)
        myMainStackedWidget->selectedObjects(movies, kObjectType_Movie);
    handleObjects(movies, HandleObjectShare, nullptr, QLatin1String(kVimeo));
}

void ApplicationWindow::onShareMovie(VMovie* inMovie, QString aMovieFilePath, QString movieUploadServiceName)
{
    if (!inMovie)
        return;
    if (aMovieFilePath == inMovie->path()) {
        QList<VObject*> movies{inMovie};
        handleObjects(movies, HandleObjectShare, nullptr, QString());
        return;
    }
    UploadModule* upload = uploadModule();
    if (upload)
        upload->addMovie(inMovie, aMovieFilePath, movieUploadServiceName, true);
    // The exported copy goes once its upload no longer needs it (at once
    // when no upload took it).
    if (ShareExportCleanup* cleanup = ShareExportCleanup::forQueue(upload ? upload->taskList() : nullptr))
        cleanup->watch(aMovieFilePath);
    else
        ShareExportCleanup::removeExport(aMovieFilePath);
    onShowUploadWnd();
    setLoginOutEnabled();
}

void ApplicationWindow::onShowUploadWnd()
{
    if (mUploadDialog && !mUploadDialog->isVisible())
        mUploadDialog->show();
}

// --- web pages and support ---

void ApplicationWindow::onOnlineSupportTriggered()
{
    openApplicationUrl("TravlenSupportUrl", this);
}

void ApplicationWindow::onContactSupportTriggered()
{
    openApplicationUrl("TravlenContactUrl", this);
}

void ApplicationWindow::onRegisterCamera()
{
    openApplicationUrl("TravlenRegisterCameraUrl", this);
}

void ApplicationWindow::onSendSupportInfo()
{
    SupportInfoDlg dialog(VAppSettings::applicationValue(QStringLiteral("SystemInfoServerUrl")).toString(),
                          app ? app->logFilePath() : QString(),
                          VAppSettings::applicationValue(QStringLiteral("TravlenPrivacyPolicyUrl")).toString(), this);
    VModalResponder::exec(dialog);
}

// --- preferences ---

bool ApplicationWindow::showPreferences(QString page)
{
    pauseMovie();
    if (isImporting()) {
        QMessageBox box(QMessageBox::Information, UiStrings::getUiStrings()->appName,
                        tr("<b>Movies are being imported to the Travlen library.</b><br><br>Please wait for the "
                           "import to complete."),
                        QMessageBox::Ok, this);
        VModalResponder::exec(box);
        return false;
    }
    if (VSubView* open = VApplicationWindow::subView(SubViewPreferences)) {
        if (open->widget() && open->widget()->isVisible()) {
            QLOG_TRACE() << "ApplicationWindow::showPreferences() called when the dialog was already open.";
            return true;
        }
    }
    QPointer<PreferencesDialog> preferences =
        dynamic_cast<PreferencesDialog*>(subView(SubViewPreferences, true, page, nullptr));
    if (!preferences)
        return false;
    preferences->initialize();
    preferences->exec(page);
    // A new dialog for the next opening.
    if (preferences && preferences->destroyAfterClosed())
        removeSubView(preferences.data(), true);

    QSettings* settings = VAppSettings::userApplicationSettings();
    if (settings && settings->contains(QStringLiteral("showTestMenu")))
        mUi.menuTest->menuAction()->setVisible(VAppSettings::userValue(QStringLiteral("showTestMenu"), false).toBool());
    return true;
}

// --- cameras ---

void ApplicationWindow::setCameraMenuEnabled(bool cameraSelected)
{
    mCameraMenu->clear();
    updateSetCameraTimeAction();
    mUi.actionTestRebootCamera->setEnabled(cameraSelected);

    CameraList* cameras = CameraList::getCameraList();
    QAction* configure = mUi.actionConfigure_Camera;
    if (cameras->count() == 0) {
        configure->setEnabled(false);
        return;
    }
    configure->setEnabled(true);
    if (cameras->count() == 1) {
        configure->setText(tr("Configure Camera..."));
        configure->setMenu(nullptr);
        return;
    }
    configure->setText(tr("Configure Camera"));
    for (Camera* camera : qAsConst(cameras->mCameras)) {
        QAction* entry = mCameraMenu->addAction(camera->cameraName());
        entry->setData(camera->mRootPath);
        connect(entry, &QAction::triggered, this, &ApplicationWindow::configureCamera);
    }
    configure->setMenu(mCameraMenu);
}

void ApplicationWindow::configureCamera()
{
    QString path;
    if (auto* action = qobject_cast<QAction*>(sender())) {
        path = action->data().toString();
    } else {
        path = mCurrentCameraPath;
        CameraList* cameras = CameraList::getCameraList();
        Camera* first = cameras->cameraAtIndex(0);
        if (path.isEmpty() && cameras->hasConfigurableCameras() && first && first->supportsConfiguration())
            path = first->mRootPath;
    }
    ConfigureView::setCurrentCamera(path);
    openMainView(MainViewConfigureCamera, nullptr, nullptr);
}

void ApplicationWindow::setCameraTime()
{
    if (mCurrentCameraPath.isEmpty())
        return;
    UpdateCameraTimeDialog dialog(this);
    dialog.updateCameraTimes(mCurrentCameraPath);
}

void ApplicationWindow::deviceAdded(QString& inDeviceName, QString&)
{
    if (VAppSettings::userPreferenceValue(QStringLiteral("enableFirmwareUpdates"), true).toBool())
        VUpdaterList::getUpdaterList()->startUpdates();
    if (!mCamerasUsed.contains(inDeviceName))
        mCamerasUsed.append(inDeviceName);
    setCameraMenuEnabled(false);
}

// A camera that left takes its card view (and the view's scan) with it.
void ApplicationWindow::deviceRemoved(QString& inDeviceName, QString& inDeviceUri)
{
    if (myMainStackedWidget)
        myMainStackedWidget->removeDeviceMovieView(inDeviceName, inDeviceUri);
    // The camera commands have no camera to act on once the selected one went.
    const bool selectedGone = mCurrentCameraPath == inDeviceUri;
    if (selectedGone)
        mCurrentCameraPath.clear();
    if (selectedGone || CameraList::getCameraList()->count() == 0)
        setCameraMenuEnabled(false);
}

// --- Test menu ---

void ApplicationWindow::onRebootCamera()
{
    if (mCurrentCameraPath.isEmpty())
        return;
    CameraList* cameras = CameraList::getCameraList();
    Camera* camera = cameras->cameraAtIndex(cameras->findCameraByPath(mCurrentCameraPath));
    if (!camera)
        return;
    // The wait runs the event loop: the window may go meanwhile.
    QPointer<ApplicationWindow> self(this);
    const bool rebooted = cameras->rebootCameraWithWait(camera);
    if (!self)
        return;
    VMessageBox::showMessageBox(rebooted ? tr("Reboot succeeded.") : tr("Reboot failed."),
                                rebooted ? VMessageBox::InformationIcon : VMessageBox::StopIcon, false, true);
}

void ApplicationWindow::sendCameraCuidTest()
{
    Camera camera;
    RegisterCameraDialog dialog(this);
    Ui_RegisterCameraDialog form;
    form.setupUi(&dialog);
    // Only Register sends: Cancel and Escape leave the service untold.
    if (VModalResponder::exec(dialog) != QDialog::Accepted)
        return;
    const RegisterCameraWidget* fields = form.mRegisterCameraWidget;
    camera.setCameraIsKnownOnServer(fields->mFirstNameEdit->text(), fields->mLastNameEdit->text(),
                                    fields->mEmailEdit->text(), QTime::currentTime().toString(QStringLiteral("HHmmsszzz")));
}

void ApplicationWindow::onInsertVideoInsetTest()
{
    const QString moviePath = VModalResponder::getOpenFileName(this, tr("Pick a movie (mp4 or mov)"),
                                                               VFileUtils::desktopOrHomePath(),
                                                               tr("Movie files (*.mov *.mp4)"));
    if (moviePath.isEmpty())
        return;
    const bool mp4 =
        VMessageBox::showYesNoMessageBox(tr("Do you want to save as mp4 (no means save as .mov)")) == QMessageBox::Yes;
    const QFileInfo movie(moviePath);
    const QString outputPath =
        movie.dir().filePath(movie.completeBaseName() + (mp4 ? QStringLiteral("_out.mp4") : QStringLiteral("_out.mov")));
    if (QFile::exists(outputPath) && !QFile::remove(outputPath)) {
        QLOG_ERROR() << "ApplicationWindow::onInsertVideoInsetTest(): could not remove" << outputPath;
        return;
    }
    QString input = QDir::toNativeSeparators(moviePath);
    QString output = QDir::toNativeSeparators(outputPath);
    const int result = InsetMovieGenerator::test_Extract_Selection(input, output);
    QLOG_INFO() << "ApplicationWindow::onInsertVideoInsetTest():" << output << "result" << result;
}
