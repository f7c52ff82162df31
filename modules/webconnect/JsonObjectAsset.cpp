/*
 * Reads an asset record from a reply whose fields sit under an "asset" key, and writes asset
 * requests in two forms. The first form is a nested variant map with the story id and the
 * screenshot file names. The second is a comma-separated list of form assignments for the
 * thumbnail and auto-share operations. parseVariant fills the public fields and the embedded
 * story. toVariant and toJson read only the story id, the original-file fields and the files list,
 * so a caller must set those before building a request.
 */
#include "JsonObjectAsset.h"

#include <QsLog.h>

// The macro uses the field name both as the assignment target and as the reply key, so each field
// must be spelled exactly as its key; renaming a field makes it read a different key.
#define READ_STRING(map, field) field = mapValueString(map, QStringLiteral(#field))
#define READ_INT(map, field) field = mapValueInt(map, QStringLiteral(#field), 0)

JsonObjectAsset::JsonObjectAsset(QObject* parent) : JsonObject(parent)
{
}

// Each failure returns false before any field is assigned, so a rejected reply leaves the record
// as it was. A missing "asset" key yields an invalid variant and fails the map check.
bool JsonObjectAsset::parseVariant(const QVariant& variant)
{
    if (variant.type() != QVariant::Map) {
        QLOG_ERROR() << "JsonObjectAsset::parseVariant(): response data wrong data type.";
        return false;
    }
    const QVariantMap root = variant.toMap();
    if (root.isEmpty()) {
        QLOG_ERROR() << "JsonObjectAsset::parseVariant(): parsed map is empty.";
        return false;
    }
    const QVariant assetValue = root.value(QStringLiteral("asset"));
    if (assetValue.type() != QVariant::Map) {
        QLOG_ERROR() << "JsonObjectAsset::parseVariant(): assetRoot has wrong data type.";
        return false;
    }
    const QVariantMap map = assetValue.toMap();
    if (map.isEmpty()) {
        QLOG_ERROR() << "JsonObjectAsset::parseVariant(): assetMap is empty.";
        return false;
    }
    READ_INT(map, duration);
    READ_STRING(map, created_at);
    READ_STRING(map, screenshot_file_name);
    READ_STRING(map, recorded_at);
    READ_STRING(map, screenshot_file_size);
    // The story is parsed only when its key is present, so a reply without it keeps the previous
    // story. The story's own result is ignored, so a malformed story does not fail the asset.
    if (map.contains(QStringLiteral("story")))
        story.parseVariant(map.value(QStringLiteral("story")));
    READ_STRING(map, kml_verbose_track);
    READ_STRING(map, updated_at);
    READ_STRING(map, kml_track);
    READ_STRING(map, original_file_name);
    READ_STRING(map, original_file_size);
    READ_STRING(map, original_content_type);
    READ_STRING(map, screenshot_content_type);
    const QVariant transcodes = map.value(QStringLiteral("asset_transcodes"));
    // A missing key or a non-map value clears the transcodes to an empty map.
    asset_transcodes = transcodes.type() == QVariant::Map ? transcodes.toMap() : QVariantMap();
    READ_INT(map, height);
    // The value is read as an integer and compared with zero, so 2 gives true and 0 gives false.
    needs_transcoding = mapValueInt(map, QStringLiteral("needs_transcoding"), 0) != 0;
    READ_STRING(map, story_id);
    READ_STRING(map, s3_location);
    READ_STRING(map, s3_url);
    READ_STRING(map, screenshot_updated_at);
    READ_STRING(map, error_type);
    READ_STRING(map, state);
    READ_INT(map, width);
    return true;
}

// Produces {"asset": {"story_id": …, "asset_screenshots_attributes": {"0": {"screenshot": name0},
// "1": …}}}, with each screenshot keyed by its index written as a string.
QVariant JsonObjectAsset::toVariant() const
{
    QVariantMap screenshots;
    for (int i = 0; i < files.size(); ++i) {
        QVariantMap screenshot;
        screenshot.insert(QStringLiteral("screenshot"), files.at(i).fileName);
        screenshots.insert(QString::number(i), screenshot);
    }
    QVariantMap asset;
    asset.insert(QStringLiteral("story_id"), story_id);
    asset.insert(QStringLiteral("asset_screenshots_attributes"), screenshots);
    QVariantMap root;
    root.insert(QStringLiteral("asset"), asset);
    return root;
}

// Example: story id "42", one file "a.png" and the auto-share operation give
// "asset[story_ids]=42,asset[asset_screenshots_attributes][0][screenshot]=a.png". With no files,
// the text ends in a comma. Values are inserted as they are, without escaping.
QString JsonObjectAsset::toJson(HttpMethod_t, WebConnectOperation_t operation) const
{
    if (operation != kWebConnectOperation_SetAssetThumbnail && operation != kWebConnectOperation_SetAutoShareFlags)
        return QString();
    QString text;
    // An empty value is left out entirely rather than written as an empty assignment.
    const auto append = [&text](const char* assignment, const QString& value) {
        if (!value.isEmpty())
            text += QString::fromLatin1(assignment).arg(value);
    };
    append("asset[story_ids]=%1,", story.id);
    // The original-file and storage fields go only with the thumbnail operation; the auto-share
    // request carries just the story id and the screenshots.
    if (operation == kWebConnectOperation_SetAssetThumbnail) {
        append("asset[original_file_name]=%1,", original_file_name);
        append("asset[original_content_type]=%1,", original_content_type);
        append("asset[original_file_size]=%1,", original_file_size);
        append("asset[s3_location]=%1,", s3_location);
    }
    QStringList screenshots;
    for (int i = 0; i < files.size(); ++i)
        screenshots.append(QStringLiteral("asset[asset_screenshots_attributes][%1][screenshot]=%2")
                               .arg(i)
                               .arg(files.at(i).fileName));
    return text + screenshots.join(QLatin1Char(','));
}
