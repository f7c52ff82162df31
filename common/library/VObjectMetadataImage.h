#pragma once

#include <QImage>

#include "VObjectMetadata.h"

class VStagedImageFile;

// A picture of a library object kept in a file of its own ("png" in the
// object's metadata folder). Reads and writes only at the side-car location;
// the "format" argument names the image format (empty: by the file suffix).
// Writing replaces the file in one step and gives the object's file the
// picture's times when the object's file is newer.
// The picture is held at its kept size (VKeptPicture); the file keeps the
// whole picture. A save writes the whole picture: the frame just taken from
// the movie (held encoded until then), else the file the picture was read
// from (nothing to write when that is the target), else what is held.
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
    // Holds a picture read or made elsewhere as loaded from the location
    // (at the side-car location, the file at that path holds it whole).
    void takePicture(const QImage& picture, MetadataLocation_t location, MetadataPathType_t pathType);
    // Writes a picture already encoded (VImageFileWriter::encodeImage) to
    // the item's file, as save() does.
    // With staged (the same bytes already written beside the item's file)
    // the file is replaced by a rename; encoded is written when that fails.
    bool writeEncoded(const QByteArray& encoded, MetadataPathType_t pathType, const QString& dirPath,
                      VStagedImageFile* staged = nullptr);

    // The picture at its kept size.
    const QImage& image() const { return mImage; }
    QImage& image() { return mImage; }
    // A picture that lies in no file: a save writes it as it is held.
    void setImage(const QImage& image);
    // A picture whose whole lies in the file.
    void setImage(const QImage& image, const QString& file);

protected:
    void copyPictureFields(const VObjectMetadataImage& other);

    QImage mImage;
    // The file holding the whole picture; empty when it lies in none.
    QString mPictureFile;
    // The whole picture not written yet, and its format.
    QByteArray mEncoded;
    QString mEncodedFormat;
};
