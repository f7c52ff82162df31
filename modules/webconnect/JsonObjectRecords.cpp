/*
 * Turns the web API's reply maps into story, user, session and service records. Each parser first
 * checks that its input is a non-empty map; for the user record, the map one level down under
 * "user" is checked too. It then copies values by key into the public members, and a failed check
 * returns false before any member changes. The services parser walks its map, builds one service
 * record per entry named after the entry's key, and appends each record to its list. The session
 * parser accepts any input.
 */
#include "JsonObjectRecords.h"

#include <QUrl>

#include <QsLog.h>

#define READ_STRING(map, field) field = mapValueString(map, QStringLiteral(#field))
#define READ_INT(map, field) field = mapValueInt(map, QStringLiteral(#field), 0)
#define READ_BOOL(map, field) field = mapValueBool(map, QStringLiteral(#field), false)

JsonObjectStory::JsonObjectStory(QObject* parent) : JsonObject(parent)
{
}

// Once the map passes the checks, every field is assigned, so a key absent from a non-empty reply
// still overwrites its field with whatever the map helper returns for a missing key.
bool JsonObjectStory::parseVariant(const QVariant& variant)
{
    if (variant.type() != QVariant::Map) {
        QLOG_ERROR() << "JsonObjectStory::parseVariant(): response data wrong data type.";
        return false;
    }
    const QVariantMap map = variant.toMap();
    if (map.isEmpty()) {
        QLOG_ERROR() << "JsonObjectStory::parseVariant(): parsed map is empty.";
        return false;
    }
    READ_STRING(map, address);
    READ_STRING(map, latitude);
    READ_BOOL(map, facebook_autoshare);
    READ_STRING(map, created_at);
    READ_STRING(map, title);
    READ_STRING(map, updated_at);
    READ_INT(map, likes_count);
    READ_STRING(map, id);
    READ_STRING(map, user_id);
    READ_INT(map, play_count);
    READ_STRING(map, origin);
    READ_BOOL(map, twitter_autoshare);
    READ_STRING(map, summary);
    READ_STRING(map, longitude);
    READ_STRING(map, contest_id);
    READ_INT(map, view_count);
    READ_STRING(map, state);
    READ_BOOL(map, hidden);
    return true;
}

JsonObjectUser::JsonObjectUser(QObject* parent) : JsonObject(parent)
{
}

bool JsonObjectUser::parseVariant(const QVariant& variant)
{
    if (variant.type() != QVariant::Map) {
        QLOG_ERROR() << "JsonObjectUser::parseVariant(): response data wrong data type.";
        return false;
    }
    const QVariantMap root = variant.toMap();
    if (root.isEmpty()) {
        QLOG_ERROR() << "JsonObjectUser::parseVariant(): parsed map is empty.";
        return false;
    }
    // A missing "user" key gives an invalid variant, which fails the type check below.
    const QVariant userValue = root.value(QStringLiteral("user"));
    if (userValue.type() != QVariant::Map) {
        QLOG_ERROR() << "JsonObjectUser::parseVariant(): userRoot has wrong data type.";
        return false;
    }
    const QVariantMap map = userValue.toMap();
    if (map.isEmpty()) {
        QLOG_ERROR() << "JsonObjectUser::parseVariant(): userMap is empty.";
        return false;
    }
    READ_STRING(map, email);
    READ_STRING(map, display_name);
    READ_STRING(map, given_name);
    READ_STRING(map, description);
    READ_STRING(map, locale);
    READ_STRING(map, avatar_updated_at);
    READ_STRING(map, state);
    READ_STRING(map, salt);
    READ_STRING(map, activated_at);
    READ_STRING(map, avatar_file_name);
    READ_STRING(map, avatar_file_size);
    READ_STRING(map, created_at);
    READ_STRING(map, latitude);
    READ_STRING(map, longitude);
    READ_STRING(map, location);
    READ_STRING(map, crypted_password);
    READ_STRING(map, ranking);
    READ_STRING(map, remember_token_expires_at);
    READ_STRING(map, deleted_at);
    READ_STRING(map, updated_at);
    READ_STRING(map, activation_code);
    READ_STRING(map, avatar_id);
    // objectId receives the same "id" value that the id field gets at the end.
    objectId = mapValueString(map, QStringLiteral("id"));
    READ_STRING(map, avatar_content_type);
    READ_STRING(map, remember_token);
    READ_STRING(map, reset_password_token);
    READ_STRING(map, id);
    return true;
}

JsonObjectSession::JsonObjectSession(QObject* parent) : JsonObject(parent)
{
}

// Accepts any input and changes nothing, so the session keeps the email, password and token its
// caller set.
bool JsonObjectSession::parseVariant(const QVariant&)
{
    return true;
}

JsonObjectService::JsonObjectService(QObject* parent) : JsonObject(parent)
{
}

bool JsonObjectService::parseVariant(const QVariant& variant)
{
    // Unlike the other parsers, a non-map input becomes an empty map, so both cases end in the
    // single empty-map error.
    const QVariantMap map = variant.type() == QVariant::Map ? variant.toMap() : QVariantMap();
    if (map.isEmpty()) {
        QLOG_ERROR() << "JsonObjectService::parseVariant(): serviceMap is empty.";
        return false;
    }
    READ_STRING(map, service_name);
    READ_STRING(map, username);
    READ_STRING(map, icon);
    const QString encoded = mapValueString(map, QStringLiteral("auth_url"));
    // The encoded text is taken as Latin-1 bytes, and QUrl then decodes its percent escapes, so
    // "%20" in the reply becomes a space in the field.
    auth_url = QUrl::fromEncoded(encoded.toLatin1()).toString();
    READ_INT(map, status);
    READ_STRING(map, status_text);
    return true;
}

JsonObjectServices::JsonObjectServices(QObject* parent) : JsonObject(parent)
{
}

bool JsonObjectServices::parseVariant(const QVariant& variant)
{
    if (variant.type() != QVariant::Map) {
        QLOG_ERROR() << "JsonObjectServices::parseVariant(): response data wrong data type.";
        return false;
    }
    const QVariantMap map = variant.toMap();
    if (map.isEmpty()) {
        QLOG_ERROR() << "JsonObjectServices::parseVariant(): parsed map is empty.";
        return false;
    }
    // QVariantMap iterates in ascending key order.
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        // Each entry gets a fresh record named after its key, and the record is appended even when
        // its own parse fails. For example, {"a": {…}, "b": 5} gives two records, "a" filled and
        // "b" with empty fields.
        JsonObjectService service;
        service.name = it.key();
        service.parseVariant(it.value());
        services.append(service);
    }
    return true;
}
