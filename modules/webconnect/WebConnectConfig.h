#pragma once

#include <QString>

// The web-API client's settings, copied into every call.
struct WebConnectConfig_t
{
    QString assetsUrl;
    QString servicesUrl; // holds "{user_id}"
    QString sessionsUrl;
    QString storiesUrl;
    QString usersUrl;
    QString userAgent;
    // Never filled: no request carries Basic authorization.
    QString basicAuthUser;
    QString basicAuthPassword;
    int timeoutMs = 150000;
};

// The result of one call.
enum JsonConnectResult_t
{
    kJsonConnectResult_Success = 0,
    kJsonConnectResult_TimedOut = 2,
    kJsonConnectResult_HttpError = 4,
    kJsonConnectResult_BadResponse = 5,
    kJsonConnectResult_RequestFailed = 6,
    kJsonConnectResult_Undetermined = 7
};
