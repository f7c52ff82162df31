// The web-API client's cost per call and while waiting.
//
//   webconnect_bench serve <port file>       runs the fake maker service until killed
//   webconnect_bench calls <base URL> [n=200] n signed GETs of a user record, one after another
//   webconnect_bench curlconfig <base URL> [n=200]
//                                           a curl config that fetches the same n URLs with the
//                                           same headers and "Connection: close"
//   webconnect_bench silent [seconds=5]     one call that waits on a silent server: the CPU
//                                           the process used meanwhile, in % of one core
//   webconnect_bench serve-large <port file> [megabytes=300] [announce=1]
//                                           runs a server whose every answer is that large
//                                           (with or without its Content-Length) until killed
//   webconnect_bench large <base URL>       one call to such a server: its result, the time it
//                                           took and how much the process grew meanwhile
//
// bench/web/compare-curl.sh runs the first three side by side.

#include <FakeMakerService.h>
#include <JsonObjectRecords.h>
#include <MwTestServer.h>

#include "../support/ServeUntilKilled.h"
#include <VAppSettings.h>
#include <VStringUtils.h>
#include <VUser.h>
#include <WebConnectModule.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <sys/resource.h>

namespace
{
const char kKey[] = "bench-signing-key";
const char kUserId[] = "U1";

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Points the client's settings at base with the time-out in seconds.
bool configure(QTemporaryDir& dir, const QString& base, int timeoutSeconds)
{
    QDir().mkpath(dir.filePath(QStringLiteral("bin")));
    QFile file(dir.filePath(QStringLiteral("bin/travlenSettings.ini")));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray url = base.toUtf8();
    file.write("[General]\nWebConnectUsersUrl=" + url + "/users\nWebConnectAssetsUrl=" + url
               + "/assets\nWebConnectStoriesUrl=" + url + "/stories\nWebConnectSessionsUrl=" + url
               + "/sessions\nWebConnectServicesUrl=" + url + "/users/{user_id}/services.json\nTravlenComResponseTimeout="
               + QByteArray::number(timeoutSeconds) + "\n");
    file.close();
    VAppSettings::setProgramDirPathForTesting(dir.filePath(QStringLiteral("bin")));
    VAppSettings::initApplicationSettings(QString(), VAppSettings::sharedSettingsFilePath(), qApp);
    VAccountEnvironment environment;
    environment.signingKey = [] { return QString::fromLatin1(kKey); };
    VUser::setEnvironment(environment);
    return true;
}

MwTest::FakeUser benchUser()
{
    MwTest::FakeUser user;
    user.id = QString::fromLatin1(kUserId);
    user.email = QStringLiteral("bench@example.org");
    user.displayName = QStringLiteral("Bench");
    user.password = QStringLiteral("bench-pw");
    return user;
}

int serve(const QString& portFile)
{
    MwTest::TestServer server;
    if (!server.start(3600 * 1000))
        return 1;
    MwTest::FakeMakerService fake(&server);
    fake.addUser(benchUser());
    return BenchSupport::serveUntilKilled(server, portFile);
}

int calls(const QString& base, int count)
{
    QTemporaryDir dir;
    if (!configure(dir, base, 150))
        return 1;
    VUser user;
    user.setCredentials(QString::fromLatin1(kUserId), QStringLiteral("Bench"), QStringLiteral("bench@example.org"),
                        QStringLiteral("bench-pw"), QString());
    WebConnectModule module(nullptr, nullptr);
    module.setUser(&user);
    int good = 0;
    for (int i = 0; i < count; ++i) {
        JsonCall* call = module.call(kWebConnectOperation_GetObject, kJsonObjectType_User, QString::fromLatin1(kUserId),
                                     nullptr, false);
        good += call->result() == kJsonConnectResult_Success ? 1 : 0;
        delete call->jsonObject();
        module.deleteCall(call->uid());
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    std::printf("%d of %d calls succeeded\n", good, count);
    return good == count ? 0 : 1;
}

int curlConfig(const QString& base, int count)
{
    QTemporaryDir dir;
    if (!configure(dir, base, 150))
        return 1;
    const QString signature = VStringUtils::encryptStringUsingHmacSha1(QString::fromLatin1(kUserId),
                                                                       QString::fromLatin1(kKey));
    WebConnectModule module(nullptr, nullptr);
    for (int i = 0; i < count; ++i) {
        std::printf("url = \"%s/users/%s.json\"\noutput = \"/dev/null\"\n", qPrintable(base), kUserId);
        std::printf("header = \"Content-Type: text/xml\"\nheader = \"Accept: */*\"\n"
                    "header = \"Accepts: application/json\"\n");
        std::printf("header = \"Authorization: signature: %s username: %s\"\n", qPrintable(signature), kUserId);
        std::printf("header = \"User-Agent: %s\"\nheader = \"Connection: close\"\n",
                    qPrintable(module.config().userAgent));
    }
    return 0;
}

int silent(int seconds)
{
    MwTest::TestServer server;
    if (!server.start())
        return 1;
    server.setDefaultRoute(MwTest::HttpRoute::silent());
    QTemporaryDir dir;
    if (!configure(dir, server.baseUrl(), seconds))
        return 1;
    VUser user;
    WebConnectModule module(nullptr, nullptr);
    module.setUser(&user);
    QElapsedTimer wall;
    wall.start();
    const double before = cpuSeconds();
    JsonCall* call =
        module.call(kWebConnectOperation_GetObject, kJsonObjectType_User, QString::fromLatin1(kUserId), nullptr, false);
    const double used = cpuSeconds() - before;
    const double elapsed = wall.elapsed() / 1000.0;
    // The process's CPU includes the loopback server's thread, which idles too.
    std::printf("result %d after %.2f s; CPU %.4f s = %.3f %% of one core\n", int(call->result()), elapsed, used,
                100.0 * used / elapsed);
    return call->result() == kJsonConnectResult_TimedOut ? 0 : 1;
}
long maxResidentKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

int serveLarge(const QString& portFile, int megabytes, bool announce)
{
    MwTest::TestServer server;
    if (!server.start(3600 * 1000))
        return 1;
    const QByteArray body(qint64(megabytes) * 1024 * 1024, 'x');
    MwTest::HttpRoute route = MwTest::HttpRoute::text(200, body, "application/json");
    if (!announce) {
        // One chunk: no length is announced before the body.
        route.headers.append({QByteArrayLiteral("Transfer-Encoding"), QByteArrayLiteral("chunked")});
        route.body = QByteArray::number(body.size(), 16) + "\r\n" + body + "\r\n0\r\n\r\n";
    }
    server.setDefaultRoute(route);
    return BenchSupport::serveUntilKilled(server, portFile);
}

int large(const QString& base)
{
    QTemporaryDir dir;
    if (!configure(dir, base, 150))
        return 1;
    VUser user;
    WebConnectModule module(nullptr, nullptr);
    module.setUser(&user);
    const long before = maxResidentKilobytes();
    QElapsedTimer wall;
    wall.start();
    JsonCall* call =
        module.call(kWebConnectOperation_GetObject, kJsonObjectType_User, QString::fromLatin1(kUserId), nullptr, false);
    const qint64 elapsed = wall.elapsed();
    std::printf("result %d after %lld ms; the process grew by %ld kB at most (peak %ld kB)\n", int(call->result()),
                static_cast<long long>(elapsed), maxResidentKilobytes() - before, maxResidentKilobytes());
    return call->result() == kJsonConnectResult_BadResponse ? 0 : 1;
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList args = application.arguments();
    const QString mode = args.value(1);
    if (mode == QLatin1String("serve") && args.size() > 2)
        return serve(args.at(2));
    if (mode == QLatin1String("calls") && args.size() > 2)
        return calls(args.at(2), args.value(3, QStringLiteral("200")).toInt());
    if (mode == QLatin1String("curlconfig") && args.size() > 2)
        return curlConfig(args.at(2), args.value(3, QStringLiteral("200")).toInt());
    if (mode == QLatin1String("silent"))
        return silent(args.value(2, QStringLiteral("5")).toInt());
    if (mode == QLatin1String("serve-large") && args.size() > 2)
        return serveLarge(args.at(2), args.value(3, QStringLiteral("300")).toInt(),
                          args.value(4, QStringLiteral("1")) != QLatin1String("0"));
    if (mode == QLatin1String("large") && args.size() > 2)
        return large(args.at(2));
    std::fprintf(stderr, "usage: webconnect_bench serve <port file> | calls <base URL> [n] | curlconfig <base URL> [n] "
                         "| silent [seconds] | serve-large <port file> [MB] [announce] | large <base URL>\n");
    return 2;
}
