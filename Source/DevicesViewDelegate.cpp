/*
 * Paints each movie cell of the card grid and keeps a cache of scaled thumbnails. paint reads the
 * movie and its ready flag from the model, places the picture with pictureRect, scales it through
 * scaledPicture and then draws a frame or a shadow around it. The cache cost is counted in
 * kilobytes, so the scaled pictures kept stay within 64 MB.
 */
#include "DevicesViewDelegate.h"

#include <QImage>
#include <QPainter>
#include <QStyleOptionViewItem>

#include <VUiUtils.h>

#include "DeviceMovie.h"
#include "DevicesModel.h"

namespace
{
const QSize kCellSize(237, 147);
const QSize kPictureBox(207, 117);
const QColor kSelectionColour(198, 219, 0);
// Room for the scaled pictures of a few hundred cells, in kilobytes.
const int kScaledCacheKilobytes = 64 * 1024;
} // namespace

DevicesViewDelegate::DevicesViewDelegate(QObject* parent)
    : QAbstractItemDelegate(parent), mScaled(kScaledCacheKilobytes)
{
}

QImage DevicesViewDelegate::scaledPicture(const QImage& picture, const QSize& size) const
{
    if (picture.size() == size)
        return picture;
    // A picture's key changes when it is replaced or changed.
    const QString key = QStringLiteral("%1/%2x%3").arg(picture.cacheKey()).arg(size.width()).arg(size.height());
    if (const QImage* kept = mScaled.object(key))
        return *kept;
    // QCache owns the inserted image and may delete it during insert when it exceeds the budget,
    // so the copy returned is taken first; the cost is at least 1 so small pictures still count.
    auto* scaled = new QImage(picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    const QImage result = *scaled;
    mScaled.insert(key, scaled, qMax(1, int(scaled->sizeInBytes() / 1024)));
    return result;
}

QSize DevicesViewDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return kCellSize;
}

QRect DevicesViewDelegate::pictureRect(const QRect& cell, const QSize& pictureSize)
{
    QSize size = pictureSize;
    // Pictures are only ever scaled down: a 320 x 240 picture becomes 156 x 117, while a 100 x 80
    // one keeps its size.
    if (size.width() > kPictureBox.width() || size.height() > kPictureBox.height())
        size.scale(kPictureBox, Qt::KeepAspectRatio);
    // Centred on the point 113, 68 of the cell: the 156 x 117 picture starts 35 to the right of
    // the cell's left edge and 10 below its top.
    return QRect(cell.left() + 113 - size.width() / 2, cell.top() + 68 - size.height() / 2, size.width(),
                 size.height());
}

void DevicesViewDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QRect cell = option.rect;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);

    // The scan may still be making the picture until it has reported it.
    QImage picture;
    auto* movie = index.data(Qt::DisplayRole).value<DeviceMovie*>();
    // Until the ready role is true, the placeholder is drawn even when the movie exists.
    if (movie && index.data(DevicesModel::ThumbnailReadyRole).toBool())
        picture = movie->frame();

    if (picture.isNull()) {
        VUiUtils::drawPlaceholderThumbnail(painter, cell, kPictureBox);
        // Restored before the early return so every save is matched.
        painter->restore();
        return;
    }
    const QRect target = pictureRect(cell, picture.size());
    picture = scaledPicture(picture, target.size());
    painter->drawImage(target.topLeft(), picture);

    const int w = target.width();
    const int h = target.height();
    if (option.state & QStyle::State_Selected) {
        QPen pen(kSelectionColour, 4, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        // The 4 pixel pen is drawn around a rectangle 2 pixels outside the picture on each side.
        painter->drawRoundedRect(QRect(target.left() - 2, target.top() - 2, w + 4, h + 4), 4, 4, Qt::AbsoluteSize);
    } else {
        // These offsets use the same centring as pictureRect, each 10 pixels less.
        VUiUtils::drawRectShadow(painter, cell, QSize(w, h), 103 - w / 2, 58 - h / 2);
    }
    painter->restore();
}
