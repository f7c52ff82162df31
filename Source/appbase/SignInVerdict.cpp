#include "SignInVerdict.h"

#include <VApplication.h>
#include <YouTubeService.h>

#include <atomic>

namespace SignInVerdict
{
namespace
{
const int kRequestTimeout = 408;
const int kTooManyRequests = 429;
const int kOk = 200;

// The last recorded request was answered with a failure of the service.
std::atomic<bool> sServiceFailed{false};

bool isSuccess(int httpStatus)
{
    return httpStatus >= 200 && httpStatus < 300;
}
} // namespace

bool isJudgement(int httpStatus)
{
    if (httpStatus == kRequestTimeout || httpStatus == kTooManyRequests)
        return false;
    return isSuccess(httpStatus) || (httpStatus >= 400 && httpStatus < 500);
}

Verdict_t ofStatus(int httpStatus)
{
    if (httpStatus == kOk)
        return Accepted;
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
    if (httpStatus != 0) {
        const Verdict_t byStatus = ofStatus(httpStatus);
        if (byStatus != Accepted)
            return byStatus;
        if (signedIn)
            return Accepted;
        return error.isEmpty() ? NoVerdict : Refused;
    }
    if (!error.isEmpty())
        return YouTubeService::isNoAnswerMessage(error) ? NoVerdict : Refused;
    return signedIn ? Accepted : NoVerdict;
}

bool isServiceFailure(int httpStatus)
{
    return httpStatus >= 500 && httpStatus < 600;
}

void record(Verdict_t verdict, int httpStatus)
{
    VApplication::setHaveInternet(verdict != NoVerdict);
    sServiceFailed = verdict == NoVerdict && isServiceFailure(httpStatus);
}

void recordAnswered(bool answered)
{
    VApplication::setHaveInternet(answered);
    sServiceFailed = false;
}

bool serviceFailed()
{
    return sServiceFailed;
}
} // namespace SignInVerdict
