// The start-up's update check and its seven updaters run in-process against
// a loopback server that answers every request with a couple of MB of gzip
// that inflate to 2 GiB, as a hostile or broken update server may: every
// request asks for the answer as it is, every answer is refused, the queue
// ends, and the process grows by no more than a few tens of MB.

#include "AppTestMain.h"

#include <MwPeakGrowth.h>
#include <MwTestServer.h>
#include <Startup.h>
#include <VAppSettings.h>
#include <VModalResponder.h>
#include <VUpdaterList.h>

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

namespace
{
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}
} // namespace

class TestStartupEncoded : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(mServer.start());
        mServer.setDefaultRoute(
            MwTest::HttpRoute::inflating(200, 2048LL * 1024 * 1024, MwTest::Coding::Gzip, false, "text/xml"));
        const QString data = mRoot.filePath(QStringLiteral("share/mirrowscape"));
        QVERIFY(QDir().mkpath(data) && QDir().mkpath(mRoot.filePath(QStringLiteral("bin"))));
        QVERIFY(writeFile(data + QStringLiteral("/firmwareUpdate.ini"),
                          "[Update]\nurl=" + mServer.url(QStringLiteral("/firmware/info.ini")).toUtf8() + "\n"));
        QVERIFY(writeFile(data + QStringLiteral("/assistNowUpdate.ini"),
                          "[Update]\nurl=" + mServer.url(QStringLiteral("/assistnow/index.html")).toUtf8() + "\n"));
        const QString settings = mRoot.filePath(QStringLiteral("settings.ini"));
        QVERIFY(writeFile(settings, "[General]\nServerResponseTimeout=20\nCuidExistsUrl=\"\"\nUpdateServerUrl=\""
                                        + mServer.url(QString()).toUtf8() + "\"\nAssistNowFileDownloadUrl=\""
                                        + mServer.url(QStringLiteral("/assistnow/data.alp")).toUtf8() + "\"\n"));
        VAppSettings::resetForTesting();
        VAppSettings::initApplicationSettings(QStringLiteral("test"), settings, nullptr);
        VAppSettings::setProgramDirPathForTesting(mRoot.filePath(QStringLiteral("bin")));
        VAppSettings::setUserPreferenceValue(QStringLiteral("enableMirrowscapeUpdates"), true);
        VAppSettings::setUserPreferenceValue(QStringLiteral("enableFirmwareUpdates"), true);
        VModalResponder::setResponder([this](const VModalResponder::Request& request) {
            mBoxes << request.kind + QLatin1Char(':') + request.text;
            return 0;
        });
    }
    void cleanupTestCase() { VModalResponder::clearResponder(); }

    void encodedAnswersAreRefused()
    {
        const MwTest::PeakGrowth growth;
        QVERIFY(!startupCheckForUpdatesAvailable());
        VUpdaterList* queue = VUpdaterList::getUpdaterList();
        QCOMPARE(queue->updaters().size(), 7);
        QVERIFY(queue->startUpdates());
        QTRY_VERIFY_WITH_TIMEOUT(!queue->isRunning(), 60000);
        QVERIFY2(growth.bytes() < MwTest::kMaxRefusedGrowthBytes, qPrintable(QString::number(growth.bytes())));

        // The remote settings, the descriptions, the tag list and the
        // translations were each asked for, as they are.
        const QList<MwTest::RecordedRequest> requests = mServer.requests();
        QStringList paths;
        for (const MwTest::RecordedRequest& request : requests) {
            paths << QString::fromLatin1(request.path);
            QCOMPARE(request.header("Accept-Encoding"), QByteArray("identity"));
        }
        for (const char* path : {"/mirrowscape/conf/mw-3.6.2.ini", "/firmware/info.ini", "/assistnow/index.html",
                                 "/mirrowscape/mirrowscapeHashTagList.txt"})
            QVERIFY2(paths.contains(QLatin1String(path)), qPrintable(paths.join(QLatin1Char(' '))));
        // Nothing of them was taken in.
        QCOMPARE(VAppSettings::remoteSettingsFilePath(), QString());
        QVERIFY2(mBoxes.isEmpty(), qPrintable(mBoxes.join(QLatin1Char('\n'))));
    }

private:
    MwTest::TestServer mServer;
    QTemporaryDir mRoot;
    QStringList mBoxes;
};

MW_APP_TEST_MAIN(TestStartupEncoded)

#include "tst_startup_encoded.moc"
