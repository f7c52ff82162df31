// VMovie: the thumbnail picture, from the library's JPEG, the camera's ".THM"
// file or a frame of the movie, and the user's choice of frame or picture.

#include "VMovie.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>

#include <QsLog.h>

#include "MovieInterface.h"
#include "VImageFileWriter.h"
#include "VObjectMetadataCameraMovieFrame.h"
#include "VObjectMetadataMovieFrame.h"

namespace
{
// A camera thumbnail at least this wide and high becomes the library's frame.
const int kMinimumKeptThumbnailSide = 100;

VObjectMetadata::Args jpegArgs()
{
    VObjectMetadata::Args args;
    args.insert(QStringLiteral("format"), QStringLiteral("JPG"));
    return args;
}
} // namespace

QImage VMovie::frame() const
{
    if (const auto* item = qobject_cast<const VObjectMetadataImage*>(metadata(kMetadataType_MovieFrame))) {
        if (!item->image().isNull())
            return item->image();
    }
    if (const auto* item = qobject_cast<const VObjectMetadataImage*>(metadata(kMetadataType_CameraMovieFrame))) {
        if (!item->image().isNull())
            return item->image();
    }
    return QImage();
}

QImage VMovie::frame(bool generate)
{
    const VObjectMetadata::Args args = jpegArgs();
    auto* frameItem = qobject_cast<VObjectMetadataMovieFrame*>(metadata(kMetadataType_MovieFrame, true, true));
    if (!frameItem)
        return QImage();
    if (!frameItem->image().isNull())
        return frameItem->image();

    if (frameItem->exists(kMetadataLocation_SideCar, kMetadataPathType_Resource)
        && frameItem->loaded(kMetadataLocation_SideCar) != kMetadataLoadedStatus_Loaded) {
        if (frameItem->load(kMetadataLocation_SideCar, kMetadataPathType_Resource, QString(), &args, nullptr, true)
            && !frameItem->image().isNull())
            return frameItem->image();
    }

    // A camera item made here has no Qt parent: this may run on the
    // background loader's thread, and the movie deletes the items of its
    // list itself.
    const bool cameraItemIsNew = !metadata(kMetadataType_CameraMovieFrame);
    auto* cameraItem = qobject_cast<VObjectMetadataCameraMovieFrame*>(
        cameraItemIsNew ? VObjectMetadata::instantiate(kMetadataType_CameraMovieFrame, this, true, nullptr)
                        : metadata(kMetadataType_CameraMovieFrame));
    if (!cameraItem)
        return QImage();
    cameraItem->buildPath(kMetadataPathType_OnCamera, QString(), true);
    if (cameraItem->image().isNull() && cameraItem->loaded(kMetadataLocation_SideCar) != kMetadataLoadedStatus_Loaded
        && cameraItem->exists(kMetadataLocation_SideCar, kMetadataPathType_OnCamera)
        && cameraItem->load(kMetadataLocation_SideCar, kMetadataPathType_OnCamera, QString(), &args, nullptr, true)
        && !cameraItem->image().isNull()) {
        if (cameraItemIsNew)
            addMetadata(cameraItem, false);
        const QImage picture = cameraItem->image();
        if (!isOnCamera() && picture.width() >= kMinimumKeptThumbnailSide
            && picture.height() >= kMinimumKeptThumbnailSide) {
            frameItem->setImage(picture);
            frameItem->save(kMetadataLocation_SideCar, kMetadataPathType_Resource, QString(), nullptr);
        }
        return picture;
    }
    // A camera item made here without a picture is not kept; one the movie
    // already holds stays.
    if (cameraItemIsNew)
        delete cameraItem;

    if (!generate)
        return QImage();
    if (!frameItem->load(kMetadataLocation_Embedded, kMetadataPathType_Resource, QString(), nullptr, nullptr, true)
        || frameItem->image().isNull())
        return QImage();
    frameItem->save(kMetadataLocation_SideCar, kMetadataPathType_Resource, QString(), &args);
    return frameItem->image();
}

bool VMovie::setFrameMediaTime(qint64 mediaTime, bool extract)
{
    bool result = true;
    if (extract) {
        if (metadataDir().isEmpty())
            return false;
        VObjectMetadata::Args args = jpegArgs();
        args.insert(QStringLiteral("MediaTime"), mediaTime);
        VObjectMetadata* item = metadata(kMetadataType_MovieFrame, true, true);
        if (item && item->load(kMetadataLocation_Embedded, kMetadataPathType_Resource, QString(), &args, nullptr, true))
            result = item->save(kMetadataLocation_SideCar, kMetadataPathType_Resource, QString(), &args);
        else
            result = false;
    }
    mFrameMediaTime = mediaTime;
    mHaveCustomThumbnail = false;
    return result;
}

QImage VMovie::directlyLoadFrameAtMediaTime(qint64 mediaTime)
{
    if (mediaTime == mFrameMediaTime)
        return frame();
    const QString file = storagePath() + QLatin1Char('/') + fileName();
    if (!QFileInfo::exists(file))
        return QImage();
    QuickTime::MovieInterface movie;
    if (!movie.openWindowLess(file, QSize(-1, -1), false))
        return QImage();
    const QImage picture = movie.frame(mediaTime, QString(), QSize(0, 0));
    if (picture.isNull())
        QLOG_ERROR() << "VMovie::directlyLoadFrameAtMediaTime(): extracting the frame at" << mediaTime << "failed.";
    return picture;
}

bool VMovie::setCustomThumbnail(const QString& imagePath)
{
    if (!QFileInfo::exists(imagePath)) {
        QLOG_ERROR() << "VMovie::setCustomThumbnail(): could not find the thumbnail at:" << imagePath;
        return false;
    }
    const QImage picture(imagePath);
    if (picture.isNull()) {
        QLOG_ERROR() << "VMovie::setCustomThumbnail(): could not load the thumbnail at:" << imagePath;
        return false;
    }
    auto* item = qobject_cast<VObjectMetadataImage*>(metadata(kMetadataType_MovieFrame, true, true));
    if (!item)
        return false;
    const QString target = item->path(kMetadataPathType_Resource);
    if (target.isEmpty())
        return false;

    // The new picture replaces the old file in one step; the old one stays
    // when writing fails.
    const QString sourceSuffix = QFileInfo(imagePath).suffix();
    const QString targetSuffix = QFileInfo(target).suffix();
    if (sourceSuffix.compare(targetSuffix, Qt::CaseInsensitive) != 0) {
        if (!VImageFileWriter::writeImage(picture, target, QStringLiteral("JPG"))) {
            QLOG_ERROR() << "VMovie::setCustomThumbnail(): could not save the thumbnail to:" << target;
            return false;
        }
    } else {
        if (!VImageFileWriter::copyFile(imagePath, target)) {
            QLOG_ERROR() << "VMovie::setCustomThumbnail(): could not copy the thumbnail from:" << imagePath;
            return false;
        }
        mFrameMediaTime = -1;
    }
    item->unloadResources();
    item->setImage(picture);
    mHaveCustomThumbnail = true;
    fireUpdateSignal(kObjectListUpdate_MetadataLoaded);
    return true;
}

bool VMovie::copyOriginalThumbnail()
{
    if (originalPath().isEmpty()) {
        QLOG_ERROR() << "VMovie::copyOriginalThumbnail(): original path not available.";
        return false;
    }
    auto* item = qobject_cast<VObjectMetadataCameraMovieFrame*>(metadata(kMetadataType_CameraMovieFrame, true, true));
    return item && item->copyFromCamera(false);
}
