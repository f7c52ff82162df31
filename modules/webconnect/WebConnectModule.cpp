/*
 * Holds the web-API client's configuration and the registry of its calls. The constructor fills
 * the configuration from the shared settings and the application. Each call() builds a JsonCall
 * with that configuration and the signing user, registers it under the mutex, and then runs it.
 * The uid-based methods look calls up in the registry, and deleteCall removes a call and schedules
 * its destruction.
 */
#include "WebConnectModule.h"

#include "MirrowscapeApplication.h"
#include "TravlenApplication.h"
#include "VAppSettings.h"
#include "VNetworkUtils.h"

#include <QMutexLocker>
#include <QSettings>

const char WebConnectModule::kModuleType[] = "WebConnectModule";

WebConnectModule::WebConnectModule(VModuleManager* manager, QWidget* parent) : VModule(manager, parent)
{
    // The URLs come from the shared settings file, else the built-in ones,
    // never from the remote settings.
    const QSettings* settings = VAppSettings::applicationSettings();
    // When there is no settings object, every URL is empty.
    const auto url = [settings](const char* key) {
        return settings ? settings->value(QLatin1String(key)).toString() : QString();
    };
    mConfig.assetsUrl = url("WebConnectAssetsUrl");
    mConfig.servicesUrl = url("WebConnectServicesUrl");
    mConfig.sessionsUrl = url("WebConnectSessionsUrl");
    mConfig.storiesUrl = url("WebConnectStoriesUrl");
    mConfig.usersUrl = url("WebConnectUsersUrl");
    // When app is null, the user agent comes from VNetworkUtils instead.
    mConfig.userAgent = app ? app->httpUserAgentString() : VNetworkUtils::applicationUserAgent();
    mConfig.timeoutMs = TravlenApplication::travlenComResponseTimeoutMs();
}

VUser* WebConnectModule::signingUser() const
{
    if (mUser)
        return mUser;
    return mirrowscapeApp ? mirrowscapeApp->user() : nullptr;
}

JsonCall* WebConnectModule::call(WebConnectOperation_t operation, JsonObjectType_t type, const QString& id,
                                 JsonObject* object, bool asynchronous)
{
    // A single id is wrapped in a one-entry list.
    return call(operation, type, QStringList{id}, object, asynchronous);
}

JsonCall* WebConnectModule::call(WebConnectOperation_t operation, JsonObjectType_t type, const QStringList& ids,
                                 JsonObject* object, bool asynchronous)
{
    auto* jsonCall = new JsonCall(operation, type, ids, object, mConfig, asynchronous, this);
    jsonCall->setUser(signingUser());
    {
        QMutexLocker lock(&mMutex);
        mCalls.append(jsonCall);
    }
    // Outside the lock: the wait runs nested event loops that may call again.
    jsonCall->call();
    return jsonCall;
}

void WebConnectModule::deleteCall(const QUuid& uid)
{
    QMutexLocker lock(&mMutex);
    for (int i = 0; i < mCalls.size(); ++i) {
        if (mCalls.at(i)->uid() == uid) {
            // deleteLater defers destruction to the event loop, but the entry leaves the list at
            // once, so findCall stops returning it. An unknown uid does nothing.
            mCalls.takeAt(i)->deleteLater();
            return;
        }
    }
}

int WebConnectModule::callCount() const
{
    QMutexLocker lock(&mMutex);
    return mCalls.size();
}

JsonCall* WebConnectModule::findCall(const QUuid& uid) const
{
    QMutexLocker lock(&mMutex);
    // Linear search in which the first call with a matching uid wins.
    for (JsonCall* jsonCall : mCalls) {
        if (jsonCall->uid() == uid)
            return jsonCall;
    }
    return nullptr;
}

QUuid WebConnectModule::runCall(WebConnectOperation_t operation, JsonObjectType_t type, const QStringList& ids,
                                JsonObject* request, bool asynchronous)
{
    // The returned uid is the handle later passed to callObject, callResult and releaseCall.
    return call(operation, type, ids, request, asynchronous)->uid();
}

JsonObject* WebConnectModule::callObject(const QUuid& uid) const
{
    const JsonCall* jsonCall = findCall(uid);
    return jsonCall ? jsonCall->jsonObject() : nullptr;
}

int WebConnectModule::callResult(const QUuid& uid) const
{
    const JsonCall* jsonCall = findCall(uid);
    // -1 marks an unknown uid and differs from every JsonConnectResult_t value.
    return jsonCall ? jsonCall->result() : -1;
}
