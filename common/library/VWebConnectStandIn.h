#pragma once

// A small stand-in for what the library's movies need of the web-connect
// client until that client is built: a synchronous REST call to the
// maker's JSON web API. The call builds the URLs from the application values
// "WebConnectAssetsUrl" and "WebConnectStoriesUrl" and waits at most
// "TravlenComResponseTimeout" seconds (default 150). It does not sign
// requests; signing comes with the real client.

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include "JsonObjectAsset.h"
#include "VSharingService.h"

// The synchronous REST call of the web API, as the library's objects use it.
class VWebConnectStandIn
{
public:
    // Runs the request and answers the reply record (owned by the caller),
    // or null when the request failed or the reply carried no JSON object.
    static JsonObject* call(WebConnectOperation_t operation, JsonObjectType_t type, const QString& id,
                            const JsonObject* request, bool flag);

private:
    VWebConnectStandIn() = delete;
};
