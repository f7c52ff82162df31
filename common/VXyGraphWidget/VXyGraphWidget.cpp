/*
 * Implements the graph widget: it owns the graphs handed to addGraph, keeps their curve layers in
 * an off-screen pixmap that draw() rebuilds only when it is missing or has the wrong size, and
 * paints every graph's position layer over that copy on each call. Setters that change the
 * diagram's geometry drop the pixmap. Mouse press, move and release become click, drag and hover
 * signals, all worked out on the first graph. During a drag the application's override cursor is
 * set once and must be restored once by endDrag.
 */
#include "VXyGraphWidget.h"

#include <QsLog.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

VXyGraphWidget::VXyGraphWidget(QWidget* parent) : QWidget(parent)
{
    // The mouse signals carry the graph; receivers may queue them.
    qRegisterMetaType<const VXyGraph*>("const VXyGraph*");
    setCursor(Qt::PointingHandCursor);
    // Move events arrive without a pressed button as well, which is what makes the hover signal
    // possible.
    setAttribute(Qt::WA_MouseTracking, true);
}

VXyGraphWidget::~VXyGraphWidget()
{
    // A widget destroyed in the middle of a drag must not leave the
    // closed hand behind for the whole application.
    endDrag();
    // The widget owns every graph given to addGraph, so it deletes them here.
    qDeleteAll(mGraphs);
    delete mOffScreenBitmap;
}

void VXyGraphWidget::addGraph(VXyGraph* graph)
{
    // A signal-to-signal connection, so each emission of the graph is passed on unchanged.
    connect(graph, &VXyGraph::currentGraphPointChangedSignal, this, &VXyGraphWidget::currentGraphPointChangedSignal);
    mGraphs.append(graph);
}

VXyGraph* VXyGraphWidget::graphAt(int index) const
{
    // Only -1 is mapped, to the first graph; any other index is used as given.
    return mGraphs.at(index == -1 ? 0 : index);
}

void VXyGraphWidget::setDrawingMethod(VXyGraph::DrawingMethod_t method, int index)
{
    graphAt(index)->setDrawingMethod(method);
}

void VXyGraphWidget::setColors(const QPen& curvePen, const QBrush& fillBrush, const QPen& fillOutlinePen, int index)
{
    graphAt(index)->setColors(curvePen, fillBrush, fillOutlinePen);
}

void VXyGraphWidget::setsDrawMarkerFunction(VXyGraph::MarkerFunction_t function, int index)
{
    graphAt(index)->setsDrawMarkerFunction(function);
}

void VXyGraphWidget::setPadding(const VPadding& padding)
{
    mPadding = padding;
    // The padding moves diagramRect, so the cached curve pixels are out of date.
    clearOffScreenBitmap();
}

void VXyGraphWidget::setNormalizationX(float factor, bool on)
{
    mNormalizationXFactor = factor;
    mNormalizationX = on;
    clearOffScreenBitmap();
}

void VXyGraphWidget::setNormalizationY(float factor, bool on)
{
    mNormalizationYFactor = factor;
    mNormalizationY = on;
    clearOffScreenBitmap();
}

void VXyGraphWidget::clearOffScreenBitmap()
{
    // Deleting null does nothing, so repeated calls are harmless; the null pointer is what tells
    // draw() to rebuild.
    delete mOffScreenBitmap;
    mOffScreenBitmap = nullptr;
}

QRect VXyGraphWidget::diagramRect() const
{
    QRect rect;
    rect.setLeft(mPadding.left());
    rect.setTop(mPadding.top());
    // QRect's right and bottom edges are inclusive, hence the -1: with width 200 and right padding
    // 10 the last diagram column is 189, ten columns inside column 199.
    rect.setRight(width() - 1 - mPadding.right());
    rect.setBottom(height() - 1 - mPadding.bottom());
    return rect;
}

QPointF VXyGraphWidget::valuePointFromDiagramPoint(const QPointF& point, int* index)
{
    if (mGraphs.isEmpty())
        return QPointF();
    // Only the first graph maps pixels to values; without graphs the result is (0, 0) and index is
    // left as it is.
    return mGraphs.first()->valuePointFromDiagramPoint(point, index);
}

