// Not a test: the program's main window asks the account to sign in to the
// maker's service without stored credentials, against the fake of the
// service on a loopback server, and walks the sign-in dialog through its
// pages and the forgot-password dialog, saving a picture of the screen at
// each step into the folder given as the first argument (for a look under
// xvfb-run). With "--stored-refused" it signs in instead with stored
// passwords that the service and the video site refuse, and shows both
// sign-in dialogs as they open then, and the video site's again after a
// Cancel.
#include <ApplicationWindow.h>
#include <AuthenticationModule.h>
#include <FakeMakerService.h>
#include <FakeVideoSite.h>
#include <ForgotPasswordDialog.h>
#include <MirrowscapeApplication.h>
#include <MwTestServer.h>
#include <SignInDialog.h>
#include <SignInWidget.h>
#include <SimpleSignInDialog.h>
#include <SimpleSignInWidget.h>
#include <VAppSettings.h>
#include <VCredentialStore.h>
#include <VUser.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

namespace
{
// The output folder from the first argument; shoot saves each picture here.
QString gFolder;
// Queue of wrapped steps; runNextStep takes them one at a time, so they run strictly in the order
// then added them.
QList<std::function<void()>> gSteps;

void shoot(const QString& name)
{
    // Grabs the whole primary screen rather than one window, so modal dialogs appear in the
    // picture, and saves it as name.png.
    QGuiApplication::primaryScreen()->grabWindow(0).save(QDir(gFolder).filePath(name + QStringLiteral(".png")));
}

template <class T>
T* modal()
{
    // Yields null when no modal widget is active or when it has another type, so each step does
    // nothing if its expected dialog is not showing.
    return qobject_cast<T*>(QApplication::activeModalWidget());
}

void runNextStep()
{
    // An empty queue ends the chain.
    if (gSteps.isEmpty())
        return;
    // The step is removed before it is scheduled, so each step runs once; the 700 ms delay gives
    // the interface and the fake server's replies time between steps.
    const std::function<void()> step = gSteps.takeFirst();
    QTimer::singleShot(700, step);
}

// Each step runs after the previous one, also from inside a modal run.
void then(const std::function<void()>& step)
{
    // Because the next step is scheduled by a timer, it also fires inside a dialog's nested modal
    // event loop.
    gSteps.append([step] {
        step();
        runNextStep();
    });
}
} // namespace

