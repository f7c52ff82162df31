#pragma once

#include <QAbstractItemDelegate>
#include <QCache>
#include <QImage>
#include <QRect>
#include <QSize>

// Paints one movie of a camera card: its thumbnail centred in a 237 x 147
// cell, scaled down to fit 207 x 117; a frame when selected, a shadow when
// not; the placeholder while no picture is ready. Scaled pictures are kept
// per picture and size, so repainting a cell scales nothing again.
class DevicesViewDelegate : public QAbstractItemDelegate
{
    Q_OBJECT

public:
    explicit DevicesViewDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Where a picture of this size is drawn in the cell, and at what size.
    static QRect pictureRect(const QRect& cell, const QSize& pictureSize);

    // The picture at the size, scaled once and then taken from the cache.
    QImage scaledPicture(const QImage& picture, const QSize& size) const;
    // How many scaled pictures are kept.
    int cachedPictureCount() const { return mScaled.count(); }

private:
    mutable QCache<QString, QImage> mScaled;
};
