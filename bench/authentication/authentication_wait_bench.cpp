// The CPU the sign-in module's logins use while they wait on a peer that
// never answers.
//
//   authentication_wait_bench [seconds=5]
//
// The waits run against a loopback server that reads each request and says
// nothing: the own-service login (its bound is "TravlenComResponseTimeout"),
// the YouTube login through the video client (same bound), and the user
// look-up, sign-up and password reset of the sign-in forms (same bound). For each it
// prints the result, the wall time and the process's CPU time meanwhile in %
// of one core (the server's idle thread included); it exits 1 when a wait
// did not end as a rejection or used 2 % of a core or more.

#include <AuthenticationModule.h>
#include <DirectSharingService.h>
#include <MwTestServer.h>
#include <SignInWeb.h>
#include <YouTubeService.h>
#include <VAppSettings.h>
#include <VCredentialStore.h>
#include <VUser.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <sys/resource.h>

namespace
{
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Times one wait; true when it ended with the expected result under 2 %.
bool measure(const char* name, int expected, const std::function<int()>& wait)
{
    QElapsedTimer wall;
    wall.start();
    const double before = cpuSeconds();
    const int result = wait();
    const double used = cpuSeconds() - before;
    const double elapsed = wall.elapsed() / 1000.0;
    const double share = elapsed > 0 ? 100.0 * used / elapsed : 0.0;
    std::printf("%-16s result %d after %.2f s; CPU %.4f s = %.3f %% of one core\n", name, result, elapsed, used,
                share);
    return result == expected && share < 2.0;
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const int seconds = qMax(1, application.arguments().value(1, QStringLiteral("5")).toInt());

    MwTest::TestServer server;
    if (!server.start(seconds * 4000 + 60000))
        return 1;
    server.setDefaultRoute(MwTest::HttpRoute::silent());
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(QStringLiteral("bin")));
    QFile file(dir.filePath(QStringLiteral("bin/travlenSettings.ini")));
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    const QByteArray base = server.baseUrl().toUtf8();
    file.write("[General]\nTravlenUsersUrl=" + base + "/v1/users/\nYouTubeClientLoginUrl=" + base
               + "/accounts/ClientLogin\nTravlenComResponseTimeout=" + QByteArray::number(seconds)
               + "\nUserIdFromEmailUrl=\"" + base + "/users/api_find_by_email/%1.json\"\n");
    file.close();
    VAppSettings::setProgramDirPathForTesting(dir.filePath(QStringLiteral("bin")));
    VAppSettings::initApplicationSettings(QString(), VAppSettings::sharedSettingsFilePath(), qApp);
    VMemoryCredentialStore keyring;
    VCredentialStore::install(&keyring);

    VUser user;
    AuthenticationModule module(nullptr, nullptr, QStringLiteral("bench"));
    user.setAuthenticationModule(&module);
    user.setCredentials(QStringLiteral("U1"), QStringLiteral("rider"), QStringLiteral("rider@example.org"),
                        QStringLiteral("bench-password"), QString());
    user.setCredentials(QString(), QString(), QStringLiteral("rider@example.org"), QStringLiteral("bench-password"),
                        DirectSharingService::kYouTubeUploadService);
    // The video client's own bound lies beyond the module's.
    if (auto* client = qobject_cast<YouTubeService*>(DirectSharingService::getYouTubeService(nullptr)->mService))
        client->setAuthTimeout(seconds * 2000);

    bool ok = measure("own service", 1, [&] { return module.doEngineAuthentication(&user); });
    ok = measure("direct service", 1,
                 [&] { return module.doServiceAuthentication(&user, DirectSharingService::kYouTubeUploadService); })
         && ok;
    ok = measure("user look-up", SignInVerdict::NoVerdict,
                 [] { return int(SignInWeb::lookUpUser(QStringLiteral("rider@example.org")).verdict); })
         && ok;
    ok = measure("sign-up", SignInWeb::Request::TimedOut, [&] {
        SignInWeb::Request request;
        request.addField(QStringLiteral("user[email]"), QStringLiteral("rider@example.org"));
        request.addField(QStringLiteral("user[display_name]"), QStringLiteral("rider"));
        request.addField(QStringLiteral("user[password]"), QStringLiteral("bench-password"));
        return int(request.post(server.url(QStringLiteral("/users.json"))));
    }) && ok;
    ok = measure("password reset", SignInWeb::Request::TimedOut, [&] {
        SignInWeb::Request request;
        request.addField(QStringLiteral("is_authorized"), QStringLiteral("yes"));
        return int(request.post(server.url(QStringLiteral("/sessions/api_reset_password/U1.json"))));
    }) && ok;
    VCredentialStore::install(nullptr);
    return ok ? 0 : 1;
}
