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
    // Embedded: takes the frame at the "MediaTime" argument (default -1: half
    // the length) from the movie file and holds it (whole only encoded,
    // until saving the item writes it). Side-car: reads the picture file.
    bool load(MetadataLocation_t location, MetadataPathType_t pathType, const QString& dirPath,
              const Args* args, VObject* object, bool sideCarIsCurrent) override;
    int dirPathLocation() const override;
    QString subDirName() const override;
    QString fileExtension(MetadataPathType_t pathType) const override;
    bool invalidIfOlderThenObject() const override;
};
