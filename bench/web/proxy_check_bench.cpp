// What the check of a proxy's answer head costs a request through a good
// proxy.
//
//   proxy_check_bench [rounds=40]
//
// A loopback HTTP proxy (MwTest::ForwardingProxy) carries GETs of a small
// answer from a loopback server. Each round changes the application's proxy
// (so the next request through it is checked again), then times the first
// request, which goes beside the check, and a second one, which goes
// without it, and, on its own, the check through the same proxy
// (ProxyTunnelCheck::startHeadCheck to its end). It prints the median and
// the highest of each in ms; and the check through a proxy that refuses
// tunnels with a head of LF lines and a 20 KB page after it (a head the
// network layer reads: the check reads it and not the page). Then, through
// a proxy whose answer head never ends (MwTest::EndlessAnswerProxy), it
// prints how long a request takes to end and how much the process grew
// meanwhile. It exits 1 when a request
// through the good proxy failed, a check found a head too large (the good
// proxy's, or the refusing one's), or the request through the endless one
// did not end named.

#include <MwEndlessAnswerProxy.h>
#include <MwForwardingProxy.h>
#include <MwPeakGrowth.h>
#include <MwTestServer.h>
#include <ProxyTunnelCheck.h>
#include <VNetworkAccessManager.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{
// The time of one GET in ms; -1 when it failed.
double timedGet(const QUrl& url)
{
    VNetworkAccessManager manager;
    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(url)));
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    const double ms = timer.nsecsElapsed() / 1e6;
    return reply->isFinished() && reply->error() == QNetworkReply::NoError ? ms : -1;
}

// The time of one check in ms; -1 when it found the head too large or did
// not end.
double timedCheck(const QUrl& url)
{
    ProxyTunnelCheck check;
    QEventLoop loop;
    QObject::connect(&check, &ProxyTunnelCheck::finished, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    if (!check.startHeadCheck(url, ProxyTunnelCheck::tunnelProxyFor(url), 20000))
        return -1;
    loop.exec();
    const double ms = timer.nsecsElapsed() / 1e6;
    return check.result() == ProxyTunnelCheck::TooLarge ? -1 : ms;
}

void print(const char* name, std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    std::printf("%-34s median %7.2f ms, highest %7.2f ms (%zu runs)\n", name, values[values.size() / 2],
                values.back(), values.size());
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const int rounds = qMax(1, application.arguments().value(1, QStringLiteral("40")).toInt());

    MwTest::TestServer server;
    if (!server.start(600000))
        return 1;
    server.setRoute(QStringLiteral("/small"), MwTest::HttpRoute::text(200, QByteArray(2000, 's')));
    MwTest::ForwardingProxy proxy;
    if (!proxy.listen())
        return 1;
    // Its tunnels go to the server's port: the check's tunnel is carried.
    proxy.setTunnelTarget(server.port());
    const QNetworkProxy userProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxy.port());
    // A name: the network layer sends nothing for the loopback address
    // through a proxy.
    QUrl url(server.url(QStringLiteral("/small")));
    url.setHost(QStringLiteral("site.example"));
    QUrl tunnel(url);
    tunnel.setScheme(QStringLiteral("https"));

    std::vector<double> first, later, checks;
    bool ok = true;
    for (int round = 0; round < rounds && ok; ++round) {
        QNetworkProxy::setApplicationProxy(userProxy);
        VNetworkAccessManager::proxyChanged();
        first.push_back(timedGet(url));
        later.push_back(timedGet(url));
        checks.push_back(timedCheck(tunnel));
        ok = first.back() >= 0 && later.back() >= 0 && checks.back() >= 0;
    }
    if (!ok) {
        std::printf("a request or a check failed\n");
        return 1;
    }
    print("first request (checked beside)", first);
    print("later request (no check)", later);
    print("the check alone", checks);

    // A refusal of every tunnel, its head with LF line ends, a page after it.
    QByteArray page;
    while (page.size() < 20 * 1024)
        page += "<p>Access to this site is not allowed by the rules of this network.</p>\n";
    MwTest::ForwardingProxy refusing;
    refusing.setTunnelAnswer("HTTP/1.0 403 Forbidden\nContent-Type: text/html\nContent-Length: "
                                 + QByteArray::number(page.size()) + "\n\n" + page,
                             false);
    if (!refusing.listen())
        return 1;
    QNetworkProxy::setApplicationProxy(
        QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), refusing.port()));
    std::vector<double> refusals;
    for (int round = 0; round < rounds && ok; ++round) {
        refusals.push_back(timedCheck(tunnel));
        ok = refusals.back() >= 0;
    }
    if (!ok) {
        std::printf("the check of the refusing proxy found its head too large\n");
        return 1;
    }
    print("the check, a 403 of LF lines", refusals);

    MwTest::EndlessAnswerProxy endless(MwTest::EndlessAnswerProxy::HeaderLines);
    if (!endless.listen())
        return 1;
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), endless.port()));
    VNetworkAccessManager::proxyChanged();
    const MwTest::PeakGrowth growth;
    QElapsedTimer timer;
    timer.start();
    VNetworkAccessManager manager;
    std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(tunnel)));
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
    const bool named = reply->isFinished() && VNetworkAccessManager::endedByProxyAnswer(reply.get());
    std::printf("endless proxy: %s after %.1f ms; the process grew by %.1f MB; the proxy sent %.0f KiB\n",
                named ? "ended, the proxy named" : "NOT ended", timer.nsecsElapsed() / 1e6,
                growth.bytes() / 1048576.0, endless.answerBytes() / 1024.0);
    return named ? 0 : 1;
}
