#pragma once

#include <MwLogCapture.h>
#include <MwTestServer.h>
#include <MwTestSupport.h>
#include <MapWindowModule.h>
#include <VAppSettings.h>
#include <VScriptQueue.h>
#include <VWebView.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebFrame>
#include <QWebPage>
#include <QtTest>

#include <memory>

// The map services of the tests: a loopback server drawing every tile as a
// plain picture (the default route) and answering the geocoder's search and
// reverse look-ups, with the application settings pointing at it.
namespace MapTest
{
inline QByteArray tilePng()
{
    QImage image(256, 256, QImage::Format_RGB32);
    image.fill(QColor("#e8e4d8"));
    QPainter painter(&image);
    painter.setPen(QColor("#b0a890"));
    painter.drawRect(0, 0, 255, 255);
    painter.drawLine(0, 128, 255, 128);
    painter.drawLine(128, 0, 128, 255);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A JSON answer that a page of no origin may read.
inline MwTest::HttpRoute json(const QByteArray& body)
{
    MwTest::HttpRoute route = MwTest::HttpRoute::text(200, body, "application/json");
    route.headers.append(qMakePair(QByteArray("Access-Control-Allow-Origin"), QByteArray("*")));
    return route;
}

class Services
{
public:
    Services()
    {
        mwInitMapWindowResources();
        if (!server.start())
            return;
        server.setDefaultRoute(MwTest::HttpRoute::text(200, tilePng(), "image/png"));
        setSearchAnswer(QByteArray("[{\"lat\":\"47.6097\",\"lon\":\"-122.3331\",\"display_name\":\"Seattle\"}]"));
        server.setRoute(QStringLiteral("/geo/reverse"),
                        json("{\"lat\":\"48.8566\",\"lon\":\"2.3522\",\"display_name\":\"Paris, France\"}"));
        useSettings(server.url(QStringLiteral("/tiles/{type}/{z}/{x}/{y}.png")), server.url(QStringLiteral("/geo")));
    }
    ~Services() { VAppSettings::resetForTesting(); }

    bool ok() const { return server.isListening(); }

    void setSearchAnswer(const QByteArray& body) { server.setRoute(QStringLiteral("/geo/search"), json(body)); }

    // Application settings with these service URLs and a short online test.
    void useSettings(const QString& tileUrl, const QString& geocoderUrl, int onlineTimeoutSeconds = 3)
    {
        VAppSettings::resetForTesting();
        const QString path = dir.filePath(QStringLiteral("travlenSettings.ini"));
        QSettings settings(path, QSettings::IniFormat);
        settings.clear();
        settings.setValue(QStringLiteral("MapTileUrl"), tileUrl);
        settings.setValue(QStringLiteral("MapGeocoderUrl"), geocoderUrl);
        settings.setValue(QStringLiteral("MapOnlineTestTimeout"), onlineTimeoutSeconds);
        settings.setValue(QStringLiteral("MapGeocoderTimeout"), 5);
        settings.sync();
        VAppSettings::initApplicationSettings(QString(), path, nullptr);
    }

    // The recorded requests whose path starts with prefix.
    QList<MwTest::RecordedRequest> requestsTo(const QByteArray& prefix) const
    {
        QList<MwTest::RecordedRequest> found;
        for (const MwTest::RecordedRequest& r : server.requests())
            if (r.path.startsWith(prefix))
                found.append(r);
        return found;
    }

    QTemporaryDir dir;
    MwTest::TestServer server;
};

// The script calls a map widget makes, as they run or wait.
class ScriptLog
{
public:
    explicit ScriptLog(QObject* widget) : queue(widget->findChild<VScriptQueue*>())
    {
        if (queue) {
            // The log's own context object ends both connections with the log,
            // so a widget that outlives it never writes into a freed log.
            QObject::connect(queue, &VScriptQueue::evaluated, &context, [this](const QString& s) { evaluated << s; });
            QObject::connect(queue, &VScriptQueue::queued, &context, [this](const QString& s) { queued << s; });
        }
    }
    // The evaluated calls whose text starts with prefix.
    QStringList evaluatedStarting(const QString& prefix) const
    {
        QStringList found;
        for (const QString& s : evaluated)
            if (s.startsWith(prefix))
                found << s;
        return found;
    }
    void clear()
    {
        evaluated.clear();
        queued.clear();
    }

    QObject context;
    VScriptQueue* queue;
    QStringList evaluated;
    QStringList queued;
};

inline QWebFrame* frameOf(QWidget* widget)
{
    auto* view = qobject_cast<QWebView*>(widget);
    if (!view)
        view = widget->findChild<QWebView*>();
    return view ? view->page()->mainFrame() : nullptr;
}

inline QVariant js(QWidget* widget, const QString& script)
{
    return frameOf(widget)->evaluateJavaScript(script);
}
} // namespace MapTest
