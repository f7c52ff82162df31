#include "ReplyTimeout.h"

#include <VNetworkUtils.h>

#include <QNetworkReply>
#include <QTimer>

ReplyTimeout::ReplyTimeout(QNetworkReply* reply, int intervalMs) : QObject(reply)
{
    if (!reply)
        return;
    mTimer = new QTimer(this);
    mTimer->setSingleShot(true);
    connect(mTimer, &QTimer::timeout, this, &ReplyTimeout::timeout);
    mTimer->start(intervalMs);
}

void ReplyTimeout::timeout()
{
    // Reports an aborted operation, then finishes; a reply whose error came
    // already finishes on its own.
    VNetworkUtils::abortReply(qobject_cast<QNetworkReply*>(parent()));
}
