/*
 * Draws the GPS inset over the still picture and moves it between four corners by drag and drop
 * inside the overlay. Corner rectangles are computed lazily from the preview size and the scaled
 * inset. Setters, resize and show set mCornersDirty, and cornerRect, cornerAt and paintEvent
 * recompute the rectangles through updateCornersIfDirty. Mouse moves record hovering and the
 * grabbed corner, and a press starts a drag whose payload names the corner. Drag events track the
 * highlighted target, and a drop takes the new corner from the pointer position and emits
 * insetLocationChanged.
 */
#include "InsetEmbellishmentWidget.h"

#include "SharePickerResources.h"

#include <QDataStream>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

const char InsetEmbellishmentWidget::kMimeType[] = "image/x-inset-location";

InsetEmbellishmentWidget::InsetEmbellishmentWidget(QWidget* parent) : EmbellisherWidget(parent)
{
    // The marker pixmaps below come from the share-picker resources, so those are registered
    // first; the meta type lets InsetLocationType travel through queued signal connections.
    mwInitSharePickerResources();
    qRegisterMetaType<InsetLocationType>("InsetLocationType");
    mNormalMarker = QPixmap(QStringLiteral(":/Images/sharingInsetLocationNormal.png"));
    mHoverMarker = QPixmap(QStringLiteral(":/Images/sharingInsetLocationHover.png"));
    setAcceptDrops(true);
    setMouseTracking(true);
}

QMimeData* InsetEmbellishmentWidget::dragData(InsetLocationType corner)
{
    QByteArray payload;
    {
        // The stream is scoped so that it is finished with payload before payload is handed to the
        // mime data.
        QDataStream stream(&payload, QIODevice::WriteOnly);
        stream << qint32(corner);
    }
    auto* mime = new QMimeData;
    mime->setData(QLatin1String(kMimeType), payload);
    return mime;
}

bool InsetEmbellishmentWidget::isActive() const
{
    // An empty picture is no inset: nothing to scale, place or drag.
    return mShowInset && mInsetSource && !mInsetSource->isNull();
}

void InsetEmbellishmentWidget::setThumbnailPreviewSize(QSize& size)
{
    // Only marks the corners stale; the rectangles are recomputed from the new size at the next
    // lookup or paint.
    mPreviewSize = size;
    mCornersDirty = true;
    update();
}

void InsetEmbellishmentWidget::setInsetSource(const QPixmap* source)
{
    mInsetSource = source;
    // Scaling happens at once against the current widget size, and resizeEvent repeats it when
    // that size changes.
    sizeInsetPixmap();
    mCornersDirty = true;
    update();
}

