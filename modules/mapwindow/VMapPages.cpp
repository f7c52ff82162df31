/*
 * Reads the map service settings, builds the map pages from resource templates, tests whether the
 * tile host can be looked up, and limits what a map page may load. The getters read the settings
 * again on each call, but VMapNetworkAccessManager takes the tile and geocoder origins once, when
 * it is built. filledTemplate and jsString turn text into what can go into a page's script.
 * lookUpHost runs a local event loop until the answer comes or the time-out ends. loadReadies and
 * isMapDocument let a widget decide, after a load, whether its VScriptQueue may start.
 */
#include "VMapPages.h"

#include "VScriptQueue.h"

#include <VAppLocalizer.h>
#include <VAppSettings.h>
#include <VGpsTrack.h>
#include <VStringUtils.h>
#include <VUrlOpener.h>

#include <QEventLoop>
#include <QHostInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QTimer>
#include <QWebFrame>
#include <QWebPage>
#include <QsLog.h>

const char* const VMapPages::kTileUrlKey = "MapTileUrl";
const char* const VMapPages::kGeocoderUrlKey = "MapGeocoderUrl";
const char* const VMapPages::kOnlineTestTimeoutKey = "MapOnlineTestTimeout";
const char* const VMapPages::kGeocoderTimeoutKey = "MapGeocoderTimeout";
const char* const VMapPages::kLookupWaitTimeoutKey = "MapLookupWaitTimeout";

namespace
{
// Takes the answer of one host lookup. The lookup is given this receiver and
// its slot by name: a lookup given a function keeps the function's copy
// when it is aborted, and one is aborted at every time-out.
class HostLookupAnswer : public QObject
{
    Q_OBJECT

public:
    // Both stay false until take() runs; lookUpHost reads them after its loop to tell a time-out
    // (not answered) from a failed look-up (answered, not found).
    bool answered = false;
    bool found = false;

signals:
    void arrived();

public slots:
    void take(const QHostInfo& info)
    {
        answered = true;
        // An answer without error but with no addresses counts as not found.
        found = info.error() == QHostInfo::NoError && !info.addresses().isEmpty();
        emit arrived();
    }
};

const char kSettingsMarker[] = "$$MAP_SETTINGS$$";
const char kNoInternetMarker[] = "$$NO_INTERNET_MESSAGE$$";

// A time-out setting in seconds, as milliseconds: fallback when unset or not
// a positive whole number, an hour at most.
int secondsSetting(const char* key, int fallback)
{
    // E.g. a setting of 30 gives 30000; an unset online-test time-out falls back to 5 and gives
    // 5000.
    return VAppSettings::positiveIntValue(QLatin1String(key), fallback, 3600) * 1000;
}

QString origin(const QUrl& url)
{
    // An empty origin never matches an allowed one, and the constructor adds none for such URLs.
    if (!url.isValid() || url.host().isEmpty())
        return QString();
    // The port is always written, so an https URL without a port and one with port 443 give the
    // same origin; any other scheme without a port gets 80.
    const int defaultPort = url.scheme() == QLatin1String("https") ? 443 : 80;
    return url.scheme().toLower() + QStringLiteral("://") + url.host().toLower() + QLatin1Char(':')
           + QString::number(url.port(defaultPort));
}
} // namespace

QString VMapPages::tileUrlTemplate()
{
    return VAppSettings::applicationValue(QLatin1String(kTileUrlKey)).toString();
}

QString VMapPages::geocoderUrl()
{
    return VAppSettings::applicationValue(QLatin1String(kGeocoderUrlKey)).toString();
}

int VMapPages::onlineTestTimeoutMs()
{
    return secondsSetting(kOnlineTestTimeoutKey, 5);
}

int VMapPages::geocoderTimeoutMs()
{
    return secondsSetting(kGeocoderTimeoutKey, 10);
}

int VMapPages::lookupWaitTimeoutMs()
{
    return secondsSetting(kLookupWaitTimeoutKey, 5);
}

QString VMapPages::tileHost()
{
    return QUrl(tileUrlTemplate()).host();
}

QString VMapPages::jsString(const QString& text)
{
    // E.g. the text a"b becomes the array ["a\"b"]; dropping its first and last character leaves
    // the quoted literal "a\"b".
    QByteArray json = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    json = json.mid(1, json.size() - 2);
    QString literal = QString::fromUtf8(json);
    // Line and paragraph separators end a string literal in older engines.
    literal.replace(QChar(0x2028), QStringLiteral("\\u2028"));
    literal.replace(QChar(0x2029), QStringLiteral("\\u2029"));
    return literal;
}

QString VMapPages::filledTemplate(const QString& resource, const QString& fragmentFormat)
{
    const QString text = VStringUtils::readStringFromFile(resource);
    if (text.isEmpty())
        return QString();
    const QString key = VAppLocalizer::appLocalizer()->currentLanguageKey();
    // The language key is percent-encoded, so it goes into the fragment as URL text.
    const QString fragment = fragmentFormat.arg(QString::fromLatin1(QUrl::toPercentEncoding(key)));
    QJsonObject settings;
    settings.insert(QStringLiteral("tileUrl"), tileUrlTemplate());
    settings.insert(QStringLiteral("geocoderUrl"), geocoderUrl());
    settings.insert(QStringLiteral("geocoderTimeoutMs"), geocoderTimeoutMs());
    QString json = QString::fromUtf8(QJsonDocument(settings).toJson(QJsonDocument::Compact));
    // Inside a script element: no "</" may end it early.
    json.replace(QStringLiteral("</"), QStringLiteral("<\\/"));
    // As in jsString, the separators are escaped so the object stays one valid script literal.
    json.replace(QChar(0x2028), QStringLiteral("\\u2028"));
    json.replace(QChar(0x2029), QStringLiteral("\\u2029"));
    // The fragment first: the settings may hold percent signs of their own.
    QString filled = text.arg(fragment);
    // Every occurrence of the marker is replaced; a template without it gets no settings.
    filled.replace(QLatin1String(kSettingsMarker), json);
    return filled;
}

