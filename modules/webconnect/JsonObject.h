#pragma once

// The base of every object sent to or received from the maker's JSON web
// API: as a request it carries form fields, files of a multipart upload and
// an original variant written as a JSON body; as a reply it is filled from
// the parsed JSON through parseVariant().

#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVariant>

#include "VWebConnectTypes.h"

// One file sent as a part of a multipart request.
struct MultiPartFile_t
{
    QString path;
    QString fileName;
    QString mimeType;
    QString fieldName;
};

enum HttpMethod_t
{
    kHttpMethod_Get = 0,
    kHttpMethod_Post = 1,
    kHttpMethod_Put = 2,
    kHttpMethod_Delete = 3
};

// The object types of the web API.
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

class JsonObject : public QObject
{
    Q_OBJECT

public:
    explicit JsonObject(QObject* parent = nullptr);
    // A copy with the source's Qt parent.
    JsonObject(const JsonObject& other);

    virtual JsonObjectType_t type() const = 0;
    virtual bool parseVariant(const QVariant& variant);
    virtual QVariant toVariant() const;
    virtual QString toJson(HttpMethod_t method, WebConnectOperation_t operation) const;

    void addField(const QString& name, const QString& value);
    const QList<QPair<QString, QString>>& fields() const { return mFields; }
    int fieldCount() const { return mFields.size(); }
    const QVariant& originalVariant() const { return mOriginalVariant; }
    void setOriginalVariant(const QVariant& value) { mOriginalVariant = value; }
    // Empties the files, the form fields and the original variant; the id stays.
    void clear();

    static JsonObjectType_t parseType(const QString& name);
    static JsonObject* instantiate(JsonObjectType_t type, QObject* parent = nullptr);

    static bool mapValueBool(const QMap<QString, QVariant>& map, const QString& key, bool defaultValue);
    static int mapValueInt(const QMap<QString, QVariant>& map, const QString& key, int defaultValue);
    static QString mapValueString(const QMap<QString, QVariant>& map, const QString& key);

    // The object's id on the site (for a session, the user id).
    QString objectId;
    // The files of a multipart upload, in upload order.
    QList<MultiPartFile_t> files;

private:
    QList<QPair<QString, QString>> mFields;
    QVariant mOriginalVariant;
};