void InsetEmbellishmentWidget::sizeInsetPixmap()
{
    if (!mInsetSource || mInsetSource->isNull()) {
        mInsetPixmap = QPixmap();
        return;
    }
    // The longer side of the source gets 30% of the overlay's matching side. For example, a
    // 400×200 source (aspect 2) in a 500-wide overlay gives w = 150 and h = 75. A 200×400 source
    // (aspect 0.5) in a 300-high overlay gives h = 90 and w = 45.
    const double aspect = double(mInsetSource->width()) / double(mInsetSource->height());
    int w = 0;
    int h = 0;
    if (aspect > 1.0) {
        w = int(width() * 0.3);
        h = int(w / aspect);
    } else {
        h = int(height() * 0.3);
        w = int(h * aspect);
    }
    // The largest size of the source's shape inside the box, rounding down
    // along the side that does not fill it.
    const int fitWidth = qMin(w, int(h * aspect));
    const int fitHeight = qMin(h, int(fitWidth / aspect));
    mInsetPixmap = mInsetSource->scaled(fitWidth, fitHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void InsetEmbellishmentWidget::updateCornerRects()
{
    const int w = width();
    const int h = height();
    // Without a valid preview size (the default is -1×-1), each corner is sized from the normal
    // marker at 80% of its height; with one, it takes the scaled inset's size.
    const bool previewKnown = mPreviewSize.isValid();
    const QSize corner = previewKnown ? mInsetPixmap.size()
                                      : QSize(mNormalMarker.width(), int(mNormalMarker.height() * 0.8));
    int dx = 0;
    int dy = 0;
    int right = w - 1;
    int bottom = h - 1;
    // Example: a 400×300 overlay over a 320×240 preview gives dx = 40, dy = 30, right = 360 and
    // bottom = 270. A 96×48 inset then puts corner 1 at (44, 34) and corner 4 at (260, 218). A
    // preview at least as large as the overlay keeps the full-overlay bounds.
    if (previewKnown && (mPreviewSize.width() < w || mPreviewSize.height() < h)) {
        dx = (w - mPreviewSize.width()) / 2;
        dy = (h - mPreviewSize.height()) / 2;
        right = dx + mPreviewSize.width();
        bottom = dy + mPreviewSize.height();
    }
    const int leftX = dx + kMargin;
    const int topY = dy + kMargin;
    const int rightX = right - corner.width() - kMargin;
    const int bottomY = bottom - kMargin - corner.height();
    // Indices 0 to 3 hold corners 1 to 4: top-left, top-right, bottom-left, bottom-right.
    mCornerRects[0] = QRect(QPoint(leftX, topY), corner);
    mCornerRects[1] = QRect(QPoint(rightX, topY), corner);
    mCornerRects[2] = QRect(QPoint(leftX, bottomY), corner);
    mCornerRects[3] = QRect(QPoint(rightX, bottomY), corner);
    mCornersDirty = false;
}

void InsetEmbellishmentWidget::updateCornersIfDirty()
{
    if (mCornersDirty)
        updateCornerRects();
}

QRect InsetEmbellishmentWidget::cornerRect(InsetLocationType corner)
{
    updateCornersIfDirty();
    // Corner 0 (none) and out-of-range values give an empty rectangle, so targetRect of a point
    // outside every corner is empty.
    if (corner < 1 || corner > 4)
        return QRect();
    return mCornerRects[corner - 1];
}

InsetLocationType InsetEmbellishmentWidget::cornerAt(const QPoint& point, bool includeCurrent)
{
    updateCornersIfDirty();
    for (int i = 0; i < 4; ++i) {
        if (mCornerRects[i].contains(point)) {
            const InsetLocationType corner = i + 1;
            return (corner == mInsetLocation && !includeCurrent) ? 0 : corner;
        }
    }
    return 0;
}

QRect InsetEmbellishmentWidget::targetRect(const QPoint& point, bool includeCurrent)
{
    return cornerRect(cornerAt(point, includeCurrent));
}

void InsetEmbellishmentWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (!isActive()) {
        event->ignore();
        return;
    }
    updateCornerRects();
    const QPoint pos = event->pos();
    // When the pointer is over the current inset, its rectangle is remembered. The press uses it
    // for the drag hot spot, and paintEvent uses it to decide whether to draw the inset while
    // hovering.
    if (cornerAt(pos, true) == mInsetLocation)
        mGrabbedCorner = mCornerRects[mInsetLocation - 1];
    const bool hovering = cornerRect(mInsetLocation).contains(pos);
    // Repaints only when hovering over the current corner starts or stops, which shows or hides
    // the corner markers.
    if (hovering != mMouseHovering) {
        mMouseHovering = hovering;
        update();
    }
}

void InsetEmbellishmentWidget::mousePressEvent(QMouseEvent* event)
{
    // A drag starts only after a move has put the pointer over the inset, since mMouseHovering is
    // set only in mouseMoveEvent.
    if (!isActive() || !mMouseHovering) {
        event->ignore();
        return;
    }
    // Clearing the hover first makes the overlay paint the inset in place, not the markers, until
    // a drag enters.
    mMouseHovering = false;
    updateCornerRects();
    const QPoint pos = event->pos();
    update(targetRect(pos, true));

    auto* drag = new QDrag(this);
    drag->setMimeData(dragData(mInsetLocation));
    drag->setPixmap(mInsetPixmap);
    // The hot spot keeps the pointer at the same offset inside the drag image as it had inside the
    // grabbed inset.
    drag->setHotSpot(pos - mGrabbedCorner.topLeft());
    // The drag runs its own event loop, in which this overlay may go away.
    QPointer<InsetEmbellishmentWidget> self(this);
    drag->exec(Qt::MoveAction);
    if (!self)
        return;
    // Only a drop onto another corner has moved the inset; anything else
    // leaves it where it was.
    update();
}

void InsetEmbellishmentWidget::dragEnterEvent(QDragEnterEvent* event)
{
    // Only this overlay's own format is taken; a foreign drag is ignored, so no move or drop
    // events follow for it.
    if (!event->mimeData()->hasFormat(QLatin1String(kMimeType))) {
        event->ignore();
        return;
    }
    mDragHovering = true;
    update();
    event->acceptProposedAction();
}

void InsetEmbellishmentWidget::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasFormat(QLatin1String(kMimeType))) {
        mDragHovering = true;
        // The target includes the current corner, so the hover marker also shows over the corner
        // the inset came from.
        mDropTarget = targetRect(event->pos(), true);
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        mDragHovering = false;
        mDropTarget = QRect();
        event->ignore();
    }
    update();
}

