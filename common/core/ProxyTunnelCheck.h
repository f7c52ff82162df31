#pragma once

#include "VHttpHeadReader.h"

#include <QByteArray>
#include <QNetworkProxy>
#include <QObject>
#include <QUrl>

class QTcpSocket;
class QTimer;

// Asks the user's HTTP proxy, on a connection of its own, for a tunnel to
// the host of an https address, and tells what the proxy said of the
// credentials: refused (407 to them), a tunnel (2xx), or nothing known.
// The tunnel is closed at once; nothing goes through it.
//
// It answers the proxy in the scheme the proxy asks for, or does not judge:
// the first request carries no credentials (unless the proxy asked this run
// for Basic, VNetworkUtils::proxyAsksForBasic()); the challenge of every
// refusal is noted (VNetworkUtils::noteProxyChallenge()), and one that asks
// for Basic alone is answered with Basic on a new connection, whose answer
// is the proxy's word on the credentials. A proxy that asks for another
// scheme (Digest, NTLM), also after Basic went to it, is not judged here:
// the result is Unknown, and the network layer, which speaks those
// schemes, has the last word. Nothing else (another answer, none
// within the time bound, a failed or closed connection, no HTTP answer) is
// known either; an answer whose head passes kMaxHeadBytes is TooLarge.
// Heads are read as the network layer reads them (VHttpHeadReader: lines
// end with CRLF or LF alone, the head ends with the first empty line, and
// the page of a refusal that follows it is no part of it).
//
// The network layer asks for a tunnel without credentials first and sends
// them after the proxy's refusal, on the same connection. A proxy that
// closes that connection after its refusal, without saying so in it
// ("Connection: close"), leaves the network layer's request waiting with no
// end: the refusal never reaches its caller. The check tells it, and what
// it notes lets the next connections give Basic at once.
//
// Its head check (startHeadCheck()) asks any HTTP proxy once for a tunnel
// (and once more signed in, when the proxy asks for Basic alone, as the
// network layer would) and only reads the head of its answer, to its
// bound: an answer head that passes it (TooLarge) is one the network layer
// would go on reading, holding every byte, for as long as the proxy sends.
class ProxyTunnelCheck : public QObject
{
    Q_OBJECT

public:
    enum Result_t
    {
        Unknown = 0,
        Refused = 1,
        Accepted = 2,
        // The answer's head passed kMaxHeadBytes.
        TooLarge = 3
    };

    explicit ProxyTunnelCheck(QObject* parent = nullptr);
    ~ProxyTunnelCheck() override;

    // The HTTP proxy an https request to url goes through, as the network
    // layer chooses it (the first of the application's proxies for the
    // address that can carry a tunnel), when it has a user name; otherwise
    // a proxy of type NoProxy.
    static QNetworkProxy proxyFor(const QUrl& url);
    // The HTTP proxy an https request to url goes through, with or without
    // a user name; otherwise a proxy of type NoProxy.
    static QNetworkProxy tunnelProxyFor(const QUrl& url);

    // Asks the proxy for a tunnel to url's host; finished() comes once,
    // within timeoutMs. False (and no signal) when no proxy with a user name
    // carries url.
    bool start(const QUrl& url, int timeoutMs);
    // Asks proxy (an HTTP proxy, of whichever scheme) once for a tunnel to
    // url's host, with the credentials only when the proxy asked this run
    // for Basic, or asks for Basic alone in its refusal (then once more on
    // a new connection), and reads the head of its answer: TooLarge past
    // the bound, Accepted for a tunnel, else Unknown; finished() comes once,
    // within timeoutMs. Nothing the proxy says is noted. False (and no
    // signal) when proxy is no HTTP proxy.
    bool startHeadCheck(const QUrl& url, const QNetworkProxy& proxy, int timeoutMs);
    // The proxy asked (valid once started).
    QNetworkProxy proxy() const { return mProxy; }
    Result_t result() const { return mResult; }
    // Whether finished() came.
    bool isFinished() const { return mEnded; }
    // Whether the proxy answered the last request with a whole head, with
    // one past the bound, or with no HTTP answer.
    bool heardAnswer() const { return mHeardAnswer; }
    // Whether the proxy asked for Basic, not known this run before, in a
    // refusal that did not say it closes the connection: the network
    // layer's request then went out without credentials, and may wait with
    // no end on a connection the proxy closed after refusing it.
    bool basicAskedOnOpenConnection() const { return mBasicAskedOnOpenConnection; }

    // The longest answer head read (the reasons for it are with
    // VHttpHeadReader::kMaxHeadBytes).
    static const int kMaxHeadBytes = VHttpHeadReader::kMaxHeadBytes;

signals:
    void finished();

private:
    bool begin(const QUrl& url, const QNetworkProxy& proxy, int timeoutMs);
    // A new connection to the proxy, asking with or without credentials.
    void ask(bool withCredentials);
    void onReadyRead();
    void end(Result_t result);
    void dropSocket();

    QNetworkProxy mProxy;
    QByteArray mAuthority;
    QTcpSocket* mSocket = nullptr;
    QTimer* mBound = nullptr;
    QByteArray mAnswer;
    VHttpHeadReader mHead;
    bool mCredentialsSent = false;
    bool mHeadOnly = false;
    bool mHeardAnswer = false;
    bool mBasicAskedOnOpenConnection = false;
    Result_t mResult = Unknown;
    bool mStarted = false;
    bool mEnded = false;
};
