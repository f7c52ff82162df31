#pragma once

// The web API's record of one uploaded movie (an asset of the maker's
// service); also the request object of the set-asset-thumbnail call.

#include <QVariantMap>

#include "JsonObject.h"
#include "JsonObjectRecords.h"

class JsonObjectAsset : public JsonObject
{
    Q_OBJECT

public:
    explicit JsonObjectAsset(QObject* parent = nullptr);
    JsonObjectAsset(const JsonObjectAsset& other) = default;

    JsonObjectType_t type() const override { return kJsonObjectType_Asset; }
    bool parseVariant(const QVariant& variant) override;
    QVariant toVariant() const override;
    // Comma-separated form assignments of an asset request; the method plays no part.
    QString toJson(HttpMethod_t method, WebConnectOperation_t operation) const override;

    int duration = 0;
    QString created_at;
    QString screenshot_file_name;
    QString recorded_at;
    QString screenshot_file_size;
    JsonObjectStory story;
    QString kml_verbose_track;
    QString updated_at;
    QString kml_track;
    QString original_file_name;
    QString original_file_size;
    QString original_content_type;
    QString screenshot_content_type;
    QVariantMap asset_transcodes;
    int height = 0;
    bool needs_transcoding = false;
    QString story_id;
    QString s3_location;
    QString s3_url;
    QString screenshot_updated_at;
    QString error_type;
    QString state;
    int width = 0;
};
