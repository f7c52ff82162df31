#pragma once

#include <VModule.h>

#include <QList>
#include <QMutex>
#include <QPointer>
#include <QStringList>
#include <QUuid>

#include "JsonCall.h"
#include "VAccountServices.h"
#include "WebConnectConfig.h"

#include "VUser.h"

// The module of the maker's JSON web-API client: it reads the client's
// settings once and keeps the calls in flight. Every call runs to its end
// before call() returns; the call stays registered (and its reply record
// readable) until deleteCall names it or the module goes. Calls sign for the
// application's account, or for the one a test gives with setUser().
class WebConnectModule : public VModule, public VAccountWebCalls
{
    Q_OBJECT

public:
    static const char kModuleType[];

    WebConnectModule(VModuleManager* manager, QWidget* parent);

    const char* type() const override { return kModuleType; }
    int canShutdown() override { return 0; }

    JsonCall* call(WebConnectOperation_t operation, JsonObjectType_t type, const QString& id, JsonObject* object,
                   bool asynchronous);
    JsonCall* call(WebConnectOperation_t operation, JsonObjectType_t type, const QStringList& ids,
                   JsonObject* object, bool asynchronous);
    void deleteCall(const QUuid& uid);

    const WebConnectConfig_t& config() const { return mConfig; }
    // The account to sign for instead of the application's.
    void setUser(VUser* user) { mUser = user; }
    // The calls registered now, in creation order.
    int callCount() const;

    // VAccountWebCalls
    QUuid runCall(WebConnectOperation_t operation, JsonObjectType_t type, const QStringList& ids,
                  JsonObject* request, bool asynchronous) override;
    JsonObject* callObject(const QUuid& uid) const override;
    int callResult(const QUuid& uid) const override;
    void releaseCall(const QUuid& uid) override { deleteCall(uid); }

private:
    JsonCall* findCall(const QUuid& uid) const;
    VUser* signingUser() const;

    WebConnectConfig_t mConfig;
    QList<JsonCall*> mCalls;
    mutable QMutex mMutex;
    QPointer<VUser> mUser;
};
