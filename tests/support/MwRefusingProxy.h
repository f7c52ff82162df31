#pragma once

// The user's proxy refusing its own sign-in, for the scope's life: a
// loopback test server that answers every request with 407 (a proxy
// request over http, and the CONNECT of an https tunnel alike), installed
// as the application's HTTP proxy with a user name and a password that it
// refuses. The application has no proxy again once the scope ends.

#include "MwTestServer.h"

#include <QNetworkProxy>

namespace MwTest
{
class RefusingProxy
{
public:
    RefusingProxy()
    {
        mStarted = mServer.start();
        if (!mStarted)
            return;
        mServer.setDefaultRoute(HttpRoute::proxyRefusal());
        QNetworkProxy::setApplicationProxy(proxy());
    }
    ~RefusingProxy() { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); }
    RefusingProxy(const RefusingProxy&) = delete;
    RefusingProxy& operator=(const RefusingProxy&) = delete;

    bool ok() const { return mStarted; }
    // The proxy as the application has it: its user name and the refused
    // password.
    QNetworkProxy proxy() const
    {
        return QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), mServer.port(),
                             QStringLiteral("ann"), QStringLiteral("wrong-pw-1"));
    }
    // The requests and tunnels the proxy was asked for.
    int requestCount() const { return mServer.requestCount(); }
    TestServer& server() { return mServer; }

private:
    TestServer mServer;
    bool mStarted = false;
};
} // namespace MwTest
