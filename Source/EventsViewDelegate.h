#pragma once

#include <QAbstractItemDelegate>

class VEvent;
class VObjectCellCache;

// Paints an event cell of the Events grid: the event's square picture in a
// 140 x 140 box, a selection frame or a drop shadow, and the title below.
class EventsViewDelegate : public QAbstractItemDelegate
{
    Q_OBJECT

public:
    explicit EventsViewDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    VObjectCellCache* cache() const { return mCache; }
    // The event's name with white space collapsed, or its creation date.
    static QString eventTitle(const VEvent* event);

protected:
    void drawEventTitle(QPainter* painter, const QRect& cell, VEvent* event, const QImage& picture, int xo,
                        int yo) const;

private:
    VObjectCellCache* mCache;
};
