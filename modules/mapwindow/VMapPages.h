#pragma once

#include <VNetworkAccessManager.h>
#include <QSet>
#include <QString>
#include <QUrl>

class QWebPage;
class VGpsTrack;
class VScriptQueue;

// What the three map widgets share about their pages: the application
// settings of the map services, filling a page template, the loading and
// no-Internet pages, the online test, the text of script arguments and the
// handling of links clicked in a page.
class VMapPages
{
public:
    // Application settings: the tile URL template (with {type}, {z}, {x},
    // {y}), the geocoder's base URL (Nominatim style: /search and /reverse),
    // and the time-outs of the online test and of one geocoder request.
    static const char* const kTileUrlKey;              // "MapTileUrl"
    static const char* const kGeocoderUrlKey;          // "MapGeocoderUrl"
    static const char* const kOnlineTestTimeoutKey;    // "MapOnlineTestTimeout", seconds
    static const char* const kGeocoderTimeoutKey;      // "MapGeocoderTimeout", seconds
    static const char* const kLookupWaitTimeoutKey;    // "MapLookupWaitTimeout", seconds

    static QString tileUrlTemplate();
    static QString geocoderUrl();
    static int onlineTestTimeoutMs();
    static int geocoderTimeoutMs();
    // How long a caller waits for the map's answer to a look-up.
    static int lookupWaitTimeoutMs();
    // The host the online test looks up: that of the tile URL.
    static QString tileHost();

    // A template from the resources with its "%1" replaced by the language
    // fragment (fragmentFormat with the current language key put in) and its
    // settings marker by the map service settings; empty when unreadable.
    static QString filledTemplate(const QString& resource, const QString& fragmentFormat);
    static QString loadingPage();
    // The no-Internet page with message put in as text.
    static QString noInternetPage(const QString& message);

    // Looks the tile host up, waiting at most the online-test time-out while
    // the window keeps painting; false when the look-up fails or takes longer.
    static bool isMapServiceReachable();
    static bool lookUpHost(const QString& host, int timeoutMs);

    // text as a JavaScript string literal (with its double quotes).
    static QString jsString(const QString& text);
    // True when the page's main frame holds a map page (not the loading or
    // the no-Internet page).
    static bool isMapDocument(QWebPage* page);
    // Whether a finished load of page readies its calls: a successful one,
    // once the page is ready or when it holds a map page.
    static bool loadReadies(bool loadedState, const VScriptQueue* scripts, QWebPage* page);
    // The points of track's fixes valid for the map, as the page takes them:
    // "\nnew google.maps.LatLng(lat, lng)" with eight significant digits,
    // separated by commas.
    static QString trackPoints(const VGpsTrack& track);

    // A link clicked in a page: http and https links open in the system's
    // browser; any other is logged and dropped.
    static void openLink(const QUrl& url);
};

// The network access of the map pages: resources of the program ("qrc:",
// "data:", local files) and the configured map services' origins; every
// other request fails.
class VMapNetworkAccessManager : public VNetworkAccessManager
{
    Q_OBJECT

public:
    explicit VMapNetworkAccessManager(QObject* parent = nullptr);
    bool isAllowed(const QUrl& url) const;

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* outgoingData) override;

private:
    QSet<QString> mOrigins;
};
