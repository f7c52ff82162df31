#pragma once

#include <QObject>
#include <QPointer>
#include <QSslError>
#include <QStringList>
#include <QUuid>

#include "JsonObject.h"
#include "WebConnectConfig.h"

class QEventLoop;
class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;
#include "VUser.h"

// One request of the maker's JSON web API: builds the URL from the
// operation and the object type, signs the request in its "Authorization"
// header, writes a JSON or multipart body from the request object, sends it
// and waits for the reply in a local event loop with a time-out, and turns
// a JSON reply into a reply record. A call runs once; only the module makes
// calls.
class JsonCall : public QObject
{
    Q_OBJECT

public:
    JsonCall(WebConnectOperation_t operation, JsonObjectType_t type, const QString& id, JsonObject* object,
             const WebConnectConfig_t& config, bool asynchronous, QObject* parent);
    JsonCall(WebConnectOperation_t operation, JsonObjectType_t type, const QStringList& ids, JsonObject* object,
             const WebConnectConfig_t& config, bool asynchronous, QObject* parent);

    // The account the call signs for (not owned).
    void setUser(VUser* user) { mUser = user; }

    // Builds, sends and evaluates the request; synchronous whatever the
    // asynchronous flag says.
    JsonConnectResult_t call();
    JsonConnectResult_t result() const { return mResult; }
    // The reply record when the call made one, else the request record.
    JsonObject* jsonObject() const { return mJsonObject; }
    const QUuid& uid() const { return mUid; }

private slots:
    void onSslErrors(QNetworkReply* reply, const QList<QSslError>& errors);
    void onRequestTimeout();

private:
    struct UrlAndText
    {
        QString url;
        QString signedText;
        bool usable = false;
    };

    HttpMethod_t method() const;
    UrlAndText getCallUrlAndParams() const;
    // The body; false when the call cannot be sent (result set).
    bool buildBody(QNetworkRequest& request, QByteArray* body);
    QByteArray multipartBody(const QByteArray& boundary, QString* signedText) const;
    void addAuthorizationHeader(QNetworkRequest& request, QString text, bool simplify);
    QNetworkReply* sendRequest(QNetworkAccessManager* manager, QNetworkRequest* request, QByteArray* body);
    void processServerResponse(QNetworkReply* reply);

    QUuid mUid;
    WebConnectOperation_t mOperation;
    JsonObjectType_t mType;
    QStringList mIds;
    JsonObject* mJsonObject;
    WebConnectConfig_t mConfig;
    QPointer<VUser> mUser;
    QEventLoop* mEventLoop = nullptr;
    bool mTimedOut = false;
    JsonConnectResult_t mResult = kJsonConnectResult_Undetermined;
    QString mSigningKey;
    bool mHaveSigningKey = false;
    bool mStarted = false;
};
