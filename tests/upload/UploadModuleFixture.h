#pragma once

// The ground of the upload module and window tests: the program's
// application object with the upload module registered (built by each test
// through initializeApplication), the task fixture's loopback server and
// fake video site, the finish ping and log upload routes on the same server,
// an account whose sign-ins a test scripts, and a queue held by a running
// task so that new uploads stay pending.

#include "HeldUploadTask.h"
#include "UploadModule.h"
#include "UploadTaskFixture.h"

#include <MirrowscapeApplication.h>
#include <MwTestSupport.h>
#include <VApplication.h>
#include <VAccountServices.h>
#include <VModalResponder.h>
#include <VModuleManager.h>
#include <VUser.h>

#include "MwLogCapture.h"

#include <QMessageBox>
#include <QUrlQuery>

#include <functional>

// Like MW_TEST_MAIN, with the program's application object, which knows how
// to make the upload module.
#define MW_UPLOAD_APP_TEST_MAIN(TestObject)                                                                \
    int main(int argc, char* argv[])                                                                       \
    {                                                                                                      \
        MirrowscapeApplication application(argc, argv, QStringLiteral("TRAVLEN"),                          \
                                           QStringLiteral("Mirrowscape"), QStringLiteral("3.6.2.1043"));  \
        application.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        application.registerModuleType(UploadModule::kModuleType,                                          \
                                       [](VModuleManager* manager, QWidget* parent) -> VModule* {          \
                                           return new UploadModule(manager, parent);                       \
                                       });                                                                 \
        TestObject tc;                                                                                     \
        QTEST_SET_MAIN_SOURCE_PATH                                                                         \
        return QTest::qExec(&tc, argc, argv);                                                              \
    }

namespace UploadTest
{
const char kSharePath[] = "/clientconnect/sharedone/";
const char kLogPath[] = "/clientconnect/checklog/";

// Sign-ins answered by the test: each answer in turn (the last one again
// when they run out); a success stores the given credentials.
class ScriptedSignIn : public VAccountSignIn
{
public:
    QList<int> answers{0};
    QStringList asked;

    int signIn(VUser* user, bool, bool, SignInDialogPage_t, bool) override { return answer(user, QString()); }
    int signInToService(VUser* user, const QString& service, bool, bool, bool) override
    {
        return answer(user, service);
    }

private:
    int answer(VUser* user, const QString& service)
    {
        asked << (service.isEmpty() ? QStringLiteral("own") : service);
        const int result = answers.size() > 1 ? answers.takeFirst() : answers.value(0, 4);
        if (result == 0) {
            if (service.isEmpty())
                user->setCredentials(QStringLiteral("u-77"), QStringLiteral("rider"),
                                     QString::fromLatin1(kEmail), QStringLiteral("own-secret"), QString());
            else
                user->setCredentials(QString(), QStringLiteral("rider"), QString::fromLatin1(kEmail),
                                     QString::fromLatin1(kPassword), service);
        }
        return result;
    }
};

// Sign-ins to the video site through the program's own client, with the
// account's credentials for it; the own service is never asked. Like the
// sign-in module, a check records whether the site answered at all.
class ClientSignIn : public VAccountSignIn
{
public:
    QStringList asked;

    int signIn(VUser*, bool, bool, SignInDialogPage_t, bool) override { return 4; }
    int signInToService(VUser* user, const QString& service, bool, bool, bool) override
    {
        asked << service;
        YouTubeService* client = TaskFixture::client();
        client->setCredentials(user->email(service), user->password(service));
        QSignalSpy over(client, &AbstractSharingService::authOver);
        client->authenticate();
        const bool ended = over.wait(20000);
        VApplication::setHaveInternet(ended && client->authHttpStatus() != 0);
        return ended && client->isAuthenticated() ? 0 : 4;
    }
};

// A sign-in check of the site's client that gets no answer; whether the
// client then holds no sign-in. The site stays out of reach until its
// ClientLogin answers again (FakeVideoSite::setClientLoginByAccount).
inline bool checkSignInOffline(TaskFixture& f)
{
    YouTubeService* client = TaskFixture::client();
    f.server.setRoute("POST", QString::fromLatin1(MwTest::FakeVideoSite::kClientLoginPath),
                      MwTest::HttpRoute::closeEarly());
    QSignalSpy over(client, &AbstractSharingService::authOver);
    client->authenticate();
    return over.wait(20000) && !client->isAuthenticated();
}

// Signs the site's client in again with the fixture's account.
inline bool signInClientAgain(TaskFixture& f)
{
    f.site.setClientLoginByAccount();
    const bool signedIn = TaskFixture::signInClient();
    VApplication::setHaveInternet(true);
    return signedIn;
}

// The settings lines of the finish ping and the log upload.
inline QByteArray reportSettings(const MwTest::TestServer& server)
{
    const QByteArray base = server.baseUrl().toUtf8();
    return "ShareDoneUrl=\"" + base + kSharePath + "\"\nCheckLogUrl=\"" + base + kLogPath
           + "\"\nServerResponseTimeout=5\n";
}

// The query items of a recorded request, in order.
inline QList<QPair<QString, QString>> queryItems(const MwTest::RecordedRequest& request)
{
    return QUrlQuery(QString::fromUtf8(request.query)).queryItems(QUrl::FullyDecoded);
}

// The requests the server recorded for the path.
inline QList<MwTest::RecordedRequest> requestsTo(const MwTest::TestServer& server, const QString& path)
{
    QList<MwTest::RecordedRequest> found;
    for (const MwTest::RecordedRequest& request : server.requests()) {
        if (QString::fromUtf8(request.path) == path)
            found.append(request);
    }
    return found;
}

// Signs the account in to YouTube and to the own service, answers every box
// through the responder and records what was asked.
struct ModuleScope
{
    explicit ModuleScope(UploadModule* module) : module(module)
    {
        user.setAuthenticationModule(&signIn);
        user.setCredentials(QStringLiteral("u-77"), QStringLiteral("rider"), QString::fromLatin1(kEmail),
                            QStringLiteral("own-secret"), QString());
        user.setCredentials(QString(), QStringLiteral("rider"), QString::fromLatin1(kEmail),
                            QString::fromLatin1(kPassword), DirectSharingService::kYouTubeUploadService);
        module->setUser(&user);
        VModalResponder::setResponder([this](const VModalResponder::Request& request) {
            asked << (request.text.isEmpty() ? request.kind : request.text);
            return respond ? respond(request) : answer;
        });
    }
    ~ModuleScope()
    {
        VModalResponder::clearResponder();
        module->setUser(nullptr);
    }

    UploadModule* module;
    ScriptedSignIn signIn;
    VUser user;
    QStringList asked;
    int answer = QMessageBox::Ok;
    std::function<int(const VModalResponder::Request&)> respond;
};
} // namespace UploadTest
