#include "SignInVerdict.h"

#include <VApplication.h>
#include <YouTubeService.h>

namespace SignInVerdict
{
bool isJudgement(int httpStatus)
{
    return httpStatus >= 200 && httpStatus < 500 && (httpStatus < 300 || httpStatus >= 400);
}

Verdict_t ofLoginStatus(int httpStatus)
{
    if (!isJudgement(httpStatus))
        return NoVerdict;
    return httpStatus == 200 ? Accepted : Refused;
}

Verdict_t ofServiceAnswer(bool answered, const QString& error, bool signedIn)
{
    if (!answered)
        return NoVerdict;
    if (!error.isEmpty())
        return YouTubeService::isNoAnswerMessage(error) ? NoVerdict : Refused;
    return signedIn ? Accepted : NoVerdict;
}

void record(Verdict_t verdict)
{
    recordAnswered(verdict != NoVerdict);
}

void recordAnswered(bool answered)
{
    VApplication::setHaveInternet(answered);
}
} // namespace SignInVerdict
