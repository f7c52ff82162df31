/*
 * Drives the drag-and-snap behaviour. The constructor hooks the source's move, move-done and
 * resize signals. Each move lays the overlay over its parent and repaints the four corner zones,
 * masking the window to them. The end of a drag snaps the source to the zone under its centre, or
 * puts it back where the drag began, and then shrinks the overlay to 0x0. Zone geometry comes from
 * mOwnRect, the last nonzero size, so it stays valid while the overlay is shrunk.
 */
#include "VDropZoneOverlay.h"

#include "VWidget.h"

#include <QPainter>
#include <QRegion>
#include <QMoveEvent>
#include <QResizeEvent>

VDropZoneOverlay::VDropZoneOverlay(QWidget* parent, VWidget* source, QImage& zonePicture,
                                   QImage& highlightPicture)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint), mSource(source), mZoneImage(zonePicture),
      mHighlightImage(highlightPicture)
{
    // Without a source nothing is connected or watched, and moving, snapping and the centre tests
    // all return early.
    if (mSource) {
        connect(mSource, &VWidget::signalUserMovingWidget, this, &VDropZoneOverlay::dropSourceWidgetMoving);
        connect(mSource, &VWidget::signalUserMovingWidgetDone, this,
                &VDropZoneOverlay::dropSourceWidgetMovingDone);
        connect(mSource, &VWidget::signalWidgetResized, this, &VDropZoneOverlay::dropSourceWidgetResized);
        // Installed after the source's own filter, so it sees each move first.
        mSource->installEventFilter(this);
        // Seeds the restore point with the source's starting geometry until the filter records a
        // move.
        mGeometryBeforeMove = mSource->geometry();
    }
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    // Starts masked and laid over the parent, so the new tool window does not cover the area
    // before a drag begins.
    specialResetWidgetMask();
    updatePosition();
}

VDropZoneOverlay::~VDropZoneOverlay() = default;

void VDropZoneOverlay::updatePosition()
{
    QWidget* area = parentWidget();
    if (area)
        setGeometry(QRect(area->mapToGlobal(QPoint(0, 0)), area->size()));
    // Unless setDropZoneCorners fixed them, each zone is half the overlay in each direction. Over
    // an 800x600 area a zone is 400x300, so with margin 0 the four zones tile it exactly.
    if (!mZonesFixed) {
        mZoneWidth = width() / 2;
        mZoneHeight = height() / 2;
    }
}

void VDropZoneOverlay::moveSourceWidgetToCorner(CornerPositionType corner)
{
    // CornerNone and any value outside TopLeft..BottomRight are ignored, which keeps
    // dropSourceWidgetResized from moving a source that was never snapped.
    if (!mSource || corner < TopLeft || corner > BottomRight)
        return;
    const int w = mOwnRect.width();
    const int h = mOwnRect.height();
    const int sw = mSource->width();
    const int sh = mSource->height();
    // Example: area 800x600, source 200x100, margin 10 and BottomRight give left 800-10-200 = 590
    // and top 600-10-100 = 490.
    const int left = (corner == TopLeft || corner == BottomLeft) ? mMargin : w - mMargin - sw;
    const int top = (corner == TopLeft || corner == TopRight) ? mMargin : h - mMargin - sh;

    // The snap is computed from the area's own global place, not from where
    // the window system put this tool window, which it may ignore.
    const QPoint global = areaToGlobal(QPoint(left, top));
    QWidget* sourceParent = mSource->parentWidget();
    // A child source is placed in its parent's coordinates; a source that is its own window takes
    // the global point.
    const QPoint target = (sourceParent && !mSource->isWindow()) ? sourceParent->mapFromGlobal(global) : global;
    mSource->setGeometry(QRect(target, mSource->size()));
    mCurrentCorner = corner;
}

bool VDropZoneOverlay::moveSourceWidgetToZone()
{
    if (!mSource)
        return false;
    const QPoint centre = sourceCentre();
    // Corners are tried in enum order and the first zone holding the centre wins. With half-size
    // zones and a margin the zones overlap (800 wide, margin 10: TopLeft covers x 10..409,
    // TopRight 390..789), so the earlier corner takes the shared band.
    for (int corner = TopLeft; corner <= BottomRight; ++corner) {
        if (!zoneContains(zoneRect(corner), centre))
            continue;
        // Read before the move, because moveSourceWidgetToCorner overwrites mCurrentCorner; the
        // signal fires only when the corner really changed.
        const int previous = mCurrentCorner;
        moveSourceWidgetToCorner(static_cast<CornerPositionType>(corner));
        if (corner != previous)
            emit sourceWidgetChangedCorner(corner);
        return true;
    }
    return false;
}

void VDropZoneOverlay::setDropZoneCorners(QSize zoneSize, int margin)
{
    // Fixed sizes survive later updatePosition calls. Nothing is repainted here; the next paint
    // uses them.
    mZonesFixed = true;
    mZoneWidth = zoneSize.width();
    mZoneHeight = zoneSize.height();
    mMargin = margin;
}

QRect VDropZoneOverlay::cornerRect(CornerPositionType corner) const
{
    // An invalid corner gives an empty rectangle rather than a zone.
    if (corner < TopLeft || corner > BottomRight)
        return QRect();
    return zoneRect(corner);
}

bool VDropZoneOverlay::isSourceWidgetOverZone(QRect zone) const
{
    return mSource && zoneContains(zone, sourceCentre());
}

