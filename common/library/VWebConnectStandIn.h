#pragma once

// A small stand-in for what the library's movies need of the accounts and
// web-connect client until that client is built: the request and reply
// records, the sharing-service record and a synchronous REST call to the
// maker's JSON web API. The call builds the URLs from the application values
// "WebConnectAssetsUrl" and "WebConnectStoriesUrl" and waits at most
// "TravlenComResponseTimeout" seconds (default 150). It does not sign
// requests; signing comes with the real client.

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include "VWebConnectTypes.h"

// One file sent as a part of a multipart request.
struct MultiPartFile_t
{
    QString path;
    QString fileName;
    QString mimeType;
    QString fieldName;
};

// The kind of object of a web API call.
enum JsonObjectType_t
{
    kJsonObjectType_Asset = 0,
    kJsonObjectType_Story = 1,
    kJsonObjectType_User = 2,
    kJsonObjectType_Service = 3,
    kJsonObjectType_Services = 4,
    kJsonObjectType_Session = 5,
    kJsonObjectType_Unknown = 6
};

// A request or reply record of the web API: form fields and files sent as a
// multipart body, or a variant sent as JSON; a reply's parsed JSON.
class JsonObject : public QObject
{
    Q_OBJECT

public:
    explicit JsonObject(QObject* parent = nullptr);
    JsonObject(const JsonObject& other, QObject* parent = nullptr);

    void clear();
    void addField(const QString& name, const QString& value);
    const QList<QPair<QString, QString>>& fields() const { return mFields; }
    void setOriginalVariant(const QVariant& value) { mOriginalVariant = value; }
    const QVariant& originalVariant() const { return mOriginalVariant; }
    QList<MultiPartFile_t>& files() { return mFiles; }
    const QList<MultiPartFile_t>& files() const { return mFiles; }

private:
    QList<QPair<QString, QString>> mFields;
    QList<MultiPartFile_t> mFiles;
    QVariant mOriginalVariant;
};

// The record of an uploaded movie on the maker's web service.
class JsonObjectAsset : public JsonObject
{
    Q_OBJECT

public:
    explicit JsonObjectAsset(QObject* parent = nullptr);
    JsonObjectAsset(const JsonObject& other, QObject* parent = nullptr);

    // The reply field "story_id" (of the record itself or of its "asset").
    QString storyId() const;
};

// One linked sharing service of the user, as a value.
class VSharingService
{
public:
    VSharingService() = default;
    explicit VSharingService(const QString& name, bool autoSharing = true) : mName(name), mAutoSharing(autoSharing) {}

    QString name() const { return mName; }
    bool isAutoSharingEnabled() const { return mAutoSharing; }
    void setAutoSharingEnabled(bool on) { mAutoSharing = on; }

private:
    QString mName;
    bool mAutoSharing = true;
};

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
