#include "VObjectMetadataMovieFrame.h"

#include "VObject.h"

VObjectMetadataMovieFrame::VObjectMetadataMovieFrame(const VObject* object, QObject* parent)
    : VObjectMetadataImage(kMetadataType_MovieFrame, object, parent)
{
}

VObjectMetadata* VObjectMetadataMovieFrame::clone(const VObject* object, QObject* parent) const
{
    auto* item = new VObjectMetadataMovieFrame(object, parent);
    item->copyBaseFields(*this);
    item->mImage = mImage;
    return item;
}

int VObjectMetadataMovieFrame::dirPathLocation() const
{
    return 1;
}

QString VObjectMetadataMovieFrame::subDirName() const
{
    if (object() && object()->type() == kObjectType_Event)
        return QStringLiteral("Thumbnails/Events");
    return QStringLiteral("Thumbnails");
}

QString VObjectMetadataMovieFrame::fileExtension(MetadataPathType_t) const
{
    return QStringLiteral("jpg");
}

bool VObjectMetadataMovieFrame::invalidIfOlderThenObject() const
{
    return true;
}
