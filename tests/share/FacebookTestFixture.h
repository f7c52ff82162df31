#pragma once

// The common ground of the Facebook and web sign-in tests: the fake of the
// maker's web service and of the Graph API on one loopback server, a shared
// settings file that points the Facebook, Graph and web-API addresses at it
// (time-outs 2 s), the application's account signed in to the fake with a
// web-connect module, a fixed signing key and clock for the Facebook
// requests, and a log capture that must at the end hold none of the run's
// secrets. The test program's standard error goes to a file while the
// fixture lives, for the same check.

#include <FakeGraphService.h>
#include <FakeMakerService.h>
#include <FbUserInfo.h>
#include <MirrowscapeApplication.h>
#include <MwLogCapture.h>
#include <MwTestServer.h>
#include <MwTestSupport.h>
#include <QtFacebookLogin.h>
#include <TravlenApplication.h>
#include <VAppSettings.h>
#include <VCredentialStore.h>
#include <VUser.h>
#include <WebConnectModule.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace FacebookTest
{
const char kSigningKey[] = "5f0c2a7e-facebook-test-signing-key01";
const char kUserId[] = "U7";
const char kEmail[] = "rider@example.org";
const char kPassword[] = "Pw-rider-4471";
const char kUserAgent[] = "Mirrowscape-3.6.x";

inline QDateTime fixedTime()
{
    return QDateTime(QDate(2026, 12, 13), QTime(7, 30, 0), Qt::UTC);
}

class Fixture
{
public:
    // Call from initTestCase.
    bool start()
    {
        if (!mDir.isValid() || !mServer.start(600000))
            return false;
        redirectStandardError();
        QDir().mkpath(mDir.filePath(QStringLiteral("bin")));
        QFile file(mDir.filePath(QStringLiteral("bin/travlenSettings.ini")));
        if (!file.open(QIODevice::WriteOnly))
            return false;
        const QByteArray base = mServer.baseUrl().toUtf8();
        file.write("[General]\nWebConnectAssetsUrl=" + base + "/assets\nWebConnectStoriesUrl=" + base
                   + "/stories\nWebConnectSessionsUrl=" + base + "/sessions\nWebConnectUsersUrl=" + base
                   + "/users\nWebConnectServicesUrl=" + base + "/users/{user_id}/services.json\n"
                   + "TravlenComResponseTimeout=2\nRequestSigningSecret=\"" + kSigningKey + "\"\n"
                   + "FacebookServiceUrl=\"" + base + "/facebook/\"\n" + "FacebookDialogUrl=\"" + base
                   + "/dialog/oauth\"\n" + "FacebookCallbackUrl=\"" + base + "/facebook_callback\"\n"
                   + "FacebookSuccessUrl=\"" + base + "/\"\n" + "FacebookGraphUrl=\"" + base + "\"\n"
                   + "FacebookAppId=\"123456789012345\"\nOauthWaitAfterDialog=0\nOauthAutoCloseDialog=1\n");
        file.close();
        VAppSettings::resetForTesting();
        VAppSettings::setProgramDirPathForTesting(mDir.filePath(QStringLiteral("bin")));
        VAppSettings::initApplicationSettings(QString(), VAppSettings::sharedSettingsFilePath(), qApp);

        FbUserInfo::setClockForTesting([this] { return now; });
        fake.setSigner({QByteArray(kSigningKey), QString(), QString(), QByteArray(kSigningKey), QDateTime()});
        fake.setExpectedUserAgent(kUserAgent);
        TravlenApplication::setLocalHostIsTravlenForTesting(true);

        VCredentialStore::install(&mKeyring);
        module = new WebConnectModule(nullptr, nullptr);
        if (VUser* account = user()) {
            module->setUser(account);
            account->setWebConnectModule(module);
        }
        MwTest::FakeUser fakeUser;
        fakeUser.id = QString::fromLatin1(kUserId);
        fakeUser.email = QString::fromLatin1(kEmail);
        fakeUser.displayName = QStringLiteral("Rider");
        fakeUser.password = QString::fromLatin1(kPassword);
        fake.addUser(fakeUser);
        return true;
    }

    void stop()
    {
        if (VUser* account = user())
            account->setWebConnectModule(nullptr);
        delete module;
        module = nullptr;
        VCredentialStore::install(nullptr);
        FbUserInfo::setClockForTesting(FbUserInfo::Clock());
        TravlenApplication::setLocalHostIsTravlenForTesting(false);
        restoreStandardError();
    }

    static VUser* user()
    {
        auto* application = qobject_cast<MirrowscapeApplication*>(QCoreApplication::instance());
        return application ? application->user() : nullptr;
    }

    void signInUser()
    {
        user()->setCredentials(QString::fromLatin1(kUserId), QStringLiteral("rider"), QString::fromLatin1(kEmail),
                               QString::fromLatin1(kPassword), QString());
    }

    static QString loginId() { return QtFacebookLogin::getFacebookLoginUuid(VAppSettings::applicationSettings()); }

    QtFacebookLogin* newLogin(QObject* parent = nullptr) const
    {
        return new QtFacebookLogin(loginId(), QString::fromLatin1(kSigningKey), QString::fromLatin1(kUserAgent),
                                   parent);
    }

    static void setValue(const char* key, const QVariant& value)
    {
        VAppSettings::applicationSettings()->setValue(QLatin1String(key), value);
    }

    // The departures of the Facebook requests from their wire form.
    QStringList facebookViolations() const
    {
        QStringList result;
        for (const MwTest::WireViolation& violation : fake.wireViolations()) {
            if (violation.request.contains("/facebook/"))
                result << violation.toString();
        }
        return result;
    }

    // The requests for path, in order.
    QList<MwTest::RecordedRequest> requestsFor(const QString& path) const
    {
        QList<MwTest::RecordedRequest> found;
        for (const MwTest::RecordedRequest& request : mServer.requests()) {
            if (request.path == path.toUtf8())
                found << request;
        }
        return found;
    }

    // The secrets of the run that appear in the log or on standard error:
    // the signing key, every signature and token that went over the wire,
    // every Facebook login id (in a request's path or as the OAuth state),
    // and the given texts.
    QStringList leakedSecrets(const QStringList& more) const
    {
        QStringList all = more;
        all << QString::fromLatin1(kSigningKey) << QString::fromLatin1(kPassword) << fake.issuedTokens() << loginId();
        const QRegularExpression signature(QStringLiteral("signature[=:] ?([0-9a-f]{40})"));
        const QRegularExpression token(
            QStringLiteral("(?:auth_token|access_token|code|state)=([^&#\\s\"]+)|/facebook/(?:access_token|log_out)/([^/?#\\s]+)"));
        for (const MwTest::RecordedRequest& request : mServer.requests()) {
            for (const QByteArray& text : {request.header("X-TNL-Authorization"), request.header("Authorization"),
                                           request.target, request.body}) {
                auto matches = signature.globalMatch(QString::fromLatin1(text));
                while (matches.hasNext())
                    all << matches.next().captured(1);
                matches = token.globalMatch(QString::fromLatin1(text));
                while (matches.hasNext()) {
                    const QRegularExpressionMatch match = matches.next();
                    const QString value = QUrl::fromPercentEncoding(
                        (match.captured(1).isEmpty() ? match.captured(2) : match.captured(1)).toLatin1());
                    if (value != QLatin1String("XXXXXX"))
                        all << value;
                }
            }
            // The tokens the exchange handed out.
            const QRegularExpressionMatch answer = QRegularExpression(QStringLiteral("\"access_token\":\"([^\"]+)\""))
                                                       .match(QString::fromUtf8(request.body));
            if (answer.hasMatch())
                all << answer.captured(1);
        }
        QStringList leaked;
        const QString log = capture.lines().join(QLatin1Char('\n')) + QLatin1Char('\n') + standardError();
        for (const QString& secret : qAsConst(all)) {
            if (secret.size() >= 6 && log.contains(secret) && !leaked.contains(secret))
                leaked << secret;
        }
        return leaked;
    }

    QString standardError() const
    {
        ::fsync(2);
        QFile file(mStderrPath);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QString url(const QString& path) const { return mServer.url(path); }

    MwTest::LogCapture capture;
    QTemporaryDir mDir;
    MwTest::TestServer mServer;
    MwTest::FakeMakerService fake{&mServer};
    MwTest::FakeGraphService graph{&mServer};
    VMemoryCredentialStore mKeyring;
    WebConnectModule* module = nullptr;
    QDateTime now = fixedTime();

private:
    void redirectStandardError()
    {
        mStderrPath = mDir.filePath(QStringLiteral("stderr.txt"));
        ::fflush(stderr);
        mSavedStderr = ::dup(2);
        const int fd = ::open(QFile::encodeName(mStderrPath).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) {
            ::dup2(fd, 2);
            ::close(fd);
        }
    }

    void restoreStandardError()
    {
        if (mSavedStderr < 0)
            return;
        ::fflush(stderr);
        ::dup2(mSavedStderr, 2);
        ::close(mSavedStderr);
        mSavedStderr = -1;
    }

    QString mStderrPath;
    int mSavedStderr = -1;
};

// Another run of the program, in a second process: the shared settings of
// the program folder given (the fixture's "bin"), the Facebook login of the
// installation with the fixture's key. "--sign-out" signs out and prints how
// it ended ("confirmed" or "not confirmed"); "--print-logged-in" prints
// whether a fresh token is at hand ("true" or "false"), asking the service
// when the session allows it.
inline int runSecondProcess(const QByteArray& mode, const QString& programDir)
{
    VAppSettings::resetForTesting();
    VAppSettings::setProgramDirPathForTesting(programDir);
    VAppSettings::initApplicationSettings(QString(), VAppSettings::sharedSettingsFilePath(), qApp);
    QtFacebookLogin login(QtFacebookLogin::getFacebookLoginUuid(VAppSettings::applicationSettings()),
                          QString::fromLatin1(kSigningKey), QString::fromLatin1(kUserAgent));
    if (mode == "--sign-out") {
        std::printf("signing out\n");
        std::fflush(stdout);
        login.logoutFromFacebook();
        std::printf("%s\n", login.logoutConfirmed() ? "confirmed" : "not confirmed");
        return 0;
    }
    std::printf("%s\n", login.isLoggedIn() ? "true" : "false");
    return 0;
}

// A program main with the program's application object. With the argument
// "--print-login-id" it prints the Facebook login id and ends (the second
// process of the login-id test); with "--print-sign-out-pending" whether a
// sign-out waits for the service's confirmation ("true" or "false"); with
// "--sign-out" or "--print-logged-in" and a program folder, see
// runSecondProcess.
#define FACEBOOK_TEST_MAIN(TestObject)                                                                        \
    int main(int argc, char* argv[])                                                                          \
    {                                                                                                         \
        MirrowscapeApplication application(argc, argv, QStringLiteral("TRAVLEN"),                            \
                                           QStringLiteral("Mirrowscape"), QStringLiteral("3.6.2.1043"));     \
        application.setAttribute(Qt::AA_Use96Dpi, true);                                                      \
        if (argc > 1 && QByteArray(argv[1]) == "--print-login-id") {                                         \
            std::printf("%s\n", qPrintable(QtFacebookLogin::getFacebookLoginUuid(nullptr)));                  \
            return 0;                                                                                         \
        }                                                                                                     \
        if (argc > 1 && QByteArray(argv[1]) == "--print-sign-out-pending") {                                 \
            std::printf("%s\n", QtFacebookLogin::signOutPending() ? "true" : "false");                        \
            return 0;                                                                                         \
        }                                                                                                     \
        if (argc > 2 && (QByteArray(argv[1]) == "--sign-out" || QByteArray(argv[1]) == "--print-logged-in")) \
            return FacebookTest::runSecondProcess(argv[1], QString::fromLocal8Bit(argv[2]));                  \
        TestObject tc;                                                                                        \
        QTEST_SET_MAIN_SOURCE_PATH                                                                            \
        return QTest::qExec(&tc, argc, argv);                                                                 \
    }
} // namespace FacebookTest
