/*
 * Keeps a series of data points and draws it into a rectangle as a filled polyline or as dots,
 * together with a marker for a current position. fillCurrentDrawingConfig stores ranges, scales
 * and origins in mConfig, and graphPointFromValuePoint maps values to pixels from it.
 * fillPolyPoints builds the polyline and fill arrays, centres them vertically and lets
 * buildDrawnOutline make thinned copies when there are many points per column. The draw methods
 * build the arrays only when the polyline array is empty, and clearData empties it, so a new rect
 * or new data is picked up only after clearData. valuePointFromDiagramPoint reads the mConfig left
 * by the last build.
 */
#include "VXyGraph.h"

#include <QPainter>
#include <QtGlobal>

#include <cfloat>
#include <climits>
#include <cmath>

namespace
{
// The extremes of a series start from these, so a series whose values are all
// at or below zero has the smallest positive float as its maximum.
constexpr float kMinimumStart = FLT_MAX;
constexpr float kMaximumStart = FLT_MIN;

// A field outside the three cases gives 0.
float fieldValue(const DataPoint& point, VXyGraph::Field_t field)
{
    switch (field) {
    case VXyGraph::FieldX: return point.x();
    case VXyGraph::FieldY: return point.y();
    case VXyGraph::FieldError: return point.error();
    }
    return 0;
}

// Radius of the dots of the point-by-point method.
constexpr qreal kDotRadius = 1.5;
// Series with more points than this per pixel column are drawn through their
// column extremes (the painter cannot fill outlines of hundreds of thousands
// of points and draws them slowly).
constexpr int kPointsPerColumnDrawnInFull = 4;
} // namespace

VXyGraph::VXyGraph() : QObject(nullptr) {}

VXyGraph::~VXyGraph() = default;

// The pixel arrays are not touched, so the new point is not drawn until they are rebuilt.
void VXyGraph::appendValue(float x, float y, bool isFiller, float error)
{
    mData.append(DataPoint(x, y, isFiller, error));
}

// Assigning fresh vectors instead of calling clear() gives up their storage, and the empty
// polyline makes the next draw rebuild everything.
void VXyGraph::clearData()
{
    mData.clear();
    mPolylinePoints = std::vector<QPointF>();
    mFillPoints = std::vector<QPointF>();
    mDrawnPolylinePoints = std::vector<QPointF>();
    mDrawnFillPoints = std::vector<QPointF>();
    mCurrentPoint.clear();
}

// A value above zero turns on the normalized mode for that axis in fillCurrentDrawingConfig.
void VXyGraph::setNormalization(float x, float y)
{
    mNormalizationX = x;
    mNormalizationY = y;
}

void VXyGraph::setColors(const QPen& curvePen, const QBrush& fillBrush, const QPen& fillOutlinePen)
{
    mCurvePen = curvePen;
    mFillBrush = fillBrush;
    mFillOutlinePen = fillOutlinePen;
}

// The scan stops at the first point that is not nearer than the one before, so it assumes x rises
// along the series. For x values 0, 1, 2, 3 and x = 1.4 the distances are 1.4, 0.4 and 0.6, so it
// stops there and returns 1. An empty series gives -1 and a distance of FLT_MAX.
int VXyGraph::nearestIndex(float x, float* distance) const
{
    float smallest = FLT_MAX;
    int nearest = -1;
    const int n = mData.size();
    for (int i = 0; i < n; ++i) {
        const float d = std::fabs(mData.at(i).x() - x);
        if (!(d < smallest))
            break;
        smallest = d;
        nearest = i;
    }
    if (distance)
        *distance = smallest;
    return nearest;
}

void VXyGraph::setCurrentXValue(float x)
{
    mCurrentPoint.setX(x);
    mCurrentPoint.setY(yValueFromXValue(x, nullptr));
}

// An empty series gives 0.
float VXyGraph::yValueFromXValue(float x, float* distance) const
{
    const int nearest = nearestIndex(x, distance);
    return nearest < 0 ? 0.0f : mData.at(nearest).y();
}

