/*
 * Tests VSharingService: its defaults, the flags it derives from the auth URL and the username,
 * copying, and loading its icon over HTTP from a local test server. initTestCase must run first.
 * It writes a settings file with a short ServerResponseTimeout, initialises the application
 * settings from that file and starts the server that every icon test routes against. pngBytes
 * builds the image bodies those routes serve, and the request count on the server shows when an
 * icon was fetched again.
 */
#include <QBuffer>
#include <QTemporaryDir>
#include <QtTest>

#include "MwLogCapture.h"
#include "MwTestServer.h"
#include "VAppSettings.h"
#include "VSharingService.h"

namespace
{
// Encodes a 4x3 image of one colour as PNG in memory; the size lets a test recognise a decoded
// icon, and the colour tells which fetch the icon came from.
QByteArray pngBytes(const QColor& color)
{
    QImage image(4, 3, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}
} // namespace

class TestSharingService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void defaultsAndDerivedValues();
    void iconLoadsOnceAndAgainWhenForced();
    void undecodableBytesKeepOldIcon();
    void noUrlAndTimeOut();

private:
    QTemporaryDir mDir;
    MwTest::TestServer mServer;
};

void TestSharingService::initTestCase()
{
    QVERIFY(mDir.isValid());
    const QString path = mDir.filePath(QStringLiteral("settings.ini"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[General]\nServerResponseTimeout=1\n");
    file.close();
    // Settings are reset before they are initialised, so the file just written, not state left
    // from elsewhere, supplies ServerResponseTimeout and keeps the wait on the silent route short.
    VAppSettings::resetForTesting();
    VAppSettings::initApplicationSettings(QStringLiteral("test"), path, nullptr);
    QVERIFY(mServer.start());
}

void TestSharingService::defaultsAndDerivedValues()
{
    // A default-constructed service has auto-sharing on and status 0, holds no icon, counts as
    // loaded from the web and is not authenticated.
    VSharingService service;
    QVERIFY(service.isAutoSharingEnabled());
    QCOMPARE(service.status(), 0);
    QVERIFY(service.iconImage().isNull());
    QVERIFY(service.isLoadedFromWeb());
    QVERIFY(!service.isUserAuthenticated());

    // An auth URL without a username makes the service count as not loaded from the web; adding a
    // username makes both isLoadedFromWeb and isUserAuthenticated true.
    service.setAuthUrl(QStringLiteral("http://s.example/link"));
    QVERIFY(!service.isLoadedFromWeb());
    service.setUsername(QStringLiteral("ann"));
    QVERIFY(service.isLoadedFromWeb());
    QVERIFY(service.isUserAuthenticated());

    service.setStatus(2, QStringLiteral("expired"));
    // The copy must carry the status, the status text and the username.
    const VSharingService copy = service;
    QCOMPARE(copy.status(), 2);
    QCOMPARE(copy.statusText(), QStringLiteral("expired"));
    QCOMPARE(copy.username(), QStringLiteral("ann"));

    const VSharingService named(QStringLiteral("youtube"), false);
    QCOMPARE(named.name(), QStringLiteral("youtube"));
    QVERIFY(!named.isAutoSharingEnabled());
}

void TestSharingService::iconLoadsOnceAndAgainWhenForced()
{
    mServer.clearRequests();
    mServer.setRoute(QStringLiteral("/icons/yt.png"), MwTest::HttpRoute::text(200, pngBytes(Qt::red), "image/png"));
    VSharingService service(QStringLiteral("youtube"));
    // The URL carries a query while the route is registered on the bare path, so a successful load
    // shows that the query does not stop the match.
    service.setIconUrl(mServer.url(QStringLiteral("/icons/yt.png?size=small&v=2")));
    QVERIFY(service.loadIconImageFromWebsite(false));
    QCOMPARE(service.iconImage().size(), QSize(4, 3));
    QCOMPARE(QColor(service.iconImage().pixel(0, 0)), QColor(Qt::red));
    QCOMPARE(mServer.requestCount(), 1);

    // A second unforced load reuses the icon it already holds, so the server's count stays at 1.
    QVERIFY(service.loadIconImageFromWebsite(false));
    QCOMPARE(mServer.requestCount(), 1);

    mServer.setRoute(QStringLiteral("/icons/yt.png"), MwTest::HttpRoute::text(200, pngBytes(Qt::blue), "image/png"));
    // Forcing the load fetches again; the route now serves blue, so the pixel shows that the new
    // bytes replaced the old icon.
    QVERIFY(service.loadIconImageFromWebsite(true));
    QCOMPARE(mServer.requestCount(), 2);
    QCOMPARE(QColor(service.iconImage().pixel(0, 0)), QColor(Qt::blue));
}

void TestSharingService::undecodableBytesKeepOldIcon()
{
    mServer.setRoute(QStringLiteral("/good.png"), MwTest::HttpRoute::text(200, pngBytes(Qt::green), "image/png"));
    mServer.setRoute(QStringLiteral("/bad.png"), MwTest::HttpRoute::text(200, "<html>not an image</html>"));
    VSharingService service;
    service.setIconUrl(mServer.url(QStringLiteral("/good.png")));
    QVERIFY(service.loadIconImageFromWebsite(false));
    service.setIconUrl(mServer.url(QStringLiteral("/bad.png")));
    // A forced load of bytes that do not decode as an image returns false and keeps the green icon
    // from the first load.
    QVERIFY(!service.loadIconImageFromWebsite(true));
    QCOMPARE(QColor(service.iconImage().pixel(0, 0)), QColor(Qt::green));
}

void TestSharingService::noUrlAndTimeOut()
{
    MwTest::LogCapture log;
    VSharingService service;
    // With no icon URL the load fails before any request is made and logs its message exactly
    // once.
    QVERIFY(!service.loadIconImageFromWebsite(false));
    QCOMPARE(log.count(QStringLiteral("VSharingService::loadIconImageFromWebsite(): no icon URL given.")), 1);

    // The silent route never answers, so the load ends by the response time-out, returns false and
    // leaves the fresh service without an icon.
    mServer.setRoute(QStringLiteral("/never.png"), MwTest::HttpRoute::silent());
    service.setIconUrl(mServer.url(QStringLiteral("/never.png")));
    QVERIFY(!service.loadIconImageFromWebsite(false));
    QVERIFY(service.iconImage().isNull());
}

QTEST_MAIN(TestSharingService)
#include "tst_sharingservice.moc"