void InsetEmbellishmentWidget::dragLeaveEvent(QDragLeaveEvent* event)
{
    mDropTarget = QRect();
    mDragHovering = false;
    update();
    event->accept();
}

void InsetEmbellishmentWidget::dropEvent(QDropEvent* event)
{
    // The corner comes from the drop position, not from the payload. Because the current corner is
    // excluded, a drop back where the drag started, or outside every corner, gives 0 and is
    // refused.
    const InsetLocationType corner =
        event->mimeData()->hasFormat(QLatin1String(kMimeType)) ? cornerAt(event->pos(), false) : 0;
    mDragHovering = false;
    mDropTarget = QRect();
    if (corner == 0) {
        event->ignore();
        update();
        return;
    }
    mInsetLocation = corner;
    event->setDropAction(Qt::MoveAction);
    event->accept();
    update();
    emit insetLocationChanged(mInsetLocation);
}

QRect InsetEmbellishmentWidget::insetRect() const
{
    // The area spans from the top-left corner's rectangle to the bottom-right one's, and the inset
    // sits flush in its matching corner. With the numbers above, corner 2 puts the inset's
    // top-right at (355, 34). Any other location fills the whole area.
    const QRect area(mCornerRects[0].topLeft(), mCornerRects[3].bottomRight());
    const int pw = mInsetPixmap.width();
    const int ph = mInsetPixmap.height();
    switch (mInsetLocation) {
    case 1:
        return QRect(QPoint(area.left(), area.top()), QPoint(area.left() + pw, area.top() + ph));
    case 2:
        return QRect(QPoint(area.right() - pw, area.top()), QPoint(area.right(), area.top() + ph));
    case 3:
        return QRect(QPoint(area.left(), area.bottom() - ph), QPoint(area.left() + pw, area.bottom()));
    case 4:
        return QRect(QPoint(area.right() - pw, area.bottom() - ph), QPoint(area.right(), area.bottom()));
    default:
        return area;
    }
}

void InsetEmbellishmentWidget::paintEvent(QPaintEvent*)
{
    if (!isActive())
        return;
    updateCornersIfDirty();
    QPainter painter(this);
    if (mMouseHovering || mDragHovering) {
        for (const QRect& corner : mCornerRects)
            painter.drawPixmap(corner, mNormalMarker);
        // The hover marker is drawn once and the target is cleared, so it shows again only after
        // the next drag move sets it.
        if (!mDropTarget.isNull()) {
            painter.drawPixmap(mDropTarget, mHoverMarker);
            mDropTarget = QRect();
        }
    }
    // While only a drag hovers, the drag image alone shows the inset.
    const bool nothingHovers = !mMouseHovering && !mDragHovering;
    if (nothingHovers || (mMouseHovering && !mGrabbedCorner.isNull()))
        painter.drawPixmap(insetRect(), mInsetPixmap);
}

void InsetEmbellishmentWidget::resizeEvent(QResizeEvent* event)
{
    EmbellisherWidget::resizeEvent(event);
    mCornersDirty = true;
    // The inset is rescaled because its size is 30% of a side of the overlay.
    sizeInsetPixmap();
}

void InsetEmbellishmentWidget::showEvent(QShowEvent* event)
{
    EmbellisherWidget::showEvent(event);
    // Marks the corners stale so that they are recomputed against the size the overlay is shown
    // at.
    mCornersDirty = true;
}
