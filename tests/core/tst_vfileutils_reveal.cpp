// Revealing a file in the desktop's file browser, against a private message
// bus on which this test plays the file manager.

#include <MwTestSupport.h>
#include <VFileUtils.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDesktopServices>
#include <QMutex>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

// Plays the desktop's file manager on a private message bus so that VFileUtils::showFileInFolder
// can be tested without a real one. initTestCase starts its own dbus-daemon and points
// DBUS_SESSION_BUS_ADDRESS at it. It then exports a FakeFileManager, which lives on a service
// thread, under the org.freedesktop.FileManager1 name. FakeFileManager records the URIs it is
// asked to show under a mutex, because its slot runs on the service thread while the test thread
// reads the list. UrlRecorder replaces the desktop's "file" URL handler to catch the fallback that
// opens the folder. Qt Test runs the slots in declaration order, and the second test unregisters
// the service name, so the first must come first.
class FakeFileManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    // Returns a copy taken under the lock, so the caller never reads the list while ShowItems
    // appends to it.
    QStringList shown() const
    {
        QMutexLocker lock(&mMutex);
        return mShown;
    }

public slots:
    // ExportAllSlots exports slots by name, so this slot's name must match the D-Bus method
    // exactly; startupId is accepted and discarded.
    void ShowItems(const QStringList& uris, const QString& startupId)
    {
        Q_UNUSED(startupId);
        QMutexLocker lock(&mMutex);
        mShown << uris;
    }

private:
    // Mutable so that the const shown() can lock it.
    mutable QMutex mMutex;
    QStringList mShown;
};

class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // Invoked by QDesktopServices through the method name "open" given to setUrlHandler; records
    // each URL instead of opening it.
    void open(const QUrl& url) { urls << url; }
};

class TestVFileUtilsReveal : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void revealsThroughFileManager();
    void opensFolderWithoutFileManager();

private:
    QTemporaryDir mBusDir;
    QProcess mBus;
    QThread mServiceThread;
    FakeFileManager* mFileManager = nullptr;
    QString mAddress;
};

void TestVFileUtilsReveal::initTestCase()
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    // Without a bus daemon there is nothing to test against, so every test is skipped rather than
    // failed.
    if (daemon.isEmpty())
        QSKIP("dbus-daemon is not installed");

    // A bus of our own, without service activation, so no real file manager starts.
    const QString config = mBusDir.filePath("bus.conf");
    QFile file(config);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                              "<auth>EXTERNAL</auth><policy context=\"default\">"
                              "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                              "<allow own=\"*\"/></policy></busconfig>")
                   .arg(mBusDir.path())
                   .toUtf8());
    file.close();
    // --nofork keeps the daemon as this QProcess's child so cleanupTestCase can terminate it;
    // --print-address makes it write its address as the first stdout line.
    mBus.start(daemon, {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                        QStringLiteral("--print-address")});
    QVERIFY(mBus.waitForStarted(5000));
    QVERIFY(mBus.waitForReadyRead(5000));
    mAddress = QString::fromUtf8(mBus.readLine()).trimmed();
    QVERIFY(!mAddress.isEmpty());
    // Connections to the session bus made after this point reach the private daemon.
    qputenv("DBUS_SESSION_BUS_ADDRESS", mAddress.toUtf8());

    // The file manager answers from its own thread while the test waits on the call.
    mServiceThread.start();
    mFileManager = new FakeFileManager;
    mFileManager->moveToThread(&mServiceThread);
    // A separate named connection, so calls from the code under test really cross the bus; the
    // name is looked up again in opensFolderWithoutFileManager and cleanupTestCase.
    QDBusConnection service = QDBusConnection::connectToBus(mAddress, QStringLiteral("fake-file-manager"));
    QVERIFY(service.isConnected());
    QVERIFY(service.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), mFileManager,
                                   QDBusConnection::ExportAllSlots));
    QVERIFY(service.registerService(QStringLiteral("org.freedesktop.FileManager1")));
}

void TestVFileUtilsReveal::cleanupTestCase()
{
    // The connection is dropped and the service thread stopped before the object is deleted, so no
    // call can arrive while it is being destroyed.
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-file-manager"));
    mServiceThread.quit();
    mServiceThread.wait(5000);
    delete mFileManager;
    if (mBus.state() != QProcess::NotRunning) {
        mBus.terminate();
        mBus.waitForFinished(5000);
    }
}

void TestVFileUtilsReveal::revealsThroughFileManager()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("clip 'one' $(touch x) #1.mov");
    QFile(file).open(QIODevice::WriteOnly);
    UrlRecorder folderOpener;
    QDesktopServices::setUrlHandler("file", &folderOpener, "open");

    // The "/./" segment checks that the path reaching the file manager is normalised to the plain
    // path.
    QVERIFY(VFileUtils::showFileInFolder(dir.path() + "/./clip 'one' $(touch x) #1.mov"));
    QDesktopServices::unsetUrlHandler("file");

    const QStringList shown = mFileManager->shown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(QUrl(shown.first()).toLocalFile(), file);
    QVERIFY(folderOpener.urls.isEmpty());
    QVERIFY(!QFileInfo::exists(dir.filePath("x")));
}

void TestVFileUtilsReveal::opensFolderWithoutFileManager()
{
    QDBusConnection service(QStringLiteral("fake-file-manager"));
    // Once the name is gone, the reveal must fall back to opening the containing folder through
    // the recorded URL handler.
    QVERIFY(service.unregisterService(QStringLiteral("org.freedesktop.FileManager1")));

    QTemporaryDir dir;
    const QString file = dir.filePath("clip.mov");
    QFile(file).open(QIODevice::WriteOnly);
    UrlRecorder folderOpener;
    QDesktopServices::setUrlHandler("file", &folderOpener, "open");
    QVERIFY(VFileUtils::showFileInFolder(file));
    QDesktopServices::unsetUrlHandler("file");
    QCOMPARE(folderOpener.urls.size(), 1);
    QCOMPARE(folderOpener.urls.first().toLocalFile(), dir.path());
}

MW_TEST_MAIN(TestVFileUtilsReveal)
#include "tst_vfileutils_reveal.moc"
