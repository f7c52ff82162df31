#pragma once

#include <QImage>

#include "VObjectMetadata.h"

// A picture of a library object kept in a file of its own ("png" in the
// object's metadata folder). This class answers the file layout; reading and
// writing the picture are added with the thumbnail support.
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

    const QImage& image() const { return mImage; }
    QImage& image() { return mImage; }
    void setImage(const QImage& image) { mImage = image; }

protected:
    QImage mImage;
};
