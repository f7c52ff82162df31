#pragma once

#include <QImage>

#include "VObjectMetadata.h"

class VStagedImageFile;

// A picture of a library object kept in a file of its own ("png" in the
// object's metadata folder). Reads and writes only at the side-car location;
// the "format" argument names the image format (empty: by the file suffix).
// Writing replaces the file in one step and gives the object's file the
// picture's times when the object's file is newer.
class VObjectMetadataImage : public VObjectMetadata
{
    Q_OBJECT

public:
    VObjectMetadataImage(MetadataType_t type, const VObject* object, QObject* parent = nullptr);

    VObjectMetadata* clone(const VObject* object, QObject* parent) const override;
    bool save(MetadataLocation_t location, MetadataPathType_t pathType, const QString& dirPath,
              const Args* args) override;
    bool load(MetadataLocation_t location, MetadataPathType_t pathType, const QString& dirPath,
              const Args* args, VObject* object, bool sideCarIsCurrent) override;
    void unloadResources() override;
    void clear() override;
    QString fileExtension(MetadataPathType_t pathType) const override;
    bool resourceIsEmbeddedInSideCarFile() const override;

    bool takeLoaded(const VAssetFile& file) override;
    QString fileWrittenBySave(MetadataPathType_t pathType, const QString& dirPath) override;
    // Holds a picture read or made elsewhere as loaded from the location.
    void takePicture(const QImage& picture, MetadataLocation_t location, MetadataPathType_t pathType);
    // Writes a picture already encoded (VImageFileWriter::encodeImage) to
    // the item's file, as save() does.
    // With staged (the same bytes already written beside the item's file)
    // the file is replaced by a rename; encoded is written when that fails.
    bool writeEncoded(const QByteArray& encoded, MetadataPathType_t pathType, const QString& dirPath,
                      VStagedImageFile* staged = nullptr);

    const QImage& image() const { return mImage; }
    QImage& image() { return mImage; }
    void setImage(const QImage& image) { mImage = image; }

protected:
    QImage mImage;
};
