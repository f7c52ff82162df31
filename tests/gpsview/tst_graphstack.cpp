/*
 * Tests the stack of speed, elevation and distance graphs together with its labels, overlay and
 * checkmarks. Each test fills the shared mTrack and builds a fresh stack through makeShownStack,
 * which shows it and draws it once so pixelOf can read polyline pixels. The test then drives the
 * stack by media time, by preference changes or by synthesized mouse events. The checks cover
 * label texts across units and locales, "No Data" and "--" for filler and unset values, the side
 * on which the overlay draws mouse-over texts, which graph moves the position line, delayed
 * content signals after toggles, checkmark icons, and the media times that clicks and drags
 * report. init resets the default locale and the units preference before each test, and cleanup
 * destroys the stack.
 */
#include "GpsViewFixtures.h"

#include <MwContrast.h>
#include <GpsGraphDistanceTravelled.h>
#include <GpsGraphElevation.h>
#include <GpsGraphSpeed.h>
#include <GpsGraphStack.h>
#include <GraphStackOverlay.h>
#include <MwContrast.h>
#include <MwTestSupport.h>
#include <VAppSettings.h>

#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QToolButton>

using namespace GpsViewFixtures;

namespace
{
// The user preference key the stack follows for metric units; tests flip it through VAppSettings.
const char kMetric[] = "metricUnits";

// Three fixes with the same values, a second apart.
QVector<Fix> steadyFixes(double speed, double altitude, double distance)
{
    return {{1, speed, altitude, distance, 1}, {2, speed, altitude, distance, 1}, {3, speed, altitude, distance, 1}};
}

QStringList labelTexts(const GpsGraphStack& stack, const char* kind)
{
    // Object names are built as m<Quantity><kind>Label, for example mElevationUnitsLabel, and the
    // texts come back in speed, elevation, distance order to match the expected three-item lists.
    QStringList texts;
    for (const char* quantity : {"Speed", "Elevation", "Distance"})
        texts << stack.findChild<QLabel*>(QStringLiteral("m%1%2Label").arg(quantity, kind))->text();
    return texts;
}

void sendMouse(QWidget* widget, QEvent::Type type, const QPointF& pos)
{
    // A press carries the left button and holds it; a move has no button of its own but keeps the
    // left one held; a release reports the left button with none left held.
    const bool move = type == QEvent::MouseMove;
    QMouseEvent event(type, pos, widget->mapToGlobal(pos.toPoint()), move ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton),
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// The pixel of a point of a graph's series, after the graph has been drawn.
QPointF pixelOf(const GpsGraphWidget* graph, int point)
{
    return graph->graph()->polylinePoints().at(size_t(point));
}

// Columns holding white (text) pixels in rows top to bottom, away from the line at lineX.
QList<int> whiteColumns(const QImage& image, int top, int bottom, int lineX)
{
    QList<int> columns;
    for (int x = 0; x < image.width(); ++x) {
        // The three columns around the position line are skipped so the white line is never taken
        // for text.
        if (qAbs(x - lineX) <= 1)
            continue;
        for (int y = qMax(0, top); y <= qMin(bottom, image.height() - 1); ++y) {
            // A pixel brighter than mid-grey counts as text. One hit is enough, so each column is
            // listed once and in ascending order, letting callers take the first and last as the
            // text's outer edges.
            if (qGray(image.pixel(x, y)) > 128) {
                columns << x;
                break;
            }
        }
    }
    return columns;
}
} // namespace

class TestGraphStack : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void labels_data();
    void labels();
    void preferenceChangesAllLabelsAtOnce();
    void fillerFixShowsNoData();
    void unsetValuesReadAsNotAvailable_data();
    void unsetValuesReadAsNotAvailable();
    void mouseOverTextsSide_data();
    void mouseOverTextsSide();
    void positionLineFollowsTheFirstVisibleGraph();
    void toggleAnnouncesTheNewContentsLater();
    void checkmarkPictures();
    void clickAndDragReportTheFixUnderTheMouse_data();
    void clickAndDragReportTheFixUnderTheMouse();
    void withoutTrackClicksAreIgnored();

private:
    GpsGraphStack* makeShownStack(VGpsTrack* track);
    // Owns the stack under test; it is reset in cleanup, so no stack from one test sees the track
    // refilled by the next.
    std::unique_ptr<GpsGraphStack> mStack;
    VGpsTrack mTrack;
};

