/*
 * Carries out the web-connect session tasks: exec picks the operation from the task type, in any
 * letter case, and each operation makes synchronous calls through the web-connect module or the
 * signed-in user. Calls are wrapped in CallScope, which lets the reply be read and then removes
 * the call from the module and frees its reply. Any request object the caller passed is kept.
 * Thumbnail and auto-share updates first fetch the named object through withFetchedObject, then
 * send it back changed.
 */
#include "AutoSessionTaskWebConnect.h"

#include <JsonCall.h>
#include <JsonObjectAsset.h>
#include <JsonObjectRecords.h>
#include <MirrowscapeApplication.h>
#include <QsLog.h>
#include <VFileUtils.h>
#include <VModuleManager.h>
#include <VSharingService.h>
#include <VUser.h>
#include <WebConnectModule.h>

#include <QFile>
#include <QFileInfo>
#include <QVariantMap>

namespace
{
// Null when there is no application object or it has no user.
VUser* signedInUser()
{
    return mirrowscapeApp ? mirrowscapeApp->user() : nullptr;
}

// A finished call while it is read: afterwards it leaves the module's list
// and its reply record (not the request, which the caller keeps) is freed.
class CallScope
{
public:
    // request is the object sent with the call, which the caller owns; a reply that is this same
    // object is not deleted.
    CallScope(WebConnectModule* module, JsonCall* call, const JsonObject* request = nullptr)
        : mModule(module), mCall(call), mRequest(request)
    {
    }
    ~CallScope()
    {
        // A null call, when the module made none, leaves nothing to release.
        if (!mCall)
            return;
        // The reply is taken before the call is removed from the module.
        JsonObject* reply = mCall->jsonObject();
        mModule->deleteCall(mCall->uid());
        // When the reply is the request object itself, freeing it would delete what the caller
        // still holds.
        if (reply != mRequest)
            delete reply;
    }
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

    JsonObject* reply() const { return mCall ? mCall->jsonObject() : nullptr; }
    // The service answered the call as asked.
    bool succeeded() const { return mCall && mCall->result() == kJsonConnectResult_Success; }

private:
    WebConnectModule* mModule;
    JsonCall* mCall;
    const JsonObject* mRequest;
};
} // namespace