// On an empty series the distance stays FLT_MAX, so this is false for any smaller tolerance.
bool VXyGraph::haveThisXValue(float x, float tolerance)
{
    float distance = FLT_MAX;
    nearestIndex(x, &distance);
    return distance <= tolerance;
}

// Returns maximum minus minimum. An empty series keeps the start values, so the result is FLT_MIN
// - FLT_MAX.
float VXyGraph::valueRange(Field_t field, float* minimum, float* maximum) const
{
    float low = kMinimumStart;
    float high = kMaximumStart;
    for (const DataPoint& point : mData) {
        const float value = fieldValue(point, field);
        if (value < low)
            low = value;
        if (value > high)
            high = value;
    }
    if (minimum)
        *minimum = low;
    if (maximum)
        *maximum = high;
    return high - low;
}

// Resets verticalShift to 0, so pixels mapped from here on lack the centring that fillPolyPoints
// adds afterwards.
void VXyGraph::fillCurrentDrawingConfig(const QRect& rect)
{
    mConfig.diagramRect = rect;
    mConfig.verticalShift = 0;
    mConfig.rangeX = valueRange(FieldX, &mConfig.minX, &mConfig.maxX);
    mConfig.rangeY = valueRange(FieldY, &mConfig.minY, &mConfig.maxY);

    float largestError = 0;
    // The largest error widens the vertical span only when mScaleForError.second is set.
    if (mScaleForError.second)
        valueRange(FieldError, nullptr, &largestError);

    const float width = float(rect.width());
    // In both modes x starts at minX. For x from 10 to 110 in a 200-pixel-wide rect, normalized
    // scaleX is 200 / 100 = 2.
    mConfig.scaleX = mNormalizationX > 0 ? width / mConfig.rangeX : width / mConfig.maxX;
    mConfig.originX = mConfig.minX;

    const float height = float(rect.bottom() - rect.top());
    const float minimumSpan = float(mMinimumRange.y());
    // Normalized, the span runs from minY to maxY and scaleY is shrunk by the factor. For a height
    // of 100, y from 0 to 50 and a factor of 0.8, scaleY is 100 / 50 * 0.8 = 1.6.
    if (mNormalizationY > 0) {
        float span = qMax(largestError, mConfig.rangeY);
        if (minimumSpan > span)
            span = minimumSpan;
        mConfig.scaleY = height / span * mNormalizationY;
        mConfig.originY = mConfig.minY;
    } else {
        // Otherwise y is measured from zero and the span reaches up to maxY.
        float span = qMax(largestError, mConfig.maxY);
        if (minimumSpan > span)
            span = minimumSpan;
        mConfig.scaleY = height / span;
        mConfig.originY = 0;
    }
}

QPointF VXyGraph::graphPointFromValuePoint(const DataPoint& point) const
{
    const QRect& rect = mConfig.diagramRect;
    const float left = float(rect.left());
    const float top = float(rect.top());
    const float bottom = float(rect.bottom());

    float px = (point.x() - mConfig.originX) * mConfig.scaleX + left;
    px = qMax(left, px); // not limited on the right

    // verticalShift moves pixels down when positive, because pixel y grows downwards.
    float py = bottom - (point.y() - mConfig.originY) * mConfig.scaleY + mConfig.verticalShift;
    if (mNormalizationY > 0) {
        // Lift the curve by half of the height that the span leaves free.
        const double lift = double(rect.bottom() - rect.top() + 1) * (1.0 - double(mNormalizationY)) * -0.5;
        // For top 0, bottom 99 and a factor of 0.8, the lift is 100 * 0.2 * -0.5 = -10, which
        // moves the point 10 pixels up.
        py = float(double(py) + lift);
    }
    py = qMin(bottom, qMax(top, py));
    return QPointF(px, py);
}