void TestGraphStack::init()
{
    // Numbers as the C locale writes them unless a test chooses another.
    QLocale::setDefault(QLocale::c());
    // Every test starts with English units unless it changes the preference itself.
    VAppSettings::setUserPreferenceValue(QString::fromLatin1(kMetric), false);
}

void TestGraphStack::cleanup()
{
    mStack.reset();
    QLocale::setDefault(QLocale::c());
}

GpsGraphStack* TestGraphStack::makeShownStack(VGpsTrack* track)
{
    mStack.reset(new GpsGraphStack);
    // The pixel positions and text baselines the tests compute depend on this size.
    mStack->resize(300, 202);
    // A null track leaves the stack empty, as the click test without a track needs.
    if (track)
        mStack->setTrack(track);
    mStack->show();
    // On failure the caller gets null, and its QVERIFY stops the test.
    if (!QTest::qWaitForWindowExposed(mStack.get()))
        return nullptr;
    // Draw every graph once, so that their scales are known.
    mStack->grab();
    return mStack.get();
}

void TestGraphStack::labels_data()
{
    QTest::addColumn<bool>("metric");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<QStringList>("units");
    QTest::addColumn<QStringList>("mouseOver");

    const QStringList english = {"MPH", "FT", "MI"};
    const QStringList metric = {"KPH", "M", "KM"};
    // Steady fixes of 10 m/s, 1000.4 m and 1609.344 m give 10 × 3.6 = 36.0 kph or about 22.4 mph,
    // 1000 m or about 3282 ft, and 1.6 km or exactly 1.0 mi.
    QTest::newRow("english") << false << "C" << QStringList{"22.4", "3282", "1.0"} << english
                             << QStringList{"22.4 mph", "3282 ft", "1.0 mi"};
    QTest::newRow("metric") << true << "C" << QStringList{"36.0", "1000", "1.6"} << metric
                            << QStringList{"36.0 kph", "1000 m", "1.6 km"};
    // The German locale also groups thousands.
    QTest::newRow("english, de") << false << "de_DE" << QStringList{"22,4", "3.282", "1,0"} << english
                                 << QStringList{"22,4 mph", "3.282 ft", "1,0 mi"};
    QTest::newRow("metric, de") << true << "de_DE" << QStringList{"36,0", "1.000", "1,6"} << metric
                                << QStringList{"36,0 kph", "1.000 m", "1,6 km"};
}

void TestGraphStack::labels()
{
    QFETCH(bool, metric);
    QFETCH(QString, locale);
    QFETCH(QStringList, numbers);
    QFETCH(QStringList, units);
    QFETCH(QStringList, mouseOver);

    QLocale::setDefault(QLocale(locale));
    fillTrack(mTrack, steadyFixes(10, 1000.4, 1609.344));
    GpsGraphStack* stack = makeShownStack(&mTrack);
    QVERIFY(stack);
    // Until a media time is set, the numbers show the 00.0 placeholder.
    QCOMPARE(labelTexts(*stack, "Number"), QStringList({"00.0", "00.0", "00.0"}));

    stack->setUnitsToMetric(metric);
    // All three fixes carry the same values, so any time within the track gives the same numbers.
    stack->setMediaTime(2);
    QCOMPARE(stack->mediaTime(), 2.0f);
    QCOMPARE(labelTexts(*stack, "Title"), QStringList({"SPEED", "ELEVATION", "DISTANCE"}));
    QCOMPARE(labelTexts(*stack, "Number"), numbers);
    QCOMPARE(labelTexts(*stack, "Units"), units);

    QString speed, elevation, distance;
    // The pixel of the middle fix on the speed graph yields mouse-over texts with lower-case
    // units.
    const QPointF middle = pixelOf(stack->graph(GpsGraphStack::SpeedGraph), 1);
    stack->getGraphMouseOverLabels(middle.toPoint(), speed, elevation, distance);
    QCOMPARE(QStringList({speed, elevation, distance}), mouseOver);
}