bool AutoSessionTaskWebConnect::exec()
{
    // Preferences and token are loaded before the call, whatever the type.
    if (VUser* user = signedInUser()) {
        user->loadPreferences(false);
        user->travlenAuthToken(false);
    }
    // Case-insensitive, so "getobject" selects getObject.
    const auto is = [this](const char* name) { return type().compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
    bool result = false;
    // A type that matches none leaves result false and fails the task.
    if (is("GetObject"))
        result = getObject();
    else if (is("SetMovieThumbnail"))
        result = setMovieThumbnail();
    else if (is("SetAutoShareFlag"))
        result = setAutoShareFlags();
    else if (is("RemoveLinkedAccount"))
        result = removeLinkedAccount();
    else if (is("loadAuthToken"))
        result = loadAuthToken();
    // A call the service did not answer as asked fails the task.
    return finishWith(result);
}

WebConnectModule* AutoSessionTaskWebConnect::module()
{
    VModuleManager* manager = app ? app->moduleManager() : nullptr;
    auto* found = manager ? qobject_cast<WebConnectModule*>(manager->module(WebConnectModule::kModuleType)) : nullptr;
    if (!found) {
        QLOG_ERROR() << "AutoSessionTaskWebConnect: the application has no web-connect module.";
    }
    return found;
}

JsonObjectType_t AutoSessionTaskWebConnect::objectType() const
{
    return JsonObject::parseType(parameterValue(QStringLiteral("object-type"), nullptr));
}

QString AutoSessionTaskWebConnect::objectId() const
{
    return parameterValue(QStringLiteral("object-id"), nullptr);
}

bool AutoSessionTaskWebConnect::getObject()
{
    const JsonObjectType_t type = objectType();
    const QString id = objectId();
    // The user record is loaded through VUser, not through a module call; success is whatever
    // loadFromWebsite returns.
    if (type == kJsonObjectType_User) {
        VUser* user = signedInUser();
        return user && user->loadFromWebsite(false, true, false);
    }
    WebConnectModule* web = module();
    if (!web)
        return false;
    // The scope lasts to the end of the function, so the services reply below is read before it is
    // freed.
    const CallScope call(web, web->call(kWebConnectOperation_GetObject, type, id, nullptr, false));
    if (type != kJsonObjectType_Services) {
        if (!call.succeeded()) {
            QLOG_ERROR() << "AutoSessionTaskWebConnect::getObject(): the service did not give the object.";
            return false;
        }
        return true;
    }
    // A reply of another class casts to null and fails the task.
    const auto* services = qobject_cast<const JsonObjectServices*>(call.reply());
    if (!services) {
        QLOG_ERROR() << "AutoSessionTaskWebConnect::getObject(): the services call did not return a JSON object.";
        return false;
    }
    // Each record fills a local VSharingService and loads its icon when it has an icon URL; that
    // object is destroyed at the end of each pass.
    for (const JsonObjectService& record : services->services) {
        VSharingService service;
        service.setName(record.name);
        service.setDisplayName(record.service_name);
        service.setIconUrl(record.icon);
        service.setAuthUrl(record.auth_url);
        if (!service.iconUrl().isEmpty())
            service.loadIconImageFromWebsite(false);
    }
    return true;
}

template <class Use>
bool AutoSessionTaskWebConnect::withFetchedObject(Use use) const
{
    const JsonObjectType_t type = objectType();
    const QString id = objectId();
    WebConnectModule* web = module();
    if (!web)
        return false;
    // get holds the reply until use returns, so the object handed to use stays valid throughout
    // the callback.
    const CallScope get(web, web->call(kWebConnectOperation_GetObject, type, id, nullptr, false));
    return use(web, type, id, get.reply());
}

bool AutoSessionTaskWebConnect::setMovieThumbnail()
{
    const QString file = absolutePath(parameterValue(QStringLiteral("file-path-1"), nullptr));
    // Without a picture to send nothing is asked of the service: an empty
    // screenshot would replace the story's thumbnail.
    QFile picture(file);
    // The tests short-circuit: an empty path never reaches QFileInfo, and a file that opens but
    // has size 0 is refused.
    if (file.isEmpty() || !QFileInfo(file).isFile() || !picture.open(QIODevice::ReadOnly) || picture.size() == 0) {
        QLOG_ERROR() << qPrintable(QStringLiteral("AutoSessionTaskWebConnect::setMovieThumbnail(): the picture file "
                                                  "\"%1\" cannot be read; nothing sent.")
                                       .arg(file));
        setSubTaskOk(false, QString());
        return false;
    }
    // Opened only to prove it readable; the upload refers to the file by its path.
    picture.close();
    return withFetchedObject([&](WebConnectModule* web, JsonObjectType_t type, const QString& id, JsonObject* object) {
        if (!object) {
            QLOG_ERROR() << "AutoSessionTaskWebConnect::setMovieThumbnail(): did not get a JSON object back.";
            return false;
        }
        auto* asset = qobject_cast<JsonObjectAsset*>(object);
        if (!asset) {
            QLOG_ERROR() << "AutoSessionTaskWebConnect::setMovieThumbnail(): the object is not an asset; nothing sent.";
            return false;
        }
        // The asset's story id is sent along as the form field asset[story_ids].
        asset->addField(QStringLiteral("asset[story_ids]"), asset->story_id);
        const QFileInfo info(file);
        MultiPartFile_t upload;
        upload.path = file;
        upload.fileName = info.fileName();
        upload.mimeType = VFileUtils::mimeTypeFromFileExtension(info.suffix());
        upload.fieldName = QStringLiteral("asset[asset_screenshots_attributes][0][screenshot]");
        asset->files.append(upload);
        // The asset is passed as the request, so this scope does not delete it even if the reply
        // is the same object; the fetched reply is freed later by get.
        const CallScope put(web, web->call(kWebConnectOperation_SetAssetThumbnail, type, id, asset, false), asset);
        if (!put.succeeded()) {
            QLOG_ERROR() << "AutoSessionTaskWebConnect::setMovieThumbnail(): the service did not take the picture.";
            return false;
        }
        return true;
    });
}

bool AutoSessionTaskWebConnect::setAutoShareFlags()
{
    QVariantMap flags;
    // Reads service-0 to service-9 and stops at the first missing or empty one. For example,
    // Twitter and Facebook at 0 and 1 give twitter_autoshare and facebook_autoshare, both "true";
    // a gap at service-1 stops the loop, and service-2 is never read.
    for (int n = 0; n <= 9; ++n) {
        bool found = false;
        const QString service =
            parameterValue(QStringLiteral("service") + QStringLiteral("-%1").arg(n), &found).toLower();
        if (!found || service.isEmpty())
            break;
        flags.insert(QStringLiteral("%1_autoshare").arg(service), QStringLiteral("true"));
    }
    return withFetchedObject([&](WebConnectModule* web, JsonObjectType_t type, const QString& id, JsonObject* object) {
        if (!object)
            return false;
        QVariantMap body;
        body.insert(QStringLiteral("story"), flags);
        // The fetched object's content is replaced with {story: flags}; with no services named, an
        // empty flag map is still sent.
        object->setOriginalVariant(body);
        const CallScope put(web, web->call(kWebConnectOperation_SetAutoShareFlags, type, id, object, false), object);
        if (!put.succeeded()) {
            QLOG_ERROR() << "AutoSessionTaskWebConnect::setAutoShareFlags(): the service did not take the flags.";
            return false;
        }
        return true;
    });
}

bool AutoSessionTaskWebConnect::removeLinkedAccount()
{
    const QString account = parameterValue(QStringLiteral("account"), nullptr).toLower();
    VUser* user = signedInUser();
    if (!user)
        return false;
    // Preferences and the web record are reloaded here, after exec's own load, before the account
    // is removed.
    user->loadPreferences(false);
    user->loadFromWebsite(false, true, false);
    return user->removeLinkedAccount(account);
}

bool AutoSessionTaskWebConnect::loadAuthToken()
{
    VUser* user = signedInUser();
    // Succeeds only when a non-empty token comes back.
    return user && !user->loadAuthToken(true, false).isEmpty();
}
