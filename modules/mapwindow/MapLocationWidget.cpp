/*
 * Hosts a web map of where a movie was made: calls become JavaScript strings queued in
 * VScriptQueue, held until a map document has started. initialize shows a loading page, tests
 * whether the map service is reachable, then loads the map template or a no-Internet page. Each
 * document's start is handled once, by whichever of loadFinished or googleMapsLoaded gets there
 * first; startDocument then queues getLocation with the stored coordinates when no location text
 * is known, and flushes the queue. The page answers through the "qtClass" object to fromJS, which
 * merges the text and coordinates it reports and emits updated.
 */
#include "MapLocationWidget.h"

#include "MapWindowModule.h"
#include "VMapPages.h"
#include "VScriptQueue.h"
#include "VWebPage.h"
#include "VWebView.h"
#include "ui_MapLocationWidget.h"

#include <VGeoUtils.h>
#include <VGpsTrack.h>
#include <VUiUtils.h>

#include <QPixmap>
#include <QPointer>
#include <QWebFrame>

namespace
{
bool validLatitude(double value)
{
    return VGeoUtils::validateGpsValue(GpsFieldLatitude, value, false);
}

bool validLongitude(double value)
{
    return VGeoUtils::validateGpsValue(GpsFieldLongitude, value, false);
}
} // namespace

MapLocationWidget::MapLocationWidget(QWidget* parent) : QWidget(parent), ui(new Ui::MapLocationWidget)
{
    mwInitMapWindowResources();
    ui->setupUi(this);
    mScripts = new VScriptQueue(this);
    mWebView = new VWebView;
    // The page is set up completely here, so calls made before initialize() wait in the queue.
    mPage = mWebView->webPage();
    mPage->setParent(this);
    mPage->setNetworkAccessManager(new VMapNetworkAccessManager(mPage));
    mScripts->setPage(mPage);
    mWebView->setScriptingEnabled(true);
    mWebView->setDelegateAllLinks(true);
    connect(mPage->mainFrame(), &QWebFrame::javaScriptWindowObjectCleared, this,
            &MapLocationWidget::onJavaScriptWindowObjectCleared);
    connect(mWebView, &QWebView::loadFinished, this, &MapLocationWidget::loadFinished);
    connect(mWebView, &QWebView::linkClicked, this, &MapLocationWidget::onLinkClicked);
    VUiUtils::insertWidget(ui->mMapLocationWidgetFrame, mWebView, 0);
    // The error text is queued here, before any other call can be.
    addJsRequest(QStringLiteral("setUiString(%1, %2)")
                     .arg(VMapPages::jsString(QStringLiteral("PROBLEM_LOADING_MAP")),
                          VMapPages::jsString(tr("Problem loading the Map.", "Error message in HTML page"))));
}

MapLocationWidget::~MapLocationWidget()
{
    // The view outlives this part of the widget and reports the page it
    // stops when QWidget's destructor deletes it: not to this widget's slots.
    mWebView->disconnect(this);
    delete ui;
}

void MapLocationWidget::initialize()
{
    // Reset so the new document's start is handled again.
    mDocumentStarted = false;
    mWebView->showHtml(VMapPages::loadingPage(), QUrl());
    // If this widget is destroyed during the reachability test, the guard stops any further use of
    // it.
    QPointer<MapLocationWidget> self(this);
    const bool online = isConnectedToInternet();
    if (!self)
        return;
    if (online) {
        mWebView->showHtml(VMapPages::filledTemplate(QStringLiteral(":/module_mapwindow/html/maplocationwidget.html"),
                                                     QStringLiteral("&hl=%1")),
                           QUrl());
    } else {
        mWebView->showHtml(VMapPages::noInternetPage(
                               tr("Please connect to the Internet to see the location of your story.",
                                  "Message in HTML page")),
                           QUrl());
    }
}

bool MapLocationWidget::isConnectedToInternet()
{
    return VMapPages::isMapServiceReachable();
}