void TestGraphStack::preferenceChangesAllLabelsAtOnce()
{
    // Before a track only the stored flag changes.
    GpsGraphStack idle;
    VAppSettings::setUserPreferenceValue(QString::fromLatin1(kMetric), true);
    // The stack already reports the new flag, yet without a track its units and numbers stay at
    // the English placeholders.
    QVERIFY(idle.unitsAreMetric());
    QCOMPARE(labelTexts(idle, "Units"), QStringList({"MPH", "FT", "MI"}));
    QCOMPARE(labelTexts(idle, "Number"), QStringList({"00.0", "00.0", "00.0"}));
    VAppSettings::setUserPreferenceValue(QString::fromLatin1(kMetric), false);

    fillTrack(mTrack, steadyFixes(10, 1000.4, 1609.344));
    GpsGraphStack* stack = makeShownStack(&mTrack);
    QVERIFY(stack);
    QVERIFY(!stack->unitsAreMetric());
    stack->setMediaTime(3);
    QCOMPARE(labelTexts(*stack, "Number"), QStringList({"22.4", "3282", "1.0"}));

    // With a track, changing the preference relabels all numbers and units at once and keeps the
    // media time.
    VAppSettings::setUserPreferenceValue(QString::fromLatin1(kMetric), true);
    QCOMPARE(labelTexts(*stack, "Number"), QStringList({"36.0", "1000", "1.6"}));
    QCOMPARE(labelTexts(*stack, "Units"), QStringList({"KPH", "M", "KM"}));
    QCOMPARE(stack->mediaTime(), 3.0f);

    // Other keys are ignored.
    VAppSettings::setUserPreferenceValue(QStringLiteral("someOtherKey"), false);
    QCOMPARE(labelTexts(*stack, "Units"), QStringList({"KPH", "M", "KM"}));
}

void TestGraphStack::fillerFixShowsNoData()
{
    QVector<Fix> fixes = steadyFixes(10, 500, 100);
    // A fourth fix at 12 m/s lets the second lookup below read about 26.8 mph from a normal point.
    fixes.append({4, 12, 510, 120, 1});
    // Fix 1, the point under the mouse in the first lookup, is a filler, so all three mouse-over
    // texts read No Data.
    fixes[1].filler = true;
    fillTrack(mTrack, fixes);
    GpsGraphStack* stack = makeShownStack(&mTrack);
    QVERIFY(stack);
    const GpsGraphWidget* speedGraph = stack->graph(GpsGraphStack::SpeedGraph);

    QString speed, elevation, distance;
    stack->getGraphMouseOverLabels(pixelOf(speedGraph, 1).toPoint(), speed, elevation, distance);
    QCOMPARE(QStringList({speed, elevation, distance}), QStringList({"No Data", "No Data", "No Data"}));
    stack->getGraphMouseOverLabels(pixelOf(speedGraph, 3).toPoint(), speed, elevation, distance);
    QCOMPARE(speed, QStringLiteral("26.8 mph"));

    // A track of one fix has no point to look up.
    fillTrack(mTrack, {{1, 10, 500, 0, 1}});
    stack->setTrack(&mTrack);
    // Drawing again recomputes the pixel mapping for the one-fix track before the lookup.
    stack->grab();
    stack->getGraphMouseOverLabels(QPoint(150, 20), speed, elevation, distance);
    QCOMPARE(QStringList({speed, elevation, distance}), QStringList({"No Data", "No Data", "No Data"}));
}

