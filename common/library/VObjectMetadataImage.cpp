#include "VObjectMetadataImage.h"

#include <QFileInfo>

#include <QsLog.h>

#include "VFileUtils.h"
#include "VImageFileWriter.h"
#include "VKeptPicture.h"
#include "VObject.h"
#include "VObjectAssets.h"

VObjectMetadataImage::VObjectMetadataImage(MetadataType_t type, const VObject* object, QObject* parent)
    : VObjectMetadata(type == kMetadataType_NotSet ? kMetadataType_Image : type, object, parent)
{
}

VObjectMetadata* VObjectMetadataImage::clone(const VObject* object, QObject* parent) const
{
    auto* item = new VObjectMetadataImage(type(), object, parent);
    item->copyBaseFields(*this);
    item->copyPictureFields(*this);
    return item;
}

void VObjectMetadataImage::copyPictureFields(const VObjectMetadataImage& other)
{
    mImage = other.mImage;
    mPictureFile = other.mPictureFile;
    mEncoded = other.mEncoded;
    mEncodedFormat = other.mEncodedFormat;
    mHeldIsWhole = other.mHeldIsWhole;
}

void VObjectMetadataImage::setImage(const QImage& image)
{
    setImage(image, QString());
    if (mImage.size() == image.size()) {
        mHeldIsWhole = true;
        return;
    }
    // Held reduced: the whole waits encoded for the save that stores it.
    const QString format = VFileUtils::imageFormatFromPath(fileExtension(kMetadataPathType_Resource));
    keepEncoded(VImageFileWriter::encodeImage(image, format), format);
}

void VObjectMetadataImage::setImage(const QImage& image, const QString& file)
{
    mImage = VKeptPicture::reduced(image);
    mPictureFile = file;
    mEncoded.clear();
    mEncodedFormat.clear();
    // A picture given at a size a reduced one may have may be reduced.
    mHeldIsWhole = !image.isNull() && mImage.size() == image.size() && !VKeptPicture::mayBeReduced(image.size());
}

void VObjectMetadataImage::keepEncoded(const QByteArray& encoded, const QString& format)
{
    mEncoded = encoded;
    mEncodedFormat = format;
}

bool VObjectMetadataImage::haveWhole() const
{
    return !mEncoded.isEmpty() || (!mPictureFile.isEmpty() && QFileInfo::exists(mPictureFile))
           || (mHeldIsWhole && !mImage.isNull());
}

QByteArray VObjectMetadataImage::encodedWhole(const QString& format) const
{
    if (!mEncoded.isEmpty()) {
        return mEncodedFormat.compare(format, Qt::CaseInsensitive) == 0
                   ? mEncoded
                   : VImageFileWriter::encodeImage(QImage::fromData(mEncoded), format);
    }
    if (!mPictureFile.isEmpty() && QFileInfo::exists(mPictureFile)) {
        const QImage whole = VObjectAssetReader::readPicture(mPictureFile, QString(), false);
        if (!whole.isNull())
            return VImageFileWriter::encodeImage(whole, format);
    }
    if (mHeldIsWhole && !mImage.isNull())
        return VImageFileWriter::encodeImage(mImage, format);
    return QByteArray();
}

bool VObjectMetadataImage::save(MetadataLocation_t location, MetadataPathType_t pathType, const QString& dirPath,
                                const Args* args)
{
    if (location != kMetadataLocation_SideCar)
        return false;
    const QString file = buildPath(pathType, dirPath, false);
    if (file.isEmpty()) {
        QLOG_ERROR() << "VObjectMetadataImage::save(): unable to determine resource path.";
        return false;
    }
    // A picture that is not in memory has nothing new to write: the file on
    // disk, or none when the picture was not made yet, is what is saved.
    // The folder is made by the write.
    if (mImage.isNull())
        return true;
    // Nor has one read from the file the save would write.
    if (mEncoded.isEmpty() && !mPictureFile.isEmpty() && QFileInfo::exists(mPictureFile)
        && QFileInfo(mPictureFile) == QFileInfo(file))
        return true;
    // Only the reduced picture is at hand (its file is gone): a stored
    // picture smaller than its source would stay so for good. Nothing is
    // written; the picture is made again from its source when it is next
    // read without a file.
    if (!haveWhole()) {
        QLOG_WARN() << "VObjectMetadataImage::save(): the whole picture for" << file
                    << "is no longer at hand; the picture is not written.";
        return true;
    }
    QString format = argsValue(args, QStringLiteral("format")).toString();
    if (format.isEmpty())
        format = VFileUtils::imageFormatFromPath(file);
    const QByteArray encoded = encodedWhole(format);
    if (encoded.isEmpty()) {
        QLOG_ERROR() << "VObjectMetadataImage::save(): the picture for" << file << "could not be encoded.";
        return false;
    }
    return writeEncoded(encoded, pathType, dirPath);
}

