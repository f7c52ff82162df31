#pragma once

#include <QByteArray>
#include <QNetworkProxy>
#include <QObject>
#include <QUrl>

class QTcpSocket;
class QTimer;

// Asks the user's HTTP proxy, on a connection of its own, for a tunnel to
// the host of an https address, with the proxy's credentials (Basic) in the
// first request, and tells what the proxy said of them: refused (407), a
// tunnel (2xx), or nothing known (another answer, none within the bound, a
// failed connection). The tunnel is closed at once; nothing goes through it.
//
// The network layer asks the proxy for a tunnel without credentials first
// and sends them after the proxy's refusal, on the same connection. A proxy
// that closes that connection after its refusal, without saying so in it
// ("Connection: close"), leaves the network layer's request waiting with no
// end: the refusal never reaches its caller. The check's answer is the
// proxy's word on the credentials themselves.
class ProxyTunnelCheck : public QObject
{
    Q_OBJECT

public:
    enum Result_t
    {
        Unknown = 0,
        Refused = 1,
        Accepted = 2
    };

    explicit ProxyTunnelCheck(QObject* parent = nullptr);
    ~ProxyTunnelCheck() override;

    // The HTTP proxy an https request to url goes through, as the network
    // layer chooses it (the first of the application's proxies for the
    // address that can carry a tunnel), when it has a user name; otherwise
    // a proxy of type NoProxy.
    static QNetworkProxy proxyFor(const QUrl& url);

    // Asks the proxy for a tunnel to url's host; finished() comes once,
    // within timeoutMs. False (and no signal) when no proxy with a user name
    // carries url.
    bool start(const QUrl& url, int timeoutMs);
    Result_t result() const { return mResult; }

    // The longest answer head read.
    static const int kMaxHeadBytes = 16 * 1024;

signals:
    void finished();

private:
    void onConnected();
    void onReadyRead();
    void end(Result_t result);

    QTcpSocket* mSocket = nullptr;
    QTimer* mBound = nullptr;
    QByteArray mRequest;
    QByteArray mAnswer;
    Result_t mResult = Unknown;
    bool mEnded = false;
};
