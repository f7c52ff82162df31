#pragma once

#include "VWebView.h"

#include <VLibraryTypes.h>

#include <QPointer>
#include <QString>
#include <QUrl>

class QTimer;
class VMovieList;
class VScriptQueue;
class VWebPage;

// The map of the library's places: every movie with a valid position as a
// marker; a click on a marker's pop-up opens the movie. The markers are drawn
// again when the movie list reports a change that can move, add or remove
// one (changes of one event-loop pass are drawn once).
class MapPlacesWidget : public VWebView
{
    Q_OBJECT

public:
    // Shows the library's movies (movies, when given, in their place).
    explicit MapPlacesWidget(QWidget* parent = nullptr, VMovieList* movies = nullptr);
    ~MapPlacesWidget() override;

    void loadPlacesView();
    void reloadPlacesView();
    bool isPlacesViewLoaded() const { return mLoaded; }
    // "Terrain", "Satellite", "Hybrid" or "Zoom all"; any other text does nothing.
    void setMapType(QString type);
    bool isConnectedToInternet();
    void addJsRequest(const QString& script);

public slots:
    void onGlobalListUpdated(ObjectType_t objectType, ObjectListUpdateType_t updateType);

protected slots:
    void onLoadFinished(bool inLoadedState);
    void onLinkClicked(QUrl url);
    void callJavaScriptWindowObject();
    void fromJS(QString inMovieFileName);
    void googleMapsLoaded();

private:
    void redraw();
    void showNoInternetPage();

    VWebPage* mPage = nullptr;
    VScriptQueue* mScripts = nullptr;
    QPointer<VMovieList> mMovies;
    QTimer* mRedrawTimer = nullptr;
    bool mLoaded = false;
};