int main(int argc, char* argv[])
{
    MirrowscapeApplication application(argc, argv, QStringLiteral("TRAVLEN"), QStringLiteral("Mirrowscape"),
                                       QStringLiteral("3.6.2.1043"));
    const QStringList args = QCoreApplication::arguments();
    // Without a folder argument the program exits with 2.
    if (args.size() < 2)
        return 2;
    gFolder = args.at(1);
    QDir().mkpath(gFolder);

    MwTest::TestServer server;
    if (!server.start(120000))
        return 1;
    MwTest::FakeMakerService fake(&server);
    MwTest::FakeUser rider;
    rider.id = QStringLiteral("U1");
    rider.email = QStringLiteral("rider@example.org");
    rider.displayName = QStringLiteral("Rider");
    rider.password = QStringLiteral("Pw-rider-9137");
    fake.addUser(rider);

    MwTest::FakeVideoSite site(server);
    site.addAccount(QStringLiteral("rider@example.org"), QStringLiteral("Yt-rider-4410"), QStringLiteral("yt-token-1"));

    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(QStringLiteral("bin")));
    QFile file(dir.filePath(QStringLiteral("bin/travlenSettings.ini")));
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    const QByteArray base = server.baseUrl().toUtf8();
    // The settings point every login, look-up, sign-up and reset address at the loopback server
    // and are written before they are read next.
    file.write("[General]\nTravlenUsersUrl=" + base + "/v1/users/\nTravlenComResponseTimeout=5\n"
               + "UserIdFromEmailUrl=\"" + base + "/users/api_find_by_email/%1.json\"\n" + "RegisterUserUrl=\"" + base
               + "/users.json\"\n" + "ResetPasswordUrl=\"" + base + "/sessions/api_reset_password/%1.json\"\n"
               + site.settingsLines());
    file.close();
    VAppSettings::setProgramDirPathForTesting(dir.filePath(QStringLiteral("bin")));
    VAppSettings::initApplicationSettings(QString(), VAppSettings::sharedSettingsFilePath(), qApp);
    // "--no-keyring": a desktop without keyring, as the dialog then tells.
    VMemoryCredentialStore keyring(!args.contains(QStringLiteral("--no-keyring")));
    VCredentialStore::install(&keyring);

    // As the program's start-up check leaves it with a connection.
    VApplication::setHaveInternet(true);
    ApplicationWindow window;
    mainWidget = &window;
    AuthenticationModule module(nullptr, &window, QStringLiteral("Travlen Mirrowscape"));
    application.setStyleSheet(module.styleSheet());
    VUser* user = application.user();
    // Once the module is attached to the account, signIn opens this module's dialogs over the
    // window.
    user->setAuthenticationModule(&module);
    window.resize(1000, 760);
    window.show();

    if (args.contains(QStringLiteral("--stored-refused"))) {
        // Stored passwords that were changed on the sites since.
        user->setCredentials(QStringLiteral("U1"), QStringLiteral("Rider"), QStringLiteral("rider@example.org"),
                             QStringLiteral("Pw-old-1"), QString());
        // Likewise, this password differs from the video site account's, so the simple sign-in
        // dialog opens.
        user->setCredentials(QString(), QString(), QStringLiteral("rider@example.org"), QStringLiteral("Yt-old-1"),
                             QStringLiteral("YouTube"));
        // Activating before the shot makes the dialog appear focused in the picture.
        then([] {
            if (auto* dialog = modal<SignInDialog>())
                dialog->activateWindow();
        });
        then([] { shoot(QStringLiteral("r1-own-refused")); });
        // Rejecting ends the first signIn call, so the next call in the timer opens the simple
        // dialog.
        then([] {
            if (auto* dialog = modal<SignInDialog>())
                dialog->reject();
        });
        then([] {
            if (auto* dialog = modal<SimpleSignInDialog>())
                dialog->activateWindow();
        });
        then([] { shoot(QStringLiteral("r2-video-refused")); });
        then([] {
            if (auto* dialog = modal<SimpleSignInDialog>()) {
                // The user leaves it with Cancel, which takes the focus.
                dialog->ui().mPrefsCancelButton->setFocus(Qt::TabFocusReason);
                dialog->ui().mPrefsCancelButton->click();
            }
        });
        // The third signIn call reopens the simple dialog after the Cancel.
        then([] {
            if (auto* dialog = modal<SimpleSignInDialog>())
                dialog->activateWindow();
        });
        then([] { shoot(QStringLiteral("r3-video-reopened")); });
        then([] {
            if (auto* dialog = modal<SimpleSignInDialog>())
                dialog->reject();
        });
        // The step chain starts before signIn is called, because each signIn runs a modal loop and
        // the steps' timers fire inside it; quit ends exec only after all the calls return.
        QTimer::singleShot(1000, [user] {
            runNextStep();
            user->signIn(QString(), true, false, SignInDialogPageSignIn, false, false);
            user->signIn(QStringLiteral("YouTube"), true, false, SignInDialogPageSignIn, false, false);
            user->signIn(QStringLiteral("YouTube"), true, false, SignInDialogPageSignIn, false, false);
            QCoreApplication::quit();
        });
        const int result = application.exec();
        // The module and the store are detached before the stack objects they refer to are
        // destroyed.
        user->setAuthenticationModule(nullptr);
        VCredentialStore::install(nullptr);
        return result;
    }

    then([] { shoot(QStringLiteral("1-signin")); });
    then([] {
        // Emitting the label's signal with its anchor switches the page without a mouse click.
        if (auto* dialog = modal<SignInDialog>())
            dialog->ui().mSignInRegisterWidget->mGotoRegisterLabel->linkActivated(QStringLiteral("#goToRegister"));
    });
    then([] { shoot(QStringLiteral("2-signup")); });
    then([] {
        if (auto* dialog = modal<SignInDialog>()) {
            SignInWidget* widget = dialog->ui().mSignInRegisterWidget;
            widget->mRegisterEmailEdit->setText(QStringLiteral("rider@example.org"));
            widget->mRegisterUsernameEdit->setText(QStringLiteral("rider"));
            widget->mRegisterPasswordEdit->setText(QStringLiteral("Pw-again-1"));
            // Registering the already known email is expected to produce the error shown in the
            // next picture.
            widget->mTravlenRegisterButton->click();
        }
    });
    then([] { shoot(QStringLiteral("3-signup-error")); });
    then([] {
        if (auto* dialog = modal<SignInDialog>()) {
            SignInWidget* widget = dialog->ui().mSignInRegisterWidget;
            widget->mGotoSignInLabel->linkActivated(QStringLiteral("#goToSignIn"));
            widget->mSignInEmailEdit->setText(QStringLiteral("nobody@example.org"));
            widget->mSignInPasswordEdit->setText(QStringLiteral("Pw-nobody-1"));
            widget->mTravlenSignInButton->click();
        }
    });
    then([] { shoot(QStringLiteral("4-signin-error")); });
    then([] {
        if (auto* dialog = modal<SignInDialog>()) {
            SignInWidget* widget = dialog->ui().mSignInRegisterWidget;
            widget->mGotoRegisterLabel->linkActivated(QStringLiteral("#goToRegister"));
            // A new email and name let registration succeed, which leads to the thank-you page.
            widget->mRegisterEmailEdit->setText(QStringLiteral("new.rider@example.org"));
            widget->mRegisterUsernameEdit->setText(QStringLiteral("newrider"));
            widget->mRegisterPasswordEdit->setText(QStringLiteral("Pw-new-2"));
            widget->mTravlenRegisterButton->click();
        }
    });
    then([] { shoot(QStringLiteral("5-thankyou")); });
    then([] {
        if (auto* dialog = modal<SignInDialog>()) {
            SignInWidget* widget = dialog->ui().mSignInRegisterWidget;
            // Goes back to the sign-in page, where the forgot-password link lives.
            widget->setPage(SignInWidget::kSignInPageName, false);
            // Opens the forgot-password dialog modally; the next steps run in it.
            QTimer::singleShot(0, widget, [widget] {
                widget->mForgotPasswordLabel->linkActivated(QStringLiteral("#forgotPassword"));
            });
        }
    });
    then([] { shoot(QStringLiteral("6-forgot")); });
    then([] {
        if (auto* dialog = modal<ForgotPasswordDialog>()) {
            // An address without a domain ending, expected to bring the error shown next.
            dialog->ui().mEmailEdit->setText(QStringLiteral("rider@example"));
            dialog->ui().mSendEmailButton->click();
        }
    });
    then([] { shoot(QStringLiteral("7-forgot-error")); });
    then([] {
        if (auto* dialog = modal<ForgotPasswordDialog>()) {
            dialog->ui().mEmailEdit->setText(QStringLiteral("rider@example.org"));
            dialog->ui().mSendEmailButton->click();
        }
    });
    then([] { shoot(QStringLiteral("8-forgot-sent")); });
    then([] {
        if (auto* dialog = modal<ForgotPasswordDialog>())
            dialog->ui().mTryAgainButton->click();
    });
    then([] {
        if (auto* dialog = modal<SignInDialog>())
            dialog->reject();
    });
    // Same order as in the other branch: start the chain, open the dialog, quit once it returns.
    QTimer::singleShot(1000, [user] {
        runNextStep();
        user->signIn(QString(), true, false, SignInDialogPageSignIn, false, false);
        QCoreApplication::quit();
    });
    const int result = application.exec();
    user->setAuthenticationModule(nullptr);
    VCredentialStore::install(nullptr);
    return result;
}
