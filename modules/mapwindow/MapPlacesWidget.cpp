/*
 * A web view showing each geolocated movie of a movie list as a marker on a map. List changes
 * restart a zero-delay single-shot timer, so a burst of updates gives one redraw, which queues a
 * batch that removes all markers, adds one per live movie with a valid location and zooms to all.
 * Scripts wait in VScriptQueue until the page's load counts or the page reports its map. The page
 * calls back through "qtClass": fromJS opens the movies whose path it names in the main window.
 */
#include "MapPlacesWidget.h"

#include "MapWindowModule.h"
#include "VMapPages.h"
#include "VScriptQueue.h"
#include "VWebPage.h"

#include <VApplication.h>
#include <VApplicationWindow.h>
#include <VMovie.h>
#include <VMovieList.h>
#include <VObjectStoreModule.h>

#include <QTimer>
#include <QWebFrame>

MapPlacesWidget::MapPlacesWidget(QWidget* parent, VMovieList* movies) : VWebView(parent)
{
    mwInitMapWindowResources();
    mPage = webPage();
    mPage->setNetworkAccessManager(new VMapNetworkAccessManager(mPage));
    mScripts = new VScriptQueue(this);
    mScripts->setPage(mPage);
    mRedrawTimer = new QTimer(this);
    mRedrawTimer->setSingleShot(true);
    mRedrawTimer->setInterval(0);
    connect(mRedrawTimer, &QTimer::timeout, this, &MapPlacesWidget::redraw);

    // Without a given list the object store's movies are used; the list may stay null, and then
    // redraw adds no markers and fromJS does nothing.
    if (!movies && app && app->objectStoreModule())
        movies = app->objectStoreModule()->movies();
    mMovies = movies;
    if (mMovies)
        connect(mMovies, &VObjectList::updated, this, &MapPlacesWidget::onGlobalListUpdated);
    connect(mPage->mainFrame(), &QWebFrame::javaScriptWindowObjectCleared, this,
            &MapPlacesWidget::callJavaScriptWindowObject);
    connect(this, &QWebView::loadFinished, this, &MapPlacesWidget::onLoadFinished);
    connect(this, &QWebView::linkClicked, this, &MapPlacesWidget::onLinkClicked);
    setScriptingEnabled(true);
    setDelegateAllLinks(true);
    loadPlacesView();
}

MapPlacesWidget::~MapPlacesWidget()
{
    // QWebView's destructor stops a page still loading and reports it: not
    // to the slots of this part, gone by then.
    disconnect(this, &QWebView::loadFinished, this, &MapPlacesWidget::onLoadFinished);
    disconnect(this, &QWebView::linkClicked, this, &MapPlacesWidget::onLinkClicked);
}

bool MapPlacesWidget::isConnectedToInternet()
{
    // Records the result: after a successful test loadPlacesView returns at once; after a failed
    // one it tries again.
    mLoaded = VMapPages::isMapServiceReachable();
    return mLoaded;
}

void MapPlacesWidget::loadPlacesView()
{
    // Once the service was found reachable, a later call leaves the page as it is.
    if (mLoaded)
        return;
    showHtml(VMapPages::loadingPage(), QUrl());
    QPointer<MapPlacesWidget> self(this);
    const bool online = isConnectedToInternet();
    // If this widget is destroyed during the reachability test, the guard stops any further use of
    // it.
    if (!self)
        return;
    if (online) {
        showHtml(VMapPages::filledTemplate(QStringLiteral(":/module_mapwindow/html/mapplaceswidget.html"),
                                           QStringLiteral("&hl=%1")),
                 QUrl());
    } else {
        showNoInternetPage();
    }
}

// Only a failed test changes the view, to the no-Internet page; on success the page already shown
// stays.
void MapPlacesWidget::reloadPlacesView()
{
    QPointer<MapPlacesWidget> self(this);
    const bool online = isConnectedToInternet();
    if (self && !online)
        showNoInternetPage();
}

