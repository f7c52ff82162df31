#pragma once

// The common ground of the web-API client and account tests: the fake of
// the maker's web service on a loopback server, a shared settings file that
// points the five web-API URLs at it (time-out 2 s), an account with the
// fake's user, a web-connect module that signs for that account with the
// test's key, and a log capture at trace level whose lines must at the end
// hold none of the test's secrets.

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include "FakeMakerService.h"
#include "MwLogCapture.h"
#include "MwTestServer.h"
#include "MwTestSupport.h"
#include "VAppSettings.h"
#include "VCredentialStore.h"
#include "VUser.h"
#include "WebConnectModule.h"

namespace WebTest
{
const char kSigningKey[] = "web2-signing-key-Qx7";
const char kUserId[] = "U1";
const char kEmail[] = "rider@example.org";
const char kPassword[] = "Pw-rider-9137";

class Fixture
{
public:
    // Call from initTestCase.
    bool start()
    {
        if (!mDir.isValid() || !mServer.start())
            return false;
        QDir().mkpath(mDir.filePath(QStringLiteral("bin")));
        if (!writeSettings())
            return false;

        setSigningKey(QString::fromLatin1(kSigningKey));
        VCredentialStore::install(&mKeyring);
        module = new WebConnectModule(nullptr, nullptr);
        module->setUser(&user);
        user.setWebConnectModule(module);

        MwTest::FakeUser fakeUser;
        fakeUser.id = QString::fromLatin1(kUserId);
        fakeUser.email = QString::fromLatin1(kEmail);
        fakeUser.displayName = QStringLiteral("Rider Zoë");
        fakeUser.password = QString::fromLatin1(kPassword);
        fakeUser.secrets.insert(QStringLiteral("crypted_password"), QStringLiteral("Crypt-5150-hash"));
        fakeUser.secrets.insert(QStringLiteral("salt"), QStringLiteral("Salt-7733-xyz"));
        fakeUser.secrets.insert(QStringLiteral("remember_token"), QStringLiteral("Remember-2291-tok"));
        fake.addUser(fakeUser);
        secrets << QString::fromLatin1(kSigningKey) << QString::fromLatin1(kPassword)
                << QStringLiteral("Crypt-5150-hash") << QStringLiteral("Salt-7733-xyz")
                << QStringLiteral("Remember-2291-tok");
        return true;
    }

    // (Re)writes the shared settings: the five URLs on the fake, the 2 s
    // wait, then the further lines (one of "TravlenComResponseTimeout"
    // replaces the 2 s wait).
    bool writeSettings(const QByteArray& furtherLines = QByteArray())
    {
        const QByteArray base = mServer.baseUrl().toUtf8();
        QByteArray lines = "WebConnectAssetsUrl=" + base + "/assets\nWebConnectStoriesUrl=" + base
                           + "/stories\nWebConnectSessionsUrl=" + base + "/sessions\nWebConnectUsersUrl=" + base
                           + "/users\nWebConnectServicesUrl=" + base + "/users/{user_id}/services.json\n";
        if (!furtherLines.contains("TravlenComResponseTimeout="))
            lines += "TravlenComResponseTimeout=2\n";
        lines += "ServerResponseTimeout=5\n" + furtherLines + "\n";
        if (!MwTest::rewriteFile(mDir.filePath(QStringLiteral("bin/travlenSettings.ini")), "[General]\n" + lines))
            return false;
        VAppSettings::resetForTesting();
        VAppSettings::setProgramDirPathForTesting(mDir.filePath(QStringLiteral("bin")));
        VAppSettings::initApplicationSettings(QString(), VAppSettings::sharedSettingsFilePath(), qApp);
        return true;
    }

    // Call from cleanupTestCase: no secret of the run reached the log.
    QStringList leakedSecrets() const
    {
        QStringList all = secrets + fake.issuedTokens();
        // The signatures that went out.
        const QRegularExpression signature(QStringLiteral("signature: (\\S+)"));
        for (const MwTest::RecordedRequest& request : mServer.requests()) {
            const QRegularExpressionMatch match =
                signature.match(QString::fromLatin1(request.header("Authorization")));
            if (match.hasMatch())
                all << match.captured(1);
        }
        QStringList leaked;
        const QString log = capture.lines().join(QLatin1Char('\n'));
        for (const QString& secret : qAsConst(all)) {
            if (!secret.isEmpty() && log.contains(secret))
                leaked << secret;
        }
        return leaked;
    }

    void stop()
    {
        VCredentialStore::install(nullptr);
        VUser::setEnvironment(VAccountEnvironment());
        delete module;
        module = nullptr;
        VAppSettings::setProgramDirPathForTesting(QString());
    }

    void setSigningKey(const QString& key)
    {
        environment.signingKey = [key] { return key; };
        VUser::setEnvironment(environment);
    }

    // The account signed in with the fake user's credentials.
    void signInUser()
    {
        user.setCredentials(QString::fromLatin1(kUserId), QStringLiteral("rider"), QString::fromLatin1(kEmail),
                            QString::fromLatin1(kPassword), QString());
    }

    // What the fake checks signed requests against.
    void expectSigner(const QString& token, const QString& id = QString::fromLatin1(kUserId))
    {
        fake.setSigner({QByteArray(kSigningKey), token, id});
    }

    QStringList violations() const
    {
        QStringList result;
        for (const MwTest::WireViolation& violation : fake.wireViolations())
            result << violation.toString();
        return result;
    }

    QString url(const QString& path) const { return mServer.url(path); }
    MwTest::TestServer& server() { return mServer; }

    MwTest::LogCapture capture;
    QTemporaryDir mDir;
    MwTest::TestServer mServer;
    MwTest::FakeMakerService fake{&mServer};
    VMemoryCredentialStore mKeyring;
    VAccountEnvironment environment;
    VUser user;
    WebConnectModule* module = nullptr;
    QStringList secrets;
};
} // namespace WebTest

#define WEB_VERIFY_WIRE(fixture)                                                                    \
    do {                                                                                            \
        const QStringList wireProblems = (fixture).violations();                                    \
        QVERIFY2(wireProblems.isEmpty(), qPrintable(wireProblems.join(QLatin1Char('\n'))));         \
    } while (false)
