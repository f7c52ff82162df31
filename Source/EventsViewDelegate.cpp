/*
 * Paints one event cell: a picture fetched through the cell cache for the 140 x 140 box, centred
 * in that box, then the event's title below it. When no picture comes back, a placeholder is drawn
 * and there is no title.
 */
#include "EventsViewDelegate.h"

#include "VObjectCellCache.h"

#include <VAppLocalizer.h>
#include <VEvent.h>
#include <VUiUtils.h>

#include <QPainter>

namespace
{
// The box is 140 wide and high, which is why paint centres on 70.
const QSize kEventBox(140, 140);
} // namespace

EventsViewDelegate::EventsViewDelegate(QObject* parent)
    : QAbstractItemDelegate(parent), mCache(new VObjectCellCache(this))
{
}

QSize EventsViewDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    // The fixed cell leaves room around and below the 140 box for the title.
    return QSize(155, 175);
}

QString EventsViewDelegate::eventTitle(const VEvent* event)
{
    const QString name = event->name().simplified();
    if (!name.isEmpty())
        return name;
    // A name of only white space simplifies to empty, so that event is titled by its creation date
    // in the short localized format.
    return event->createdOn().date().toString(VAppLocalizer::dateFormat(QLocale::ShortFormat));
}

void EventsViewDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    auto* event = qobject_cast<VEvent*>(index.data().value<VObject*>());
    // Rows that do not hold a VEvent paint nothing.
    if (!event)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(Qt::NoPen);
    const QRect cell = option.rect;

    const QImage picture = mCache->picture(event, kEventBox, [event]() { return event->frame(false); });
    if (picture.isNull()) {
        VUiUtils::drawPlaceholderThumbnail(painter, cell, kEventBox);
        // Restored before the early return so the painter's saved state stays balanced.
        painter->restore();
        return;
    }
    // For example, a 140 x 100 picture gives xo 0 and yo 20, centring it vertically in the box.
    const int xo = 70 - picture.width() / 2;
    const int yo = 70 - picture.height() / 2;
    VObjectCellCache::drawPicture(painter, cell, picture, xo, yo, option.state & QStyle::State_Selected);
    drawEventTitle(painter, cell, event, picture, xo, yo);
    painter->restore();
}

void EventsViewDelegate::drawEventTitle(QPainter* painter, const QRect& cell, VEvent* event, const QImage& picture,
                                        int xo, int yo) const
{
    // The title box starts 10 px right of the picture's left edge and 20 px below its bottom, is
    // as wide as the picture, and is 20 px tall. With yo 20 and height 100, its top is at
    // cell.top() + 140.
    const QRect rect(cell.left() + xo + 10, cell.top() + yo + picture.height() + 20, picture.width(), 20);
    QFont font(QStringLiteral("Helvetica"));
    font.setPointSize(14);
    painter->setFont(font);
    painter->setPen(Qt::white);
    const QString text = mCache->caption(event, eventTitle(event), QString(), font, rect.width());
    painter->drawText(rect, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, text);
}
