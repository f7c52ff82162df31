#pragma once

#include <QString>

// What a sign-in request learned from the service, decided in one place for
// every sign-in and look-up of the sign-in module, the own service's and the
// video site's alike, and for the Facebook token exchange. Only the
// service's explicit refusal signs an account out; an attempt that got no
// verdict keeps every stored credential (and session) and records that
// there is no connection.
namespace SignInVerdict
{
enum Verdict_t
{
    Accepted, // the service took the credentials
    Refused,  // the service judged and refused them
    NoVerdict // the credentials were not judged
};

// Whether an HTTP status is the service's own judgement of a request: 200
// to 499 except the redirects, 407 (the user's proxy asks for its own
// sign-in: the request never reached the service), 408 (request time-out)
// and 429 (too many requests). No status (connection refused, host not found, connection
// closed, time-out), a redirect (what a captive portal sends), a time-out or
// rate limit, and a server failure (5xx) are none: the service may never
// have seen the request, or did not judge it.
bool isJudgement(int httpStatus);

// What the status alone says of a request that the service answers by its
// status: 200 is the service's own success and accepts, a judgement of 400
// and above refuses, and anything else gives no verdict: no status, a
// redirect, a server failure, and any other 2xx (201, 204, ...: what a
// proxy or a portal sends in the service's place, never the service).
Verdict_t ofStatus(int httpStatus);

// The own service's answer to a login (0: no status): ofStatus.
Verdict_t ofLoginStatus(int httpStatus);

// A video client's answer to a sign-in. answered: the client reported
// before the wait ended; httpStatus: the status of the site's answer (0:
// none came, or the client does not tell); error: the text of its last
// error signal (empty when none); signedIn: the client holds a sign-in
// afterwards.
// With a status: what ofStatus says, and for a 200 a sign-in with a token,
// a refusal with an error line of the site and no verdict without either
// (an empty body, a page that is not the site's). Without a status a
// network-layer error gives none.
Verdict_t ofServiceAnswer(bool answered, int httpStatus, const QString& error, bool signedIn);

// Whether an HTTP status is a failure of the service itself (500 to 599):
// it judged nothing, but it shows that the service (or a proxy in its
// place) was reached.
bool isServiceFailure(int httpStatus);

// Whether the user's HTTP proxy refused its own sign-in for a request: the
// status 407 (plain http), or the network error that the refused tunnel of
// an https request gives (QNetworkReply::ProxyAuthenticationRequiredError;
// the tunnel has no status of the service's). networkError: a
// QNetworkReply::NetworkError, 0 for none.
bool isProxyRefusal(int httpStatus, int networkError = 0);
// The same for a video client's error text (YouTubeService).
bool isProxyRefusalMessage(const QString& error);
// What the user is told of it, wherever it happened.
QString proxyRefusedText();

// Whether a request failed because the server's certificate was refused (the
// secure connection's handshake failed): nothing reached the site, and the
// site's identity is not known. networkError: a QNetworkReply::NetworkError.
bool isCertificateRefusal(int networkError);
// The same for a video client's error text (YouTubeService).
bool isCertificateRefusalMessage(const QString& error);
// What the user is told of it: the identity of the site (its certificate)
// could not be verified; site names it for the user.
QString certificateRefusedText(const QString& site);

// Records the program's connection state after a request: a verdict shows a
// connection, no verdict shows none. serviceFailed() tells afterwards
// whether the request without a verdict was answered with a failure of the
// service (httpStatus 5xx): what the user is told then names that failure,
// not a missing connection; proxyRefused() whether the user's proxy refused
// its sign-in (httpStatus 407, or proxyRefusal: see isProxyRefusal): what
// the user is told then names the proxy; certificateRefused() whether the
// server's certificate was refused (certificateRefusal: see
// isCertificateRefusal): what the user is told then names the site's
// identity.
void record(Verdict_t verdict, int httpStatus = 0, bool proxyRefusal = false, bool certificateRefusal = false);
// The same for a request of the sign-in forms: whether it got the service's
// judgement (see isJudgement).
void recordAnswered(bool answered, bool proxyRefusal = false, bool certificateRefusal = false);
// Whether the last request recorded got a failure of the service as its
// answer (5xx): an attempt without a verdict then names the service's
// failure, not a missing connection.
bool serviceFailed();
// Whether the last request recorded was refused by the user's proxy.
bool proxyRefused();
// Whether the last request recorded failed on the server's certificate.
bool certificateRefused();
} // namespace SignInVerdict