void VDropZoneOverlay::specialResetWidgetMask()
{
    // An empty region would clear the mask, as clearMask does, and expose the whole window, so one
    // pixel is kept instead.
    setMask(QRegion(0, 0, 1, 1));
}

void VDropZoneOverlay::specialHideWidget()
{
    // Hides by size rather than by hide(). resizeEvent ignores the zero size, so mOwnRect and the
    // zone geometry keep the area's last size.
    resize(0, 0);
}

void VDropZoneOverlay::drawZones()
{
    // Outside a drag, or with neither picture, the overlay only keeps its one-pixel mask and
    // paints nothing.
    if (!mMoving || (mZoneImage.isNull() && mHighlightImage.isNull())) {
        specialResetWidgetMask();
        return;
    }
    // Negative zone sizes paint nothing and leave the previous mask.
    if (mZoneWidth < 0 || mZoneHeight < 0)
        return;
    QPainter painter(this);
    QRegion region;
    const QPoint centre = sourceCentre();
    for (int corner = TopLeft; corner <= BottomRight; ++corner) {
        const QRect zone = zoneRect(corner);
        // The mask becomes the union of the four zones, so the window shows only where zones are
        // drawn.
        region += zone;
        drawZone(&painter, zone, zoneContains(zone, centre));
    }
    setMask(region);
}

void VDropZoneOverlay::drawZone(QPainter* painter, QRect zone, bool highlighted)
{
    painter->setPen(Qt::NoPen);
    // The zone under the source's centre falls back to the plain picture when there is no
    // highlight picture; with neither picture, nothing is drawn.
    if (highlighted && !mHighlightImage.isNull())
        painter->drawImage(zone, mHighlightImage);
    else if (!mZoneImage.isNull())
        painter->drawImage(zone, mZoneImage);
}

void VDropZoneOverlay::parentWidgetResized()
{
    updatePosition();
}

void VDropZoneOverlay::dropSourceWidgetMoving()
{
    // Only the first move of a drag saves the restore point. Later moves just repaint, until the
    // move-done signal clears mMoving.
    if (!mMoving && mSource) {
        mSavedGeometry = mGeometryBeforeMove;
        mMoving = true;
    }
    updatePosition();
    update();
}

void VDropZoneOverlay::dropSourceWidgetMovingDone()
{
    mMoving = false;
    // A drop outside every zone puts the source back where the drag began.
    if (!moveSourceWidgetToZone() && mSource)
        mSource->setGeometry(mSavedGeometry);
    resize(0, 0);
}

void VDropZoneOverlay::dropSourceWidgetResized()
{
    // Keeps a snapped source on its corner when its size changes. In an 800-wide area with margin
    // 10, a BottomRight source growing from 200 to 300 wide moves its left edge from 590 to 490.
    moveSourceWidgetToCorner(static_cast<CornerPositionType>(mCurrentCorner));
}

bool VDropZoneOverlay::eventFilter(QObject* watched, QEvent* event)
{
    // oldPos is where this move started, and paired with the current size it gives the geometry
    // before the move. The base filter's false is returned, so the source still gets the event.
    if (watched == mSource && event->type() == QEvent::Move)
        mGeometryBeforeMove = QRect(static_cast<QMoveEvent*>(event)->oldPos(), mSource->size());
    return QWidget::eventFilter(watched, event);
}

void VDropZoneOverlay::resizeEvent(QResizeEvent* event)
{
    if (event->size().width() > 0 && event->size().height() > 0)
        mOwnRect = QRect(QPoint(0, 0), event->size());
    QWidget::resizeEvent(event);
}

void VDropZoneOverlay::paintEvent(QPaintEvent*)
{
    drawZones();
}

QPoint VDropZoneOverlay::sourceCentre() const
{
    // Maps the source's top-left through global coordinates into the area's, so the test holds
    // whether or not the source is a child of the area. Callers must check mSource first.
    const QPoint topLeft = globalToArea(mSource->mapToGlobal(QPoint(0, 0)));
    const int sw = mSource->width();
    const int sh = mSource->height();
    // Rounds towards the top-left: x 100 and width 200 give (200 + 199) / 2 = 199, the left of the
    // two middle pixels 199 and 200.
    return QPoint((2 * topLeft.x() + sw - 1) / 2, (2 * topLeft.y() + sh - 1) / 2);
}

QRect VDropZoneOverlay::zoneRect(int corner) const
{
    const int w = mOwnRect.width();
    const int h = mOwnRect.height();
    // Same placement rule as moveSourceWidgetToCorner, with the zone size in place of the source
    // size.
    const int left = (corner == TopLeft || corner == BottomLeft) ? mMargin : w - mMargin - mZoneWidth;
    const int top = (corner == TopLeft || corner == TopRight) ? mMargin : h - mMargin - mZoneHeight;
    return QRect(left, top, mZoneWidth, mZoneHeight);
}

bool VDropZoneOverlay::zoneContains(const QRect& zone, const QPoint& point)
{
    // Edges included: a zone of width zw covers left .. left + zw - 1.
    return zone.contains(point, false);
}

QPoint VDropZoneOverlay::areaToGlobal(const QPoint& point) const
{
    const QWidget* area = parentWidget();
    // Without a parent the overlay maps through itself.
    return area ? area->mapToGlobal(point) : mapToGlobal(point);
}

QPoint VDropZoneOverlay::globalToArea(const QPoint& point) const
{
    const QWidget* area = parentWidget();
    return area ? area->mapFromGlobal(point) : mapFromGlobal(point);
}
