#include "VObjectMetadataImage.h"

VObjectMetadataImage::VObjectMetadataImage(MetadataType_t type, const VObject* object, QObject* parent)
    : VObjectMetadata(type == kMetadataType_NotSet ? kMetadataType_Image : type, object, parent)
{
}

VObjectMetadata* VObjectMetadataImage::clone(const VObject* object, QObject* parent) const
{
    auto* item = new VObjectMetadataImage(type(), object, parent);
    item->copyBaseFields(*this);
    item->mImage = mImage;
    return item;
}

bool VObjectMetadataImage::save(MetadataLocation_t, MetadataPathType_t, const QString&, const Args*)
{
    return false;
}

bool VObjectMetadataImage::load(MetadataLocation_t, MetadataPathType_t, const QString&, const Args*, VObject*, bool)
{
    return false;
}

void VObjectMetadataImage::unloadResources()
{
    mImage = QImage();
}

void VObjectMetadataImage::clear()
{
    mImage = QImage();
}

QString VObjectMetadataImage::fileExtension(MetadataPathType_t) const
{
    return QStringLiteral("png");
}

bool VObjectMetadataImage::resourceIsEmbeddedInSideCarFile() const
{
    return false;
}
