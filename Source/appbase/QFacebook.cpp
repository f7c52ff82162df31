/*
 * Hands each post of one token to the GraphAPI object made at construction, a child of this one.
 */
#include "QFacebook.h"

#include "GraphAPI.h"

QFacebook::QFacebook(const QString& token, QObject* parent) : QObject(parent), mGraph(new GraphAPI(token, this)) {}

QFacebookReply* QFacebook::putObject(const QString& id, const QString& connection, const QByteArray& body)
{
    return mGraph->putObject(id, connection, body);
}