QString VMapPages::loadingPage()
{
    return VStringUtils::readStringFromFile(QStringLiteral(":/module_mapwindow/html/loading.html"));
}

QString VMapPages::noInternetPage(const QString& message)
{
    QString page = VStringUtils::readStringFromFile(QStringLiteral(":/module_mapwindow/html/no_internet.html"));
    // Escaped, so a message holding markup shows as text.
    page.replace(QLatin1String(kNoInternetMarker), message.toHtmlEscaped());
    return page;
}

bool VMapPages::isMapServiceReachable()
{
    return lookUpHost(tileHost(), onlineTestTimeoutMs());
}

bool VMapPages::lookUpHost(const QString& host, int timeoutMs)
{
    // An empty host, as when the tile URL setting is unset or has no host, fails at once without
    // any look-up.
    if (host.isEmpty())
        return false;
    QEventLoop loop;
    HostLookupAnswer answer;
    // The loop ends on the answer's signal or on the timer below, whichever comes first.
    QObject::connect(&answer, &HostLookupAnswer::arrived, &loop, &QEventLoop::quit);
    const int id = QHostInfo::lookupHost(host, &answer, SLOT(take(QHostInfo)));
    const bool& answered = answer.answered;
    const bool& found = answer.found;
    // When the answer has already come, no wait is started.
    if (!answered) {
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start(timeoutMs);
        // The window keeps painting; user input waits until the answer.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (!answered) {
        // The unanswered look-up is aborted so that its result is not delivered after this
        // function returns.
        QHostInfo::abortHostLookup(id);
        QLOG_WARN() << "No answer in time looking up the map host" << host;
    } else if (!found) {
        QLOG_INFO() << "The map host" << host << "cannot be looked up";
    }
    return found;
}

bool VMapPages::isMapDocument(QWebPage* page)
{
    // A null page or frame gives false; otherwise the page's own script is asked whether the
    // global mwMapPage exists, and any answer that does not convert to true gives false.
    return page && page->mainFrame()
           && page->mainFrame()->evaluateJavaScript(QStringLiteral("typeof mwMapPage !== 'undefined'")).toBool();
}

bool VMapPages::loadReadies(bool loadedState, const VScriptQueue* scripts, QWebPage* page)
{
    // scripts must not be null; the page is asked only when the queue is not yet ready, and a
    // failed load never readies it.
    return loadedState && (scripts->isReady() || isMapDocument(page));
}

QString VMapPages::trackPoints(const VGpsTrack& track)
{
    QString points;
    // Starting before the first point: each call moves index on to the next fix valid for the map
    // and gives an empty fix when none is left, which ends the loop.
    int index = -1;
    for (VGpsData fix = track.nextValidDataPoint(&index, ForMap); !fix.isEmpty();
         fix = track.nextValidDataPoint(&index, ForMap)) {
        if (!points.isEmpty())
            points += QLatin1Char(',');
        // E.g. a latitude of 48.1234567 is written as 48.123457, with eight significant digits.
        points += QStringLiteral("\nnew google.maps.LatLng(%1, %2)")
                      .arg(QString::number(fix.latitude(), 'g', 8), QString::number(fix.longitude(), 'g', 8));
    }
    return points;
}

void VMapPages::openLink(const QUrl& url)
{
    if (VUrlOpener::isWebAddress(url)) {
        VUrlOpener::open(url);
        return;
    }
    // The user-info part is dropped from the logged address.
    QLOG_WARN() << "A link to" << url.toString(QUrl::RemoveUserInfo) << "in a map page was not opened";
}

VMapNetworkAccessManager::VMapNetworkAccessManager(QObject* parent) : VNetworkAccessManager(parent)
{
    // The origins are taken once, here, so settings changed later do not reach this manager; an
    // empty or hostless setting adds no origin.
    for (const QString& url : {VMapPages::tileUrlTemplate(), VMapPages::geocoderUrl()}) {
        const QString o = origin(QUrl(url));
        if (!o.isEmpty())
            mOrigins.insert(o);
    }
}

bool VMapNetworkAccessManager::isAllowed(const QUrl& url) const
{
    const QString scheme = url.scheme().toLower();
    // Program resources and inline documents pass without an origin check.
    if (scheme == QLatin1String("qrc") || scheme == QLatin1String("data") || scheme == QLatin1String("about"))
        return true;
    if (scheme == QLatin1String("file"))
        return url.host().isEmpty();
    // Other URLs must match an origin exactly in scheme, host and port: the same host on another
    // port or scheme is refused.
    return mOrigins.contains(origin(url));
}

QNetworkReply* VMapNetworkAccessManager::createRequest(Operation op, const QNetworkRequest& request,
                                                       QIODevice* outgoingData)
{
    if (isAllowed(request.url()))
        return VNetworkAccessManager::createRequest(op, request, outgoingData);
    QLOG_WARN() << "A map page asked for" << request.url().toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo)
                << "outside the map services; refused";
    // The refused request is still handed on, with the URL "refused:" in place of the asked one,
    // so the page gets a reply object for it.
    QNetworkRequest refused(request);
    refused.setUrl(QUrl(QStringLiteral("refused:")));
    return VNetworkAccessManager::createRequest(op, refused, outgoingData);
}

#include "VMapPages.moc"