void MapPlacesWidget::showNoInternetPage()
{
    showHtml(VMapPages::noInternetPage(
                 tr("Please connect to the Internet to see the location of your story.", "Message in HTML page")),
             QUrl());
}

void MapPlacesWidget::setMapType(QString type)
{
    // Any other text is ignored; "Zoom all" fits the map to its markers and changes no map type.
    if (type == QLatin1String("Terrain"))
        addJsRequest(QStringLiteral("switchToTerrain()"));
    else if (type == QLatin1String("Satellite"))
        addJsRequest(QStringLiteral("switchToSatellite()"));
    else if (type == QLatin1String("Hybrid"))
        addJsRequest(QStringLiteral("switchToHybrid()"));
    else if (type == QLatin1String("Zoom all"))
        addJsRequest(QStringLiteral("zoomAll()"));
}

void MapPlacesWidget::addJsRequest(const QString& script)
{
    mScripts->add(script);
}

void MapPlacesWidget::onGlobalListUpdated(ObjectType_t objectType, ObjectListUpdateType_t updateType)
{
    if (objectType != kObjectType_Movie)
        return;
    // Other update types leave the markers as they are.
    switch (updateType) {
    case kObjectListUpdate_Contents:
    case kObjectListUpdate_Deleted:
    case kObjectListUpdate_Undeleted:
    case kObjectListUpdate_Position:
        // Updates of one pass end in the same markers: draw them once.
        mRedrawTimer->start();
        break;
    default:
        break;
    }
}

void MapPlacesWidget::redraw()
{
    QStringList calls{QStringLiteral("removeAllMovies()")};
    const int count = mMovies ? mMovies->count(QString(), QString()) : 0;
    for (int i = 0; i < count; ++i) {
        // Objects that are not movies, deleted movies and movies without a valid location get no
        // marker.
        auto* movie = qobject_cast<VMovie*>(mMovies->at(i));
        if (!movie || movie->isDeleted() || !movie->haveValidGeoLocation())
            continue;
        const QString thumbnail =
            QUrl::fromLocalFile(movie->metadataPath(kMetadataType_MovieFrame, QString())).toString(QUrl::FullyEncoded);
        calls.append(QStringLiteral("addMovies(%1, %2, %3, %4, %5)")
                         .arg(VMapPages::jsString(thumbnail))
                         .arg(movie->latitude())
                         .arg(movie->longitude())
                         .arg(VMapPages::jsString(movie->path()), VMapPages::jsString(movie->name())));
    }
    // The batch starts with removeAllMovies and ends with zoomAll, so the page's markers are
    // replaced, not added to.
    calls.append(QStringLiteral("zoomAll()"));
    mScripts->add(calls);
}

void MapPlacesWidget::onLoadFinished(bool inLoadedState)
{
    if (VMapPages::loadReadies(inLoadedState, mScripts, mPage))
        mScripts->start();
}

void MapPlacesWidget::onLinkClicked(QUrl url)
{
    VMapPages::openLink(url);
}

void MapPlacesWidget::callJavaScriptWindowObject()
{
    mPage->mainFrame()->addToJavaScriptWindowObject(QStringLiteral("qtClass"), this);
}

void MapPlacesWidget::fromJS(QString inMovieFileName)
{
    if (!mMovies)
        return;
    // Every object the list returns for this movie_path is passed on.
    QList<VObject*> objects = mMovies->filter(QStringLiteral("movie_path"), inMovieFileName);
    // When the main widget is not an application window, nothing is opened.
    auto* window = qobject_cast<VApplicationWindow*>(mainWidget);
    if (window)
        window->handleObjects(objects, HandleObjectOpen, nullptr, QString());
}

void MapPlacesWidget::googleMapsLoaded()
{
    // The map exists: the page is ready even when the view reported the end
    // of the load before the page's scripts had run.
    if (!mScripts->isReady())
        mScripts->start();
    // Drawn at once: the page's markers follow the list from now on.
    mRedrawTimer->stop();
    redraw();
}
