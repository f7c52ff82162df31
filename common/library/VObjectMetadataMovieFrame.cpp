/*
 * Holds the thumbnail frame of a movie or an event as a picture item. A side-car load reads the
 * JPEG through the image base. An embedded load grabs a frame from the movie file itself. A
 * grabbed frame is held only at its kept size, and the whole frame waits encoded in the item until
 * a later save writes it, so a load never writes a file. Cloning copies both the base fields and
 * the picture state, so a clone keeps any encoded frame still waiting to be written.
 */
#include "VObjectMetadataMovieFrame.h"

#include <QFileInfo>

#include <QsLog.h>

#include "VFileUtils.h"
#include "VImageFileWriter.h"
#include "VObject.h"
#include "VObjectAssets.h"

VObjectMetadataMovieFrame::VObjectMetadataMovieFrame(const VObject* object, QObject* parent)
    : VObjectMetadataImage(kMetadataType_MovieFrame, object, parent)
{
}

VObjectMetadata* VObjectMetadataMovieFrame::clone(const VObject* object, QObject* parent) const
{
    // The clone is built with this class, so it keeps the thumbnail folder, the JPEG extension and
    // the embedded load.
    auto* item = new VObjectMetadataMovieFrame(object, parent);
    item->copyBaseFields(*this);
    item->copyPictureFields(*this);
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

// Returning true makes a picture file older than the object's file count as outdated. The image
// base's write gives a newly written frame the movie's times, so a fresh frame does not look
// outdated at the next load.
bool VObjectMetadataMovieFrame::invalidIfOlderThenObject() const
{
    return true;
}

bool VObjectMetadataMovieFrame::load(MetadataLocation_t location, MetadataPathType_t pathType, const QString& dirPath,
                                     const Args* args, VObject* object, bool sideCarIsCurrent)
{
    // This is read before the location test, although only the embedded branch passes it on to the
    // frame grabber.
    const qint64 mediaTime = longFromArgs(args, QStringLiteral("MediaTime"), -1);
    if (location != kMetadataLocation_Embedded) {
        const bool ok = VObjectMetadataImage::load(location, pathType, dirPath, args, object, sideCarIsCurrent);
        // Success here also requires a picture to be held, so a true result always means mImage is
        // set.
        return ok && !mImage.isNull();
    }

    // An embedded load that failed before returns at once, without opening the movie again.
    if (loaded(kMetadataLocation_Embedded) == kMetadataLoadedStatus_Failed)
        return false;
    const QString moviePath = objectPath(pathType);
    if (moviePath.isEmpty() || !QFileInfo::exists(moviePath)) {
        setLoaded(kMetadataLocation_Embedded, kMetadataLoadedStatus_Failed);
        return false;
    }
    QLOG_TRACE() << "VObjectMetadataMovieFrame::load(kMetadataLocation_Embedded, ...) for" << moviePath;

    // The frame is only held here; the caller's save writes it, once.
    const VMovieFrameGrab grab = VObjectAssetReader::grabFrame(moviePath, mediaTime);
    // A movie that could not be opened returns false without marking the load failed, so a later
    // call may try again. Only a movie that opened but gave no frame is marked failed.
    if (!grab.opened)
        return false;
    if (grab.picture.isNull()) {
        QLOG_ERROR() << "VObjectMetadataMovieFrame::load(): extracting a movie frame failed.";
        setLoaded(kMetadataLocation_Embedded, kMetadataLoadedStatus_Failed);
        return false;
    }
    // The whole frame waits encoded for the save that writes it; only its
    // kept size is held as the picture.
    QString format = argsValue(args, QStringLiteral("format")).toString();
    if (format.isEmpty())
        format = VFileUtils::imageFormatFromPath(fileExtension(pathType));
    const QByteArray encoded = VImageFileWriter::encodeImage(grab.picture, format);
    // takePicture() goes through setImage(), which clears any encoded bytes. keepEncoded() must
    // therefore follow it; in the other order the whole frame would be dropped and a save would
    // find only the reduced picture.
    takePicture(grab.kept, kMetadataLocation_Embedded, pathType);
    keepEncoded(encoded, format);
    return true;
}
