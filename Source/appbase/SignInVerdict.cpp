/*
 * Sorts the outcome of a sign-in request into Accepted, Refused or NoVerdict from its HTTP status,
 * a client's error text and sign-in state, and records the last request's connection state. record
 * and recordAnswered set the program's internet flag and three process-wide atomic flags, which
 * serviceFailed, proxyRefused and certificateRefused read back afterwards; each call overwrites
 * all three.
 */
#include "SignInVerdict.h"

#include <VApplication.h>
#include <YouTubeService.h>

#include <QCoreApplication>
#include <QNetworkReply>

#include <atomic>

namespace SignInVerdict
{
namespace
{
// These three statuses lie within 400 to 499 but are not the service's judgement, so isJudgement
// excludes them first.
const int kProxyAuthenticationRequired = 407;
const int kRequestTimeout = 408;
const int kTooManyRequests = 429;
const int kOk = 200;

// The last recorded request was answered with a failure of the service.
std::atomic<bool> sServiceFailed{false};
// The last recorded request was refused by the user's proxy.
std::atomic<bool> sProxyRefused{false};
// The last recorded request failed on the server's certificate.
std::atomic<bool> sCertificateRefused{false};

bool isSuccess(int httpStatus)
{
    return httpStatus >= 200 && httpStatus < 300;
}
} // namespace

bool isJudgement(int httpStatus)
{
    if (httpStatus == kProxyAuthenticationRequired || httpStatus == kRequestTimeout
        || httpStatus == kTooManyRequests)
        return false;
    // 0, every 3xx and every 5xx fall outside both ranges and give false.
    return isSuccess(httpStatus) || (httpStatus >= 400 && httpStatus < 500);
}

Verdict_t ofStatus(int httpStatus)
{
    // Only exactly 200 accepts: 204 passes isJudgement but is below 400, so it gives NoVerdict.
    if (httpStatus == kOk)
        return Accepted;
    // 404 gives Refused; 429 fails isJudgement and 503 is not a judgement, so both give NoVerdict.
    return httpStatus >= 400 && isJudgement(httpStatus) ? Refused : NoVerdict;
}

Verdict_t ofLoginStatus(int httpStatus)
{
    return ofStatus(httpStatus);
}

Verdict_t ofServiceAnswer(bool answered, int httpStatus, const QString& error, bool signedIn)
{
    if (!answered)
        return NoVerdict;
    // With a status, any non-200 verdict decides alone; a 200 accepts only with a sign-in, and
    // refuses only when an error text came with it.
    if (httpStatus != 0) {
        const Verdict_t byStatus = ofStatus(httpStatus);
        if (byStatus != Accepted)
            return byStatus;
        if (signedIn)
            return Accepted;
        return error.isEmpty() ? NoVerdict : Refused;
    }
    // Without a status, an error text that YouTubeService counts as no answer gives none; any
    // other error text refuses.
    if (!error.isEmpty())
        return YouTubeService::isNoAnswerMessage(error) ? NoVerdict : Refused;
    return signedIn ? Accepted : NoVerdict;
}

bool isServiceFailure(int httpStatus)
{
    return httpStatus >= 500 && httpStatus < 600;
}

bool isProxyRefusal(int httpStatus, int networkError)
{
    return httpStatus == kProxyAuthenticationRequired
           || networkError == QNetworkReply::ProxyAuthenticationRequiredError;
}

bool isProxyRefusalMessage(const QString& error)
{
    // The empty check keeps an empty error from matching the proxy message.
    return !error.isEmpty()
           && error == YouTubeService::networkErrorMessage(QNetworkReply::ProxyAuthenticationRequiredError);
}

QString proxyRefusedText()
{
    // The proxy is set in the settings file alone: the preferences show it
    // on their Debug page, which only Shift and Ctrl held at their opening
    // reveal.
    return QCoreApplication::translate("SignInVerdict",
                                       "The proxy server refused its user name and password: check them in the "
                                       "settings file (the keys \"proxy_username\" and \"proxy_password\"), "
                                       "shown on the Debug page of the preferences when Shift and Ctrl are held "
                                       "as they open.");
}

bool isCertificateRefusal(int networkError)
{
    return networkError == QNetworkReply::SslHandshakeFailedError;
}

bool isCertificateRefusalMessage(const QString& error)
{
    return !error.isEmpty() && error == YouTubeService::networkErrorMessage(QNetworkReply::SslHandshakeFailedError);
}

QString certificateRefusedText(const QString& site)
{
    return QCoreApplication::translate("SignInVerdict",
                                       "The identity of %1 could not be verified: the certificate of its server "
                                       "was refused. Check the date and time of this computer, or try again on "
                                       "another network.")
        .arg(site);
}

void record(Verdict_t verdict, int httpStatus, bool proxyRefusal, bool certificateRefusal)
{
    VApplication::setHaveInternet(verdict != NoVerdict);
    // proxyRefusal is passed on as the proxy network error, so either it or status 407 sets the
    // flag, and only when there is no verdict.
    sProxyRefused = verdict == NoVerdict && isProxyRefusal(httpStatus, proxyRefusal
                                                                          ? QNetworkReply::ProxyAuthenticationRequiredError
                                                                          : QNetworkReply::NoError);
    // A proxy refusal takes precedence: with it set, neither the service-failure nor the
    // certificate flag is raised.
    sServiceFailed = verdict == NoVerdict && !sProxyRefused && isServiceFailure(httpStatus);
    sCertificateRefused = verdict == NoVerdict && !sProxyRefused && certificateRefusal;
}

void recordAnswered(bool answered, bool proxyRefusal, bool certificateRefusal)
{
    VApplication::setHaveInternet(answered);
    // The sign-in forms have no status here, so a service failure is never recorded by this path.
    sServiceFailed = false;
    sProxyRefused = !answered && proxyRefusal;
    sCertificateRefused = !answered && !proxyRefusal && certificateRefusal;
}

bool serviceFailed()
{
    return sServiceFailed;
}

bool proxyRefused()
{
    return sProxyRefused;
}

bool certificateRefused()
{
    return sCertificateRefused;
}
} // namespace SignInVerdict
