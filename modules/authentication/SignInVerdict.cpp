/*
 * Turns HTTP statuses and video-client reports into a three-way verdict, and records from that
 * verdict whether the program has a connection.
 */
#include "SignInVerdict.h"

#include <VApplication.h>
#include <YouTubeService.h>

namespace SignInVerdict
{
namespace
{
const int kRequestTimeout = 408;
const int kTooManyRequests = 429;

bool isSuccess(int httpStatus)
{
    return httpStatus >= 200 && httpStatus < 300;
}
} // namespace

bool isJudgement(int httpStatus)
{
    // 408 and 429 lie in the 4xx range but are excluded first; 302 and 503 fail the ranges below.
    if (httpStatus == kRequestTimeout || httpStatus == kTooManyRequests)
        return false;
    return isSuccess(httpStatus) || (httpStatus >= 400 && httpStatus < 500);
}

Verdict_t ofLoginStatus(int httpStatus)
{
    if (!isJudgement(httpStatus))
        return NoVerdict;
    // Any judgement other than 200 refuses, so 204 and 404 both give Refused.
    return httpStatus == 200 ? Accepted : Refused;
}

Verdict_t ofServiceAnswer(bool answered, int httpStatus, const QString& error, bool signedIn)
{
    if (!answered)
        return NoVerdict;
    if (httpStatus != 0) {
        if (!isJudgement(httpStatus))
            return NoVerdict;
        if (!isSuccess(httpStatus))
            return Refused;
        // A success status needs a sign-in or an error line: a 200 with neither gives NoVerdict.
        if (signedIn)
            return Accepted;
        return error.isEmpty() ? NoVerdict : Refused;
    }
    // Without a status, an error text refuses unless YouTubeService reads it as a no-answer
    // message.
    if (!error.isEmpty())
        return YouTubeService::isNoAnswerMessage(error) ? NoVerdict : Refused;
    return signedIn ? Accepted : NoVerdict;
}

void record(Verdict_t verdict)
{
    // Any verdict, Refused included, counts as a connection.
    recordAnswered(verdict != NoVerdict);
}

void recordAnswered(bool answered)
{
    VApplication::setHaveInternet(answered);
}
} // namespace SignInVerdict
