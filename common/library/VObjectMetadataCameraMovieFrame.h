#pragma once

#include "VObjectMetadataMovieFrame.h"

// The thumbnail a camera writes beside each movie on its card (".THM"), and
// its copy in the library's "Thumbnails" folder.
class VObjectMetadataCameraMovieFrame : public VObjectMetadataMovieFrame
{
    Q_OBJECT

public:
    explicit VObjectMetadataCameraMovieFrame(const VObject* object, QObject* parent = nullptr);

    VObjectMetadata* clone(const VObject* object, QObject* parent) const override;
    QString fileExtension(MetadataPathType_t pathType) const override;
    bool deleteIfInvalid() const override;
    QString objectPath(MetadataPathType_t pathType) const override;
    QString path(MetadataPathType_t pathType) const override;
    QString buildPath(MetadataPathType_t pathType, const QString& dirPath, bool createDir) override;
    MetadataPathType_t defaultPathType() const override;

    // Copies the camera's thumbnail beside the movie's original path into the
    // library (its ".THM" copy and the movie's "Thumbnails" JPEG). Without
    // overwrite an existing library copy is kept and true is answered.
    bool copyFromCamera(bool overwrite);
    // The camera's thumbnail beside a movie file on its card: the file's
    // base name up to its first dot, with the suffix "THM".
    static QString onCameraPathFor(const QString& originalPath);

private:
    QString mOnCameraPath;
};