void MapLocationWidget::setLocation(QString location)
{
    // Empty text is ignored and the stored location kept.
    if (location.isEmpty())
        return;
    // Stored at once, even before the page is ready, so startDocument then skips the coordinate
    // lookup.
    mLocation = location;
    addJsRequest(QStringLiteral("updateLocation(%1)").arg(VMapPages::jsString(location)));
}

void MapLocationWidget::addMovieMarker(double latitude, double longitude, bool draggable)
{
    addJsRequest(QStringLiteral("addMovieMarker(%1, %2, %3)")
                     .arg(latitude)
                     .arg(longitude)
                     .arg(draggable ? QStringLiteral("true") : QStringLiteral("false")));
}

void MapLocationWidget::addTrack(float latitude, float longitude, const VGpsTrack* track)
{
    if (!track)
        return;
    // Six significant digits: 48.137263 becomes "48.1373".
    const QString script = QStringLiteral("setTrack(") + QString::number(latitude, 'g', 6) + QLatin1Char(',')
                           + QString::number(longitude, 'g', 6) + QStringLiteral(",[") + VMapPages::trackPoints(*track)
                           + QStringLiteral("]);");
    addJsRequest(script);
}

void MapLocationWidget::zoomAll()
{
    addJsRequest(QStringLiteral("zoomAll()"));
}

void MapLocationWidget::clearMarkers()
{
    addJsRequest(QStringLiteral("clearMarkers()"));
}

void MapLocationWidget::getMapPixmap(QPixmap& pixmap)
{
    pixmap = mWebView->grab();
}

void MapLocationWidget::addJsRequest(const QString& script)
{
    mScripts->add(script);
}

void MapLocationWidget::loadFinished(bool inLoadedState)
{
    // The loading and no-Internet pages do not count: calls wait for a map.
    if (!VMapPages::loadReadies(inLoadedState, mScripts, mPage))
        return;
    // A load that ends after this document's start was handled only runs what is queued.
    if (mDocumentStarted) {
        mScripts->runQueued();
        return;
    }
    startDocument();
}

void MapLocationWidget::startDocument()
{
    mDocumentStarted = true;
    mScripts->setReady();
    // The lookup is queued only when there is no location text and both stored coordinates are
    // valid.
    if (mLocation.isEmpty() && validLatitude(mLatitude) && validLongitude(mLongitude))
        addJsRequest(QStringLiteral("getLocation('%1','%2')").arg(mLatitude).arg(mLongitude));
    mScripts->runQueued();
}

void MapLocationWidget::onLinkClicked(QUrl url)
{
    VMapPages::openLink(url);
}

void MapLocationWidget::onJavaScriptWindowObjectCleared()
{
    mPage->mainFrame()->addToJavaScriptWindowObject(QStringLiteral("qtClass"), this);
}

void MapLocationWidget::fromJS(QString inLocation, QString latitude, QString longitude)
{
    // QString::toFloat gives 0 for text that does not parse and keeps about seven digits:
    // "48.1372634" becomes roughly 48.13726.
    const double lat = double(latitude.toFloat());
    const double lng = double(longitude.toFloat());
    const QString text = inLocation.simplified();
    bool changed = false;
    // A coordinate counts as new only when it is valid and differs from the stored one.
    const bool newLatitude = validLatitude(lat) && lat != mLatitude;
    const bool newLongitude = validLongitude(lng) && lng != mLongitude;
    // The text replaces the location only when it is not empty, differs, and either no location is
    // stored or a coordinate changed: with "Munich" stored and the same coordinates, a reported
    // "München" is dropped.
    if (!text.isEmpty() && text != mLocation && (mLocation.isEmpty() || newLatitude || newLongitude)) {
        mLocation = text;
        changed = true;
    }
    if (newLatitude) {
        mLatitude = lat;
        changed = true;
    }
    if (newLongitude) {
        mLongitude = lng;
        changed = true;
    }
    // A single signal reports every change of this call together.
    if (changed)
        emit updated(mLocation, mLatitude, mLongitude);
}

void MapLocationWidget::googleMapsLoaded()
{
    // The map exists: the page is ready even when the view reported the end
    // of the load before the page's scripts had run.
    if (!mDocumentStarted)
        startDocument();
    // Emitted on every call, even when the load had already started the document.
    emit initialized();
}