bool VXyGraphWidget::drawOffScreen()
{
    mOffScreenBitmap = new QPixmap(size());
    // The pixmap is filled only when the brush's colour is valid; otherwise its content is left as
    // created.
    if (mBackgroundBrush.color().isValid())
        mOffScreenBitmap->fill(mBackgroundBrush.color());
    QPainter painter;
    if (!painter.begin(mOffScreenBitmap)) {
        QLOG_ERROR() << "VXyGraphWidget::drawOffScreen(): Failure to draw into off-screen bitmap.";
        // Dropping the failed pixmap makes the next draw() try again instead of copying an
        // unpainted bitmap.
        clearOffScreenBitmap();
        return false;
    }
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRect diagram = diagramRect();
    const QRect whole(0, 0, width(), height());
    for (VXyGraph* graph : qAsConst(mGraphs)) {
        // The curve is drawn from the pixel arrays this call fills, so it has to come before draw.
        graph->fillPolyPoints(diagram);
        graph->draw(whole, &painter, VXyGraph::DrawingElementCurve);
    }
    painter.end();
    return true;
}

void VXyGraphWidget::draw()
{
    if (mOffScreenBitmap && mOffScreenBitmap->size() != size())
        clearOffScreenBitmap();
    // Short-circuit: the rebuild runs only without a pixmap, and when it fails nothing is painted.
    if (!mOffScreenBitmap && !drawOffScreen())
        return;

    QPainter painter;
    if (!painter.begin(this)) {
        QLOG_ERROR() << "VXyGraphWidget::draw(): Failure to draw to widget.";
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The cached curves are copied and only the position layers are painted anew, so a moving
    // current point never forces a rebuild of the curves.
    painter.drawPixmap(0, 0, *mOffScreenBitmap);
    const QRect diagram = diagramRect();
    for (VXyGraph* graph : qAsConst(mGraphs))
        graph->draw(diagram, &painter, VXyGraph::DrawingElementPosition);
}

void VXyGraphWidget::emitMouseSignal(VXyGraphWidget::MouseSignalType type, QMouseEvent* event)
{
    if (mGraphs.isEmpty())
        return;
    const QPointF position = event->localPos();
    // The graph leaves index alone when it has fewer than two points, so it stays -1.
    int index = -1;
    VXyGraph* graph = mGraphs.first();
    const QPointF value = graph->valuePointFromDiagramPoint(position, &index);
    switch (type) {
    case MouseSignalOver: emit diagramMouseOver(position, value, index, graph); break;
    case MouseSignalDragMove: emit diagramDragMove(position, value, index, graph); break;
    case MouseSignalClicked: emit diagramClicked(position, value, index, graph); break;
    }
}

void VXyGraphWidget::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
    // Without graphs no press is recorded, so no drag can follow.
    if (mGraphs.isEmpty())
        return;
    mMousePressed = true;
    emitMouseSignal(MouseSignalClicked, event);
}

void VXyGraphWidget::mouseMoveEvent(QMouseEvent* event)
{
    QWidget::mouseMoveEvent(event);
    if (mGraphs.isEmpty())
        return;
    if (mMousePressed) {
        // Only the first move after a press starts the drag, so the override cursor is pushed and
        // diagramDragBegin emitted once per drag.
        if (!mDragging) {
            QApplication::setOverrideCursor(Qt::ClosedHandCursor);
            mDragging = true;
            emit diagramDragBegin();
        }
        emitMouseSignal(MouseSignalDragMove, event);
    } else {
        emitMouseSignal(MouseSignalOver, event);
    }
}

void VXyGraphWidget::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    // A press and release without a move emits only diagramClicked, never diagramDragEnd.
    if (mDragging) {
        endDrag();
        emit diagramDragEnd();
    }
    // Cleared last, so the next move is reported as hover.
    mMousePressed = false;
}

void VXyGraphWidget::endDrag()
{
    // Override cursors form a stack; the guard pairs each restore with the single set made when
    // the drag began.
    if (!mDragging)
        return;
    QApplication::restoreOverrideCursor();
    mDragging = false;
}

void VXyGraphWidget::resizeEvent(QResizeEvent*)
{
    // The next draw() rebuilds the pixmap at the new size.
    clearOffScreenBitmap();
}

void VXyGraphWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    emit diagramVisibiltyChanged(true);
}

void VXyGraphWidget::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    emit diagramVisibiltyChanged(false);
}
