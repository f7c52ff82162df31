/*
 * Shrinks library pictures to fit a 256-pixel square while keeping their shape. It does this
 * either by scaling an image already decoded, or by having QImageReader decode at the smaller
 * size. The shared helper fitted only ever shrinks.
 */
#include "VKeptPicture.h"

#include <QImageReader>

namespace
{
const int kKeptPictureSide = 256;
} // namespace

QSize VKeptPicture::bound()
{
    return QSize(kKeptPictureSide, kKeptPictureSide);
}

namespace
{
// The size scaled down to fit the box; a size that fits stays.
QSize fitted(const QSize& size, const QSize& box)
{
    // An invalid size (a reader that cannot tell) or one already inside the box comes back
    // unchanged.
    if (!size.isValid() || (size.width() <= box.width() && size.height() <= box.height()))
        return size;
    // For example, 1920 x 1080 into 256 x 256 gives 256 x 144. A strip of 10000 x 5 would scale to
    // 256 x 0, and expandedTo makes that 256 x 1.
    return size.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}
} // namespace

QSize VKeptPicture::keptSize(const QSize& size)
{
    return fitted(size, bound());
}

QImage VKeptPicture::reduced(const QImage& picture)
{
    const QSize kept = keptSize(picture.size());
    // A null picture or one already within the bound is returned without scaling.
    if (picture.isNull() || kept == picture.size())
        return picture;
    return picture.scaled(kept, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

bool VKeptPicture::mayBeReduced(const QSize& size)
{
    // Uses >= because a reduced picture has one side exactly 256, as in 256 x 144.
    return size.width() >= kKeptPictureSide || size.height() >= kKeptPictureSide;
}

QImage VKeptPicture::read(const QString& path, const QByteArray& format)
{
    // A reader that cannot tell the size first decodes whole; the result
    // is reduced all the same.
    return reduced(read(path, format, bound()));
}

QImage VKeptPicture::read(const QString& path, const QByteArray& format, const QSize& box)
{
    QImageReader reader(path, format);
    const QSize size = reader.size();
    const QSize target = fitted(size, box);
    // Without a valid smaller target, the file decodes at full size.
    if (target.isValid() && target != size)
        reader.setScaledSize(target);
    return reader.read();
}

QImage VKeptPicture::readCovering(const QString& path, const QByteArray& format, const QSize& box)
{
    QImageReader reader(path, format);
    const QSize size = reader.size();
    // Only a picture larger than the box on both sides is scaled. For example, 1920 x 1080 against
    // 126 x 126 gives 224 x 126, which still covers the square.
    if (size.isValid() && box.isValid() && size.width() > box.width() && size.height() > box.height()) {
        const QSize target = size.scaled(box, Qt::KeepAspectRatioByExpanding);
        if (target.width() < size.width() && target.height() < size.height())
            reader.setScaledSize(target);
    }
    return reader.read();
}

QSize VKeptPicture::fileSize(const QString& path, const QByteArray& format)
{
    // Reads only the header; no pixels are decoded.
    return QImageReader(path, format).size();
}
