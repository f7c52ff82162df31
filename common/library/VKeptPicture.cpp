#include "VKeptPicture.h"

#include <QImageReader>

namespace
{
const int kKeptPictureSide = 228;
} // namespace

QSize VKeptPicture::bound()
{
    return QSize(kKeptPictureSide, kKeptPictureSide);
}

QSize VKeptPicture::keptSize(const QSize& size)
{
    if (!size.isValid() || (size.width() <= kKeptPictureSide && size.height() <= kKeptPictureSide))
        return size;
    return size.scaled(bound(), Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

QImage VKeptPicture::reduced(const QImage& picture)
{
    const QSize kept = keptSize(picture.size());
    if (picture.isNull() || kept == picture.size())
        return picture;
    return picture.scaled(kept, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage VKeptPicture::read(const QString& path, const QByteArray& format)
{
    QImageReader reader(path, format);
    const QSize size = reader.size();
    const QSize kept = keptSize(size);
    if (kept.isValid() && kept != size)
        reader.setScaledSize(kept);
    // A reader that cannot tell the size first decodes whole; the result
    // is reduced all the same.
    return reduced(reader.read());
}

QSize VKeptPicture::fileSize(const QString& path, const QByteArray& format)
{
    return QImageReader(path, format).size();
}