void TestGraphStack::unsetValuesReadAsNotAvailable_data()
{
    QTest::addColumn<bool>("metric");
    QTest::newRow("metric") << true;
    QTest::newRow("english") << false;
}

// A track without altitude (the fixes hold the "not set" marker): the labels
// and the mouse-over texts show "--" for it, never the marker or its
// conversion; the values the fixes have still show.
void TestGraphStack::unsetValuesReadAsNotAvailable()
{
    QFETCH(bool, metric);
    // Altitude holds the not-set marker in every fix, while speed and distance stay set.
    fillTrack(mTrack, steadyFixes(10, -9999.0, 100));
    GpsGraphStack* stack = makeShownStack(&mTrack);
    QVERIFY(stack);
    stack->setUnitsToMetric(metric);
    stack->setMediaTime(2);
    const QStringList numbers = labelTexts(*stack, "Number");
    QCOMPARE(numbers.value(1), QStringLiteral("--"));
    MwTest::saveLook(stack, metric ? QStringLiteral("graphs-no-altitude-metric") : QStringLiteral("graphs-no-altitude"));
    QVERIFY(numbers.value(0) != QLatin1String("--") && numbers.value(2) != QLatin1String("--"));

    QString speed, elevation, distance;
    stack->getGraphMouseOverLabels(pixelOf(stack->graph(GpsGraphStack::SpeedGraph), 1).toPoint(), speed,
                                   elevation, distance);
    QCOMPARE(elevation, QStringLiteral("--"));
    for (const QString& text : QStringList{numbers.join(QLatin1Char(' ')), speed, elevation, distance}) {
        // These strings cover the marker and its conversion to feet, with and without digit
        // grouping, in any of the labels or mouse-over texts.
        QVERIFY2(!text.contains(QLatin1String("9999")) && !text.contains(QLatin1String("9,999"))
                     && !text.contains(QLatin1String("32805")) && !text.contains(QLatin1String("32,805")),
                 qPrintable(text));
    }
}

void TestGraphStack::mouseOverTextsSide_data()
{
    QTest::addColumn<int>("where"); // -1 left half, 0 exact middle, 1 right half
    QTest::addColumn<bool>("textsRight");
    QTest::newRow("left half") << -1 << true;
    QTest::newRow("exact middle") << 0 << true;
    QTest::newRow("right half") << 1 << false;
}

