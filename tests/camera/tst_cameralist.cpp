// The list of connected cameras over the fake volume backend: start-up and
// its log, mounts and unmounts, replaced cameras, reboots with their bounded
// wait, and simulated cameras from the documents folder.

#include "Camera.h"
#include "CameraList.h"
#include "FakeMassStorageWatcher.h"

#include <MwTestServer.h>
#include <MwTestSupport.h>
#include <QsLog.h>
#include <QsLogDest.h>
#include <VAppSettings.h>
#include <VModalResponder.h>

#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QMutex>
#include <QPointer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace
{
// Settings texts for two cards, with CRLF line ends. The names Alpha and Beta and the CUIDs 1111
// and 2222 are what the tests below compare against.
const QByteArray kVyra3Settings = "FW version:1900 V3.00\r\nCAMERA NAME:Alpha\r\nCUID:1111\r\n";
const QByteArray kGpsSettings = "FW version:GPS V1.20\r\nCAMERA NAME:Beta\r\nCUID:2222\r\n";

// QVERIFY2 returns only from this helper, so a failed open is reported but the calling test goes
// on.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    file.write(bytes);
}

// A fake volume: made hidden, then moved into place in one step so the
// watcher never sees it half made. A null settings text leaves no FW_RTC.txt.
void makeVolume(const QString& root, const QString& folder, const QString& label, const char* vid, const char* pid,
                const QByteArray& settings)
{
    // The staging folder sits in the same root, so the rename below is a move within one file
    // system.
    const QString staging = root + QStringLiteral("/.staging-") + folder;
    QVERIFY(QDir().mkpath(staging));
    // For label VYRA3, vid 0D64 and pid 1900 this writes "label=VYRA3\nvid=0D64\npid=1900\n".
    writeBytes(staging + QStringLiteral("/volume.ini"),
               QStringLiteral("label=%1\nvid=%2\npid=%3\n").arg(label, QLatin1String(vid), QLatin1String(pid)).toUtf8());
    if (!settings.isNull())
        writeBytes(staging + QStringLiteral("/FW_RTC.txt"), settings);
    QVERIFY(QDir().rename(staging, root + QLatin1Char('/') + folder));
}

// Keeps log lines in memory under a mutex. take() hands them over and clears them, so each test
// reads only the lines logged since its last take().
class MemoryDestination : public QsLogging::Destination
{
public:
    void write(const QString& message) override
    {
        QMutexLocker lock(&mutex);
        lines.append(message);
    }
    QStringList take()
    {
        QMutexLocker lock(&mutex);
        QStringList result = lines;
        lines.clear();
        return result;
    }
    QMutex mutex;
    QStringList lines;
};

// The text of a log line after "path @ line ".
QString messageOf(const QString& line)
{
    // Non-greedy up to the first "@", an optional space, digits and a space; "src/x.cpp @ 42
    // Camera #1:Alpha" becomes "Camera #1:Alpha".
    static const QRegularExpression kPrefix(QStringLiteral("^.*?@ ?[0-9]+ "));
    QString message = line;
    message.remove(kPrefix);
    return message.trimmed();
}

// The signals of a list, with the objects they carried.
struct Recorder
{
    // The pointers are kept without ownership; tests wrap them in QPointer when they need to know
    // whether an object still exists.
    QList<Camera*> added;
    QList<Camera*> removed;

    explicit Recorder(CameraList& list)
    {
        // Connected without a context object, so the lambdas stay attached for as long as the list
        // exists.
        QObject::connect(&list, &CameraList::deviceAdded, [this](Camera& camera) { added.append(&camera); });
        QObject::connect(&list, &CameraList::deviceRemoved, [this](Camera& camera) { removed.append(&camera); });
    }
};

// Lets late file-system notices arrive before counting signals.
void settle()
{
    // A fixed 150 ms; the tests that call it then check that no further signal has come.
    QTest::qWait(150);
}
} // namespace

