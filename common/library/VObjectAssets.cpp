#include "VObjectAssets.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QSize>

#include <QsLog.h>

#include "MovieInterface.h"
#include "VFileUtils.h"
#include "VGpsTrack.h"
#include "VImageFileWriter.h"
#include "VKeptPicture.h"
#include "VObjectMetadata.h"

namespace
{
// A camera thumbnail at least this wide and high becomes the library's frame.
const int kMinimumKeptThumbnailSide = 100;
const char kThumbnailFormat[] = "JPG";

const VAssetFile* findFile(const VObjectAssets& assets, MetadataType_t type, const QString& path)
{
    for (const VAssetFile& file : assets.files) {
        if (file.type == type && file.path == path)
            return &file;
    }
    return nullptr;
}

void readFile(VAssetFile& file)
{
    file.present = !file.path.isEmpty() && QFileInfo::exists(file.path);
    if (!file.present)
        return;
    if (file.checkAge && VObjectMetadata::isOlderThanObject(file.objectPath, file.path)) {
        file.outdated = true;
        return;
    }
    if (file.type == kMetadataType_Gps) {
        auto track = std::make_shared<VGpsTrack>();
        file.read = track->loadCompact(file.path);
        if (file.read) {
            track->calculateStats(false);
            // Handed over compact: the fixes are read again when looked at.
            track->letFixesGo();
            file.track = track;
        }
        return;
    }
    file.picture = VObjectAssetReader::readPicture(file.path, QString(), true);
    file.read = !file.picture.isNull();
}
} // namespace

QImage VObjectAssetReader::readPicture(const QString& path, const QString& format, bool kept)
{
    const QByteArray formatName = (format.isEmpty() ? VFileUtils::imageFormatFromPath(path) : format).toLatin1();
    if (kept)
        return VKeptPicture::read(path, formatName);
    QImageReader reader(path, formatName);
    return reader.read();
}

bool VObjectAssetReader::isKeptCameraThumbnail(const QSize& size)
{
    return size.width() >= kMinimumKeptThumbnailSide && size.height() >= kMinimumKeptThumbnailSide;
}

VMovieFrameGrab VObjectAssetReader::grabFrame(const QString& moviePath, qint64 mediaTime)
{
    VMovieFrameGrab grab;
    QuickTime::MovieInterface movie;
    if (!movie.openWindowLess(moviePath, QSize(-1, -1), false))
        return grab;
    grab.picture = movie.frame(mediaTime, QString(), QSize(0, 0));
    if (!grab.picture.isNull()) {
        // The engine converts the picture it decoded once more, at the kept
        // size: reducing the whole picture would cost a second whole-size copy.
        grab.kept = movie.frameAtSize(mediaTime, VKeptPicture::keptSize(grab.picture.size()));
        if (grab.kept.isNull())
            grab.kept = VKeptPicture::reduced(grab.picture);
    }
    // A grab its worker stopped says nothing about the movie: it is tried
    // again another time, as one that did not open.
    grab.opened = !grab.picture.isNull() || !QuickTime::MovieInterface::stopAsked();
    return grab;
}

void VObjectAssetReader::readFiles(VObjectAssets& assets)
{
    for (VAssetFile& file : assets.files)
        readFile(file);
}

void VObjectAssetReader::readFrame(VObjectAssets& assets)
{
    VFrameAssets& frame = assets.frame;
    if (frame.kind == VFrameAssets::kNone)
        return;

    // The object's own thumbnail file, read by the side-car step or now.
    if (const VAssetFile* file = findFile(assets, kMetadataType_MovieFrame, frame.libraryPath)) {
        if (file->read) {
            frame.source = VFrameAssets::kSourceLibrary;
            frame.picture = file->picture;
            return;
        }
    } else if (!frame.libraryPath.isEmpty() && QFileInfo::exists(frame.libraryPath)) {
        VAssetFile library;
        library.type = kMetadataType_MovieFrame;
        library.path = frame.libraryPath;
        library.objectPath = frame.moviePath;
        library.checkAge = frame.kind == VFrameAssets::kMovie;
        readFile(library);
        if (library.read) {
            frame.source = VFrameAssets::kSourceLibrary;
            frame.picture = library.picture;
            return;
        }
    }
    // An event's picture is made from its movies' pictures, on the GUI thread.
    if (frame.kind == VFrameAssets::kEvent)
        return;

    if (!frame.cameraPath.isEmpty() && QFileInfo::exists(frame.cameraPath)
        && !VObjectMetadata::isOlderThanObject(frame.cameraObjectPath, frame.cameraPath)) {
        // A camera picture that becomes the library's is written whole;
        // only its kept size stays in memory.
        const QImage picture = readPicture(frame.cameraPath, QLatin1String(kThumbnailFormat), !frame.keepCamera);
        if (!picture.isNull()) {
            frame.source = VFrameAssets::kSourceCamera;
            frame.picture = picture;
            if (frame.keepCamera && isKeptCameraThumbnail(picture.size()))
                encodeFrame(frame);
            frame.picture = VKeptPicture::reduced(picture);
            return;
        }
    }

    if (frame.moviePath.isEmpty())
        return;
    if (!QFileInfo::exists(frame.moviePath)) {
        frame.extractionFailed = true;
        return;
    }
    QLOG_TRACE() << "VObjectAssetReader::readFrame(): extracting a frame of" << frame.moviePath;
    const VMovieFrameGrab grab = grabFrame(frame.moviePath, frame.mediaTime);
    if (!grab.opened)
        return;
    if (grab.picture.isNull()) {
        QLOG_ERROR() << "VObjectMetadataMovieFrame::load(): extracting a movie frame failed.";
        frame.extractionFailed = true;
        return;
    }
    frame.source = VFrameAssets::kSourceMovie;
    frame.picture = grab.picture;
    encodeFrame(frame);
    frame.picture = grab.kept;
}

void VObjectAssetReader::encodeFrame(VFrameAssets& frame)
{
    frame.encodedFormat = QLatin1String(kThumbnailFormat);
    frame.encoded = VImageFileWriter::encodeImage(frame.picture, frame.encodedFormat);
    // The slow part of the write, its flush, happens here rather than on the
    // thread that takes the picture; a folder not made yet is left to that
    // thread, which writes the whole file then.
    if (!frame.encoded.isEmpty() && QFileInfo(frame.libraryPath).dir().exists())
        frame.staged = VStagedImageFile::stage(frame.encoded, frame.libraryPath);
}