void TestGraphStack::mouseOverTextsSide()
{
    QFETCH(int, where);
    QFETCH(bool, textsRight);

    fillTrack(mTrack, steadyFixes(10, 1000.4, 1609.344));
    GpsGraphStack* stack = makeShownStack(&mTrack);
    QVERIFY(stack);
    GraphStackOverlay* overlay = stack->overlay();
    // The overlay covers exactly the frame holding the graphs, so overlay and frame coordinates
    // agree.
    QCOMPARE(overlay->geometry(), stack->findChild<QFrame*>("mGraphsFrame")->geometry());
    const int middle = overlay->width() / 2;
    // The mouse sits 60 pixels left of the middle, on it, or 60 pixels right of it; the exact
    // middle still puts the texts to the right.
    const int x = middle + where * 60;

    QImage image(overlay->size(), QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    overlay->drawMouseOverAt(painter, QPoint(x, 10));
    painter.end();

    for (int graph = 0; graph < GpsGraphStack::GraphCount; ++graph) {
        // Each graph's text is looked for in the 13 rows ending 5 pixels above the bottom of its
        // frame.
        const int baseline = stack->graphFrame(GpsGraphStack::Graph_t(graph))->geometry().bottom() - 5;
        const QList<int> columns = whiteColumns(image, baseline - 12, baseline, x);
        QVERIFY2(!columns.isEmpty(), "no text drawn");
        if (textsRight)
            QVERIFY2(columns.first() > x, qPrintable(QString::number(columns.first())));
        else
            QVERIFY2(columns.last() < x, qPrintable(QString::number(columns.last())));
    }
    // The line itself runs from the margin to the margin.
    QVERIFY(qGray(image.pixel(x, 4)) > 128);
    QVERIFY(qGray(image.pixel(x, overlay->height() - 4)) > 128);
    QVERIFY(qGray(image.pixel(x, 2)) < 128);
}

void TestGraphStack::positionLineFollowsTheFirstVisibleGraph()
{
    fillTrack(mTrack, lateElevationFixes());
    GpsGraphStack* stack = makeShownStack(&mTrack);
    QVERIFY(stack);
    GraphStackOverlay* overlay = stack->overlay();
    const GpsGraphWidget* speedGraph = stack->graph(GpsGraphStack::SpeedGraph);
    const GpsGraphWidget* elevationGraph = stack->graph(GpsGraphStack::ElevationGraph);

    // Converts a time to the pixel column the given graph uses, truncated to int as positionLineX
    // is compared.
    auto expectedX = [](const GpsGraphWidget* graph, float seconds) {
        return int(graph->graph()->graphPointFromValuePoint(DataPoint(seconds, 0, false, 0)).x());
    };

    stack->setMediaTime(5);
    // QTRY_COMPARE polls, since the line may only move once pending events run.
    QTRY_COMPARE(overlay->positionLineX(), expectedX(speedGraph, 5));

    // The elevation series starts two seconds later, so its pixels differ.
    QVERIFY(expectedX(speedGraph, 6) != expectedX(elevationGraph, 6));
    // Hiding the speed graph makes elevation the first visible graph, whose own scale now sets the
    // line.
    QTest::mouseClick(stack->graphCheckmark(GpsGraphStack::SpeedGraph), Qt::LeftButton);
    QVERIFY(!stack->graphFrame(GpsGraphStack::SpeedGraph)->isVisible());
    stack->setMediaTime(6);
    QTRY_COMPARE(overlay->positionLineX(), expectedX(elevationGraph, 6));

    // With all three hidden the line stays, even when a hidden graph draws.
    QTest::mouseClick(stack->graphCheckmark(GpsGraphStack::ElevationGraph), Qt::LeftButton);
    QTest::mouseClick(stack->graphCheckmark(GpsGraphStack::DistanceGraph), Qt::LeftButton);
    const int before = overlay->positionLineX();
    stack->setMediaTime(9);
    stack->graph(GpsGraphStack::SpeedGraph)->grab();
    stack->graph(GpsGraphStack::DistanceGraph)->grab();
    QCoreApplication::processEvents();
    QCOMPARE(overlay->positionLineX(), before);

    // Showing the distance graph again lets it drive the line.
    QTest::mouseClick(stack->graphCheckmark(GpsGraphStack::DistanceGraph), Qt::LeftButton);
    stack->setMediaTime(8);
    QTRY_COMPARE(overlay->positionLineX(), expectedX(stack->graph(GpsGraphStack::DistanceGraph), 8));
}

void TestGraphStack::toggleAnnouncesTheNewContentsLater()
{
    fillTrack(mTrack, lateElevationFixes());
    GpsGraphStack* stack = makeShownStack(&mTrack);
    QVERIFY(stack);
    QSignalSpy contents(stack, &GpsGraphStack::signalContentsChanged);

    // One toggle step: the widget acted on, whether it is a checkmark that is clicked or a control
    // frame that is pressed, the graph affected, and whether that graph should be visible
    // afterwards.
    struct Toggle
    {
        QWidget* target;
        bool onCheckmark;
        GpsGraphStack::Graph_t graph;
        bool shownAfter;
    };
    const Toggle toggles[] = {
        {stack->graphCheckmark(GpsGraphStack::ElevationGraph), true, GpsGraphStack::ElevationGraph, false},
        {stack->graphControlFrame(GpsGraphStack::ElevationGraph), false, GpsGraphStack::ElevationGraph, true},
        {stack->graphControlFrame(GpsGraphStack::DistanceGraph), false, GpsGraphStack::DistanceGraph, false},
    };
    for (const Toggle& toggle : toggles) {
        if (toggle.onCheckmark)
            QTest::mouseClick(toggle.target, Qt::LeftButton);
        else
            QTest::mousePress(toggle.target, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
        // Visibility changes at once, but signalContentsChanged has not fired yet; it arrives
        // later, exactly once per toggle.
        QCOMPARE(stack->graphFrame(toggle.graph)->isVisible(), toggle.shownAfter);
        QCOMPARE(contents.count(), 0);
        QVERIFY(contents.wait(5000));
        QCOMPARE(contents.count(), 1);
        contents.clear();
        // A control frame toggles on press, so the release comes only after the signal, leaving no
        // button held for the next step.
        if (!toggle.onCheckmark)
            QTest::mouseRelease(toggle.target, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
    }
}

void TestGraphStack::checkmarkPictures()
{
    fillTrack(mTrack, lateElevationFixes());
    GpsGraphStack* stack = makeShownStack(&mTrack);
    QVERIFY(stack);
    QToolButton* checkmark = stack->graphCheckmark(GpsGraphStack::SpeedGraph);
    // Compares the 10 × 10 icon with a resource picture, both converted to one format so only
    // pixels count; the size check fails if the resource cannot be loaded.
    auto shows = [checkmark](const char* name) {
        const QImage::Format format = QImage::Format_ARGB32_Premultiplied;
        const QImage expected =
            QImage(QStringLiteral(":/module_gpsgraph/images/%1.png").arg(name)).convertToFormat(format);
        return expected.size() == QSize(10, 10)
            && checkmark->icon().pixmap(10, 10).toImage().convertToFormat(format) == expected;
    };
    QVERIFY(shows("graph_on_check_normal"));

    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(checkmark, &enter);
    QVERIFY(shows("graph_on_check_hover"));
    QTest::mousePress(checkmark, Qt::LeftButton);
    QVERIFY(shows("graph_on_check_active"));
    QTest::mouseRelease(checkmark, Qt::LeftButton);
    // Releasing toggles the graph off, and the icon shows the off picture in its normal state
    // rather than hover.
    QVERIFY(shows("graph_off_check_normal"));
    QApplication::sendEvent(checkmark, &enter);
    QVERIFY(shows("graph_off_check_hover"));
    QTest::mousePress(checkmark, Qt::LeftButton);
    QVERIFY(shows("graph_off_check_active"));
    QEvent leave(QEvent::Leave);
    // Leaving while pressed drops back to the normal off picture.
    QApplication::sendEvent(checkmark, &leave);
    QVERIFY(shows("graph_off_check_normal"));
    // The other checkmarks are untouched.
    QVERIFY(!stack->graphCheckmark(GpsGraphStack::ElevationGraph)->icon().isNull());
}

void TestGraphStack::clickAndDragReportTheFixUnderTheMouse_data()
{
    QTest::addColumn<int>("graph");
    QTest::addColumn<int>("clickPoint");
    QTest::addColumn<int>("dragPoint");
    QTest::addColumn<double>("clickTime");
    QTest::addColumn<double>("dragTime");
    // The elevation series starts at the third fix: its point 4 is fix 6.
    QTest::newRow("speed") << int(GpsGraphStack::SpeedGraph) << 6 << 3 << 6.0 << 3.0;
    QTest::newRow("elevation") << int(GpsGraphStack::ElevationGraph) << 4 << 1 << 6.0 << 3.0;
    QTest::newRow("distance") << int(GpsGraphStack::DistanceGraph) << 8 << 2 << 8.0 << 2.0;
}

void TestGraphStack::clickAndDragReportTheFixUnderTheMouse()
{
    QFETCH(int, graph);
    QFETCH(int, clickPoint);
    QFETCH(int, dragPoint);
    QFETCH(double, clickTime);
    QFETCH(double, dragTime);

    fillTrack(mTrack, lateElevationFixes());
    GpsGraphStack* stack = makeShownStack(&mTrack);
    QVERIFY(stack);
    GpsGraphWidget* widget = stack->graph(GpsGraphStack::Graph_t(graph));
    QStringList order;
    // The handlers record each signal in order; begin and end also record whether the overlay
    // shows its mouse-over.
    connect(stack, &GpsGraphStack::diagramClicked, [&](qreal t) { order << QString("clicked %1").arg(t); });
    connect(stack, &GpsGraphStack::diagramDragBegin, [&]() {
        order << QString("begin %1").arg(stack->overlay()->showMouseOver());
    });
    connect(stack, &GpsGraphStack::diagramDragMove, [&](qreal t) { order << QString("move %1").arg(t); });
    connect(stack, &GpsGraphStack::diagramDragEnd, [&]() {
        order << QString("end %1").arg(stack->overlay()->showMouseOver());
    });

    sendMouse(widget, QEvent::MouseButtonPress, pixelOf(widget, clickPoint));
    sendMouse(widget, QEvent::MouseButtonRelease, pixelOf(widget, clickPoint));
    // A press and release on one spot gives only a click, carrying the time of the fix under the
    // mouse, and moves the media time there.
    QCOMPARE(order, QStringList({QString("clicked %1").arg(clickTime)}));
    QCOMPARE(stack->mediaTime(), float(clickTime));

    order.clear();
    sendMouse(widget, QEvent::MouseButtonPress, pixelOf(widget, clickPoint));
    sendMouse(widget, QEvent::MouseMove, pixelOf(widget, dragPoint));
    sendMouse(widget, QEvent::MouseButtonRelease, pixelOf(widget, dragPoint));
    // A drag first reports the click at the press, then begins with the mouse-over hidden, moves
    // to the fix under the mouse, and ends with the mouse-over shown again.
    QCOMPARE(order, QStringList({QString("clicked %1").arg(clickTime), "begin 0",
                                 QString("move %1").arg(dragTime), "end 1"}));
    QCOMPARE(stack->mediaTime(), float(dragTime));
}

void TestGraphStack::withoutTrackClicksAreIgnored()
{
    GpsGraphStack* stack = makeShownStack(nullptr);
    QVERIFY(stack);
    QSignalSpy clicked(stack, &GpsGraphStack::diagramClicked);
    GpsGraphWidget* widget = stack->graph(GpsGraphStack::SpeedGraph);
    sendMouse(widget, QEvent::MouseButtonPress, QPointF(50, 20));
    sendMouse(widget, QEvent::MouseButtonRelease, QPointF(50, 20));
    // Without a track the click is dropped: no signal is sent, the media time stays 0 and the
    // placeholder numbers are unchanged.
    QCOMPARE(clicked.count(), 0);
    QCOMPARE(stack->mediaTime(), 0.0f);
    QCOMPARE(labelTexts(*stack, "Number"), QStringList({"00.0", "00.0", "00.0"}));

    // A track destroyed under the stack is forgotten.
    auto* doomed = new VGpsTrack;
    fillTrack(*doomed, lateElevationFixes());
    stack->setTrack(doomed);
    QCOMPARE(stack->track(), doomed);
    stack->grab();
    delete doomed;
    // The stack's track() reads null right after the delete, and a later press still sends no
    // click.
    QVERIFY(!stack->track());
    sendMouse(widget, QEvent::MouseButtonPress, QPointF(50, 20));
    QCOMPARE(clicked.count(), 0);
}

MW_TEST_MAIN(TestGraphStack)
#include "tst_graphstack.moc"
