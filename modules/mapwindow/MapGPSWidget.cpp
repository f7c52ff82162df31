/*
 * Drives a web map page that shows a GPS track: each change becomes a JavaScript call string
 * queued in VScriptQueue, which runs the calls against the page once it counts as loaded. The page
 * is created by the first setMode, which then replays the stored track and media time into the
 * queue. The widget is exposed to the page as "qtClass", so the page can reach its slots such as
 * onClickedOnTrack, which moves the marker to the nearest fix and emits mapClicked. The track is
 * borrowed, and coordinates for a media time are looked up in it on each request.
 */
#include "MapGPSWidget.h"

#include "MapWindowModule.h"
#include "VMapPages.h"
#include "VScriptQueue.h"
#include "VWebPage.h"
#include "VWebView.h"
#include "ui_MapGPSWidget.h"

#include <VGeoUtils.h>
#include <VGpsTrack.h>
#include <VStringUtils.h>
#include <VUiUtils.h>

#include <QPointer>
#include <QTimer>
#include <QWebFrame>

namespace
{
// Eight significant digits: 48.1372634 becomes "48.137263".
QString coordinate(double value)
{
    return QString::number(value, 'g', 8);
}
} // namespace

MapGPSWidget::MapGPSWidget(QWidget* parent) : QWidget(parent), ui(new Ui::MapGPSWidget)
{
    mwInitMapWindowResources();
    ui->setupUi(this);
    mScripts = new VScriptQueue(this);
    mWebView = new VWebView;
    connect(mWebView, &QWebView::loadFinished, this, &MapGPSWidget::onPageLoadFinished);
    connect(mWebView, &QWebView::linkClicked, this, &MapGPSWidget::onLinkClicked);
    VUiUtils::insertWidget(ui->webViewFrame, mWebView, 0);
}

MapGPSWidget::~MapGPSWidget()
{
    // The view outlives this part of the widget and reports the page it
    // stops when QWidget's destructor deletes it: not to this widget's slots.
    mWebView->disconnect(this);
    delete ui;
}

void MapGPSWidget::setUpPage()
{
    // The page is reparented to this widget and gets the map network access manager before any
    // HTML is shown.
    mPage = mWebView->webPage();
    mPage->setParent(this);
    mPage->setNetworkAccessManager(new VMapNetworkAccessManager(mPage));
    mWebView->setDelegateAllLinks(true);
    const QString html = VMapPages::filledTemplate(QStringLiteral(":/module_mapwindow/html/mapgpswidget.html"),
                                                   QStringLiteral("&language=%1"));
    mWebView->setScriptingEnabled(true);
    mScripts->setPage(mPage);
    // Connected before showHtml, so the first document gets the "qtClass" object too.
    connect(mPage->mainFrame(), &QWebFrame::javaScriptWindowObjectCleared, this,
            &MapGPSWidget::onJavaScriptWindowObjectCleared);
    mWebView->showHtml(html, QUrl());
    // Replays the stored track into the new page's queue; since setTrack resets the media time to
    // 0, the marker is then set at 0 s.
    setTrack(mTrack);
    setMediaTime(mMediaTime);
}

void MapGPSWidget::setMode(MapMode mode)
{
    if (!mPage)
        setUpPage();
    QString text;
    // Any other mode sends setMapMode("").
    if (mode == FullMap)
        text = QStringLiteral("FULL_MODE");
    else if (mode == InsetMap)
        text = QStringLiteral("INSET_MODE");
    addJsRequest(QStringLiteral("setMapMode(\"%1\")").arg(text));
    // Each call centres once its own wait is over; none cancels another.
    QTimer::singleShot(2000, this, &MapGPSWidget::centerMapToCurrentMediaTime);
}

void MapGPSWidget::setTrack(const VGpsTrack* track)
{
    mTrack = track;
    // A new track restarts at 0 s and counts as a set media time, so lookups give its coordinates
    // even before setMediaTime.
    mMediaTime = 0.0f;
    mHaveMediaTime = true;
    // A null track is stored and nothing is queued; setMediaTime and centring then return early.
    if (!track)
        return;
    const QString script = QStringLiteral("setTrack([") + VMapPages::trackPoints(*track) + QStringLiteral("]);");
    addJsRequest(script);
}

