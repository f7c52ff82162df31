#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>

class QPixmap;
class VGpsTrack;
class VScriptQueue;
class VWebPage;
class VWebView;

namespace Ui
{
class MapLocationWidget;
}

// Where a movie was made, on a web map: looks a location text up, marks the
// place, lets the user drag the marker and reports the address of the new
// place; can also show a track. initialize() loads the page
// ":/module_mapwindow/html/maplocationwidget.html" after an online test.
class MapLocationWidget : public QWidget
{
    Q_OBJECT

public:
    explicit MapLocationWidget(QWidget* parent = nullptr);
    ~MapLocationWidget() override;

    // Loads the map page, or the no-Internet page when the map service cannot
    // be reached; may be called again to reload.
    void initialize();
    void setLocation(QString location);
    void addMovieMarker(double latitude, double longitude, bool draggable);
    // Draws track with its markers; the page does not use the two coordinates.
    void addTrack(float latitude, float longitude, const VGpsTrack* track);
    void zoomAll();
    void clearMarkers();
    // A picture of the whole web view.
    void getMapPixmap(QPixmap& pixmap);
    bool isConnectedToInternet();
    void addJsRequest(const QString& script);

    QString location() const { return mLocation; }
    double latitude() const { return mLatitude; }
    double longitude() const { return mLongitude; }

signals:
    void initialized();
    void updated(QString newLocation, qreal latitude, qreal longitude);

protected slots:
    void loadFinished(bool inLoadedState);
    void onLinkClicked(QUrl url);
    void onJavaScriptWindowObjectCleared();
    void fromJS(QString inLocation, QString latitude, QString longitude);
    void googleMapsLoaded();

private:
    // The page is ready: the stored place is looked up, then the waiting calls run.
    void startDocument();

    Ui::MapLocationWidget* ui;
    VScriptQueue* mScripts = nullptr;
    double mLongitude = 0.0;
    double mLatitude = 0.0;
    QString mLocation;
    VWebView* mWebView = nullptr;
    VWebPage* mPage = nullptr;
    // The current document's start was handled (by its load or its map).
    bool mDocumentStarted = false;
};
