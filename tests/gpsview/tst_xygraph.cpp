/*
 * Checks how VXyGraph maps data values to pixels and back, and how VXyGraphWidget paints and
 * handles the mouse. TestGraphWidget holds one graph drawn with a 1-pixel green pen and no fill,
 * and the helpers convert grabs to RGB32 and count green pixels by threshold. Geometry tests give
 * a bare VXyGraph an explicit rectangle through fillPolyPoints or fillCurrentDrawingConfig and
 * read back polylinePoints or drawingConfig. Paint and mouse tests grab the widget first, which
 * runs paintEvent and so draw, before inspecting pixels or sending synthetic events through
 * sendMouse.
 */
#include <MwTestSupport.h>
#include <VXyGraphWidget.h>

#include <QImage>
#include <QMouseEvent>
#include <QSignalSpy>

#include <cfloat>
#include <cmath>

namespace
{
// Colours the pixel checks rely on: grabbed pixels are compared directly with kBackground, and
// isCurve picks out kCurve.
const QColor kBackground(Qt::black);
const QColor kCurve(Qt::green);

// A graph widget as the subclasses make it: paintEvent draws.
class TestGraphWidget : public VXyGraphWidget
{
public:
    // The widget is resized but not shown, so a grab paints at exactly this size. Each point is
    // appended with false and 0 as its last two arguments, as throughout this file.
    explicit TestGraphWidget(const QSize& size, const QVector<QPointF>& points = {}) : graph(new VXyGraph)
    {
        resize(size);
        addGraph(graph);
        // A curve without fill, so that a grab shows the line alone.
        setColors(QPen(kCurve, 1), QBrush(QColor()), QPen(QColor()), -1);
        for (const QPointF& p : points)
            graph->appendValue(float(p.x()), float(p.y()), false, 0);
    }
    VXyGraph* graph;

protected:
    void paintEvent(QPaintEvent*) override { draw(); }
};

QImage grabImage(QWidget& widget)
{
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

bool isCurve(QRgb pixel)
{
    // Green above 100 with red and blue below 100 matches the green pen and rejects the black
    // background, the blue fill and a red pen.
    return qGreen(pixel) > 100 && qRed(pixel) < 100 && qBlue(pixel) < 100;
}

// The rightmost column holding curve pixels; -1 when there is none.
int rightmostCurveColumn(const QImage& image)
{
    // Columns are scanned right to left and the first hit returns, so the search stops at the
    // rightmost column that holds the curve.
    for (int x = image.width() - 1; x >= 0; --x)
        for (int y = 0; y < image.height(); ++y)
            if (isCurve(image.pixel(x, y)))
                return x;
    return -1;
}

int curvePixelCount(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += isCurve(image.pixel(x, y)) ? 1 : 0;
    return count;
}

void sendMouse(QWidget& widget, QEvent::Type type, const QPoint& pos, Qt::MouseButtons buttons)
{
    // A move event carries NoButton as its changed button and the held buttons in buttons; a press
    // or release reports LeftButton as the changed button.
    QMouseEvent event(type, pos, widget.mapToGlobal(pos), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      buttons, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}
} // namespace

class TestXyGraph : public QObject
{
    Q_OBJECT

private slots:
    void extremesStartFromFloatLimits();
    void xScaleDividesByTheMaximum_data();
    void xScaleDividesByTheMaximum();
    void negativeSeriesIsAFlatLineInTheMiddle();
    void smallSpanWithLargeMinimumRangeLiesInTheMiddle();
    void verticalNormalisationLiftsTheCurve();
    void nearestPoint_data();
    void nearestPoint();
    void valueIndexSkipsTheFirstPoint_data();
    void valueIndexSkipsTheFirstPoint();
    void pixelAndValueRoundTrip();
    void colorsShowOnlyAfterTheBitmapIsDropped();
    void emptyGraphDrawsNothing();
    void longSeriesKeepsFillAndSpikes();
    void positionLayerReportsTheCurrentPoint();
    void pointByPointDrawsDots();
    void clickGivesClickedOnly();
    void dragSignalsInOrderWithClosedHand();
    void clickIndexFromTheWidget_data();
    void clickIndexFromTheWidget();
    void widgetWithoutGraphsIgnoresTheMouse();
    void visibilityFollowsShowAndHide();
};

// An empty graph reports low as FLT_MAX and high as FLT_MIN. FLT_MIN is the smallest positive
// float, not the most negative, so values of -5 and -2 leave high at FLT_MIN; low becomes -5 and
// the returned span is FLT_MIN + 5.
void TestXyGraph::extremesStartFromFloatLimits()
{
    VXyGraph graph;
    float low = 0, high = 0;
    graph.valueRange(VXyGraph::FieldY, &low, &high);
    QCOMPARE(low, 3.40282347e+38f);
    QCOMPARE(high, 1.17549435e-38f);

    graph.appendValue(0, -5, false, 0);
    graph.appendValue(1, -2, false, 0);
    QCOMPARE(graph.valueRange(VXyGraph::FieldY, &low, &high), 1.17549435e-38f + 5.0f);
    QCOMPARE(low, -5.0f);
    QCOMPARE(high, FLT_MIN);

    // An unknown field counts as 0 for every point.
    graph.valueRange(VXyGraph::Field_t(7), &low, &high);
    QCOMPARE(low, 0.0f);
    QCOMPARE(high, FLT_MIN);
}

void TestXyGraph::xScaleDividesByTheMaximum_data()
{
    QTest::addColumn<float>("firstX");
    QTest::addColumn<float>("normalization");
    QTest::addColumn<float>("lastPixel");
    // 201 pixels wide (0 to 200): the scale is 201 / 100 per unit.
    QTest::newRow("from 10, 90 % of the width") << 10.0f << 0.0f << 90.0f * 2.01f;
    // From 0 the scale is the same: 100 * 2.01 = 201, one column past the last one, 200.
    QTest::newRow("from 0, one past the right edge") << 0.0f << 0.0f << 201.0f;
    // With normalisation 1 the test expects x = 100 to land at 201 again, even though the series
    // starts at 10.
    QTest::newRow("from 10, normalised, one past the right edge") << 10.0f << 1.0f << 201.0f;
}

void TestXyGraph::xScaleDividesByTheMaximum()
{
    QFETCH(float, firstX);
    QFETCH(float, normalization);
    QFETCH(float, lastPixel);

    TestGraphWidget widget(QSize(201, 51), {{firstX, 1}, {55, 3}, {100, 2}});
    widget.graph->setNormalization(normalization, 0);
    const QImage image = grabImage(widget);

    const auto& points = widget.graph->polylinePoints();
    // One polyline point per data point; in every row the first data point maps to pixel 0.
    QCOMPARE(points.size(), size_t(3));
    QCOMPARE(points.front().x(), 0.0);
    QVERIFY(qAbs(points.back().x() - lastPixel) < 0.01);
    // The fill outline ends below the last point, without a right limit.
    QVERIFY(qAbs(widget.graph->fillPoints().at(4).x() - lastPixel) < 0.01);

    const int right = rightmostCurveColumn(image);
    // Below the edge the drawn column must be within 1 of the computed pixel. At 201 nothing can
    // be drawn past column 200, so the curve must reach the last column.
    if (lastPixel < 200) {
        QVERIFY2(qAbs(right - int(lastPixel)) <= 1, qPrintable(QString::number(right)));
    } else {
        QCOMPARE(right, 200); // drawn up to the edge and beyond
    }
}

void TestXyGraph::negativeSeriesIsAFlatLineInTheMiddle()
{
    // Three negative values must all map to y = 25, the middle of rows 0 to 50, and the grab must
    // show the line there alone.
    TestGraphWidget widget(QSize(100, 51), {{0, -3}, {5, -1}, {10, -7}});
    const QImage image = grabImage(widget);

    for (const QPointF& point : widget.graph->polylinePoints())
        QCOMPARE(point.y(), 25.0);
    QVERIFY(isCurve(image.pixel(50, 25)));
    QVERIFY(!isCurve(image.pixel(50, 10)));
    QVERIFY(!isCurve(image.pixel(50, 45)));
}

void TestXyGraph::smallSpanWithLargeMinimumRangeLiesInTheMiddle()
{
    VXyGraph graph;
    graph.setNormalization(0, 1);
    // The second component, 200, makes the vertical range at least 200 although the data spans
    // only 10.
    graph.setMinimumRange(QPointF(0, 200));
    graph.appendValue(0, 1000, false, 0);
    graph.appendValue(1, 1010, false, 0);
    graph.fillPolyPoints(QRect(0, 0, 100, 101));

    const auto& points = graph.polylinePoints();
    // 10 of 200 metres over 100 pixels: 5 pixels of extent, centred on 50.
    QCOMPARE(points.at(0).y(), 52.5);
    QCOMPARE(points.at(1).y(), 47.5);
    // 0.5 pixels per unit is 100 pixels over the 200-unit minimum range, and the origin is the
    // lowest value, 1000.
    QCOMPARE(graph.drawingConfig().scaleY, 0.5f);
    QCOMPARE(graph.drawingConfig().originY, 1000.0f);
}

void TestXyGraph::verticalNormalisationLiftsTheCurve()
{
    VXyGraph graph;
    graph.setNormalization(0, 0.5f);
    graph.appendValue(0, 0, false, 0);
    graph.appendValue(1, 10, false, 0);
    // With 101 rows: y = 0 maps to 100 - 25.25 = 74.75 and y = 10 to 50 - 25.25 = 24.75, so the
    // 10-unit span takes 50 pixels.
    graph.fillCurrentDrawingConfig(QRect(0, 0, 10, 101));
    // Half of 100 pixels for the span, lifted by a quarter of 101.
    QCOMPARE(graph.graphPointFromValuePoint(DataPoint(0, 0, false, 0)).y(), double(100.0f - 25.25f));
    QCOMPARE(graph.graphPointFromValuePoint(DataPoint(1, 10, false, 0)).y(), double(50.0f - 25.25f));
    // Clamped at the top and the left.
    QCOMPARE(graph.graphPointFromValuePoint(DataPoint(-5, 1000, false, 0)), QPointF(0, 0));
}

void TestXyGraph::nearestPoint_data()
{
    QTest::addColumn<float>("x");
    QTest::addColumn<float>("y");
    QTest::addColumn<float>("distance");
    // Points (0, 5), (2, 7), (4, 9).
    QTest::newRow("tie: the earlier wins") << 1.0f << 5.0f << 1.0f;
    QTest::newRow("exact") << 2.0f << 7.0f << 0.0f;
    QTest::newRow("before the first") << -3.0f << 5.0f << 3.0f;
    // Past the last point the nearest is (4, 9), 6 away, with no extrapolation.
    QTest::newRow("after the last") << 10.0f << 9.0f << 6.0f;
    QTest::newRow("nearer the later") << 3.5f << 9.0f << 0.5f;
}

void TestXyGraph::nearestPoint()
{
    QFETCH(float, x);
    QFETCH(float, y);
    QFETCH(float, distance);

    VXyGraph graph;
    graph.appendValue(0, 5, false, 0);
    graph.appendValue(2, 7, false, 0);
    graph.appendValue(4, 9, false, 0);
    // The current x keeps the value given, while currentPoint takes its y from the nearest point.
    graph.setCurrentXValue(x);
    QCOMPARE(graph.currentXValue(), x);
    QCOMPARE(graph.currentPoint().y(), y);
    float d = -1;
    QCOMPARE(graph.yValueFromXValue(x, &d), y);
    QCOMPARE(d, distance);
    // The lookup succeeds within the reported distance and, unless that distance is 0, fails
    // within half of it.
    QVERIFY(graph.haveThisXValue(x, distance));
    QVERIFY(distance == 0 || !graph.haveThisXValue(x, distance / 2));

    // After clearData a lookup returns 0 with distance FLT_MAX, and the current x resets to 0.
    graph.clearData();
    QCOMPARE(graph.yValueFromXValue(x, &d), 0.0f);
    QCOMPARE(d, FLT_MAX);
    QCOMPARE(graph.currentXValue(), 0.0f);
}

void TestXyGraph::valueIndexSkipsTheFirstPoint_data()
{
    QTest::addColumn<int>("points");
    QTest::addColumn<qreal>("pixelX");
    QTest::addColumn<int>("index");
    // Points at x = 0, 10, 20, ... over 100 pixels, one pixel per unit once the
    // series reaches 100; the index starts as 42.
    QTest::newRow("left edge gives 1") << 11 << 0.0 << 1;
    // Pixel 52 is x = 52, between the points at 50 and 60, and gives index 5.
    QTest::newRow("middle") << 11 << 52.0 << 5;
    QTest::newRow("right edge") << 11 << 100.0 << 10;
    // With fewer than two points the index is left as it was, so the preset 42 survives.
    QTest::newRow("one point leaves it") << 1 << 50.0 << 42;
    QTest::newRow("no point leaves it") << 0 << 50.0 << 42;
}

void TestXyGraph::valueIndexSkipsTheFirstPoint()
{
    QFETCH(int, points);
    QFETCH(qreal, pixelX);
    QFETCH(int, index);

    VXyGraph graph;
    for (int i = 0; i < points; ++i)
        graph.appendValue(float(i * 10), 1, false, 0);
    graph.fillPolyPoints(QRect(0, 0, 100, 20));
    // Preset to 42 so that an index left unwritten can be told apart.
    int found = 42;
    graph.valuePointFromDiagramPoint(QPointF(pixelX, 10), &found);
    QCOMPARE(found, index);
}

void TestXyGraph::pixelAndValueRoundTrip()
{
    VXyGraph graph;
    graph.appendValue(10, 0, false, 0);
    graph.appendValue(30, 40, false, 0);
    graph.appendValue(50, 20, false, 0);
    // The rectangle is offset 4 pixels from the origin. The middle point's pixel must convert back
    // to index 1 and to values within 0.01 of (30, 40).
    const QRect rect(4, 4, 192, 42);
    graph.fillPolyPoints(rect);

    const QPointF pixel = graph.polylinePoints().at(1);
    int index = -1;
    const QPointF value = graph.valuePointFromDiagramPoint(pixel, &index);
    QCOMPARE(index, 1);
    QVERIFY(qAbs(value.x() - 30) < 0.01);
    QVERIFY(qAbs(value.y() - 40) < 0.01);
}

void TestXyGraph::colorsShowOnlyAfterTheBitmapIsDropped()
{
    TestGraphWidget widget(QSize(120, 40), {{0, 1}, {10, 3}, {20, 2}});
    // Shown, as a grab of a hidden widget resizes it first.
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    const QImage first = grabImage(widget);
    QVERIFY(curvePixelCount(first) > 0);

    // New colours alone don't repaint: the cached bitmap is copied, so the grab still equals the
    // first.
    widget.setColors(QPen(Qt::red, 1), QBrush(Qt::blue), QPen(QColor()), -1);
    QCOMPARE(grabImage(widget), first);

    // Dropping the bitmap forces a redraw with the red pen and blue fill, so no green pixel
    // remains and the point (60, 30), under the line, is blue.
    widget.clearOffScreenBitmap();
    const QImage redrawn = grabImage(widget);
    QCOMPARE(curvePixelCount(redrawn), 0);
    QCOMPARE(QColor(redrawn.pixel(60, 30)).name(), QColor(Qt::blue).name()); // the fill under the line
}

void TestXyGraph::longSeriesKeepsFillAndSpikes()
{
    // 108,000 points of a slow wave over 101 columns, with one spike to the
    // top at x = 30,000 and a dip to the bottom at x = 45,000.
    QVector<QPointF> points;
    for (int i = 0; i < 108000; ++i)
        points << QPointF(i, i == 30000 ? 100 : i == 45000 ? 0 : 50 + 10 * std::sin(i / 300.0));
    TestGraphWidget widget(QSize(101, 61), points);
    widget.setColors(QPen(kCurve, 2), QBrush(Qt::blue), QPen(Qt::black, 2), -1);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    const QImage image = grabImage(widget);

    // Each of the 108,000 values keeps its own polyline point; none is dropped even at more than a
    // thousand per column.
    QCOMPARE(widget.graph->polylinePoints().size(), size_t(108000));
    // The spike reaches the top row in its column, the dip the bottom row.
    const int spike = int(widget.graph->polylinePoints().at(30000).x());
    const int dip = int(widget.graph->polylinePoints().at(45000).x());
    QCOMPARE(widget.graph->polylinePoints().at(30000).y(), 0.0);
    // The spike's column and the next are both checked, as the pixel x is truncated to int.
    QVERIFY(isCurve(image.pixel(spike, 0)) || isCurve(image.pixel(spike + 1, 0)));
    QVERIFY(isCurve(image.pixel(dip, 59)) || isCurve(image.pixel(dip + 1, 59)));
    // Ten columns right of the spike the top row holds no curve, so the spike stays narrow.
    QVERIFY(!isCurve(image.pixel(spike + 10, 0)));
    // The area under the line is filled all along, away from the dip.
    for (int x = 8; x < 95; x += 7) {
        // Columns within 3 of the dip are skipped, where the line itself passes through row 58.
        if (qAbs(x - dip) > 3)
            QCOMPARE(QColor(image.pixel(x, 58)).name(), QColor(Qt::blue).name());
    }
}

void TestXyGraph::emptyGraphDrawsNothing()
{
    TestGraphWidget widget(QSize(50, 30));
    // A current x on an empty graph must not emit currentGraphPointChangedSignal; every pixel
    // stays background, yet the offscreen bitmap is still made.
    widget.graph->setCurrentXValue(3);
    QSignalSpy current(&widget, &VXyGraphWidget::currentGraphPointChangedSignal);
    const QImage image = grabImage(widget);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            QCOMPARE(QColor(image.pixel(x, y)), kBackground);
    QCOMPARE(current.count(), 0);
    QVERIFY(widget.hasOffScreenBitmap());
}

void TestXyGraph::positionLayerReportsTheCurrentPoint()
{
    TestGraphWidget widget(QSize(101, 51), {{0, 0}, {50, 10}, {100, 5}});
    QSignalSpy current(&widget, &VXyGraphWidget::currentGraphPointChangedSignal);
    widget.graph->setCurrentXValue(49);
    grabImage(widget);
    // One emission for this paint.
    QCOMPARE(current.count(), 1);
    // x = 49 of 100 over 101 pixels; y of the point at 50, the top of the curve.
    const QPointF point = current.takeFirst().at(0).toPointF();
    QVERIFY(qAbs(point.x() - 49 * 1.01) < 0.01);
    QCOMPARE(point.y(), 0.0);

    // Later paints copy the cached curve and report again.
    widget.graph->setCurrentXValue(100);
    grabImage(widget);
    // takeFirst emptied the spy, so a count of 1 is this paint's emission alone; x = 100 maps to
    // 100 * 1.01 = 101.
    QCOMPARE(current.count(), 1);
    QVERIFY(qAbs(current.takeFirst().at(0).toPointF().x() - 101) < 0.01);
}

void TestXyGraph::pointByPointDrawsDots()
{
    TestGraphWidget widget(QSize(101, 21), {{0, 1}, {50, 1}, {100, 1}});
    widget.setDrawingMethod(VXyGraph::DrawingMethodPointByPoint, 0);
    // Constant y = 1 maps to the middle row, 10. A dot must sit at the point at x = 50 and nothing
    // at pixel 25, between points.
    const QImage image = grabImage(widget);
    QVERIFY(isCurve(image.pixel(50, 10)));
    QVERIFY(!isCurve(image.pixel(25, 10)));
}

void TestXyGraph::clickGivesClickedOnly()
{
    TestGraphWidget widget(QSize(101, 21), {{0, 1}, {50, 2}, {100, 1}});
    grabImage(widget);
    QSignalSpy clicked(&widget, &VXyGraphWidget::diagramClicked);
    QSignalSpy begin(&widget, &VXyGraphWidget::diagramDragBegin);
    QSignalSpy move(&widget, &VXyGraphWidget::diagramDragMove);
    QSignalSpy end(&widget, &VXyGraphWidget::diagramDragEnd);
    QSignalSpy over(&widget, &VXyGraphWidget::diagramMouseOver);

    // Press and release at one spot give only diagramClicked: the widget point, the value point
    // (60 / 1.01, about 59.4) and index 1.
    sendMouse(widget, QEvent::MouseButtonPress, QPoint(60, 10), Qt::LeftButton);
    sendMouse(widget, QEvent::MouseButtonRelease, QPoint(60, 10), Qt::NoButton);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.first().at(2).toInt(), 1);
    QCOMPARE(clicked.first().at(0).toPointF(), QPointF(60, 10));
    QVERIFY(qAbs(clicked.first().at(1).toPointF().x() - 60 / 1.01) < 0.01);
    QCOMPARE(begin.count() + move.count() + end.count() + over.count(), 0);

    // Afterwards a move without the button is a mouse-over.
    sendMouse(widget, QEvent::MouseMove, QPoint(95, 10), Qt::NoButton);
    QCOMPARE(over.count(), 1);
    // Pixel 95 is about x = 94, and index 2 is expected, the point at x = 100.
    QCOMPARE(over.first().at(2).toInt(), 2);
    QCOMPARE(move.count(), 0);
}

void TestXyGraph::dragSignalsInOrderWithClosedHand()
{
    TestGraphWidget widget(QSize(101, 21), {{0, 1}, {50, 2}, {100, 1}});
    grabImage(widget);
    QStringList order;
    // Each signal is logged with the override cursor shape at that moment, so the test checks both
    // the order and the cursor.
    auto cursorShape = []() {
        return QApplication::overrideCursor() ? QString::number(QApplication::overrideCursor()->shape())
                                              : QStringLiteral("none");
    };
    const QString closed = QString::number(Qt::ClosedHandCursor);
    connect(&widget, &VXyGraphWidget::diagramClicked,
            [&](QPointF, QPointF, int, const VXyGraph*) { order << "clicked " + cursorShape(); });
    connect(&widget, &VXyGraphWidget::diagramDragBegin, [&]() { order << "begin " + cursorShape(); });
    connect(&widget, &VXyGraphWidget::diagramDragMove,
            [&](QPointF, QPointF, int index, const VXyGraph*) { order << QString("move %1 ").arg(index) + cursorShape(); });
    connect(&widget, &VXyGraphWidget::diagramDragEnd, [&]() { order << "end " + cursorShape(); });

    // The click comes first with no override cursor. The first held move begins the drag under a
    // closed hand, each move reports its index, and the end is emitted after the override is
    // removed.
    sendMouse(widget, QEvent::MouseButtonPress, QPoint(10, 10), Qt::LeftButton);
    sendMouse(widget, QEvent::MouseMove, QPoint(40, 10), Qt::LeftButton);
    sendMouse(widget, QEvent::MouseMove, QPoint(90, 10), Qt::LeftButton);
    sendMouse(widget, QEvent::MouseButtonRelease, QPoint(90, 10), Qt::NoButton);

    QCOMPARE(order, QStringList({"clicked none", "begin " + closed, "move 1 " + closed, "move 2 " + closed,
                                 "end none"}));
    QVERIFY(!QApplication::overrideCursor());
    // After the release no override cursor remains, and the widget's own cursor is the pointing
    // hand.
    QCOMPARE(widget.cursor().shape(), Qt::PointingHandCursor);
}

void TestXyGraph::clickIndexFromTheWidget_data()
{
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("index");
    QTest::newRow("left edge of a series") << 3 << 1;
    QTest::newRow("one point") << 1 << -1;
    QTest::newRow("no point") << 0 << -1;
}

void TestXyGraph::clickIndexFromTheWidget()
{
    QFETCH(int, points);
    QFETCH(int, index);
    QVector<QPointF> values;
    for (int i = 0; i < points; ++i)
        values << QPointF(i * 50, 1);
    TestGraphWidget widget(QSize(101, 21), values);
    widget.setPadding(VPadding(4, 4, 4, 4));
    grabImage(widget);
    QSignalSpy clicked(&widget, &VXyGraphWidget::diagramClicked);
    // With 4 pixels of padding, x = 4 is the left edge of the plot: 1 is expected for three points
    // and -1 for fewer than two.
    sendMouse(widget, QEvent::MouseButtonPress, QPoint(4, 10), Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.first().at(2).toInt(), index);
    // The fourth argument is the graph under the click.
    QCOMPARE(clicked.first().at(3).value<const VXyGraph*>(), widget.graph);
}

void TestXyGraph::widgetWithoutGraphsIgnoresTheMouse()
{
    // A widget with no graph added must ignore moves, press, drag and release: no signal and no
    // override cursor.
    struct Bare : VXyGraphWidget
    {
        void paintEvent(QPaintEvent*) override { draw(); }
    } widget;
    widget.resize(40, 20);
    QSignalSpy clicked(&widget, &VXyGraphWidget::diagramClicked);
    QSignalSpy begin(&widget, &VXyGraphWidget::diagramDragBegin);
    QSignalSpy over(&widget, &VXyGraphWidget::diagramMouseOver);
    sendMouse(widget, QEvent::MouseMove, QPoint(5, 5), Qt::NoButton);
    sendMouse(widget, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton);
    sendMouse(widget, QEvent::MouseMove, QPoint(9, 5), Qt::LeftButton);
    sendMouse(widget, QEvent::MouseButtonRelease, QPoint(9, 5), Qt::NoButton);
    QCOMPARE(clicked.count() + begin.count() + over.count(), 0);
    QVERIFY(!QApplication::overrideCursor());
    // It still paints its background.
    QCOMPARE(QColor(grabImage(widget).pixel(20, 10)), kBackground);
}

void TestXyGraph::visibilityFollowsShowAndHide()
{
    TestGraphWidget widget(QSize(40, 20), {{0, 1}, {1, 2}});
    // Show then hide must give exactly two emissions, true then false.
    QSignalSpy visible(&widget, &VXyGraphWidget::diagramVisibiltyChanged);
    widget.show();
    widget.hide();
    QCOMPARE(visible.count(), 2);
    QCOMPARE(visible.at(0).at(0).toBool(), true);
    QCOMPARE(visible.at(1).at(0).toBool(), false);
}

MW_TEST_MAIN(TestXyGraph)
#include "tst_xygraph.moc"
