// The start-up's seven updaters run in-process against the loopback server:
// a later run, after a camera has been connected, examines the cameras again
// while the updaters that check once per process stay quiet.

#include "AppTestMain.h"

#include <CameraCards.h>
#include <MwRequestedPaths.h>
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
// Truncates the file and writes the whole buffer; a failed open or a short write returns false.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}
} // namespace

class TestStartupQueue : public QObject
{
    Q_OBJECT

    QStringList requested() const { return MwTest::requestedPaths(mServer); }
    // Starts the shared queue and polls it every 10 ms for up to 30 s; false means the queue could
    // not start or was still running at the limit.
    bool runQueue()
    {
        VUpdaterList* queue = VUpdaterList::getUpdaterList();
        if (!queue->startUpdates())
            return false;
        QElapsedTimer timer;
        timer.start();
        while (queue->isRunning() && timer.elapsed() < 30000)
            QTest::qWait(10);
        return !queue->isRunning();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(mServer.start());
        // Every request without its own route gets a 404 page, so each updater's check fails and
        // the queue can end.
        mServer.setDefaultRoute(MwTest::HttpRoute::text(404, "<html>not here</html>", "text/html"));
        const QString data = mRoot.filePath(QStringLiteral("share/mirrowscape"));
        QVERIFY(QDir().mkpath(data) && QDir().mkpath(mRoot.filePath(QStringLiteral("bin"))));
        QVERIFY(writeFile(data + QStringLiteral("/firmwareUpdate.ini"),
                          "[Update]\nurl=" + mServer.url(QStringLiteral("/firmware/info.ini")).toUtf8() + "\n"));
        QVERIFY(writeFile(data + QStringLiteral("/assistNowUpdate.ini"),
                          "[Update]\nurl=" + mServer.url(QStringLiteral("/assistnow/index.html")).toUtf8() + "\n"));
        const QString settings = mRoot.filePath(QStringLiteral("settings.ini"));
        // The 2-second response timeout keeps a request that never gets an answer from holding the
        // queue for long.
        QVERIFY(writeFile(settings, "[General]\nServerResponseTimeout=2\nCuidExistsUrl=\"\"\nUpdateServerUrl=\""
                                        + mServer.url(QString()).toUtf8() + "\"\nAssistNowFileDownloadUrl=\""
                                        + mServer.url(QStringLiteral("/assistnow/data.alp")).toUtf8() + "\"\n"));
        // The reset comes before the settings are read from the written file, which points the
        // update and AssistNow URLs at the loopback server.
        VAppSettings::resetForTesting();
        VAppSettings::initApplicationSettings(QStringLiteral("test"), settings, nullptr);
        VAppSettings::setProgramDirPathForTesting(mRoot.filePath(QStringLiteral("bin")));
        VAppSettings::setUserPreferenceValue(QStringLiteral("enableMirrowscapeUpdates"), true);
        VAppSettings::setUserPreferenceValue(QStringLiteral("enableFirmwareUpdates"), true);
        // No box is expected; any would be declined.
        VModalResponder::setResponder([this](const VModalResponder::Request& request) {
            mBoxes << request.kind + QLatin1Char(':') + request.text;
            return 0;
        });
    }
    void cleanupTestCase() { VModalResponder::clearResponder(); }

    void secondRunExaminesTheCameras()
    {
        // No update is reported, and the seven updaters are left queued for runQueue.
        QVERIFY(!startupCheckForUpdatesAvailable());
        QCOMPARE(VUpdaterList::getUpdaterList()->updaters().size(), 7);
        QVERIFY(runQueue());
        const QStringList first = requested();
        // The first run asks for the remote settings, the firmware and
        // AssistNow descriptions, the tag list and the translations.
        for (const char* path : {"/mirrowscape/conf/mw-3.6.2.ini",
                                    "/firmware/info.ini", "/assistnow/index.html",
                                    "/mirrowscape/mirrowscapeHashTagList.txt"})
            QVERIFY2(first.contains(QLatin1String(path)), qPrintable(first.join(QLatin1Char(' '))));
        // The translations are asked for under locUpdates; their file names are not checked.
        QVERIFY2(!first.filter(QStringLiteral("/mirrowscape/locUpdates/")).isEmpty(),
                 qPrintable(first.join(QLatin1Char(' '))));

        // A camera is connected, as the main window's device handler does it.
        mServer.clearRequests();
        QVERIFY(mVolumes.mount(CameraCards::kVyra));
        QVERIFY(runQueue());
        // After the camera is mounted only the firmware and AssistNow descriptions are asked for
        // again, in this order and nothing more; the updaters that check once per process stay
        // quiet.
        QCOMPARE(requested(), (QStringList{"/firmware/info.ini", "/assistnow/index.html"}));
        // The responder declines any box, so an empty list shows that neither run raised one.
        QVERIFY2(mBoxes.isEmpty(), qPrintable(mBoxes.join(QLatin1Char('\n'))));
    }

private:
    MwTest::TestServer mServer;
    QTemporaryDir mRoot;
    CameraCards::Volumes mVolumes;
    QStringList mBoxes;
};

MW_APP_TEST_MAIN(TestStartupQueue)

#include "tst_startup_queue.moc"