QString VObjectMetadataImage::fileWrittenBySave(MetadataPathType_t pathType, const QString& dirPath)
{
    // As save(): a picture not in memory, one read from the file the save
    // would write, or one whose whole is no longer at hand writes nothing.
    if (mImage.isNull() || !haveWhole())
        return QString();
    const QString file = VObjectMetadata::fileWrittenBySave(pathType, dirPath);
    if (mEncoded.isEmpty() && !mPictureFile.isEmpty() && !file.isEmpty() && QFileInfo::exists(mPictureFile)
        && QFileInfo(mPictureFile) == QFileInfo(file))
        return QString();
    return file;
}

bool VObjectMetadataImage::writeEncoded(const QByteArray& encoded, MetadataPathType_t pathType,
                                        const QString& dirPath, VStagedImageFile* staged)
{
    const QString file = buildPath(pathType, dirPath, true);
    if (file.isEmpty()) {
        QLOG_ERROR() << "VObjectMetadataImage::save(): unable to determine resource path.";
        return false;
    }
    const bool written = (staged && staged->targetPath() == file && staged->commit())
                         || VImageFileWriter::writeEncoded(encoded, file);
    if (written) {
        // The file holds the whole picture from now on.
        if (dirPath.isEmpty() || mPictureFile.isEmpty() || !mEncoded.isEmpty())
            mPictureFile = file;
        mEncoded.clear();
        mEncodedFormat.clear();
    }
    if (written && object()) {
        // A movie file newer than its picture would make the picture look
        // outdated at the next load.
        const QString objectFile = objectPath(kMetadataPathType_Resource);
        if (!objectFile.isEmpty() && QFileInfo::exists(objectFile)
            && VFileUtils::compareLastModifiedDate(objectFile, file, 0) > 0)
            VFileUtils::syncFilesTimes(file, objectFile);
    }
    return written;
}

bool VObjectMetadataImage::takeLoaded(const VAssetFile& file)
{
    // A picture set meanwhile (a custom thumbnail, a new frame) is newer
    // than the file that was read.
    if (!file.read || file.picture.isNull() || !mImage.isNull())
        return false;
    takePicture(file.picture, kMetadataLocation_SideCar, kMetadataPathType_Resource);
    return true;
}

void VObjectMetadataImage::takePicture(const QImage& picture, MetadataLocation_t location,
                                       MetadataPathType_t pathType)
{
    setImage(picture, location == kMetadataLocation_SideCar ? path(pathType) : QString());
    emit loaded(object(), location, pathType);
    setLoaded(location, kMetadataLoadedStatus_Loaded);
}

bool VObjectMetadataImage::load(MetadataLocation_t location, MetadataPathType_t pathType, const QString& dirPath,
                                const Args* args, VObject*, bool)
{
    if (location != kMetadataLocation_SideCar)
        return false;
    const QString file = buildPath(pathType, dirPath, false);
    if (file.isEmpty()) {
        QLOG_ERROR() << "VObjectMetadataImage::load(): Error determining the resource path.";
    }
    if (!validateSource(kMetadataLocation_SideCar, pathType)) {
        setLoaded(kMetadataLocation_SideCar, kMetadataLoadedStatus_Failed);
        return false;
    }
    QString format = argsValue(args, QStringLiteral("format")).toString();
    if (format.isEmpty() && !file.isEmpty())
        format = VFileUtils::imageFormatFromPath(file);
    setImage(VKeptPicture::read(file, format.toLatin1()), file);
    if (mImage.isNull()) {
        mPictureFile.clear();
        setLoaded(kMetadataLocation_SideCar, kMetadataLoadedStatus_Failed);
        return false;
    }
    emit loaded(object(), kMetadataLocation_SideCar, pathType);
    setLoaded(kMetadataLocation_SideCar, kMetadataLoadedStatus_Loaded);
    return true;
}

void VObjectMetadataImage::unloadResources()
{
    setImage(QImage());
}

void VObjectMetadataImage::clear()
{
    setImage(QImage());
}

QString VObjectMetadataImage::fileExtension(MetadataPathType_t) const
{
    return QStringLiteral("png");
}

bool VObjectMetadataImage::resourceIsEmbeddedInSideCarFile() const
{
    return false;
}
