/*
 * Tests the speed, distance and elevation graph widgets on tracks built by the shared fixtures.
 * Speed and distance plot one point per fix, with x equal to the fix's index, flag filler fixes
 * and draw inside a 4-pixel margin. Elevation keeps only valid fixes, placed at their media time
 * with an error band from vertical dilution, and starts its y axis at zero once the track's worst
 * dilution exceeds the first threshold. Further cases cover an empty track, whose widgets paint
 * black, and the current value read before, inside and after the series.
 */
#include "GpsViewFixtures.h"

#include <GpsGraphDistanceTravelled.h>
#include <GpsGraphElevation.h>
#include <GpsGraphSpeed.h>
#include <MwTestSupport.h>

#include <QImage>
#include <memory>

using namespace GpsViewFixtures;

class TestGpsGraphs : public QObject
{
    Q_OBJECT

private slots:
    void speedAndDistanceHaveOnePointPerFix_data();
    void speedAndDistanceHaveOnePointPerFix();
    void elevationHoldsOnlyValidFixes();
    void elevationFromZeroAboveTheFirstDilutionThreshold_data();
    void elevationFromZeroAboveTheFirstDilutionThreshold();
    void emptyTrack();
    void currentValueBeforeAndAfterTheSeries_data();
    void currentValueBeforeAndAfterTheSeries();
};

void TestGpsGraphs::speedAndDistanceHaveOnePointPerFix_data()
{
    QTest::addColumn<bool>("distanceGraph");
    QTest::newRow("speed") << false;
    QTest::newRow("distance") << true;
}

void TestGpsGraphs::speedAndDistanceHaveOnePointPerFix()
{
    QFETCH(bool, distanceGraph);
    // The third fix is not valid and has neither speed nor distance.
    VGpsTrack track;
    // The last fix is marked filler, which the loop below expects only at index 4.
    fillTrack(track, {{0, 4, 100, 0, 1},
                      {1, 8, 110, 10, 1},
                      {2, -9999, 120, -9999, 1, false},
                      {3, 6, 130, 30, 1},
                      {4, 2, 140, 40, 1, true, true}});
    std::unique_ptr<GpsGraphWidget> graph;
    if (distanceGraph)
        graph.reset(new GpsGraphDistanceTravelled);
    else
        graph.reset(new GpsGraphSpeed);
    // 108 × 58 minus a 4-pixel margin on every side leaves the 100 × 50 diagram rectangle checked
    // below.
    graph->resize(108, 58);
    graph->setTrack(&track);
    QCOMPARE(graph->track(), &track);

    const QVector<DataPoint>& points = graph->graph()->data();
    QCOMPARE(points.size(), track.count());
    for (int i = 0; i < track.count(); ++i) {
        QCOMPARE(points.at(i).x(), float(i));
        QCOMPARE(points.at(i).y(), float(distanceGraph ? track.at(i).distanceTravelled() : track.at(i).speed()));
        QCOMPARE(points.at(i).isFiller(), i == 4);
        QCOMPARE(points.at(i).error(), 0.0f);
    }

    graph->grab();
    const QRect rect = graph->diagramRect();
    QCOMPARE(rect, QRect(4, 4, 100, 50));
    const auto& pixels = graph->graph()->polylinePoints();
    // Point 2, the invalid fix, lands on the bottom edge; the largest value (speed 8 at point 1,
    // or distance 40 at point 4) lands on the top edge.
    QCOMPARE(pixels.at(2).y(), double(rect.bottom()));
    QCOMPARE(pixels.at(distanceGraph ? 4 : 1).y(), double(rect.top()));

    // clearData drops the track, the series and the cached off-screen bitmap together.
    graph->clearData();
    QVERIFY(!graph->track());
    QCOMPARE(graph->graph()->count(), 0);
    QVERIFY(!graph->hasOffScreenBitmap());
}

void TestGpsGraphs::elevationHoldsOnlyValidFixes()
{
    VGpsTrack track;
    QVector<Fix> fixes = lateElevationFixes();
    fixes[5].valid = false; // a gap in the middle as well
    fillTrack(track, fixes);

    GpsGraphElevation graph;
    graph.setTrack(&track);
    const QVector<DataPoint>& points = graph.graph()->data();
    // The series leaves out the fixture's first two fixes and fix 5, invalidated above, so point i
    // maps to these track indices.
    const QVector<int> expected = {2, 3, 4, 6, 7, 8, 9};
    QCOMPARE(points.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        const VGpsData& fix = track.at(expected.at(i));
        QCOMPARE(points.at(i).x(), float(fix.mediaTime().timeInSeconds()));
        QCOMPARE(points.at(i).y(), float(fix.altitude()));
        // Each point's error is the vertical dilution scaled: 1.5 × 20 = 30 for every fix here.
        QCOMPARE(points.at(i).error(), float(1.5 * 20));
        QCOMPARE(graph.trackIndexOfPoint(i), expected.at(i));
    }
    QCOMPARE(graph.trackIndexOfPoint(-1), -1);
    QCOMPARE(graph.trackIndexOfPoint(expected.size()), -1);
    QCOMPARE(graph.highestVerticalDilution(), 1.5);
}

