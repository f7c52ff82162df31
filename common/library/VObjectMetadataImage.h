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
// whole picture. A save writes the whole picture, never the reduced one that
// is held: the picture held encoded until a write succeeds (a frame just
// taken from the movie, a picture given larger than it is held), else the
// file the picture was read from (nothing to write when that is the target),
// else what is held when it is whole. With none of them at hand (the file
// the picture came from is gone) nothing is written: the stored picture is
// made again from its source when it is next read.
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
    // The whole of the picture held, encoded in its format, waiting for the
    // write that stores it (kept until a write succeeds).
    void keepEncoded(const QByteArray& encoded, const QString& format);
    // Writes a picture already encoded (VImageFileWriter::encodeImage) to
    // the item's file, as save() does.
    // With staged (the same bytes already written beside the item's file)
    // the file is replaced by a rename; encoded is written when that fails.
    bool writeEncoded(const QByteArray& encoded, MetadataPathType_t pathType, const QString& dirPath,
                      VStagedImageFile* staged = nullptr);
    // The whole picture encoded in the format, as a save writes it; empty
    // when no whole picture is at hand (only the reduced one held).
    QByteArray encodedWhole(const QString& format) const;

    // The picture at its kept size.
    const QImage& image() const { return mImage; }
    QImage& image() { return mImage; }
    // A picture that lies in no file: held reduced, and kept whole encoded
    // for the save when it is larger than that.
    void setImage(const QImage& image);
    // A picture whose whole lies in the file (the picture given may be the
    // whole or its reduced form).
    void setImage(const QImage& image, const QString& file);

protected:
    void copyPictureFields(const VObjectMetadataImage& other);
    // Whether save() has a whole picture to write (as encodedWhole, without
    // encoding).
    bool haveWhole() const;

    QImage mImage;
    // The file holding the whole picture; empty when it lies in none.
    QString mPictureFile;
    // The whole picture not written yet, and its format.
    QByteArray mEncoded;
    QString mEncodedFormat;
    // The picture held is the whole picture (given whole, or smaller than a
    // reduced picture is).
    bool mHeldIsWhole = false;
};
