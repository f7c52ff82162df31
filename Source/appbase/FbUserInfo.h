#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

// The process's Facebook session: the access token, its expiry as the
// maker's service gave it, when it was last fetched (or dropped) and the
// program's Facebook application id. One instance, made on first use and
// kept for the whole run; nothing of it is written anywhere. The upload task
// reads the token for the wall post. Used on the GUI thread.
class FbUserInfo
{
public:
    static FbUserInfo* getInstance();

    QString getSessionKey() const { return mSessionKey; }
    // The token is a secret of the log from here on.
    void setSessionKey(const QString& key);
    QString getSessionTimeout() const { return mSessionTimeout; }
    void setSessionTimeout(const QString& expiry) { mSessionTimeout = expiry; }
    QString getApiKey() const { return mApiKey; }
    void setApiKey(const QString& id) { mApiKey = id; }

    // Local time of the last exchange or log-out, ISO 8601 without zone.
    QString getTimeOfSessionTimeout() const { return mTimeOfSessionTimeout; }
    void resetTimeOfSessionTimeout();

    // The expiry as an ISO 8601 date-time; invalid when empty or unreadable.
    QDateTime getSessionTimeoutAsDateTime() const;
    // The time of the last exchange, read the same way; writes the times
    // it compares to the debug log.
    QDateTime getTimeOfSessionTimeoutAsDateTime() const;

    // Empties every field (tests, and the sign-out's forgetting of the
    // token goes through the setters).
    void clear();

    // The clock of the session's freshness and of the request signatures, in
    // UTC. Tests set their own; an empty function restores the system clock.
    using Clock = std::function<QDateTime()>;
    static void setClockForTesting(Clock clock);
    static QDateTime currentDateTimeUtc();

private:
    FbUserInfo() = default;

    QString mSessionKey;
    QString mSessionTimeout;
    QString mTimeOfSessionTimeout;
    QString mApiKey;
};
