#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QObject>
#include <QSslError>
#include <QString>

class QEventLoop;

// Small network helpers used outside the HTTP request object: readable texts
// for network errors, a synchronous download, a test for a usable network
// interface and a URL availability check.
//
// The waiting operations run a local event loop bounded by a timer on the
// calling thread, so they work on the GUI thread and on worker threads alike.
// One object runs one wait at a time.
class VNetworkUtils : public QObject
{
    Q_OBJECT

public:
    // Result codes of checkUrlAvailability().
    enum UrlAvailability_t
    {
        UrlAvailable = 0,
        UrlTimedOut = 3,
        UrlNoNetwork = 4,
        UrlInvalid = 5,
        UrlNetworkError = 6,
        UrlNoHttpStatus = 7,
        UrlInformationalOrServerError = 8,
        UrlClientError = 9
    };

    // Application value that, when set, replaces the interface test of
    // isConnectedToNetwork() (true or false); unset means the real test.
    static const char* const kNetworkConnectedOverrideKey; // "NetworkConnectedOverride"

    explicit VNetworkUtils(QObject* parent = nullptr);
    ~VNetworkUtils() override;

    static QString networkErrorString(QNetworkReply::NetworkError error);

    // Ends a reply of this thread under way (abort: it reports "operation
    // canceled" and finishes) unless its end is on its way already: what
    // the network thread posted to the reply is heard first, and a reply
    // that then reported an error finishes on its own (an abort would
    // report a second error on it). Hearing them runs the reply's handlers,
    // which may delete it: call it outside the reply's own signals. Returns
    // whether it aborted.
    static bool abortReply(QNetworkReply* reply);

    // GETs the URL and waits up to "ServerResponseTimeout" seconds; on
    // success replaces data with the body. The data is left alone on failure.
    bool downloadFile(const QString& url, QByteArray& data);

    // True when one interface is up, is no loopback and has an address.
    static bool isConnectedToNetwork();

    // GETs the URL and maps the outcome to a UrlAvailability_t code; timeout
    // in milliseconds, below 1 means "ServerResponseTimeout" seconds.
    int checkUrlAvailability(const QString& url, int timeout);
    static bool isUrlAvailable(const QString& url, int timeout);

    // The "User-Agent" text of the program's requests: application name, "-",
    // application version.
    static QString applicationUserAgent();
    // Text for one line of a request head (a header's name or value, a part
    // header of a form) that came from a server, a settings file or the
    // user: every CR, LF and NUL becomes a space, so the text can neither end
    // its header nor start another.
    static QByteArray headerText(QByteArray text);
    // Whether a server's reply body says "OK": the text before any NUL byte,
    // trimmed, is "ok" in any case.
    static bool isOkReply(QByteArray body);
    // "ServerResponseTimeout" in milliseconds: 30 s when unset or not a
    // positive whole number of seconds, an hour at most. Every reader of the
    // setting goes through here.
    static int serverResponseTimeoutMs();
    // "TravlenComCheckResponseTimeout" (the usage statistics' uploads) in
    // milliseconds, by the same rule: 20 s by default, an hour at most.
    static int statisticsResponseTimeoutMs();

    // The proxy of every connection of the program, from the settings: the
    // user's when "proxy_on" is "yes" or "true" (in any case) and
    // "proxy_host" is not empty, with "proxy_port" when it is a port number
    // and "proxy_username" and "proxy_password" when the name is not empty;
    // otherwise the system's proxy configuration. The program applies it at
    // its start, before its first request, and again when the upload module
    // is made, and when the preferences save the settings file. Only when
    // that changes the proxy (its host, port, user name or password, or
    // between the user's and the system's) does every network access
    // manager forget the connections and proxy credentials it kept and end
    // the requests it had under way (VNetworkAccessManager::proxyChanged);
    // the same proxy again leaves every request alone. True when the user's
    // proxy was set; proxy then holds it.
    static bool applyProxySettings(QNetworkProxy* proxy = nullptr);
    // Makes the HTTP proxy at host (port when above 0; the credentials when
    // user is not empty) the application's proxy, and returns it; by the
    // same rule, nothing changes when it is the application's proxy already.
    static QNetworkProxy setApplicationProxy(const QString& host, int port, const QString& user,
                                             const QString& password);

    // The user's proxy is answered in the scheme it asks for, by the layer
    // that reads its challenge: the network layer (Qt's network access and
    // its sockets) answers Basic, Digest and NTLM itself from the proxy's
    // user name and password. The credentials never go out unasked, with
    // one exception: a proxy that asked this run for Basic alone (no
    // scheme the network layer prefers to it) is given its Basic
    // credentials in the first request of a connection, as the network
    // layer's own answer has them (user:password in Latin-1). A proxy that
    // refuses a first request without saying that it closes the connection
    // and then closes it leaves the network layer's tunnel waiting with no
    // end; given the credentials at once, it takes or refuses them there.
    //
    // The schemes (in small letters) of the challenges ("Proxy-Authenticate")
    // in a proxy's answer head.
    static QList<QByteArray> proxyChallengeSchemes(const QByteArray& head);
    // Whether the network layer answers these challenge schemes with Basic:
    // Basic is among them, and no scheme it prefers (Digest, NTLM,
    // Negotiate).
    static bool isBasicAlone(const QList<QByteArray>& schemes);
    // Records the schemes a proxy asked for (its host, port and user name
    // count); a proxy that asked for Basic alone is remembered for the run.
    static void noteProxyChallenge(const QNetworkProxy& proxy, const QList<QByteArray>& schemes);
    // Whether the proxy asked for Basic alone this run (and has a user name).
    static bool proxyAsksForBasic(const QNetworkProxy& proxy);
    // Records that the proxy (with a user name) carried a request without
    // asking for credentials; a challenge noted later ends the record.
    static void noteProxyCarriedUnasked(const QNetworkProxy& proxy);
    // Whether the proxy carried a request this run without asking for
    // credentials, and asked for none since.
    static bool proxyCarriedUnasked(const QNetworkProxy& proxy);
    // The value of the proxy's Basic answer: "Basic " and the base64 of
    // user:password in Latin-1.
    static QByteArray proxyBasicAuthorization(const QNetworkProxy& proxy);
    // The proxy as a connection of this process should use it: with its
    // Basic answer in the first request for a tunnel once it asked for
    // Basic this run; otherwise as it is.
    static QNetworkProxy proxyForConnection(const QNetworkProxy& proxy);

private slots:
    void onTimeout();
    void onSslErrors(QNetworkReply* reply, QList<QSslError> errors);

private:
    QEventLoop* mEventLoop = nullptr;
};
