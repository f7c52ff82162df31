#include "ReplyTimeout.h"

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
    auto* reply = qobject_cast<QNetworkReply*>(parent());
    if (reply && reply->isRunning())
        reply->abort(); // reports an aborted operation, then finishes
}
