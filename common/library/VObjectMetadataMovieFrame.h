#pragma once

#include "VObjectMetadataImage.h"

// The thumbnail frame of a movie or an event: a JPEG in "Thumbnails"
// ("Thumbnails/Events" for events) below the metadata folder.
class VObjectMetadataMovieFrame : public VObjectMetadataImage
{
    Q_OBJECT

public:
    explicit VObjectMetadataMovieFrame(const VObject* object, QObject* parent = nullptr);

    VObjectMetadata* clone(const VObject* object, QObject* parent) const override;
    int dirPathLocation() const override;
    QString subDirName() const override;
    QString fileExtension(MetadataPathType_t pathType) const override;
    bool invalidIfOlderThenObject() const override;
};