void MapGPSWidget::clearTrack()
{
    addJsRequest(QStringLiteral("clearTrack()"));
}

void MapGPSWidget::getLatLongFromTrackPosition(float seconds, QString& latitude, QString& longitude)
{
    if (!mTrack || !mHaveMediaTime) {
        latitude = QStringLiteral("0");
        longitude = QStringLiteral("0");
        return;
    }
    // A movie length of 0 asks for no fitting.
    const VGpsData fix = mTrack->dataPointByMovieTime(seconds, mMovieLengthMs);
    latitude = coordinate(fix.latitude());
    longitude = coordinate(fix.longitude());
}

void MapGPSWidget::setMediaTime(float seconds)
{
    if (!mTrack)
        return;
    QString latitude;
    QString longitude;
    getLatLongFromTrackPosition(seconds, latitude, longitude);
    // The time is stored only after the lookup, so a later centring uses the same time the marker
    // shows.
    mMediaTime = seconds;
    mHaveMediaTime = true;
    addJsRequest(QStringLiteral("setMarker(%1, %2)").arg(latitude, longitude));
}

void MapGPSWidget::centerMapToCurrentMediaTime()
{
    if (!mTrack)
        return;
    QString latitude;
    QString longitude;
    getLatLongFromTrackPosition(mMediaTime, latitude, longitude);
    addJsRequest(QStringLiteral("setCenter(%1, %2)").arg(latitude, longitude));
}

void MapGPSWidget::setFullMapControlsPosition(FullMapControlsPosition position)
{
    // ControlsLeft sends "LEFT"; any other value sends "RIGHT".
    addJsRequest(QStringLiteral("setFullMapControlsPosition(\"%1\")")
                     .arg(position == ControlsLeft ? QStringLiteral("LEFT") : QStringLiteral("RIGHT")));
}

void MapGPSWidget::addJsRequest(const QString& script)
{
    mScripts->add(script);
}

void MapGPSWidget::onJavaScriptWindowObjectCleared()
{
    // Each new document clears the window object, so the widget is added again every time; the
    // page can only call its slots through this name.
    mPage->mainFrame()->addToJavaScriptWindowObject(QStringLiteral("qtClass"), this);
}

void MapGPSWidget::onPageLoadFinished(bool inLoadedState)
{
    // VMapPages::loadReadies decides whether this load counts; only then is the queue started.
    if (VMapPages::loadReadies(inLoadedState, mScripts, mPage))
        mScripts->start();
}

void MapGPSWidget::onMapLoaded()
{
    // The map exists: the page is ready even when the view reported the end
    // of the load before the page's scripts had run.
    if (!mScripts->isReady())
        mScripts->start();
}

void MapGPSWidget::onLinkClicked(QUrl url)
{
    VMapPages::openLink(url);
}

void MapGPSWidget::onClickedOnTrack(QString latitude, QString longitude)
{
    // The fallback -9999 fails validation, so text that does not parse ends the click here.
    const double lat = VStringUtils::stringToDouble(latitude, -9999.0);
    const double lng = VStringUtils::stringToDouble(longitude, -9999.0);
    if (!VGeoUtils::validateGpsValue(GpsFieldLatitude, lat, false)
        || !VGeoUtils::validateGpsValue(GpsFieldLongitude, lng, false))
        return;
    if (!mTrack)
        return;
    int index = -1;
    const VGpsData fix = mTrack->nearestPoint(lat, lng, &index);
    // A fix without media time has no place in the movie, so such a click is ignored.
    if (fix.isEmpty() || !fix.haveMediaTime())
        return;
    // The fix shows at its own time less the track's offset: the marker
    // stays on the clicked fix and the movie goes to that time.
    const qint64 milliseconds = fix.mediaTime().timeInMilliSeconds() - mTrack->mediaTimeOffset();
    // If this widget is destroyed while setMediaTime runs, the guard keeps the signal from being
    // emitted.
    QPointer<MapGPSWidget> self(this);
    setMediaTime(float(double(milliseconds) / 1000.0));
    if (self)
        emit mapClicked(milliseconds);
}