// Does nothing on an empty series, which leaves mConfig as it was.
void VXyGraph::fillPolyPoints(const QRect& rect)
{
    const int n = mData.size();
    if (n == 0)
        return;

    fillCurrentDrawingConfig(rect);
    mPolylinePoints.assign(size_t(n), QPointF(0, 0));
    // The fill polygon is the baseline left corner, the n curve points, then the right and left
    // baseline corners.
    mFillPoints.assign(size_t(n) + 3, QPointF(0, 0));

    // One pixel below the rect's bottom, so the fill reaches past the last row that the mapping
    // can give.
    const qreal baseline = rect.bottom() + 1;
    mFillPoints[0] = QPointF(rect.left(), baseline);

    // The extremes are truncated to whole pixels before the centring is worked out.
    int smallestY = INT_MAX;
    int largestY = 0;
    for (int i = 0; i < n; ++i) {
        const QPointF pixel = graphPointFromValuePoint(mData.at(i));
        mPolylinePoints[size_t(i)] = pixel;
        mFillPoints[size_t(i) + 1] = pixel;
        const int y = int(pixel.y());
        smallestY = qMin(smallestY, y);
        largestY = qMax(largestY, y);
    }

    // Centre the curve's pixel extent between the top and the bottom edge.
    mConfig.verticalShift = float((rect.top() - (smallestY + largestY) + rect.bottom()) * 0.5);
    // For top 0 and bottom 99 with curve pixels from 10 to 50, the shift is (0 - 60 + 99) * 0.5 =
    // 19.5, which moves the extent to 29.5 through 69.5.
    const qreal shift = mConfig.verticalShift;
    for (int i = 0; i < n; ++i) {
        mPolylinePoints[size_t(i)].ry() += shift;
        mFillPoints[size_t(i) + 1].ry() += shift;
    }

    // The right corner sits under maxX, held at or beyond the left edge like the curve points.
    const float left = float(rect.left());
    const float right = qMax(left, (mConfig.maxX - mConfig.originX) * mConfig.scaleX + left);
    mFillPoints[size_t(n) + 1] = QPointF(right, baseline);
    mFillPoints[size_t(n) + 2] = QPointF(rect.left(), baseline);
    buildDrawnOutline();
}

// With at most four points per pixel column the drawn arrays stay empty and the full ones are
// drawn. For a width of 100 this holds up to 400 points.
void VXyGraph::buildDrawnOutline()
{
    mDrawnPolylinePoints.clear();
    mDrawnFillPoints.clear();
    const size_t n = mPolylinePoints.size();
    const int columns = qMax(1, mConfig.diagramRect.width());
    if (n <= size_t(columns) * kPointsPerColumnDrawnInFull)
        return;

    std::vector<QPointF>& drawn = mDrawnPolylinePoints;
    drawn.reserve(size_t(columns) * 4 + 8);
    size_t start = 0;
    while (start < n) {
        // A column is a run of consecutive points with the same floored x. Unsorted x gives
        // several runs for one column.
        const int column = int(std::floor(mPolylinePoints[start].x()));
        size_t end = start + 1;
        size_t lowest = start;
        size_t highest = start;
        while (end < n && int(std::floor(mPolylinePoints[end].x())) == column) {
            if (mPolylinePoints[end].y() < mPolylinePoints[lowest].y())
                lowest = end;
            if (mPolylinePoints[end].y() > mPolylinePoints[highest].y())
                highest = end;
            ++end;
        }
        // The four in the order of the series, each once.
        size_t picks[4] = {start, qMin(lowest, highest), qMax(lowest, highest), end - 1};
        // The four indices never decrease, so a repeat can only follow the same index, and
        // comparing with the previous pick skips it. If the first point is the lowest, the run
        // gives first, highest and last.
        size_t last = n;
        for (size_t pick : picks) {
            if (pick != last)
                drawn.push_back(mPolylinePoints[pick]);
            last = pick;
        }
        start = end;
    }

    // The first and the two baseline corners are taken from the full fill array.
    mDrawnFillPoints.reserve(drawn.size() + 3);
    mDrawnFillPoints.push_back(mFillPoints.front());
    mDrawnFillPoints.insert(mDrawnFillPoints.end(), drawn.begin(), drawn.end());
    mDrawnFillPoints.push_back(mFillPoints[n + 1]);
    mDrawnFillPoints.push_back(mFillPoints[n + 2]);
}

