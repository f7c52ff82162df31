#include "VNetworkAccessManager.h"

#include "VAnswerLimit.h"

#include <QNetworkReply>
#include <QNetworkRequest>

VNetworkAccessManager::VNetworkAccessManager(QObject* parent) : QNetworkAccessManager(parent)
{
}

VNetworkAccessManager::~VNetworkAccessManager() = default;

void VNetworkAccessManager::askForIdentity(QNetworkRequest& request)
{
    // The network layer inflates only what it asked for itself: with the
    // header set here it asks for nothing and hands the body over as it
    // arrives.
    request.setRawHeader("Accept-Encoding", "identity");
}

QNetworkReply* VNetworkAccessManager::createRequest(Operation op, const QNetworkRequest& request,
                                                    QIODevice* outgoingData)
{
    QNetworkRequest asked(request);
    askForIdentity(asked);
    QNetworkReply* reply = QNetworkAccessManager::createRequest(op, asked, outgoingData);
    VAnswerLimit::refuseEncoded(reply);
    return reply;
}
