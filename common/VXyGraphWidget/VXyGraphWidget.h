#pragma once

#include "VXyGraph.h"

#include <VPadding.h>

#include <QBrush>
#include <QList>
#include <QWidget>

class QMouseEvent;
class QPixmap;

// A widget showing one or more graph series over a background colour. The
// curve layers of all series are cached in an off-screen bitmap, dropped when
// the size, padding or normalisation changes (subclasses drop it when their
// data change); each paint copies it and adds the position layers. Mouse
// actions become signals carrying both the pixel and the value position and
// the index of the nearest data point of the first series.
//
// Subclasses call draw() from their paintEvent.
class VXyGraphWidget : public QWidget
{
    Q_OBJECT

public:
    enum MouseSignalType
    {
        MouseSignalOver = 0,
        MouseSignalDragMove = 1,
        MouseSignalClicked = 2
    };

    explicit VXyGraphWidget(QWidget* parent = nullptr);
    ~VXyGraphWidget() override;

    // Takes ownership and relays the graph's current-point signal.
    void addGraph(VXyGraph* graph);
    const QList<VXyGraph*>& graphs() const { return mGraphs; }

    // These address the graph at index (-1 means the first) and keep the
    // bitmap, so the change shows after its next rebuild.
    virtual void setDrawingMethod(VXyGraph::DrawingMethod_t method, int index);
    virtual void setColors(const QPen& curvePen, const QBrush& fillBrush, const QPen& fillOutlinePen, int index);
    virtual void setsDrawMarkerFunction(VXyGraph::MarkerFunction_t function, int index);

    void setPadding(const VPadding& padding);
    const VPadding& padding() const { return mPadding; }
    void setNormalizationX(float factor, bool on);
    void setNormalizationY(float factor, bool on);
    float normalizationX() const { return mNormalizationXFactor; }
    float normalizationY() const { return mNormalizationYFactor; }
    void setBackgroundBrush(const QBrush& brush) { mBackgroundBrush = brush; }
    void clearOffScreenBitmap();
    bool hasOffScreenBitmap() const { return mOffScreenBitmap != nullptr; }

    QRect diagramRect() const;
    QPointF valuePointFromDiagramPoint(const QPointF& point, int* index);

    void draw();

signals:
    void diagramDragBegin();
    void diagramDragMove(QPointF diagramPoint, QPointF valuePoint, int dataPointIndex, const VXyGraph* graph);
    void diagramDragEnd();
    void diagramClicked(QPointF diagramPoint, QPointF valuePoint, int dataPointIndex, const VXyGraph* graph);
    void diagramMouseOver(QPointF diagramPoint, QPointF valuePoint, int dataPointIndex, const VXyGraph* graph);
    void currentGraphPointChangedSignal(QPointF currentGraphPoint);
    void diagramVisibiltyChanged(bool visible);

protected:
    // Emits the signal of the type for the event's position; the index is -1
    // when the first graph has fewer than two points.
    virtual void emitMouseSignal(VXyGraphWidget::MouseSignalType type, QMouseEvent* event);

    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    VXyGraph* graphAt(int index) const;
    bool drawOffScreen();
    void endDrag();

    QList<VXyGraph*> mGraphs;
    QBrush mBackgroundBrush;
    QPixmap* mOffScreenBitmap = nullptr;
    VPadding mPadding;
    float mNormalizationXFactor = 1.0f;
    float mNormalizationYFactor = 1.0f;
    bool mNormalizationX = false;
    bool mNormalizationY = true;
    bool mUseOffScreenBitmap = true;
    bool mMousePressed = false;
    bool mDragging = false;
};
