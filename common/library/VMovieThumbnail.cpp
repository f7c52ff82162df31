// VMovie: the thumbnail picture, from the library's JPEG, the camera's ".THM"
// file or a frame of the movie, and the user's choice of frame or picture.

#include "VMovie.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>

#include <QsLog.h>

#include "MovieInterface.h"
#include "VImageFileWriter.h"
#include "VKeptPicture.h"
#include "VObjectAssets.h"
#include "VObjectMetadataCameraMovieFrame.h"
#include "VObjectMetadataMovieFrame.h"

namespace
{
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

    // A camera item made here has no Qt parent: the movie deletes the items
    // of its list itself, and one without a picture is not kept.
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
        const QString cameraFile = cameraItem->path(kMetadataPathType_OnCamera);
        if (!isOnCamera() && VObjectAssetReader::isKeptCameraThumbnail(VKeptPicture::fileSize(cameraFile, "jpg"))) {
            // The save writes the camera's whole picture.
            frameItem->setImage(picture, cameraFile);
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
    return makeFrame({});
}

QImage VMovie::makeFrame(const std::function<bool()>& keep)
{
    auto* frameItem = qobject_cast<VObjectMetadataMovieFrame*>(metadata(kMetadataType_MovieFrame, true, true));
    if (!frameItem
        || !frameItem->load(kMetadataLocation_Embedded, kMetadataPathType_Resource, QString(), nullptr, nullptr, true)
        || frameItem->image().isNull())
        return QImage();
    if (!keep || keep()) {
        const VObjectMetadata::Args args = jpegArgs();
        frameItem->save(kMetadataLocation_SideCar, kMetadataPathType_Resource, QString(), &args);
    }
    return frameItem->image();
}

void VMovie::prepareAssets(VObjectAssets& assets)
{
    // The thumbnail item exists before the files are listed, so that its
    // picture file is read with the others.
    auto* frameItem = qobject_cast<VObjectMetadataMovieFrame*>(metadata(kMetadataType_MovieFrame, true, true));
    VObject::prepareAssets(assets);
    if (!frameItem || !frameItem->image().isNull())
        return;
    VFrameAssets& frame = assets.frame;
    frame.kind = VFrameAssets::kMovie;
    frame.libraryPath = frameItem->path(kMetadataPathType_Resource);
    if (frameItem->loaded(kMetadataLocation_Embedded) != kMetadataLoadedStatus_Failed)
        frame.moviePath = frameItem->objectPath(kMetadataPathType_Resource);

    const auto* camera = qobject_cast<VObjectMetadataCameraMovieFrame*>(metadata(kMetadataType_CameraMovieFrame));
    if (!camera) {
        frame.cameraPath = VObjectMetadataCameraMovieFrame::onCameraPathFor(originalPath());
    } else if (camera->image().isNull() && camera->loaded(kMetadataLocation_SideCar) != kMetadataLoadedStatus_Loaded) {
        frame.cameraPath = camera->path(kMetadataPathType_OnCamera);
        if (frame.cameraPath.isEmpty())
            frame.cameraPath = VObjectMetadataCameraMovieFrame::onCameraPathFor(originalPath());
    }
    frame.cameraObjectPath = originalPath();
    frame.keepCamera = !isOnCamera();
}

void VMovie::applyAssetFrame(const VFrameAssets& frame)
{
    if (frame.kind != VFrameAssets::kMovie)
        return;
    auto* frameItem = qobject_cast<VObjectMetadataMovieFrame*>(metadata(kMetadataType_MovieFrame));
    // A picture set meanwhile (a custom thumbnail, a frame made again after
    // the movie changed) is newer than what was read; a moved item belongs
    // to another file.
    if (!frameItem || frameItem->path(kMetadataPathType_Resource) != frame.libraryPath
        || !frameItem->image().isNull())
        return;
    if (frame.extractionFailed) {
        frameItem->setLoaded(kMetadataLocation_Embedded, kMetadataLoadedStatus_Failed);
        return;
    }
    switch (frame.source) {
    case VFrameAssets::kSourceNone:
        return;
    case VFrameAssets::kSourceLibrary:
        frameItem->takePicture(frame.picture, kMetadataLocation_SideCar, kMetadataPathType_Resource);
        return;
    case VFrameAssets::kSourceCamera: {
        auto* camera = qobject_cast<VObjectMetadataCameraMovieFrame*>(metadata(kMetadataType_CameraMovieFrame));
        const bool cameraIsNew = !camera;
        if (cameraIsNew)
            camera = qobject_cast<VObjectMetadataCameraMovieFrame*>(
                VObjectMetadata::instantiate(kMetadataType_CameraMovieFrame, this, true, nullptr));
        if (!camera)
            return;
        camera->buildPath(kMetadataPathType_OnCamera, QString(), true);
        if (camera->image().isNull())
            camera->takePicture(frame.picture, kMetadataLocation_SideCar, kMetadataPathType_OnCamera);
        if (cameraIsNew)
            addMetadata(camera, false);
        if (!frame.encoded.isEmpty() && !isOnCamera()) {
            // The whole picture stays at hand until a write stores it: a
            // refused write leaves it for the next save.
            frameItem->setImage(frame.picture, frame.cameraPath);
            frameItem->keepEncoded(frame.encoded, frame.encodedFormat);
            frameItem->writeEncoded(frame.encoded, kMetadataPathType_Resource, QString(), frame.staged.get());
        }
        return;
    }
    case VFrameAssets::kSourceMovie:
        frameItem->takePicture(frame.picture, kMetadataLocation_Embedded, kMetadataPathType_Resource);
        // The whole frame stays encoded until a write stores it: the picture
        // held is reduced, and a refused write leaves it for the next save.
        frameItem->keepEncoded(frame.encoded, frame.encodedFormat);
        frameItem->writeEncoded(frame.encoded, kMetadataPathType_Resource, QString(), frame.staged.get());
        return;
    }
}

QList<VObject::FileChange> VMovie::thumbnailWrites(const QString& picture)
{
    // The picture, and the side-car XML that tells which thumbnail the movie
    // has (saved by the caller once the picture is written): a side-car XML
    // that cannot be written would leave a picture it does not name.
    QList<FileChange> writes{{picture, VFileUtils::FileReplaced}};
    if (!metadataDir().isEmpty())
        writes << fileChanges(filesWrittenBySideCarSave(kMetadataType_Xmp, QString()), VFileUtils::FileReplaced);
    return writes;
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
        // A picture file (or side-car XML) that cannot be replaced keeps the
        // thumbnail the movie has, and says which file kept it.
        if (item && !canChangeFiles(thumbnailWrites(item->path(kMetadataPathType_Resource))))
            return false;
        if (item && item->load(kMetadataLocation_Embedded, kMetadataPathType_Resource, QString(), &args, nullptr, true)) {
            result = item->save(kMetadataLocation_SideCar, kMetadataPathType_Resource, QString(), &args);
            if (!result)
                noteFileNotWritten(item->path(kMetadataPathType_Resource));
        } else {
            result = false;
        }
    }
    mFrameMediaTime = mediaTime;
    mHaveCustomThumbnail = false;
    return result;
}

