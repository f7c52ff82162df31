/*
 * Builds the inset's content: a holder frame for one of the borrowed widgets above a stack of GPS
 * graphs, and feeds a private copy of the track to the track map and the graph stack. setTrack
 * copies the track, computes its stats and cleans it against the open movie's length before
 * handing the copy's address on. After that, setMapMediaTime and setGraphMediaTime move each view
 * on its own. Graph signals and map clicks are passed on as this widget's own signals, and content
 * changes reach signalContentsChanged one event-loop turn later.
 */
#include "PlayerFloatingWidget.h"

#include "ui_PlayerFloatingWidget.h"

#include <GpsGraphStack.h>
#include <MapGPSWidget.h>
#include <MapLocationWidget.h>
#include <MoviePlayerView.h>
#include <QsLog.h>
#include <VAppSettings.h>
#include <VUiUtils.h>

#include <QTimer>
#include <QVBoxLayout>

PlayerFloatingWidget::PlayerFloatingWidget(QWidget* parent, MoviePlayerView* facade, MapGPSWidget* trackMap,
                                           MapLocationWidget* locationMap)
    : QWidget(parent), ui(new Ui::PlayerFloatingWidget), mMoviePlayer(facade), mMapGpsWidget(trackMap),
      mMapLocationWidget(locationMap)
{
    ui->setupUi(this);

    if (mMapGpsWidget)
        connect(mMapGpsWidget, &MapGPSWidget::mapClicked, this, &PlayerFloatingWidget::onMapClicked);

    // The unit preference is read once, here; a later change of the preference does not reach the
    // graphs through this class.
    const bool metric = VAppSettings::userPreferenceValue(QStringLiteral("metricUnits"), false).toBool();

    mGraphStack = new GpsGraphStack(this);
    VUiUtils::insertWidget(ui->mGpsStackedGraphsFrame, mGraphStack, 0);
    connect(mGraphStack, &GpsGraphStack::diagramClicked, this, &PlayerFloatingWidget::diagramClicked);
    connect(mGraphStack, &GpsGraphStack::diagramDragBegin, this, &PlayerFloatingWidget::diagramDragBegin);
    connect(mGraphStack, &GpsGraphStack::diagramDragMove, this, &PlayerFloatingWidget::diagramDragMove);
    connect(mGraphStack, &GpsGraphStack::diagramDragEnd, this, &PlayerFloatingWidget::diagramDragEnd);
    connect(mGraphStack, &GpsGraphStack::signalContentsChanged, this, &PlayerFloatingWidget::onContentsChanged);
    mGraphStack->setUnitsToMetric(metric);

    // One holder frame is kept for the widget's whole life, and setCurrentWidget always places the
    // chosen widget inside it.
    mHolderFrame = new QFrame(ui->mMainWidgetFrame);
    mHolderFrame->setObjectName(QStringLiteral("mPlayerFloatingWidgetHolderFrame"));
}

PlayerFloatingWidget::~PlayerFloatingWidget()
{
    delete ui;
}

void PlayerFloatingWidget::setTrack(VGpsTrack* track)
{
    if (!track)
        return;
    // Guards against being handed track(): clearing mTrack first would otherwise wipe the source
    // before the copy.
    if (track != &mTrack) {
        mTrack.clear();
        mTrack = *track;
    }
    mTrack.calculateStats(true);
    // The map and the graphs show the track up to the end of the open movie.
    const float lengthSeconds = mMoviePlayer ? mMoviePlayer->movieTimeInSeconds() : 0.0f;
    // The length is turned into milliseconds, e.g. a 12.5 s movie gives 12500; without a movie
    // player it is 0.
    mTrack.cleanGPSData(static_cast<qint64>(static_cast<double>(lengthSeconds) * 1000.0));
    if (mMapGpsWidget)
        mMapGpsWidget->setTrack(&mTrack);
    if (mGraphStack)
        mGraphStack->setTrack(&mTrack);
}

void PlayerFloatingWidget::clearTrack()
{
    if (mMapGpsWidget)
        mMapGpsWidget->clearTrack();
}

void PlayerFloatingWidget::setMapMediaTime(float seconds)
{
    if (mTrack.isEmpty() || !mMapGpsWidget)
        return;
    // Skips a time the map already shows, but a time of 0 always goes through, even when the map
    // already stands at 0.
    if (seconds != 0.0f && static_cast<double>(seconds) == static_cast<double>(mMapGpsWidget->mediaTime()))
        return;
    const VGpsData fix = mTrack.dataPointByMediaTime(seconds);
    // The setting is looked up only while tracing: this runs on every tick.
    if (QsLogging::Logger::instance().loggingLevel() == QsLogging::TraceLevel
        && VAppSettings::applicationValue(QStringLiteral("LogNmeaWhilePlaying"), false).toBool())
        QLOG_TRACE() << fix.toString(QStringLiteral("nmea-raw"), false, false, false);
    // The map moves only when the fix at that time is valid for map use; otherwise it keeps its
    // previous time.
    if (fix.valid(ForMap))
        mMapGpsWidget->setMediaTime(seconds);
}

void PlayerFloatingWidget::setGraphMediaTime(float seconds)
{
    if (mTrack.isEmpty() || !mGraphStack)
        return;
    if (seconds != 0.0f && static_cast<double>(seconds) == static_cast<double>(mGraphStack->mediaTime()))
        return;
    const VGpsData fix = mTrack.dataPointByMediaTime(seconds);
    // Same rule as for the map: the graphs move only on a fix that is valid for map use.
    if (fix.valid(ForMap))
        mGraphStack->setMediaTime(seconds);
}

void PlayerFloatingWidget::setCurrentWidget(CurrentWidgetType type, bool showGraphs)
{
    // The widgets of the old layout stay children of the frame.
    delete ui->mMainWidgetFrame->layout();
    // The holder frame goes back in first, so the chosen widget below always lands inside it.
    VUiUtils::insertWidget(ui->mMainWidgetFrame, mHolderFrame, 0);

    QWidget* chosen = nullptr;
    switch (type) {
    case WidgetMovie:
        chosen = mMoviePlayer;
        break;
    case WidgetTrackMap:
        chosen = mMapGpsWidget;
        break;
    case WidgetLocationMap:
        chosen = mMapLocationWidget;
        break;
    // WidgetNone puts no new widget into the holder, and neither does a null pointer for the
    // chosen type, though the graphs are still shown or hidden.
    default:
        break;
    }
    if (chosen) {
        VUiUtils::insertWidget(mHolderFrame, chosen, 0);
        chosen->show();
    }
    ui->mGpsStackedGraphsFrame->setVisible(showGraphs);
    mCurrentWidgetType = type;
    // Queued for the next event-loop turn, so receivers run only after the layout change has been
    // handled.
    QTimer::singleShot(0, this, &PlayerFloatingWidget::signalContentsChanged);
}

float PlayerFloatingWidget::mediaTime() const
{
    // Uses the same guards as setMapMediaTime and reads only the map's time; the graphs' time is
    // never consulted.
    if (mTrack.isEmpty() || !mMapGpsWidget)
        return 0.0f;
    return mMapGpsWidget->mediaTime();
}

void PlayerFloatingWidget::onMapClicked(qint64 milliseconds)
{
    emit mapClicked(milliseconds);
}

void PlayerFloatingWidget::onContentsChanged()
{
    // Passes the graph stack's change on one event-loop turn later, as setCurrentWidget does.
    QTimer::singleShot(0, this, &PlayerFloatingWidget::signalContentsChanged);
}
