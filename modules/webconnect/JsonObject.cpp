/*
 * Gives request and reply records their shared behavior: storing form fields in order, clearing,
 * mapping type names to JsonObjectType_t and types to concrete record classes, and reading values
 * from parsed JSON maps with defaults. Subclasses override parseVariant() and toVariant(); the
 * base versions fail and return an empty variant. toJson() writes whatever map toVariant() gives,
 * and only for POST and PUT.
 */
#include "JsonObject.h"

#include <QsLog.h>

#include "JsonObjectAsset.h"
#include "JsonObjectRecords.h"
#include "VJson.h"

JsonObject::JsonObject(QObject* parent) : QObject(parent)
{
}

// QObject cannot be copied, so the base is built afresh with the source's parent, and the copy
// belongs to the same Qt parent.
JsonObject::JsonObject(const JsonObject& other)
    : QObject(other.parent()), objectId(other.objectId), files(other.files), mFields(other.mFields),
      mOriginalVariant(other.mOriginalVariant)
{
}

bool JsonObject::parseVariant(const QVariant&)
{
    return false;
}

QVariant JsonObject::toVariant() const
{
    return QVariant();
}

QString JsonObject::toJson(HttpMethod_t method, WebConnectOperation_t) const
{
    // GET and DELETE carry no body, so their JSON is an empty string.
    if (method != kHttpMethod_Post && method != kHttpMethod_Put)
        return QString();
    return QString::fromLatin1(VJson::write(toVariant().toMap(), VJson::kPasswords_Include));
}

void JsonObject::addField(const QString& name, const QString& value)
{
    // Appends, so the order is kept and a repeated name adds a second field.
    mFields.append(qMakePair(name, value));
}

void JsonObject::clear()
{
    files.clear();
    mFields.clear();
    mOriginalVariant = QVariant();
}

JsonObjectType_t JsonObject::parseType(const QString& name)
{
    const auto is = [&name](const char* candidate) {
        return name.compare(QLatin1String(candidate), Qt::CaseInsensitive) == 0;
    };
    // Matching ignores case and accepts singular or plural, except that "service" and "services"
    // are separate types; for example, "Stories" gives Story.
    if (is("asset") || is("assets"))
        return kJsonObjectType_Asset;
    if (is("story") || is("stories"))
        return kJsonObjectType_Story;
    if (is("service"))
        return kJsonObjectType_Service;
    if (is("services"))
        return kJsonObjectType_Services;
    if (is("session") || is("sessions"))
        return kJsonObjectType_Session;
    if (is("user") || is("users"))
        return kJsonObjectType_User;
    QLOG_ERROR() << qPrintable(QStringLiteral("Unknown JSON object type \"%1\"").arg(name));
    return kJsonObjectType_Unknown;
}

JsonObject* JsonObject::instantiate(JsonObjectType_t type, QObject* parent)
{
    // The caller owns the record unless a parent is given; any type without a case here gives
    // null.
    switch (type) {
    case kJsonObjectType_Asset:
        return new JsonObjectAsset(parent);
    case kJsonObjectType_Story:
        return new JsonObjectStory(parent);
    case kJsonObjectType_User:
        return new JsonObjectUser(parent);
    case kJsonObjectType_Service:
        return new JsonObjectService(parent);
    case kJsonObjectType_Services:
        return new JsonObjectServices(parent);
    case kJsonObjectType_Session:
        return new JsonObjectSession(parent);
    default:
        return nullptr;
    }
}

namespace
{
// Absent keys, invalid variants and JSON nulls all count as missing, so the readers fall back to
// their defaults.
bool isMissing(const QMap<QString, QVariant>& map, const QString& key, QVariant* value)
{
    const auto it = map.constFind(key);
    if (it == map.constEnd() || !it->isValid() || it->isNull())
        return true;
    *value = *it;
    return false;
}
} // namespace

bool JsonObject::mapValueBool(const QMap<QString, QVariant>& map, const QString& key, bool defaultValue)
{
    QVariant value;
    if (isMissing(map, key, &value))
        return defaultValue;
    return value.toBool();
}

int JsonObject::mapValueInt(const QMap<QString, QVariant>& map, const QString& key, int defaultValue)
{
    QVariant value;
    if (isMissing(map, key, &value))
        return defaultValue;
    // A value that does not convert, such as the string "abc", gives the default rather than 0.
    bool ok = false;
    const int number = value.toInt(&ok);
    return ok ? number : defaultValue;
}

QString JsonObject::mapValueString(const QMap<QString, QVariant>& map, const QString& key)
{
    QVariant value;
    if (isMissing(map, key, &value))
        return QString();
    if (value.type() == QVariant::Double) {
        // Whole numbers (ids, sizes) keep their digits, without exponent.
        const double number = value.toDouble();
        // The bound is 2^53, past which a double no longer holds every integer: 1.5e9 prints as
        // 1500000000, while 2.5 falls through to toString().
        if (number >= -9007199254740992.0 && number <= 9007199254740992.0
            && number == static_cast<double>(static_cast<qint64>(number)))
            return QString::number(static_cast<qint64>(number));
    }
    return value.toString();
}