QImage VMovie::directlyLoadFrameAtMediaTime(qint64 mediaTime, const QSize& box)
{
    if (mediaTime == mFrameMediaTime)
        return frame();
    const QString file = storagePath() + QLatin1Char('/') + fileName();
    if (!QFileInfo::exists(file))
        return QImage();
    QuickTime::MovieInterface movie;
    if (!movie.openWindowLess(file, QSize(-1, -1), false))
        return QImage();
    const QSize natural = movie.movieNaturalSize();
    const QImage picture = box.isEmpty() || natural.isEmpty()
                               ? movie.frame(mediaTime, QString(), QSize(0, 0))
                               : movie.frameAtSize(mediaTime, natural.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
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
    // A picture file (or side-car XML) that cannot be replaced keeps the
    // thumbnail the movie has, and says which file kept it.
    if (!canChangeFiles(thumbnailWrites(target)))
        return false;

    // The new picture replaces the old file in one step; the old one stays
    // when writing fails. Its folder is made by the write.
    item->buildPath(kMetadataPathType_Resource, QString(), true);
    const QString sourceSuffix = QFileInfo(imagePath).suffix();
    const QString targetSuffix = QFileInfo(target).suffix();
    if (sourceSuffix.compare(targetSuffix, Qt::CaseInsensitive) != 0) {
        if (!VImageFileWriter::writeImage(picture, target, QStringLiteral("JPG"))) {
            QLOG_ERROR() << "VMovie::setCustomThumbnail(): could not save the thumbnail to:" << target;
            noteFileNotWritten(target);
            return false;
        }
    } else {
        if (!VImageFileWriter::copyFile(imagePath, target)) {
            QLOG_ERROR() << "VMovie::setCustomThumbnail(): could not copy the thumbnail from:" << imagePath;
            noteFileNotWritten(target);
            return false;
        }
        mFrameMediaTime = -1;
    }
    item->unloadResources();
    item->setImage(picture, target);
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
