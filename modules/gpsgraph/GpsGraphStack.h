#pragma once

#include "GraphStackLabels.h"

#include <VGeoUtils.h>
#include <VGpsTrack.h>

#include <QPair>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <memory>

class GpsGraphDistanceTravelled;
class GpsGraphElevation;
class GpsGraphSpeed;
class GpsGraphWidget;
class GraphStackOverlay;
class QFrame;
class QToolButton;
class VXyGraph;
namespace Ui
{
class GpsGraphStack;
}

// The speed, elevation and distance graphs of a track one above the other,
// with a row under them showing each quantity's value at the current media
// time, its unit and a checkmark that shows or hides the graph. An overlay
// draws the current-position line and the values under the mouse. A click or
// drag in a graph moves to the media time of the fix under the mouse and
// reports it. Units follow the "metricUnits" preference.
class GpsGraphStack : public QWidget, public GraphStackLabels
{
    Q_OBJECT

public:
    enum GraphCheckmarkState
    {
        CheckmarkNormal = 0,
        CheckmarkHover = 1,
        CheckmarkActive = 2
    };
    enum Graph_t
    {
        SpeedGraph = 0,
        ElevationGraph = 1,
        DistanceGraph = 2,
        GraphCount = 3
    };

    explicit GpsGraphStack(QWidget* parent = nullptr);
    ~GpsGraphStack() override;

    // The track must not be null; it is not owned.
    void setTrack(VGpsTrack* track);
    VGpsTrack* track() const { return mTrack; }
    // Needs a track.
    void setMediaTime(float seconds);
    float mediaTime() const { return mMediaTime; }
    void setUnitsToMetric(bool metric);
    bool unitsAreMetric() const { return mMetric; }

    double elevationMinimumRange() const;
    void setElevationMinimumRange(double metres);
    QPair<bool, bool> scaleForError() const;
    void setScaleForError(const QPair<bool, bool>& scale);
    double elevationNormalizationFactor() const;
    // Takes effect at the next setTrack.
    void setElevationNormalizationFactor(double factor);

    // Speed, elevation and distance of a fix as numbers, with their units
    // when asked, in the current unit system and the locale's format.
    // A value the fix does not have reads "--".
    void getFormattedNumbers(const VGpsData& fix, QString& speed, QString& elevation, QString& distance,
                             bool withUnits) const;
    // The three texts for a point of the overlay: the values of the fix under
    // it, or "No Data" for a filler fix or when no fix is under it.
    void getGraphMouseOverLabels(const QPoint& point, QString& speed, QString& elevation, QString& distance);
    // The overlay's labels: the values at a point in the graphs shown.
    bool hasGraphData() const override { return mTrack != nullptr; }
    QVector<Label> mouseOverLabels(const QPoint& pos) override;
    void updateGraphCheckmark(GpsGraphStack::GraphCheckmarkState state, QObject* object);
    // Connects the first visible graph of speed, elevation and distance to the
    // position line; with none visible the line stays where it is.
    void setPlayheadDrawingHandler();

    GpsGraphWidget* graph(Graph_t which) const;
    QFrame* graphFrame(Graph_t which) const;
    QToolButton* graphCheckmark(Graph_t which) const;
    QFrame* graphControlFrame(Graph_t which) const;
    GraphStackOverlay* overlay() const { return mOverlay; }

signals:
    void diagramClicked(qreal mediaTime);
    void diagramDragBegin();
    void diagramDragMove(qreal mediaTime);
    void diagramDragEnd();
    void signalContentsChanged();

public slots:
    void handleSettingChanged(const QString& key, const QVariant& value);

protected slots:
    void onDiagramMouseOver(QPointF diagramPoint, QPointF valuePoint, int dataPointIndex, const VXyGraph* graph);
    void onDiagramClicked(QPointF diagramPoint, QPointF valuePoint, int dataPointIndex, const VXyGraph* graph);
    void onDiagramDragMove(QPointF diagramPoint, QPointF valuePoint, int dataPointIndex, const VXyGraph* graph);
    void onDiagramDragBegin();
    void onDiagramDragEnd();
    void onCurrentGraphPointChangedSignal(QPointF graphPoint);
    void onDiagramVisibiltyChanged(bool visible);
    void onShowHideGraphsTimer();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // One value converted and written with its decimals and unit text, or
    // "--" when the value is not set.
    static QString formattedValue(double value, Unit_t from, Unit_t to, int decimals, const QString& unit);
    // What belongs to one quantity, by Graph_t.
    struct GraphParts
    {
        GpsGraphWidget* graph;
        QFrame* frame;
        QToolButton* checkmark;
        QFrame* controlFrame;
    };

    void setUpGraph(GpsGraphWidget* graph, const QColor& curveColor, QFrame* frame);
    // The media time of the fix behind a point of a graph; negative when the
    // point stands for no fix of the track.
    double mediaTimeOfGraphPoint(const VXyGraph* graph, int dataPointIndex) const;
    void toggleGraph(Graph_t which);
    int graphOfCheckmark(const QObject* object) const;
    int graphOfControlFrame(const QObject* object) const;

    std::unique_ptr<Ui::GpsGraphStack> mUi;
    GpsGraphElevation* mElevationGraph = nullptr;
    GpsGraphSpeed* mSpeedGraph = nullptr;
    GpsGraphDistanceTravelled* mDistanceGraph = nullptr;
    QPointer<VGpsTrack> mTrack;
    bool mMetric = false;
    float mMediaTime = 0;
    GraphStackOverlay* mOverlay = nullptr;
    GraphParts mParts[GraphCount] = {};
};

// Registers the resources of the GPS graphs (style sheet, checkmarks); safe to call often.
void mwInitGpsGraphResources();
