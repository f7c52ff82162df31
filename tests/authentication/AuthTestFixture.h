#pragma once

// The common ground of the authentication tests: the program's application
// object (its account is the one the sign-in widgets use), the fake of the
// maker's web service on a loopback server with its addresses and a 2 s
// wait in the shared settings, a small main window that makes the two
// sign-in dialogs as its sub-views and counts its title refreshes, a video
// client scripted by the test (or the real one against the fake video site
// on the same server), and every modal run answered by the test.

#include "AuthTestMain.h"

#include <AbstractSharingService.h>
#include <AuthenticationModule.h>
#include <FakeMakerService.h>
#include <FakeVideoSite.h>
#include <MirrowscapeApplication.h>
#include <MwLogCapture.h>
#include <MwTestServer.h>
#include <MwTestSupport.h>
#include <SignInDialog.h>
#include <SimpleSignInDialog.h>
#include <VAppSettings.h>
#include <VApplicationWindow.h>
#include <VAutoSessionRunner.h>
#include <VCredentialStore.h>
#include <VModalResponder.h>
#include <VUser.h>

#include <QDialog>
#include <QDir>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace AuthTest
{
const char kUserId[] = "U1";
const char kEmail[] = "rider@example.org";
const char kPassword[] = "Pw-rider-9137";

// A main window that makes the sign-in dialogs as the program's does and
// counts how often it recomputed its title.
class Window : public VApplicationWindow
{
public:
    using VApplicationWindow::subView;
    void openMainView(MainViewType_t, VObject*, VMainView*) override {}
    bool handleObjects(QList<VObject*>&, HandleObjectType_t, const QMap<QString, QVariant>*, const QString&) override
    {
        return false;
    }
    void onObjectSelectionChanged(ObjectType_t, int, int, int) override {}
    void onOpenedMainView(MainViewType_t) override {}
    void setAppWindowTitle() override { ++titleRefreshes; }
    VSubView* subView(SubViewType_t type, bool create, const QString& name, VObject* object) override
    {
        if (VSubView* registered = VApplicationWindow::subView(type))
            return registered;
        if (!create)
            return VApplicationWindow::subView(type, create, name, object);
        VSubView* made = nullptr;
        if (type == SubViewSignIn)
            made = new SignInDialog(this);
        else if (type == SubViewSimpleSignIn)
            made = new SimpleSignInDialog(this);
        addSubView(made);
        return made;
    }

    int titleRefreshes = 0;
};

// A video client that answers a sign-in as the test scripts it, after the
// current event (as a network answer would).
class ScriptedClient : public AbstractSharingService
{
public:
    enum Answer_t
    {
        Accept,      // authOver
        ErrorThenOver, // error(code), then authOver
        ErrorAlone,  // error(code) only
        Silent,      // nothing
        OverWithoutToken // authOver, not signed in
    };

    void authenticate() override
    {
        ++asked;
        signedIn = false;
        QTimer::singleShot(0, this, [this] {
            signedIn = answer == Accept;
            if (answer == ErrorThenOver || answer == ErrorAlone)
                emit error(code);
            if (answer == Accept || answer == ErrorThenOver || answer == OverWithoutToken)
                emit authOver();
        });
    }
    bool isAuthenticated() const override { return signedIn; }
    bool upload() override { return false; }
    void cancelUpload() override {}
    AbstractVideoData* getVideoData() override { return &data; }
    void setCredentials(const QString& userName, const QString& secret) override
    {
        user = userName;
        password = secret;
    }
    void setDeveloperKey(const QString&) override {}
    void setVideoParameters(const QString&, const AbstractVideoData&) override {}

    Answer_t answer = Accept;
    QString code;
    int asked = 0;
    bool signedIn = false;
    QString user;
    QString password;
    AbstractVideoData data;
};

// A running session whose current task carries the given boolean parameters.
class Session : public VAutoSessionRunner
{
public:
    explicit Session(const QStringList& flags) : mFlags(flags) {}
    QString caption() const override { return QStringLiteral("authentication"); }
    bool isEnabled() const override { return true; }
    bool isEmpty() const override { return false; }
    QString logLevel() const override { return QString(); }
    bool start() override { return true; }
    bool isRunning(const QString&) const override { return true; }
    bool hasCurrentTask() const override { return true; }
    QString currentTaskType() const override { return QStringLiteral("Generic"); }
    QString currentTaskCaption() const override { return caption(); }
    void finishCurrentTask() override {}
    qint64 currentTaskParameterValueLong(const QString&, qint64 value, bool* ok) const override
    {
        if (ok)
            *ok = false;
        return value;
    }
    int currentTaskParameterValueInteger(const QString&, int value, bool* ok) const override
    {
        if (ok)
            *ok = false;
        return value;
    }
    bool currentTaskParameterValueBoolean(const QString& name, bool value, bool* ok) const override
    {
        if (ok)
            *ok = mFlags.contains(name);
        return mFlags.contains(name) ? true : value;
    }
    QString currentTaskParameterPath(const QString&, bool* ok) const override
    {
        if (ok)
            *ok = false;
        return QString();
    }

private:
    QStringList mFlags;
};

// A modal run as the responder saw it.
struct Asked
{
    QString kind;
    QString title;
    QString text;
    QPointer<QWidget> dialog;
};

class Fixture
{
public:
    // Call from initTestCase; extraSettings are further "key=value" lines.
    bool start(const QByteArrayList& extraSettings = QByteArrayList())
    {
        if (!mDir.isValid() || !mServer.start())
            return false;
        QDir().mkpath(binPath());
        if (!writeSettings(extraSettings))
            return false;
        VCredentialStore::install(&mKeyring);
        MwTest::FakeUser fakeUser;
        fakeUser.id = QString::fromLatin1(kUserId);
        fakeUser.email = QString::fromLatin1(kEmail);
        fakeUser.displayName = QStringLiteral("Rider");
        fakeUser.password = QString::fromLatin1(kPassword);
        fake.addUser(fakeUser);
        fake.setExpectedUserAgent(app->httpUserAgentString().toUtf8());

        window = new Window;
        mainWidget = window;
        module = new AuthenticationModule(nullptr, window, QStringLiteral("Travlen Mirrowscape"));
        module->setServiceClient(&client);
        user()->setAuthenticationModule(module);
        VModalResponder::setResponder([this](const VModalResponder::Request& request) {
            asked.append({request.kind, request.title, request.text, request.dialog});
            return respond ? respond(request) : int(QDialog::Rejected);
        });
        return true;
    }

    // (Re)writes the shared settings: the login, look-up, sign-up and reset
    // addresses on the fake, a 2 s wait, and the extra lines (a line
    // "TravlenUsersUrl=..." replaces the login address).
    bool writeSettings(const QByteArrayList& extraSettings)
    {
        const QByteArray base = mServer.baseUrl().toUtf8();
        // An extra line may name another login address.
        bool ownUsersUrl = false;
        for (const QByteArray& line : extraSettings)
            ownUsersUrl = ownUsersUrl || line.startsWith("TravlenUsersUrl=");
        const QByteArray text = "[General]\n" + (ownUsersUrl ? QByteArray() : "TravlenUsersUrl=" + base + "/v1/users/\n")
                                + "TravlenComResponseTimeout=2\n"
                                + "UserIdFromEmailUrl=\"" + base + "/users/api_find_by_email/%1.json\"\n"
                                + "RegisterUserUrl=\"" + base + "/users.json\"\n"
                                + "ResetPasswordUrl=\"" + base + "/sessions/api_reset_password/%1.json\"\n"
                                + site.settingsLines() + extraSettings.join('\n') + "\n";
        if (!MwTest::rewriteFile(QDir(binPath()).filePath(QStringLiteral("travlenSettings.ini")), text))
            return false;
        VAppSettings::resetForTesting();
        VAppSettings::setProgramDirPathForTesting(binPath());
        VAppSettings::initApplicationSettings(QString(), VAppSettings::sharedSettingsFilePath(), qApp);
        return true;
    }

    void stop()
    {
        VModalResponder::clearResponder();
        user()->setAuthenticationModule(nullptr);
        delete module;
        module = nullptr;
        mainWidget = nullptr;
        delete window;
        window = nullptr;
        VCredentialStore::install(nullptr);
        VAppSettings::setProgramDirPathForTesting(QString());
    }

    // Back to a signed-out account, an Internet connection, no answers
    // recorded and none scripted.
    void reset()
    {
        VUser* account = user();
        for (const QString& name : {QString(), QStringLiteral("YouTube"), QStringLiteral("Vimeo")})
            account->signOut(name);
        VApplication::setHaveInternet(true);
        asked.clear();
        respond = nullptr;
        client.answer = ScriptedClient::Accept;
        client.code.clear();
        client.asked = 0;
        fake.clearFaults();
        site.setClientLoginByAccount();
        fake.clearWireViolations();
        mServer.clearRequests();
        window->titleRefreshes = 0;
    }

    VUser* user() const { return mirrowscapeApp->user(); }

    void signInOwnAccount(const QString& id = QString::fromLatin1(kUserId),
                          const QString& password = QString::fromLatin1(kPassword))
    {
        user()->setCredentials(id, QStringLiteral("rider"), QString::fromLatin1(kEmail), password, QString());
    }

    QStringList violations() const
    {
        QStringList result;
        for (const MwTest::WireViolation& violation : fake.wireViolations())
            result << violation.toString();
        return result;
    }

    QStringList askedKinds() const
    {
        QStringList kinds;
        for (const Asked& entry : asked)
            kinds << entry.kind;
        return kinds;
    }

    QString binPath() const { return mDir.filePath(QStringLiteral("bin")); }
    MwTest::TestServer& server() { return mServer; }

    MwTest::LogCapture capture;
    QTemporaryDir mDir;
    MwTest::TestServer mServer;
    MwTest::FakeMakerService fake{&mServer};
    MwTest::FakeVideoSite site{mServer};
    VMemoryCredentialStore mKeyring;
    Window* window = nullptr;
    AuthenticationModule* module = nullptr;
    ScriptedClient client;
    QList<Asked> asked;
    std::function<int(const VModalResponder::Request&)> respond;
};
} // namespace AuthTest