// Solves the pixel mapping for values using the origins, scales and shift stored by the last
// build. The nearest index is searched over the whole series, and when there are fewer than two
// points it is left unchanged.
QPointF VXyGraph::valuePointFromDiagramPoint(const QPointF& point, int* index) const
{
    const QRect& rect = mConfig.diagramRect;
    const float valueX =
        float(double(mConfig.originX) + (point.x() - double(rect.left())) / double(mConfig.scaleX));
    const float valueY = float(double(mConfig.originY)
                               + (double(rect.bottom()) - point.y() + double(mConfig.verticalShift))
                                     / double(mConfig.scaleY));

    const int n = mData.size();
    if (index && n >= 2) {
        // The first point is never chosen: a click on the left edge gives 1.
        float smallest = FLT_MAX;
        for (int i = 1; i < n; ++i) {
            const float d = std::fabs(valueX - mData.at(i).x());
            if (d < smallest) {
                smallest = d;
                *index = i;
            }
        }
    }
    return QPointF(valueX, valueY);
}

void VXyGraph::draw(const QRect& rect, QPainter* painter, DrawingElement_t element)
{
    switch (mDrawingMethod) {
    case DrawingMethodPolyline: drawUsingPolyline(rect, painter, element); break;
    case DrawingMethodPointByPoint: drawUsingPointByPoint(rect, painter, element); break;
    }
}

// When the thinned arrays are not empty they are drawn instead of the full ones.
void VXyGraph::drawUsingPolyline(const QRect& rect, QPainter* painter, DrawingElement_t element)
{
    if (mData.isEmpty())
        return;

    if (element == DrawingElementCurve || element == DrawingElementAll) {
        if (mPolylinePoints.empty())
            fillPolyPoints(rect);
        // The arrays may stem from a shorter series when points were appended
        // after the last rebuild; draw what they hold.
        const bool reduced = !mDrawnPolylinePoints.empty();
        const std::vector<QPointF>& polyline = reduced ? mDrawnPolylinePoints : mPolylinePoints;
        const std::vector<QPointF>& fill = reduced ? mDrawnFillPoints : mFillPoints;
        const int n = int(polyline.size());
        // The fill is drawn only for a valid brush colour, and its outline only for a valid pen
        // colour.
        if (mFillBrush.color().isValid()) {
            painter->setBrush(mFillBrush);
            if (mFillOutlinePen.color().isValid())
                painter->setPen(mFillOutlinePen);
            else
                painter->setPen(Qt::NoPen);
            // n + 2 points leave out the closing left corner, since drawPolygon closes the shape
            // by itself.
            painter->drawPolygon(fill.data(), n + 2, Qt::OddEvenFill);
        }
        painter->setBrush(Qt::NoBrush);
        painter->setPen(mCurvePen);
        painter->drawPolyline(polyline.data(), n);
    }

    if (element == DrawingElementPosition || element == DrawingElementAll)
        drawPositionLayer(painter);
}

// The dots always use the full polyline, never the thinned one.
void VXyGraph::drawUsingPointByPoint(const QRect& rect, QPainter* painter, DrawingElement_t element)
{
    if (mData.isEmpty())
        return;

    if (element == DrawingElementCurve || element == DrawingElementAll) {
        if (mPolylinePoints.empty())
            fillPolyPoints(rect);
        painter->setPen(Qt::NoPen);
        painter->setBrush(mCurvePen.color());
        for (const QPointF& point : mPolylinePoints)
            painter->drawEllipse(point, kDotRadius, kDotRadius);
    }

    if (element == DrawingElementPosition || element == DrawingElementAll)
        drawPositionLayer(painter);
}

void VXyGraph::drawPositionLayer(QPainter* painter)
{
    DataPoint current = mCurrentPoint;
    // Values below zero are raised to zero before mapping, and the mapped pixel is then clamped to
    // the rect's height.
    current.setX(qMax(0.0f, current.x()));
    current.setY(qMax(0.0f, current.y()));
    const QPointF point = graphPointFromValuePoint(current);
    if (mMarkerFunction)
        mMarkerFunction(point, painter, false, true);
    // Emitted on each call, whether or not a marker function is set.
    emit currentGraphPointChangedSignal(point);
}
