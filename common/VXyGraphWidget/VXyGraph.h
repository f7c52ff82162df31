#pragma once

#include "DataPoint.h"

#include <QBrush>
#include <QObject>
#include <QPair>
#include <QPen>
#include <QPointF>
#include <QRect>
#include <QVector>

#include <vector>

class QPainter;

// One series of a graph with its colours, its scaling rules and its current
// point. The series is drawn in two layers: the curve (filled area and line),
// which the owning widget caches, and the position layer (the current point),
// which is drawn on every paint and reported by currentGraphPointChangedSignal.
//
// The arithmetic is single precision throughout, as the pixel positions of
// existing graphs depend on it: the extremes of a series start from the
// largest float and the smallest positive normalised float, the x scale
// divides by the largest x unless horizontal normalisation is on, and after
// clamping the curve's pixel extent is centred vertically.
class VXyGraph : public QObject
{
    Q_OBJECT

public:
    enum DrawingMethod_t
    {
        DrawingMethodPolyline = 0,
        DrawingMethodPointByPoint = 1
    };
    enum DrawingElement_t
    {
        DrawingElementCurve = 0,
        DrawingElementPosition = 1,
        DrawingElementAll = 2
    };
    enum Field_t
    {
        FieldX = 0,
        FieldY = 1,
        FieldError = 2
    };
    using MarkerFunction_t = void (*)(const QPointF&, QPainter*, bool, bool);

    // The mapping from values to pixels worked out for one diagram rectangle.
    struct DrawingConfig_t
    {
        QRect diagramRect;
        float verticalShift = 0;
        float minX = 0;
        float maxX = 0;
        float minY = 0;
        float maxY = 0;
        float rangeX = 0;
        float rangeY = 0;
        float scaleX = 0;
        float scaleY = 0;
        float originX = 0;
        float originY = 0;
    };

    VXyGraph();
    ~VXyGraph() override;

    void appendValue(float x, float y, bool isFiller, float error);
    void clearData();
    int count() const { return mData.size(); }
    const QVector<DataPoint>& data() const { return mData; }

    void setDrawingMethod(DrawingMethod_t method) { mDrawingMethod = method; }
    DrawingMethod_t drawingMethod() const { return mDrawingMethod; }
    void setNormalization(float x, float y);
    float normalizationX() const { return mNormalizationX; }
    float normalizationY() const { return mNormalizationY; }
    void setMinimumRange(const QPointF& range) { mMinimumRange = range; }
    QPointF minimumRange() const { return mMinimumRange; }
    void setScaleForError(const QPair<bool, bool>& scale) { mScaleForError = scale; }
    QPair<bool, bool> scaleForError() const { return mScaleForError; }
    void setColors(const QPen& curvePen, const QBrush& fillBrush, const QPen& fillOutlinePen);
    void setsDrawMarkerFunction(MarkerFunction_t function) { mMarkerFunction = function; }

    // The current point: x as given, y of the nearest data point (0 without data).
    void setCurrentXValue(float x);
    float currentXValue() const { return mCurrentPoint.x(); }
    const DataPoint& currentPoint() const { return mCurrentPoint; }
    // y of the nearest data point, 0 without data; distance receives the gap
    // in x to that point (the largest float without data).
    float yValueFromXValue(float x, float* distance) const;
    bool haveThisXValue(float x, float tolerance);

    // Writes the minimum and maximum of the field (either pointer may be null)
    // and returns maximum - minimum.
    float valueRange(Field_t field, float* minimum, float* maximum) const;

    void fillCurrentDrawingConfig(const QRect& rect);
    void fillPolyPoints(const QRect& rect);
    const DrawingConfig_t& drawingConfig() const { return mConfig; }
    // The pixel arrays of the last fillPolyPoints: n curve points, n + 3 fill points.
    const std::vector<QPointF>& polylinePoints() const { return mPolylinePoints; }
    const std::vector<QPointF>& fillPoints() const { return mFillPoints; }

    QPointF graphPointFromValuePoint(const DataPoint& point) const;
    // The value at a pixel; index receives the nearest data point other than
    // the first, and is left alone when the series has fewer than two points.
    QPointF valuePointFromDiagramPoint(const QPointF& point, int* index) const;

    void draw(const QRect& rect, QPainter* painter, DrawingElement_t element);

signals:
    void currentGraphPointChangedSignal(QPointF currentGraphPoint);

private:
    // Index of the nearest data point by the walk that stops at the first
    // point no closer than the one before; -1 without data.
    int nearestIndex(float x, float* distance) const;
    void drawUsingPolyline(const QRect& rect, QPainter* painter, DrawingElement_t element);
    void drawUsingPointByPoint(const QRect& rect, QPainter* painter, DrawingElement_t element);
    void drawPositionLayer(QPainter* painter);
    // For a series with many more points than pixel columns, the outline that
    // is drawn: per run of points in one column the first, the lowest, the
    // highest and the last, which covers the same pixels as the full line.
    void buildDrawnOutline();

    QVector<DataPoint> mData;
    std::vector<QPointF> mPolylinePoints;
    std::vector<QPointF> mFillPoints;
    // Empty when the full arrays are drawn.
    std::vector<QPointF> mDrawnPolylinePoints;
    std::vector<QPointF> mDrawnFillPoints;
    DataPoint mCurrentPoint;
    QPen mCurvePen;
    QBrush mFillBrush;
    QPen mFillOutlinePen;
    DrawingMethod_t mDrawingMethod = DrawingMethodPolyline;
    float mNormalizationX = 0;
    float mNormalizationY = 0;
    DrawingConfig_t mConfig;
    MarkerFunction_t mMarkerFunction = nullptr;
    QPair<bool, bool> mScaleForError{true, true};
    QPointF mMinimumRange{0, 0};
};

Q_DECLARE_METATYPE(const VXyGraph*)