void TestGpsGraphs::elevationFromZeroAboveTheFirstDilutionThreshold_data()
{
    QTest::addColumn<double>("worstDilution");
    QTest::addColumn<bool>("fromZero");
    // The vertical thresholds are 17, 20 and 25.
    QTest::newRow("within the first") << 17.0 << false;
    // 17.0 sits exactly on the first threshold and keeps the normalised axis; anything above it,
    // even beyond the last threshold, starts from zero.
    QTest::newRow("above the first") << 17.5 << true;
    QTest::newRow("above the last") << 30.0 << true;
}

void TestGpsGraphs::elevationFromZeroAboveTheFirstDilutionThreshold()
{
    QFETCH(double, worstDilution);
    QFETCH(bool, fromZero);

    VGpsTrack track;
    QVector<Fix> fixes = lateElevationFixes();
    // Fix 0 is one of the invalid fixes the series skips, yet its dilution still sets the track's
    // highest value.
    fixes[0].verticalDilution = worstDilution; // an invalid fix counts as well
    fillTrack(track, fixes);

    GpsGraphElevation graph;
    graph.resize(108, 58);
    graph.setMinimumRange(200);
    QCOMPARE(graph.minimumRange(), 200.0);
    graph.setTrack(&track);
    QCOMPARE(graph.highestVerticalDilution(), worstDilution);
    // normalizationY is 0 for an axis starting at zero and 1 for one fitted to the data; x stays
    // at 0 in both cases.
    QCOMPARE(graph.graph()->normalizationY(), fromZero ? 0.0f : 1.0f);
    QCOMPARE(graph.graph()->normalizationX(), 0.0f);

    graph.grab();
    const VXyGraph::DrawingConfig_t& config = graph.graph()->drawingConfig();
    QCOMPARE(config.originY, fromZero ? 0.0f : 320.0f);
    // 49 pixels from top to bottom. From zero, the span is the highest altitude
    // (390 m); normalised, the minimum range of 200 m is larger than the 70 m
    // between the extremes.
    QCOMPARE(config.scaleY, fromZero ? 49.0f / 390.0f : 49.0f / 200.0f);
    const auto& pixels = graph.graph()->polylinePoints();
    const double extent = pixels.front().y() - pixels.back().y();
    // The first elevation point is at 320 m and the last at 390 m, so their pixel distance is 70 ×
    // scaleY: about 8.8 pixels from zero and 17.15 normalised.
    QVERIFY2(qAbs(extent - 70 * config.scaleY) < 0.01, qPrintable(QString::number(extent)));
}

void TestGpsGraphs::emptyTrack()
{
    VGpsTrack track;
    GpsGraphElevation elevation;
    GpsGraphSpeed speed;
    elevation.resize(60, 30);
    speed.resize(60, 30);
    elevation.setTrack(&track);
    speed.setTrack(&track);
    QCOMPARE(elevation.graph()->count(), 0);
    QCOMPARE(speed.graph()->count(), 0);
    QCOMPARE(elevation.highestVerticalDilution(), 0.0);
    QCOMPARE(track.rangeForDilution(elevation.highestVerticalDilution(), false), 0);
    // Both widgets must still paint without data; the centre and the corner of the 60 × 30 widget
    // stay black.
    for (QWidget* widget : {static_cast<QWidget*>(&elevation), static_cast<QWidget*>(&speed)}) {
        const QImage image = widget->grab().toImage();
        QCOMPARE(image.pixelColor(30, 15), QColor(Qt::black));
        QCOMPARE(image.pixelColor(0, 0), QColor(Qt::black));
    }
}

void TestGpsGraphs::currentValueBeforeAndAfterTheSeries_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<float>("speed");
    QTest::addColumn<float>("altitude");
    // Before the first fix the current point takes the first values (speed 2, 320 m); after the
    // last fix it takes the last ones (11, 390 m).
    QTest::newRow("before") << -4.0 << 2.0f << 320.0f;
    QTest::newRow("inside") << 4.2 << 6.0f << 340.0f;
    QTest::newRow("after") << 60.0 << 11.0f << 390.0f;
}

void TestGpsGraphs::currentValueBeforeAndAfterTheSeries()
{
    QFETCH(double, seconds);
    QFETCH(float, speed);
    QFETCH(float, altitude);

    VGpsTrack track;
    fillTrack(track, lateElevationFixes());
    GpsGraphSpeed speedGraph;
    GpsGraphElevation elevationGraph;
    speedGraph.setTrack(&track);
    elevationGraph.setTrack(&track);
    speedGraph.setCurrentXValue(seconds);
    elevationGraph.setCurrentXValue(seconds);
    QCOMPARE(speedGraph.graph()->currentPoint().y(), speed);
    QCOMPARE(elevationGraph.graph()->currentPoint().y(), altitude);
    // The stored x value keeps the requested time even outside the series, while the current point
    // is held at the series' ends.
    QCOMPARE(speedGraph.graph()->currentXValue(), float(seconds));
}

MW_TEST_MAIN(TestGpsGraphs)
#include "tst_gpsgraphs.moc"
