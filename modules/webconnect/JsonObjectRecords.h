#pragma once

// The story, user, session and service records of the maker's JSON web API.
// Fields are public and named after the reply keys they are read from.

#include <QList>

#include "JsonObject.h"

class JsonObjectStory : public JsonObject
{
    Q_OBJECT

public:
    explicit JsonObjectStory(QObject* parent = nullptr);
    JsonObjectStory(const JsonObjectStory& other) = default;

    JsonObjectType_t type() const override { return kJsonObjectType_Story; }
    bool parseVariant(const QVariant& variant) override;
    QVariant toVariant() const override { return QVariant(); }

    QString address;
    QString latitude;
    bool facebook_autoshare = false;
    QString created_at;
    QString title;
    QString updated_at;
    int likes_count = 0;
    QString id;
    QString user_id;
    int play_count = 0;
    QString origin;
    bool twitter_autoshare = false;
    QString summary;
    QString longitude;
    QString contest_id;
    int view_count = 0;
    QString state;
    bool hidden = false;
};

class JsonObjectUser : public JsonObject
{
    Q_OBJECT

public:
    explicit JsonObjectUser(QObject* parent = nullptr);

    JsonObjectType_t type() const override { return kJsonObjectType_User; }
    bool parseVariant(const QVariant& variant) override;
    QVariant toVariant() const override { return QVariant(); }

    QString email;
    QString display_name;
    QString given_name;
    QString description;
    QString locale;
    QString avatar_updated_at;
    QString state;
    QString salt;
    QString activated_at;
    QString avatar_file_name;
    QString avatar_file_size;
    QString created_at;
    QString latitude;
    QString longitude;
    QString location;
    QString crypted_password;
    QString ranking;
    QString remember_token_expires_at;
    QString deleted_at;
    QString updated_at;
    QString activation_code;
    QString avatar_id;
    QString avatar_content_type;
    QString remember_token;
    QString reset_password_token;
    QString id;
};

// The request object of the auth-token call; its reply carries the token.
class JsonObjectSession : public JsonObject
{
    Q_OBJECT

public:
    explicit JsonObjectSession(QObject* parent = nullptr);

    JsonObjectType_t type() const override { return kJsonObjectType_Session; }
    bool parseVariant(const QVariant& variant) override;
    QVariant toVariant() const override { return QVariant(); }

    QString email;
    QString password;
    QString authToken;
};

// One linked sharing service of the user.
class JsonObjectService : public JsonObject
{
    Q_OBJECT

public:
    explicit JsonObjectService(QObject* parent = nullptr);
    JsonObjectService(const JsonObjectService& other) = default;

    JsonObjectType_t type() const override { return kJsonObjectType_Service; }
    bool parseVariant(const QVariant& variant) override;
    QVariant toVariant() const override { return QVariant(); }

    // The key under which the service stands in the services reply.
    QString name;
    QString service_name;
    QString username;
    QString icon;
    // Stored decoded.
    QString auth_url;
    int status = 0;
    QString status_text;
};

// The services list of a user.
class JsonObjectServices : public JsonObject
{
    Q_OBJECT

public:
    explicit JsonObjectServices(QObject* parent = nullptr);

    JsonObjectType_t type() const override { return kJsonObjectType_Services; }
    bool parseVariant(const QVariant& variant) override;
    QVariant toVariant() const override { return QVariant(); }

    QList<JsonObjectService> services;
};
