/*
 * Handles the ".THM" thumbnail a camera stores beside each movie: where it lies on the card, where
 * its library copy goes, and how it is copied in. The on-card path is derived once from the
 * object's original path and cached in mOnCameraPath. Other path types fall through to the
 * movie-frame base class. copyFromCamera builds both paths, copies the card file into the library,
 * calls load on that copy, and then copies it again to the path a plain movie-frame item builds.
 */
#include "VObjectMetadataCameraMovieFrame.h"

#include <QFileInfo>

#include <QsLog.h>

#include "VImageFileWriter.h"
#include "VObject.h"

VObjectMetadataCameraMovieFrame::VObjectMetadataCameraMovieFrame(const VObject* object, QObject* parent)
    : VObjectMetadataMovieFrame(object, parent)
{
    // Replaces the type passed up by the movie-frame constructor, so this item is known as a
    // camera frame.
    setType(kMetadataType_CameraMovieFrame);
}

VObjectMetadata* VObjectMetadataCameraMovieFrame::clone(const VObject* object, QObject* parent) const
{
    auto* item = new VObjectMetadataCameraMovieFrame(object, parent);
    item->copyBaseFields(*this);
    item->copyPictureFields(*this);
    // The cached card path is carried over, so the clone need not derive it again.
    item->mOnCameraPath = mOnCameraPath;
    return item;
}

QString VObjectMetadataCameraMovieFrame::fileExtension(MetadataPathType_t) const
{
    return QStringLiteral("THM");
}

bool VObjectMetadataCameraMovieFrame::deleteIfInvalid() const
{
    return false;
}

QString VObjectMetadataCameraMovieFrame::objectPath(MetadataPathType_t pathType) const
{
    if (!object())
        return QString();
    // For the card path type, the object's path is the movie's original path on the card, not its
    // library path.
    if (pathType == kMetadataPathType_OnCamera)
        return object()->originalPath();
    return VObjectMetadataMovieFrame::objectPath(pathType);
}

QString VObjectMetadataCameraMovieFrame::path(MetadataPathType_t pathType) const
{
    if (pathType == kMetadataPathType_OnCamera)
        return mOnCameraPath;
    return VObjectMetadataMovieFrame::path(pathType);
}

QString VObjectMetadataCameraMovieFrame::buildPath(MetadataPathType_t pathType, const QString& dirPath,
                                                   bool createDir)
{
    if (pathType != kMetadataPathType_OnCamera)
        return VObjectMetadataMovieFrame::buildPath(pathType, dirPath, createDir);
    // Once built, the path is cached and dirPath and createDir are ignored. With no object nothing
    // can be derived, and the empty cache is returned.
    if (!mOnCameraPath.isEmpty() || !object())
        return mOnCameraPath;
    mOnCameraPath = onCameraPathFor(object()->originalPath());
    if (mOnCameraPath.isEmpty()) {
        QLOG_ERROR() << "VObjectMetadataCameraMovieFrame::buildPath(): Error: returning empty path.";
    }
    return mOnCameraPath;
}

QString VObjectMetadataCameraMovieFrame::onCameraPathFor(const QString& originalPath)
{
    if (originalPath.isEmpty())
        return QString();
    const QFileInfo info(originalPath);
    const QString fileName = info.fileName();
    // Everything after the first dot is dropped. For example, "/card/MVI_0001.MP4" gives
    // "/card/MVI_0001.THM" and "clip.part.mov" gives "clip.THM". A name without a dot is kept
    // whole.
    const int firstDot = fileName.indexOf(QLatin1Char('.'));
    const QString base = firstDot >= 0 ? fileName.left(firstDot) : fileName;
    return info.absolutePath() + QLatin1Char('/') + base + QStringLiteral(".THM");
}

MetadataPathType_t VObjectMetadataCameraMovieFrame::defaultPathType() const
{
    return kMetadataPathType_OnCamera;
}

bool VObjectMetadataCameraMovieFrame::copyFromCamera(bool overwrite)
{
    // Both paths are built with createDir set before any check, so the library folder may be made
    // even when the copy later fails.
    const QString cameraPath = buildPath(kMetadataPathType_OnCamera, QString(), true);
    const QString libraryPath = buildPath(kMetadataPathType_Resource, QString(), true);
    if (cameraPath.isEmpty()) {
        QLOG_ERROR() << "VObjectMetadataCameraMovieFrame::copyFromCamera(): error compiling thumbnail path on camera.";
        return false;
    }
    if (libraryPath.isEmpty()) {
        QLOG_ERROR() << "VObjectMetadataCameraMovieFrame::copyFromCamera(): error compiling thumbnail path in library.";
        return false;
    }
    if (!QFileInfo::exists(cameraPath)) {
        QLOG_ERROR() << "VObjectMetadataCameraMovieFrame::copyFromCamera(): Thumbnail on camera not found.";
        return false;
    }
    if (QFileInfo::exists(libraryPath)) {
        // The existing copy is kept and true is returned even though an error is logged; the load
        // and the frame copy below are then skipped.
        if (!overwrite) {
            QLOG_ERROR() << "VObjectMetadataCameraMovieFrame::copyFromCamera(): Thumbnail already found in library.";
            return true;
        }
        // The copy below replaces the file in one step, so the old copy is
        // only dropped once the new one is complete.
        if (!QFileInfo(libraryPath).isWritable()) {
            QLOG_ERROR() << "VObjectMetadataCameraMovieFrame::copyFromCamera(): Error overwriting the already "
                            "existing thumbnail in the library.";
            return false;
        }
    }
    if (!VImageFileWriter::copyFile(cameraPath, libraryPath)) {
        QLOG_ERROR() << QStringLiteral("VObjectMetadataCameraMovieFrame::copyFromCamera(): Error copying \"%1\" to "
                                       "target \"%2\"")
                            .arg(cameraPath, libraryPath)
                            .toUtf8()
                            .constData();
        return false;
    }
    // The load result is not checked; only a failed copy makes this method fail.
    load(kMetadataLocation_SideCar, kMetadataPathType_Resource, QString(), nullptr, nullptr, true);

    // A temporary plain movie-frame item for the same object supplies the path of the movie's
    // frame picture.
    VObjectMetadataMovieFrame frameItem(object());
    const QString framePath = frameItem.buildPath(kMetadataPathType_Resource, QString(), true);
    // If this second copy fails, false is returned although the library ".THM" copy is already in
    // place.
    if (!VImageFileWriter::copyFile(libraryPath, framePath)) {
        QLOG_ERROR() << QStringLiteral("VObjectMetadataCameraMovieFrame::copyFromCamera(): Error copying \"%1\" to "
                                       "target \"%2\"")
                            .arg(libraryPath, framePath)
                            .toUtf8()
                            .constData();
        return false;
    }
    return true;
}
