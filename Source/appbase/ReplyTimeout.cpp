#include "ReplyTimeout.h"

#include <VNetworkAccessManager.h>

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
    // Reports an aborted operation, then finishes, unless the network's own
    // end was already on its way. Last: the reply's handlers may delete it,
    // and this with it.
    if (reply && reply->isRunning())
        VNetworkAccessManager::abortReply(reply);
}