class TestCameraList : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir mSettingsDir;
    MemoryDestination mLog;

    // The settings singleton is reset and read again from the file, so each test starts from only
    // the keys written here plus its own extra lines.
    void useSettings(const QByteArray& extra)
    {
        const QString path = mSettingsDir.filePath(QStringLiteral("settings.ini"));
        writeBytes(path, "[General]\nCuidExistsUrl=\"\"\n" + extra);
        VAppSettings::resetForTesting();
        VAppSettings::initApplicationSettings(QStringLiteral("test"), path, nullptr);
    }

    static QString documents()
    {
        return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    }

private slots:
    void initTestCase()
    {
        QsLogging::Logger::instance().addDestination(&mLog);
        QsLogging::Logger::instance().setLoggingLevel(QsLogging::InfoLevel);
        // init() deletes this folder recursively before each test. A failure here stops the whole
        // run, so nothing is deleted if the location is empty or lies outside the home directory.
        QVERIFY(!documents().isEmpty());
        QVERIFY(documents().startsWith(QDir::homePath()));
    }

    // Runs before every test function and data row: default settings, no simulated cameras left in
    // the documents folder, and no earlier log lines.
    void init()
    {
        useSettings(QByteArray());
        QDir(documents()).removeRecursively();
        mLog.take();
    }

    void cleanupTestCase()
    {
        QsLogging::Logger::instance().removeAllDestinations();
    }

    // Four volumes: A and B are cameras with settings files, C has camera ids but no FW_RTC.txt,
    // and D has ids of no camera model.
    void startupListsCamerasAndLogs()
    {
        QTemporaryDir root;
        makeVolume(root.path(), QStringLiteral("A"), QStringLiteral("VYRA3"), "0D64", "1900", kVyra3Settings);
        makeVolume(root.path(), QStringLiteral("B"), QStringLiteral("GPSCAM"), "115B", "A531", kGpsSettings);
        makeVolume(root.path(), QStringLiteral("C"), QStringLiteral("EMPTY"), "0D64", "1800", QByteArray());
        makeVolume(root.path(), QStringLiteral("D"), QStringLiteral("STICK"), "1234", "5678", kVyra3Settings);

        CameraList list;
        list.init(new FakeMassStorageWatcher(root.path()));
        // Only A and B are listed, indexed in the order of their folders.
        QCOMPARE(list.count(), 2);
        const QString a = root.path() + QStringLiteral("/A");
        const QString b = root.path() + QStringLiteral("/B");
        QCOMPARE(list.cameraAtIndex(0)->mRootPath, a);
        QCOMPARE(list.cameraAtIndex(0)->mCameraType, int(kCameraTypeVyra3));
        QCOMPARE(list.cameraAtIndex(0)->mVolumeName, QStringLiteral("VYRA3"));
        QCOMPARE(list.cameraAtIndex(1)->mRootPath, b);
        QCOMPARE(list.cameraAtIndex(1)->mCameraType, int(kCameraTypeGPS));
        // An index outside 0 to count()-1, negative included, gives null rather than failing.
        QVERIFY(!list.cameraAtIndex(2));
        QVERIFY(!list.cameraAtIndex(-1));

        list.writeCameraListToLog();
        QStringList messages;
        for (const QString& line : mLog.take())
            messages << messageOf(line);
        // The identity the fake backend builds from the vid and pid in volume.ini.
        const QString usbA = QStringLiteral("USBSTOR\\DISK&VID_0D64&PID_1900");
        QVERIFY2(messages.contains(QStringLiteral("Adding camera from device list.  Volume: ") + a
                                   + QStringLiteral(" , USB ID: ") + usbA),
                 qPrintable(messages.join(QLatin1Char('\n'))));
        QVERIFY2(messages.contains(QStringLiteral("Camera detected: TRAVLEN_VYRA3, FW version 3.00, ") + a
                                   + QStringLiteral(" VYRA3 ") + usbA),
                 qPrintable(messages.join(QLatin1Char('\n'))));
        // Volume C is logged once as a camera without its settings file and is not listed.
        QCOMPARE(messages.filter(QStringLiteral("Camera detected but missing FW_RTC.txt")).size(), 1);
        // The list passes over the volume that is no camera without a word;
        // the fake volume backend says once why it is none.
        const QStringList aboutD = messages.filter(root.path() + QStringLiteral("/D"));
        QCOMPARE(aboutD.size(), 2);
        QVERIFY(aboutD.at(0).startsWith(QStringLiteral("Fake volume ")));
        QVERIFY(aboutD.at(1).startsWith(QStringLiteral("Adding camera from device list.")));
        // The summary numbers cameras from 1 in list order, with the name from the settings file
        // and the root path, on the lines right after the count.
        const int count = messages.indexOf(QStringLiteral("Number of cameras detected: 2"));
        QVERIFY(count >= 0);
        QCOMPARE(messages.value(count + 1), QStringLiteral("Camera #1:Alpha (") + a + QLatin1Char(')'));
        QCOMPARE(messages.value(count + 2), QStringLiteral("Camera #2:Beta (") + b + QLatin1Char(')'));
    }

    // A fake volume that is no camera is explained in one INFO line, once.
    void fakeVolumeThatIsNoCameraIsExplained_data()
    {
        QTest::addColumn<QByteArray>("volumeIni");  // null: no volume.ini
        QTest::addColumn<QByteArray>("settings");   // null: no FW_RTC.txt
        QTest::addColumn<QString>("reason");        // empty: a camera, no line
        // An empty reason means the volume is a camera and the watcher logs no explanation.
        QTest::newRow("camera") << QByteArray("label=CAM\nvid=0D64\npid=1900\n") << kVyra3Settings << QString();
        QTest::newRow("no volume.ini") << QByteArray() << kVyra3Settings << "it holds no volume.ini, so it is no volume";
        QTest::newRow("label only")
            << QByteArray("label=CAM\n") << kVyra3Settings
            << "its volume.ini gives no USB vendor and product id (keys vid and pid, hexadecimal)";
        QTest::newRow("ids not hexadecimal")
            << QByteArray("vid=camera\npid=1900\n") << kVyra3Settings
            << "its volume.ini gives no USB vendor and product id (keys vid and pid, hexadecimal)";
        // The pid "abc" is reported padded to four upper-case hexadecimal digits, as 0ABC.
        QTest::newRow("ids of a memory stick") << QByteArray("vid=1234\npid=abc\n") << kVyra3Settings
                                               << "vid 1234 and pid 0ABC are no camera model's";
        // Lower-case ids pass the id check; only the missing settings file is reported.
        QTest::newRow("no settings file") << QByteArray("vid=115b\npid=a531\n") << QByteArray()
                                          << "it holds no settings file FW_RTC.txt";
    }

    // Files are written straight into the folder rather than through makeVolume, so a volume
    // without volume.ini can be built.
    void fakeVolumeThatIsNoCameraIsExplained()
    {
        QFETCH(QByteArray, volumeIni);
        QFETCH(QByteArray, settings);
        QFETCH(QString, reason);
        QTemporaryDir root;
        const QString folder = root.path() + QStringLiteral("/VOL");
        QVERIFY(QDir().mkpath(folder));
        if (!volumeIni.isNull())
            writeBytes(folder + QStringLiteral("/volume.ini"), volumeIni);
        if (!settings.isNull())
            writeBytes(folder + QStringLiteral("/FW_RTC.txt"), settings);
        // Discards anything logged before the watcher exists, so the lines counted belong to this
        // rescan.
        mLog.take();
        FakeMassStorageWatcher watcher(root.path());
        // rescan() runs synchronously here, so its lines are already logged when it returns.
        watcher.rescan();
        QStringList explained;
        for (const QString& line : mLog.take())
            if (messageOf(line).startsWith(QStringLiteral("Fake volume ")))
                explained << line;
        if (reason.isEmpty())
        {
            QVERIFY2(explained.isEmpty(), qPrintable(explained.join(QLatin1Char('\n'))));
            return;
        }
        QCOMPARE(explained.size(), 1);
        // The level word comes before the prefix that messageOf() strips, so it is checked on the
        // raw line.
        QVERIFY2(explained.at(0).startsWith(QStringLiteral(" INFO ")), qPrintable(explained.at(0)));
        QCOMPARE(messageOf(explained.at(0)), QStringLiteral("Fake volume %1 is no camera: %2").arg(folder, reason));
    }

    void startupThroughTheEnvironmentsFakeVolumes()
    {
        QTemporaryDir root;
        makeVolume(root.path(), QStringLiteral("CAM1"), QStringLiteral("ONE"), "0D64", "1900", kVyra3Settings);
        makeVolume(root.path(), QStringLiteral("CAM2"), QStringLiteral("TWO"), "115B", "A531", kGpsSettings);
        // The list chooses the fake watcher from this environment variable when init() is given no
        // watcher.
        qputenv("MIRROWSCAPE_FAKE_VOLUMES", QFile::encodeName(root.path()));
        CameraList list;
        list.init();
        // Removed straight after start-up so that later tests do not pick it up.
        qunsetenv("MIRROWSCAPE_FAKE_VOLUMES");
        QVERIFY(qobject_cast<FakeMassStorageWatcher*>(list.watcher()));
        QCOMPARE(list.count(), 2);
        QCOMPARE(list.cameraAtIndex(1)->mVolumeName, QStringLiteral("TWO"));
        // Once only.
        list.init();
        QCOMPARE(list.count(), 2);
    }

    void queries()
    {
        QTemporaryDir root;
        makeVolume(root.path(), QStringLiteral("CAM"), QStringLiteral("VYRA3"), "0D64", "1900", kVyra3Settings);
        CameraList list;
        // Before init() the list is empty: it has no GPS camera, and allCamerasBootable() is true.
        QVERIFY(!list.hasGpsCameras());
        QVERIFY(list.allCamerasBootable());
        list.init(new FakeMassStorageWatcher(root.path()));

        const QString path = root.path() + QStringLiteral("/CAM");
        // A path matches its camera's root with or without a trailing slash, and so does a file
        // inside it; matching is case-sensitive, and the parent folder matches nothing.
        QCOMPARE(list.findCameraByPath(path), 0);
        QCOMPARE(list.findCameraByPath(path + QLatin1Char('/')), 0);
        QCOMPARE(list.findCameraByPath(path + QStringLiteral("/FW_RTC.txt")), 0);
        QCOMPARE(list.findCameraByPath(path.toLower()), -1);
        QCOMPARE(list.findCameraByPath(root.path()), -1);

        // getCamera needs the path, the volume name and the identity all to match; a different
        // name or pid finds nothing.
        QVERIFY(list.getCamera(path, QStringLiteral("VYRA3"), QStringLiteral("USBSTOR\\DISK&VID_0D64&PID_1900")));
        QVERIFY(list.getCamera(path + QLatin1Char('/'), QStringLiteral("VYRA3"),
                               QStringLiteral("USBSTOR\\DISK&VID_0D64&PID_1900")));
        QVERIFY(!list.getCamera(path, QStringLiteral("OTHER"), QStringLiteral("USBSTOR\\DISK&VID_0D64&PID_1900")));
        QVERIFY(!list.getCamera(path, QStringLiteral("VYRA3"), QStringLiteral("USBSTOR\\DISK&VID_0D64&PID_1800")));

        QVERIFY(!list.hasGpsCameras());
        QVERIFY(list.hasConfigurableCameras());
    }

    void mountAndUnmount()
    {
        QTemporaryDir root;
        CameraList list;
        list.init(new FakeMassStorageWatcher(root.path()));
        Recorder rec(list);
        QCOMPARE(list.count(), 0);

        makeVolume(root.path(), QStringLiteral("CAM"), QStringLiteral("VYRA3"), "0D64", "1900", kVyra3Settings);
        // Waits up to 20 s for the watcher to notice the new folder.
        QTRY_COMPARE_WITH_TIMEOUT(rec.added.size(), 1, 20000);
        QPointer<Camera> camera = rec.added.first();
        QCOMPARE(list.count(), 1);
        QCOMPARE(list.cameraAtIndex(0), camera.data());
        QCOMPARE(camera->cameraName(), QStringLiteral("Alpha"));

        // A second notice for the listed volume: nothing.
        qobject_cast<FakeMassStorageWatcher*>(list.watcher())
            ->deviceAdded(MassStorageDevice(QStringLiteral("VYRA3"), root.path() + QStringLiteral("/CAM"),
                                            QStringLiteral("USBSTOR\\DISK&VID_0D64&PID_1900")));
        // A camera volume without its settings file: nothing.
        makeVolume(root.path(), QStringLiteral("NOFILE"), QStringLiteral("VYRA2"), "0D64", "1800", QByteArray());
        // Gives any late notice time to arrive before the signal count is checked.
        settle();
        QCOMPARE(rec.added.size(), 1);
        QCOMPARE(list.count(), 1);

        // Unplugged: the same object, still usable.
        QVERIFY(QDir(root.path() + QStringLiteral("/CAM")).removeRecursively());
        QTRY_COMPARE_WITH_TIMEOUT(rec.removed.size(), 1, 20000);
        // The removal signal carries the same object that was added. The list does not delete it,
        // so its data can still be read.
        QCOMPARE(rec.removed.first(), camera.data());
        QCOMPARE(list.count(), 0);
        QVERIFY(!camera.isNull());
        QCOMPARE(camera->cameraName(), QStringLiteral("Alpha"));
        QCOMPARE(camera->mCuid, QStringLiteral("1111"));
        camera->setCameraName(QStringLiteral("Renamed")); // no longer forwarded, and harmless
    }

    void nameChangesAreForwarded()
    {
        QTemporaryDir root;
        makeVolume(root.path(), QStringLiteral("CAM"), QStringLiteral("VYRA3"), "0D64", "1900", kVyra3Settings);
        CameraList list;
        list.init(new FakeMassStorageWatcher(root.path()));
        QList<const Camera*> changed;
        connect(&list, &CameraList::cameraNameChanged, [&changed](const Camera* camera) { changed.append(camera); });
        // The camera's rename reaches listeners through the list's signal before setCameraName()
        // returns, since it is checked with no wait.
        list.cameraAtIndex(0)->setCameraName(QStringLiteral("New"));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first(), list.cameraAtIndex(0));
    }

    void developmentBoardIsReported()
    {
        QTemporaryDir root;
        CameraList list;
        list.init(new FakeMassStorageWatcher(root.path()));
        Recorder rec(list);
        makeVolume(root.path(), QStringLiteral("BOARD"), QStringLiteral("GADGET"), "0525", "A4A5", kVyra3Settings);
        QTRY_COMPARE_WITH_TIMEOUT(rec.added.size(), 1, 20000);
        // A development board is listed as an entry whose type is not-a-camera, and it is removed
        // like any other.
        QCOMPARE(rec.added.first()->mCameraType, int(kCameraTypeNotACamera));
        QVERIFY(QDir(root.path() + QStringLiteral("/BOARD")).removeRecursively());
        QTRY_COMPARE_WITH_TIMEOUT(rec.removed.size(), 1, 20000);
        QCOMPARE(rec.removed.first(), rec.added.first());
        QCOMPARE(list.count(), 0);
    }

    void replacedCameraIsAnnouncedAndKept()
    {
        MwTest::TestServer server;
        QVERIFY(server.start());
        // Every request to the local server gets this one reply. The %1 in the URL takes the CUID
        // being looked up.
        server.setDefaultRoute(MwTest::HttpRoute::text(200, "{\"message\":\"no\"}"));
        useSettings("CuidExistsUrl=\"" + server.url(QStringLiteral("/exists/%1.json")).toUtf8() + "\"\n");

        QTemporaryDir root;
        makeVolume(root.path(), QStringLiteral("CAM"), QStringLiteral("VYRA3"), "0D64", "1900", kVyra3Settings);
        CameraList list;
        list.init(new FakeMassStorageWatcher(root.path()));
        // Start-up sends at least one request for the listed camera.
        QVERIFY(server.waitForRequests(1));
        Recorder rec(list);
        QPointer<Camera> old = list.cameraAtIndex(0);
        const QString path = root.path() + QStringLiteral("/CAM");

        // A newer object for the same folder takes the old one's place.
        Camera* newer = list.addCamera(path, QStringLiteral("VYRA3"), QStringLiteral("USBSTOR\\DISK&VID_0D64&PID_1900"));
        QVERIFY(newer);
        QCOMPARE(list.count(), 1);
        QCOMPARE(list.cameraAtIndex(0), newer);
        QCOMPARE(rec.removed.size(), 1);
        QCOMPARE(rec.removed.first(), old.data());
        QVERIFY(!old.isNull());
        QCOMPARE(old->cameraName(), QStringLiteral("Alpha"));

        // A development board on that folder replaces nothing and asks no one.
        server.clearRequests();
        // A board identity on a listed folder leaves the entry as it is, and the 200 ms wait shows
        // that no request follows.
        list.addCameraToList(path, QStringLiteral("GADGET"), QStringLiteral("USBSTOR\\DISK&VID_0525&PID_A4A5"), true);
        QCOMPARE(list.count(), 1);
        QCOMPARE(list.cameraAtIndex(0), newer);
        QCOMPARE(rec.removed.size(), 1);
        QTest::qWait(200);
        QCOMPARE(server.requestCount(), 0);
    }

    void rebootWaits()
    {
        QTemporaryDir root;
        makeVolume(root.path(), QStringLiteral("CAM"), QStringLiteral("VYRA3"), "0D64", "1900", kVyra3Settings);
        auto* watcher = new FakeMassStorageWatcher(root.path());
        CameraList list;
        list.init(watcher);
        Recorder rec(list);

        // The camera comes back: true, with a new object of the same CUID.
        watcher->setRebootDelay(50);
        list.setRebootTimeout(800);
        QPointer<Camera> first = list.cameraAtIndex(0);
        QVERIFY(list.rebootCameraWithWait(first));
        QCOMPARE(rec.removed.size(), 1);
        QCOMPARE(rec.removed.first(), first.data());
        QCOMPARE(rec.added.size(), 1);
        QCOMPARE(rec.added.first()->mCuid, QStringLiteral("1111"));
        QVERIFY(!first.isNull());

        // The earlier wait's time-out (800 ms) passes during this one, which
        // still sees its camera come back after 1000 ms.
        watcher->setRebootDelay(1000);
        list.setRebootTimeout(3000);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(list.rebootCameraWithWait(list.cameraAtIndex(0)));
        QVERIFY(clock.elapsed() >= 900);

        // The camera stays away: false after the time-out.
        watcher->setRebootDelay(1500);
        list.setRebootTimeout(300);
        clock.restart();
        QVERIFY(!list.rebootCameraWithWait(list.cameraAtIndex(0)));
        QVERIFY(clock.elapsed() < 1400);
        QTRY_COMPARE_WITH_TIMEOUT(list.count(), 1, 20000);

        // A reboot the watcher refuses: false at once.
        Camera* listed = list.cameraAtIndex(0);
        const QString rootPath = listed->mRootPath;
        // A root the watcher does not know makes the reboot fail at once, well inside the 5 s
        // timeout. The real root is put back afterwards.
        listed->mRootPath = root.path() + QStringLiteral("/NOWHERE");
        list.setRebootTimeout(5000);
        clock.restart();
        QVERIFY(!list.rebootCameraWithWait(listed));
        QVERIFY(clock.elapsed() < 1000);
        listed->mRootPath = rootPath;
    }

    void simulatedCameras_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QString>("countText");
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<int>("expected");

        // Each entry is "folder number:file name". With a count of 2, two of the three folders are
        // listed, and the upper-case file name in folder 2 is accepted.
        QTest::newRow("count 2") << QByteArray() << "2" << QStringList{"1:fw_rtc.txt", "2:FW_RTC.TXT", "3:fw_rtc.txt"}
                                 << 2;
        QTest::newRow("first folder missing") << QByteArray() << "2" << QStringList{"2:fw_rtc.txt"} << 0;
        // The walk stops at the first missing folder: count 5 with folders 1 and 3 gives one
        // camera.
        QTest::newRow("gap ends the walk") << QByteArray() << "5" << QStringList{"1:fw_rtc.txt", "3:fw_rtc.txt"}
                                           << 1;
        QTest::newRow("count not a number: one") << QByteArray() << "many" << QStringList{"1:fw_rtc.txt", "2:fw_rtc.txt"}
                                                 << 1;
        QTest::newRow("no count file") << QByteArray() << QString() << QStringList{"1:fw_rtc.txt"} << 0;
        QTest::newRow("wrong file name") << QByteArray() << "1" << QStringList{"1:settings.txt"} << 0;
        // With mode 3 and no count file, all three folders are still found.
        QTest::newRow("mode 3 tries ten") << QByteArray("PromptToAddCameraAtStartup=3\n") << QString()
                                          << QStringList{"1:fw_rtc.txt", "2:fw_rtc.txt", "3:fw_rtc.txt"} << 3;
        QTest::newRow("other mode") << QByteArray("PromptToAddCameraAtStartup=7\n") << "1"
                                    << QStringList{"1:fw_rtc.txt"} << 0;
    }

    void simulatedCameras()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QString, countText);
        QFETCH(QStringList, folders);
        useSettings(settings);

        const QString docs = documents();
        QVERIFY(QDir().mkpath(docs));
        if (!countText.isNull())
            writeBytes(docs + QStringLiteral("/TravlenCameraCount.txt"), countText.toUtf8());
        for (const QString& entry : folders)
        {
            // "2:FW_RTC.TXT" makes the folder TravlenCamera2 holding a file named FW_RTC.TXT.
            const QString folder = docs + QStringLiteral("/TravlenCamera") + entry.section(QLatin1Char(':'), 0, 0);
            QVERIFY(QDir().mkpath(folder));
            writeBytes(folder + QLatin1Char('/') + entry.section(QLatin1Char(':'), 1), kGpsSettings);
        }

        QTemporaryDir root;
        CameraList list;
        // The recorder is connected before init(), so the empty added list at the end shows that
        // cameras found at start-up are listed without that signal.
        Recorder rec(list);
        list.init(new FakeMassStorageWatcher(root.path()));
        QTEST(list.count(), "expected");
        for (int i = 0; i < list.count(); ++i)
        {
            QCOMPARE(list.cameraAtIndex(i)->mRootPath, docs + QStringLiteral("/TravlenCamera") + QString::number(i + 1));
            QCOMPARE(list.cameraAtIndex(i)->mCameraType, int(kCameraTypeGPS));
            QCOMPARE(list.cameraAtIndex(i)->cameraName(), QStringLiteral("Beta"));
        }
        QVERIFY(rec.added.isEmpty());
    }

    void userIsAskedForASettingsFile_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<bool>("withConfigurableCamera");
        QTest::addColumn<bool>("asked");
        // Mode 2 asks even with a configurable camera present; mode 1 asks only when none is
        // configurable.
        QTest::newRow("mode 2") << QByteArray("PromptToAddCameraAtStartup=2\n") << true << true;
        QTest::newRow("mode 1, none configurable") << QByteArray("PromptToAddCameraAtStartup=1\n") << false << true;
        QTest::newRow("mode 1, one configurable") << QByteArray("PromptToAddCameraAtStartup=1\n") << true << false;
    }

    void userIsAskedForASettingsFile()
    {
        QFETCH(QByteArray, settings);
        QFETCH(bool, withConfigurableCamera);
        useSettings(settings);
        QTemporaryDir root;
        if (withConfigurableCamera)
            makeVolume(root.path(), QStringLiteral("CAM"), QStringLiteral("VYRA3"), "0D64", "1900", kVyra3Settings);

        QStringList titles;
        // Every dialog is answered Rejected without being shown, and its title is kept.
        VModalResponder::setResponder([&titles](const VModalResponder::Request& request) {
            titles << request.title;
            return int(QDialog::Rejected);
        });
        CameraList list;
        list.init(new FakeMassStorageWatcher(root.path()));
        // Cleared so that later tests get no scripted answers.
        VModalResponder::clearResponder();
        QFETCH(bool, asked);
        QCOMPARE(titles, asked ? QStringList{QStringLiteral("Select an fw_rtc.txt file to use as a camera")}
                               : QStringList());
        // Rejecting the dialog adds no camera.
        QCOMPARE(list.count(), withConfigurableCamera ? 1 : 0);
    }
};

MW_TEST_MAIN(TestCameraList)
#include "tst_cameralist.moc"
