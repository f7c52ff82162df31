/*
 * Keeps the one Facebook session of the process together with a clock that tests can replace. All
 * time readings go through currentDateTimeUtc: it uses the test clock when one is set and the
 * system clock otherwise, and returns the result in UTC. resetTimeOfSessionTimeout stores the
 * current moment as local-time ISO text, and getTimeOfSessionTimeoutAsDateTime parses that text
 * back.
 */
#include "FbUserInfo.h"

#include "VSecretMask.h"

#include <QsLog.h>

namespace
{
FbUserInfo::Clock& testClock()
{
    static FbUserInfo::Clock current;
    return current;
}
} // namespace

FbUserInfo* FbUserInfo::getInstance()
{
    // A function-local static is built once, on the first call, and is never deleted.
    static FbUserInfo* instance = new FbUserInfo();
    return instance;
}

void FbUserInfo::setClockForTesting(Clock clock)
{
    testClock() = std::move(clock);
}

QDateTime FbUserInfo::currentDateTimeUtc()
{
    // An empty std::function tests false, so a cleared clock falls back to the system. toUTC
    // normalises whatever zone the test clock returns.
    return testClock() ? testClock()().toUTC() : QDateTime::currentDateTimeUtc();
}

void FbUserInfo::setSessionKey(const QString& key)
{
    // A Graph answer may hold it, and the log goes to the support server
    // after a failed upload: no line shows it, in any form.
    VSecretMask::addSecretValue(key);
    mSessionKey = key;
}

void FbUserInfo::resetTimeOfSessionTimeout()
{
    mTimeOfSessionTimeout = currentDateTimeUtc().toLocalTime().toString(Qt::ISODate);
}

QDateTime FbUserInfo::getSessionTimeoutAsDateTime() const
{
    // An empty or unreadable string gives an invalid QDateTime.
    return QDateTime::fromString(mSessionTimeout, Qt::ISODate);
}

QDateTime FbUserInfo::getTimeOfSessionTimeoutAsDateTime() const
{
    const QDateTime last = QDateTime::fromString(mTimeOfSessionTimeout, Qt::ISODate);
    const QDateTime now = currentDateTimeUtc();
    // These lines only log the values; comparing them is left to the caller.
    QLOG_DEBUG() << "TimeOfTimeout: " << ("\"" + last.toString(Qt::TextDate) + "\"");
    QLOG_DEBUG() << "CurrentTime: " << ("\"" + now.toLocalTime().toString(Qt::TextDate) + "\"");
    QLOG_DEBUG() << "CurrentTimeUtc: " << ("\"" + now.toString(Qt::TextDate) + "\"");
    return last;
}

// The test clock is not touched here and stays in place.
void FbUserInfo::clear()
{
    mSessionKey.clear();
    mSessionTimeout.clear();
    mTimeOfSessionTimeout.clear();
    mApiKey.clear();
}
