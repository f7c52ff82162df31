#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QFacebookReply;
class QNetworkAccessManager;

// Requests of the Graph API for one access token. The API's address is the
// application value "FacebookGraphUrl"; each request waits at most
// "TravlenComResponseTimeout" seconds.
class GraphAPI : public QObject
{
    Q_OBJECT

public:
    enum HttpMethod
    {
        GET,
        POST,
        DELETE
    };

    GraphAPI(const QString& token, QObject* parent = nullptr);

    // POST of body to "<id>/<connection>".
    QFacebookReply* putObject(const QString& id, const QString& connection, const QByteArray& body);
    // A request to path with the token appended to the form body; the
    // returned wrapper belongs to this object.
    QFacebookReply* request(HttpMethod method, const QString& path, const QByteArray& body);

private:
    QString mToken;
    QNetworkAccessManager* mManager;
};
