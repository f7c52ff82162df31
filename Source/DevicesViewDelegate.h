#pragma once

#include <QAbstractItemDelegate>
#include <QRect>
#include <QSize>

// Paints one movie of a camera card: its thumbnail centred in a 237 x 147
// cell, scaled down to fit 207 x 117; a frame when selected, a shadow when
// not; the placeholder while no picture is ready.
class DevicesViewDelegate : public QAbstractItemDelegate
{
    Q_OBJECT

public:
    explicit DevicesViewDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Where a picture of this size is drawn in the cell, and at what size.
    static QRect pictureRect(const QRect& cell, const QSize& pictureSize);
};
