/*
 * Builds the three graph widgets into the frames of the stack's form and keeps each quantity's
 * widgets in mParts, indexed by Graph_t. Graph signals are routed through the stack: a click or
 * drag maps a point index to a media time through the track, moves there and re-emits it, while
 * mouse-over only repaints the overlay. setTrack must come before setMediaTime, which moves each
 * graph's current value and rewrites the value row. An event filter on the checkmarks and control
 * frames toggles graphs, each toggle is followed by a delayed signalContentsChanged, and the
 * playhead line follows the first visible graph.
 */
#include "GpsGraphStack.h"

#include "GpsGraphDistanceTravelled.h"
#include "GpsGraphElevation.h"
#include "GpsGraphSpeed.h"
#include "GraphStackOverlay.h"
#include "ui_GpsGraphStack.h"

#include <VAppLocalizer.h>
#include <VAppSettings.h>
#include <VGeoUtils.h>
#include <VGpsTrack.h>
#include <VUiUtils.h>

#include <QResizeEvent>
#include <QIcon>
#include <QTimer>

// Registers the graph resources, which hold the style sheet and checkmark pictures; both the
// stack's constructor and the module's call it.
void mwInitGpsGraphResources()
{
    Q_INIT_RESOURCE(gpsgraph);
}

namespace
{
// This preference key is read once at construction and then watched by handleSettingChanged.
const char kMetricUnitsKey[] = "metricUnits";
// The show-or-hide notice waits for the layouts to settle.
constexpr int kShowHideNoticeMs = 100;
// Passed to the elevation graph as its least vertical range at construction.
constexpr double kElevationMinimumRangeMetres = 200.0;

// A 2-pixel solid pen with square caps and bevel joins, used for every graph's pens.
QPen graphPen(const QColor& color)
{
    return QPen(QBrush(color), 2.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

// Checkmark pictures by [shown][state].
const char* const kCheckmarkIcons[2][3] = {
    {":/module_gpsgraph/images/graph_off_check_normal.png", ":/module_gpsgraph/images/graph_off_check_hover.png",
     ":/module_gpsgraph/images/graph_off_check_active.png"},
    {":/module_gpsgraph/images/graph_on_check_normal.png", ":/module_gpsgraph/images/graph_on_check_hover.png",
     ":/module_gpsgraph/images/graph_on_check_active.png"}};
} // namespace

GpsGraphStack::GpsGraphStack(QWidget* parent) : QWidget(parent), mUi(new Ui::GpsGraphStack)
{
    mwInitGpsGraphResources();
    // setupUi must run first, because setUpGraph and mParts use the form's frames, checkmarks and
    // control frames.
    mUi->setupUi(this);

    mOverlay = new GraphStackOverlay(this, this);
    mOverlay->setObjectName(QStringLiteral("mGraphStackOverlay"));
    mOverlay->setLineMargin(4);

    mSpeedGraph = new GpsGraphSpeed();
    setUpGraph(mSpeedGraph, QColor(QStringLiteral("#C6DB00")), mUi->mSpeedGraphFrame);

    mElevationGraph = new GpsGraphElevation(this);
    mElevationGraph->setMinimumRange(kElevationMinimumRangeMetres);
    setUpGraph(mElevationGraph, QColor(QStringLiteral("#058DC7")), mUi->mElevationGraphFrame);

    mDistanceGraph = new GpsGraphDistanceTravelled();
    setUpGraph(mDistanceGraph, QColor(Qt::white), mUi->mDistanceGraphFrame);

    // mParts entries follow Graph_t order, so the accessors and loops can index them by the enum.
    mParts[SpeedGraph] = {mSpeedGraph, mUi->mSpeedGraphFrame, mUi->mSpeedGraphCheckmark,
                          mUi->mSpeedGraphControlFrame};
    mParts[ElevationGraph] = {mElevationGraph, mUi->mElevationGraphFrame, mUi->mElevationGraphCheckmark,
                              mUi->mElevationGraphControlFrame};
    mParts[DistanceGraph] = {mDistanceGraph, mUi->mDistanceGraphFrame, mUi->mDistanceGraphCheckmark,
                             mUi->mDistanceGraphControlFrame};

    // Starts from the stored preference, or non-metric when it is unset; handleSettingChanged
    // keeps it current afterwards.
    mMetric = VAppSettings::userPreferenceValue(QString::fromLatin1(kMetricUnitsKey), false).toBool();
    connect(VAppSettings::preferenceChangeNotifier(), &VPreferenceChangeNotifier::settingChanged, this,
            &GpsGraphStack::handleSettingChanged);

    // The filters send these widgets' events to eventFilter here, which is how checkmarks and
    // control frames toggle graphs.
    for (const GraphParts& parts : mParts)
        parts.controlFrame->installEventFilter(this);
    for (const GraphParts& parts : mParts)
        parts.checkmark->installEventFilter(this);
}

GpsGraphStack::~GpsGraphStack()
{
    VUiUtils::disconnectChildren(this);
}

void GpsGraphStack::setUpGraph(GpsGraphWidget* graph, const QColor& curveColor, QFrame* frame)
{
    // Every graph is drawn as a polyline with its own curve colour, while its other pen and brush
    // are black. Inserting at index 0 puts the graph first in its frame. All six diagram signals
    // are wired to the stack's handlers, so the three graphs behave alike.
    graph->setDrawingMethod(VXyGraph::DrawingMethodPolyline, -1);
    graph->setColors(graphPen(curveColor), QBrush(Qt::black, Qt::SolidPattern), graphPen(Qt::black), -1);
    VUiUtils::insertWidget(frame, graph, 0);
    connect(graph, &VXyGraphWidget::diagramMouseOver, this, &GpsGraphStack::onDiagramMouseOver);
    connect(graph, &VXyGraphWidget::diagramClicked, this, &GpsGraphStack::onDiagramClicked);
    connect(graph, &VXyGraphWidget::diagramDragBegin, this, &GpsGraphStack::onDiagramDragBegin);
    connect(graph, &VXyGraphWidget::diagramDragEnd, this, &GpsGraphStack::onDiagramDragEnd);
    connect(graph, &VXyGraphWidget::diagramDragMove, this, &GpsGraphStack::onDiagramDragMove);
    connect(graph, &VXyGraphWidget::diagramVisibiltyChanged, this, &GpsGraphStack::onDiagramVisibiltyChanged);
}

GpsGraphWidget* GpsGraphStack::graph(Graph_t which) const
{
    // Any value outside 0 to 2, GraphCount included, gives null; the other three accessors follow
    // the same rule.
    return which >= 0 && which < GraphCount ? mParts[which].graph : nullptr;
}

QFrame* GpsGraphStack::graphFrame(Graph_t which) const
{
    return which >= 0 && which < GraphCount ? mParts[which].frame : nullptr;
}

QToolButton* GpsGraphStack::graphCheckmark(Graph_t which) const
{
    return which >= 0 && which < GraphCount ? mParts[which].checkmark : nullptr;
}

QFrame* GpsGraphStack::graphControlFrame(Graph_t which) const
{
    return which >= 0 && which < GraphCount ? mParts[which].controlFrame : nullptr;
}

void GpsGraphStack::setTrack(VGpsTrack* track)
{
    // The assert stops debug builds on a null track; other builds just return.
    Q_ASSERT(track);
    if (!track)
        return;
    // Statistics are computed only when missing, before the graphs read the track.
    if (track->gpsStats().isEmpty())
        track->calculateStats(true);
    // mTrack is a QPointer, so it becomes null if the track object is destroyed, and hasGraphData
    // then reports false.
    mTrack = track;
    mElevationGraph->setTrack(track);
    mSpeedGraph->setTrack(track);
    mDistanceGraph->setTrack(track);
}

void GpsGraphStack::setMediaTime(float seconds)
{
    // The time is stored even without a track, so setUnitsToMetric can replay it later.
    mMediaTime = seconds;
    if (!mTrack)
        return;

    mElevationGraph->setCurrentXValue(seconds);
    mSpeedGraph->setCurrentXValue(seconds);
    mDistanceGraph->setCurrentXValue(seconds);

    // The value row shows the fix at this time; numbers carry no unit suffix because the unit
    // labels show the units.
    const VGpsData fix = mTrack->dataPointByMediaTime(seconds);
    QString speed, elevation, distance;
    getFormattedNumbers(fix, speed, elevation, distance, false);

    // Titles and unit labels are rewritten on every call, so a unit switch shows on the next call.
    mUi->mSpeedTitleLabel->setText(tr("SPEED"));
    mUi->mSpeedUnitsLabel->setText(mMetric ? tr("KPH") : tr("MPH"));
    mUi->mSpeedNumberLabel->setText(speed);
    mUi->mElevationTitleLabel->setText(tr("ELEVATION"));
    mUi->mElevationUnitsLabel->setText(mMetric ? tr("M") : tr("FT"));
    mUi->mElevationNumberLabel->setText(elevation);
    mUi->mDistanceTitleLabel->setText(tr("DISTANCE"));
    mUi->mDistanceUnitsLabel->setText(mMetric ? tr("KM") : tr("MI"));
    mUi->mDistanceNumberLabel->setText(distance);
}

void GpsGraphStack::setUnitsToMetric(bool metric)
{
    // Replaying the current time rewrites the value row in the new units; the curves themselves
    // are not rebuilt.
    mMetric = metric;
    if (mTrack)
        setMediaTime(mMediaTime);
}

void GpsGraphStack::handleSettingChanged(const QString& key, const QVariant& value)
{
    // Every other preference key is ignored.
    if (key == QLatin1String(kMetricUnitsKey))
        setUnitsToMetric(value.toBool());
}

double GpsGraphStack::elevationMinimumRange() const
{
    return mElevationGraph->minimumRange();
}

void GpsGraphStack::setElevationMinimumRange(double metres)
{
    mElevationGraph->setMinimumRange(metres);
}

QPair<bool, bool> GpsGraphStack::scaleForError() const
{
    return mElevationGraph->scaleForError();
}

void GpsGraphStack::setScaleForError(const QPair<bool, bool>& scale)
{
    mElevationGraph->setScaleForError(scale);
}

double GpsGraphStack::elevationNormalizationFactor() const
{
    return mElevationGraph->normalizationY();
}

void GpsGraphStack::setElevationNormalizationFactor(double factor)
{
    mElevationGraph->setNormalizationY(float(factor), true);
}

void GpsGraphStack::getFormattedNumbers(const VGpsData& fix, QString& speed, QString& elevation, QString& distance,
                                        bool withUnits) const
{
    // Speed is stored in metres per second, and elevation and distance in metres. For example, 10
    // m/s in metric converts to 36 and is written "36.0" with one decimal, while elevation uses no
    // decimals.
    const Unit_t speedUnit = mMetric ? UnitKilometersPerHour : UnitMilesPerHour;
    const Unit_t elevationUnit = mMetric ? UnitMeters : UnitFeet;
    const Unit_t distanceUnit = mMetric ? UnitKilometers : UnitMiles;
    speed = formattedValue(fix.speed(), UnitMetersPerSecond, speedUnit, 1,
                           withUnits ? (mMetric ? tr(" kph") : tr(" mph")) : QString());
    elevation = formattedValue(fix.altitude(), UnitMeters, elevationUnit, 0,
                               withUnits ? (mMetric ? tr(" m") : tr(" ft")) : QString());
    distance = formattedValue(fix.distanceTravelled(), UnitMeters, distanceUnit, 1,
                              withUnits ? (mMetric ? tr(" km") : tr(" mi")) : QString());
}

QString GpsGraphStack::formattedValue(double value, Unit_t from, Unit_t to, int decimals, const QString& unit)
{
    // A value the fix does not have reads as not available, never as its marker.
    if (!VGeoUtils::isSet(value))
        return tr("--");
    // Fixed notation in the locale's format; for example, 1609.344 metres converted to miles with
    // one decimal gives "1.0", then " mi" is appended.
    return VAppLocalizer::toString(VGeoUtils::convert(value, from, to), 'f', decimals) + unit;
}

void GpsGraphStack::getGraphMouseOverLabels(const QPoint& point, QString& speed, QString& elevation,
                                            QString& distance)
{
    // The speed graph has one point per fix, so its index is a track index.
    int index = -1;
    mSpeedGraph->valuePointFromDiagramPoint(point, &index);
    // A negative media time means the index matches no fix of the track, or there is no track.
    const double seconds = mTrack ? mTrack->mediaTimeByPosition(index) : -1.0;
    if (seconds < 0) {
        speed = elevation = distance = tr("No Data");
        return;
    }
    const VGpsData fix = mTrack->dataPointByMediaTime(seconds);
    // A filler fix reads as "No Data", the same as a point with no fix.
    if (fix.isFiller()) {
        speed = elevation = distance = tr("No Data");
        return;
    }
    getFormattedNumbers(fix, speed, elevation, distance, true);
}

QVector<GraphStackLabels::Label> GpsGraphStack::mouseOverLabels(const QPoint& pos)
{
    // The texts are indexed by Graph_t so they line up with the frames. Only visible graphs get a
    // label, placed at the bottom edge of their frame.
    QString texts[GraphCount];
    getGraphMouseOverLabels(pos, texts[SpeedGraph], texts[ElevationGraph], texts[DistanceGraph]);
    QVector<Label> labels;
    for (int which = 0; which < GraphCount; ++which) {
        const QWidget* frame = graphFrame(Graph_t(which));
        if (frame->isVisible())
            labels.append({texts[which], frame->geometry().bottom()});
    }
    return labels;
}

double GpsGraphStack::mediaTimeOfGraphPoint(const VXyGraph* graph, int dataPointIndex) const
{
    if (!mTrack)
        return -1.0;
    // The elevation graph skips the fixes not valid for it; its points keep
    // the track index of their fix.
    const int trackIndex =
        graph == mElevationGraph->graph() ? mElevationGraph->trackIndexOfPoint(dataPointIndex) : dataPointIndex;
    return mTrack->mediaTimeByPosition(trackIndex);
}

void GpsGraphStack::onDiagramClicked(QPointF, QPointF, int dataPointIndex, const VXyGraph* graph)
{
    const double seconds = mediaTimeOfGraphPoint(graph, dataPointIndex);
    // Points without a media time are ignored. Otherwise the stack moves itself to that time
    // before telling listeners, so its value row already matches.
    if (seconds < 0)
        return;
    setMediaTime(float(seconds));
    emit diagramClicked(seconds);
}

void GpsGraphStack::onDiagramDragMove(QPointF, QPointF, int dataPointIndex, const VXyGraph* graph)
{
    const double seconds = mediaTimeOfGraphPoint(graph, dataPointIndex);
    if (seconds < 0)
        return;
    setMediaTime(float(seconds));
    emit diagramDragMove(seconds);
}

void GpsGraphStack::onDiagramDragBegin()
{
    // Mouse-over labels are hidden while dragging and shown again in onDiagramDragEnd.
    mOverlay->setShowMouseOver(false);
    emit diagramDragBegin();
}

void GpsGraphStack::onDiagramDragEnd()
{
    mOverlay->setShowMouseOver(true);
    emit diagramDragEnd();
}

void GpsGraphStack::onDiagramMouseOver(QPointF, QPointF, int, const VXyGraph*)
{
    // Repainting the overlay lets its mouse-over labels follow the pointer.
    mOverlay->update();
}

void GpsGraphStack::onCurrentGraphPointChangedSignal(QPointF graphPoint)
{
    // The position line's x, in pixels, follows the current point of whichever graph is connected.
    mOverlay->setPositionLineX(int(graphPoint.x()));
}

void GpsGraphStack::setPlayheadDrawingHandler()
{
    // All three are disconnected first, so at most one graph drives the line and repeated calls
    // add no duplicate connections. The first visible graph in mParts order is then connected.
    for (const GraphParts& parts : mParts)
        disconnect(parts.graph, &VXyGraphWidget::currentGraphPointChangedSignal, this,
                   &GpsGraphStack::onCurrentGraphPointChangedSignal);
    for (const GraphParts& parts : mParts) {
        if (parts.graph->isVisible()) {
            connect(parts.graph, &VXyGraphWidget::currentGraphPointChangedSignal, this,
                    &GpsGraphStack::onCurrentGraphPointChangedSignal);
            return;
        }
    }
}

void GpsGraphStack::onDiagramVisibiltyChanged(bool)
{
    // Showing or hiding a graph can change which one should drive the line.
    setPlayheadDrawingHandler();
}

void GpsGraphStack::onShowHideGraphsTimer()
{
    // The zero-delay single shot sends the signal on a later event loop pass, after the 100 ms
    // wait set in toggleGraph.
    QTimer::singleShot(0, this, &GpsGraphStack::signalContentsChanged);
}

void GpsGraphStack::updateGraphCheckmark(GpsGraphStack::GraphCheckmarkState state, QObject* object)
{
    // States outside the enum are ignored, since they would index past the icon table's second
    // dimension.
    if (state < CheckmarkNormal || state > CheckmarkActive)
        return;
    for (const GraphParts& parts : mParts) {
        // A null object updates every checkmark; otherwise only the one matching object is
        // updated.
        if (object && object != parts.checkmark)
            continue;
        const bool shown = parts.frame->isVisible();
        // The table row comes from whether the frame is shown, and the column from the state; for
        // example, a hidden graph under the mouse uses [0][1].
        parts.checkmark->setIcon(QIcon(QString::fromLatin1(kCheckmarkIcons[shown ? 1 : 0][state])));
    }
}

void GpsGraphStack::toggleGraph(Graph_t which)
{
    QFrame* frame = mParts[which].frame;
    // Visibility is flipped first, so the checkmark picture set next reflects the new state.
    frame->setVisible(!frame->isVisible());
    updateGraphCheckmark(CheckmarkNormal, mParts[which].checkmark);
    QTimer::singleShot(kShowHideNoticeMs, this, &GpsGraphStack::onShowHideGraphsTimer);
}

int GpsGraphStack::graphOfCheckmark(const QObject* object) const
{
    for (int which = 0; which < GraphCount; ++which)
        if (object == mParts[which].checkmark)
            return which;
    return -1;
}

int GpsGraphStack::graphOfControlFrame(const QObject* object) const
{
    for (int which = 0; which < GraphCount; ++which)
        if (object == mParts[which].controlFrame)
            return which;
    return -1;
}

bool GpsGraphStack::eventFilter(QObject* watched, QEvent* event)
{
    // On a checkmark, leaving, entering and pressing change its picture, and releasing toggles its
    // graph. A press anywhere else on a control frame toggles its graph at once.
    const int checkmark = graphOfCheckmark(watched);
    if (checkmark >= 0) {
        switch (event->type()) {
        case QEvent::Leave: updateGraphCheckmark(CheckmarkNormal, watched); break;
        case QEvent::Enter: updateGraphCheckmark(CheckmarkHover, watched); break;
        case QEvent::MouseButtonPress: updateGraphCheckmark(CheckmarkActive, watched); break;
        case QEvent::MouseButtonRelease: toggleGraph(Graph_t(checkmark)); break;
        default: break;
        }
    } else if (event->type() == QEvent::MouseButtonPress) {
        const int controlFrame = graphOfControlFrame(watched);
        if (controlFrame >= 0)
            toggleGraph(Graph_t(controlFrame));
    }
    // QWidget::eventFilter returns false, so every event still reaches the watched widget.
    return QWidget::eventFilter(watched, event);
}

void GpsGraphStack::resizeEvent(QResizeEvent* event)
{
    // Keeps the overlay placed over the graphs frame on each resize.
    mOverlay->setGeometry(mUi->mGraphsFrame->geometry());
    event->accept();
}

void GpsGraphStack::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // isVisible is only true once shown, so the checkmark pictures and the playhead connection are
    // set again here to match the frames actually visible.
    updateGraphCheckmark(CheckmarkNormal, nullptr);
    setPlayheadDrawingHandler();
}
