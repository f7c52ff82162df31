// The fake volume backend: folders that stand for mounted USB volumes.

#include "FakeMassStorageWatcher.h"

#include <MwTestSupport.h>

#include <QDir>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace
{
// Creates a folder that stands for a mounted volume, with its volume.ini holding label, vid and
// pid as key=value lines. A failed mkpath or open marks the test failed and returns from this
// helper only.
void makeVolume(const QString& path, const QString& label, const QString& vid, const QString& pid)
{
    QVERIFY(QDir().mkpath(path));
    QFile file(path + QStringLiteral("/volume.ini"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("label=%1\nvid=%2\npid=%3\n").arg(label, vid, pid).toUtf8());
}

// Returns false unless the whole array was written, so callers can wrap the call in QVERIFY.
bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Lets late file-system notices arrive before counting signals.
void settle()
{
    // A fixed 150 ms pause, so a late or duplicate notice is counted and shows up as a wrong
    // signal count.
    QTest::qWait(150);
}
} // namespace

class TestFakeVolumes : public QObject
{
    Q_OBJECT

private slots:
    void createdFromEnvironment()
    {
        QTemporaryDir dir;
        makeVolume(dir.path() + QStringLiteral("/B"), QStringLiteral("SECOND"), QStringLiteral("d64"), QStringLiteral("1900"));
        makeVolume(dir.path() + QStringLiteral("/A"), QStringLiteral("FIRST"), QStringLiteral("5ac"), QStringLiteral("a531"));
        // Neither a folder without volume.ini nor a hidden folder counts, which is why exactly two
        // devices are expected below.
        QVERIFY(QDir().mkpath(dir.path() + QStringLiteral("/not a volume")));
        QVERIFY(QDir().mkpath(dir.path() + QStringLiteral("/.hidden")));
        qputenv("MIRROWSCAPE_FAKE_VOLUMES", QFile::encodeName(dir.path()));
        std::unique_ptr<MassStorageWatcher> watcher(MassStorageWatcher::create());
        qunsetenv("MIRROWSCAPE_FAKE_VOLUMES");
        QVERIFY(qobject_cast<FakeMassStorageWatcher*>(watcher.get()));
        const QList<MassStorageDevice> devices = watcher->getDeviceList();
        // B was made first, yet the list starts with A, FIRST.
        QCOMPARE(devices.size(), 2);
        QCOMPARE(devices.at(0).volumeName(), QStringLiteral("FIRST"));
        QCOMPARE(devices.at(0).mountPath().absoluteFilePath(), dir.path() + QStringLiteral("/A"));
        // The vid and pid are padded to four digits and upper-cased: "5ac" becomes VID_05AC and
        // "a531" becomes PID_A531.
        QCOMPARE(devices.at(0).usbId(), QStringLiteral("USBSTOR\\DISK&VID_05AC&PID_A531"));
        QCOMPARE(devices.at(1).usbId(), QStringLiteral("USBSTOR\\DISK&VID_0D64&PID_1900"));
    }

    void mountAndUnmount()
    {
        QTemporaryDir dir;
        // The watcher starts on an empty folder, so every signal the spies catch comes from this
        // case.
        FakeMassStorageWatcher watcher(dir.path());
        QSignalSpy added(&watcher, &MassStorageWatcher::deviceAdded);
        QSignalSpy removed(&watcher, &MassStorageWatcher::deviceRemoved);

        // A mount: exactly one deviceAdded with name, path and identity.
        const QString path = dir.path() + QStringLiteral("/CAM ONE");
        makeVolume(path, QStringLiteral("TRAVLEN"), QStringLiteral("0d64"), QStringLiteral("1900"));
        // wait returns at the first deviceAdded. The settle afterwards gives a possible second one
        // time to arrive before the count.
        QVERIFY(added.wait(20000));
        settle();
        QCOMPARE(added.count(), 1);
        const MassStorageDevice device = added.at(0).at(0).value<MassStorageDevice>();
        QCOMPARE(device.volumeName(), QStringLiteral("TRAVLEN"));
        QCOMPARE(device.mountPath().absoluteFilePath(), path);
        QCOMPARE(device.usbId(), QStringLiteral("USBSTOR\\DISK&VID_0D64&PID_1900"));

        // A duplicate notice: nothing.
        watcher.rescan();
        // After a rescan, rewriting volume.ini under the same path with a new label must not count
        // as a second mount.
        makeVolume(path, QStringLiteral("RENAMED"), QStringLiteral("0d64"), QStringLiteral("1900"));
        settle();
        QCOMPARE(added.count(), 1);
        QCOMPARE(removed.count(), 0);

        // Removing a folder that never was a volume: nothing.
        QVERIFY(QDir().mkpath(dir.path() + QStringLiteral("/plain")));
        settle();
        // The plain folder never had a volume.ini, so removing it must raise no deviceRemoved.
        QVERIFY(QDir(dir.path() + QStringLiteral("/plain")).removeRecursively());
        settle();
        QCOMPARE(added.count(), 1);
        QCOMPARE(removed.count(), 0);

        // The unmount reports the values recorded at mount time.
        QVERIFY(QDir(path).removeRecursively());
        QVERIFY(removed.wait(20000));
        settle();
        QCOMPARE(removed.count(), 1);
        // The removed device equals the one recorded at mount, so it still carries TRAVLEN and not
        // the RENAMED label written later.
        QCOMPARE(removed.at(0).at(0).value<MassStorageDevice>(), device);
        // Once the volume is gone, the watcher lists no devices at all.
        QVERIFY(watcher.getDeviceList().isEmpty());
    }

    void unmountDevice()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/CAM");
        makeVolume(path, QStringLiteral("TRAVLEN"), QStringLiteral("d64"), QStringLiteral("1900"));
        // The volume exists before the watcher starts, so the watcher knows it from its first
        // scan, not from a notice.
        FakeMassStorageWatcher watcher(dir.path());
        QSignalSpy removed(&watcher, &MassStorageWatcher::deviceRemoved);
        // A path that is no known volume is refused and emits nothing.
        QVERIFY(!watcher.unmountDevice(dir.path() + QStringLiteral("/OTHER")));
        QVERIFY(watcher.unmountDevice(path));
        settle();
        QCOMPARE(removed.count(), 1);
        // After unmountDevice the mount folder no longer exists under its own name.
        QVERIFY(!QFileInfo::exists(path));
        // The card's files are kept aside, not deleted.
        QVERIFY(QFileInfo::exists(dir.path() + QStringLiteral("/.CAM.unmounted/volume.ini")));
    }

    void rebootDevice()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/CAM");
        makeVolume(path, QStringLiteral("TRAVLEN"), QStringLiteral("d64"), QStringLiteral("1900"));
        FakeMassStorageWatcher watcher(dir.path());
        // The camera reappears 100 ms after the reboot, which keeps the wait for deviceAdded
        // short.
        watcher.setRebootDelay(100);
        QSignalSpy added(&watcher, &MassStorageWatcher::deviceAdded);
        QSignalSpy removed(&watcher, &MassStorageWatcher::deviceRemoved);

        QVERIFY(!watcher.rebootDevice(dir.path() + QStringLiteral("/OTHER")));
        QCOMPARE(removed.count(), 0);

        QVERIFY(watcher.rebootDevice(path));
        // deviceRemoved is counted right after rebootDevice returns, without any wait, so the
        // removal is reported during the call itself.
        QCOMPARE(removed.count(), 1);
        QCOMPARE(removed.at(0).at(0).value<MassStorageDevice>().volumeName(), QStringLiteral("TRAVLEN"));
        const QString ejected = dir.path() + QStringLiteral("/.CAM.ejected/volume.ini");
        // While ejected, the folder sits aside and its volume.ini carries a label other than
        // TRAVLEN. The expected label is compared as it stands.
        QCOMPARE(QSettings(ejected, QSettings::IniFormat).value("label").toString(), QStringLiteral("ANXT$604"));

        // The camera comes back under its own label.
        QVERIFY(added.wait(20000));
        settle();
        QCOMPARE(added.count(), 1);
        const MassStorageDevice back = added.at(0).at(0).value<MassStorageDevice>();
        QCOMPARE(back.volumeName(), QStringLiteral("TRAVLEN"));
        // It comes back at the original mount path, not at the ejected folder.
        QCOMPARE(back.mountPath().absoluteFilePath(), path);
    }

    // A card is its folder: its files share one identity, kept when a file
    // is written anew or the card moves aside and back (unmount, reboot);
    // another folder put in at the same mount path is another card.
    void volumeIdentityIsTheCardFolder()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/CAM");
        makeVolume(path, QStringLiteral("TRAVLEN"), QStringLiteral("d64"), QStringLiteral("1900"));
        const QString movie = path + QStringLiteral("/DCIM/100MEDIA/FILE0001.MOV");
        QVERIFY(QDir().mkpath(QFileInfo(movie).absolutePath()));
        QVERIFY(writeBytes(movie, "first"));
        FakeMassStorageWatcher watcher(dir.path());
        // A file on a known volume gets a non-empty identity, and the volume.ini in the same
        // folder gets the same one.
        const QString card = watcher.volumeIdentity(movie);
        QVERIFY(!card.isEmpty());
        QCOMPARE(watcher.volumeIdentity(path + QStringLiteral("/volume.ini")), card);

        QVERIFY(writeBytes(movie + QStringLiteral(".new"), "written anew"));
        // Replacing the movie by remove and rename changes the file but not the card, so the
        // identity stays.
        QVERIFY(QFile::remove(movie) && QFile::rename(movie + QStringLiteral(".new"), movie));
        QCOMPARE(watcher.volumeIdentity(movie), card);

        QVERIFY(watcher.unmountDevice(path));
        // Moving the unmounted folder back by hand restores the card, and with it the same
        // identity.
        QVERIFY(QDir().rename(dir.path() + QStringLiteral("/.CAM.unmounted"), path));
        QCOMPARE(watcher.volumeIdentity(movie), card);

        // The first card moves aside and a new folder with the same label, ids and file path takes
        // its place. It gets a different identity, so identity follows the folder, not the label
        // or the path.
        QVERIFY(QDir().rename(path, dir.path() + QStringLiteral("/.CAM.first")));
        makeVolume(path, QStringLiteral("TRAVLEN"), QStringLiteral("d64"), QStringLiteral("1900"));
        QVERIFY(QDir().mkpath(QFileInfo(movie).absolutePath()));
        QVERIFY(writeBytes(movie, "another card"));
        QVERIFY(!watcher.volumeIdentity(movie).isEmpty());
        QVERIFY(watcher.volumeIdentity(movie) != card);

        // Outside the volumes, or gone: not known.
        QTemporaryDir elsewhere;
        // A path outside the watched folder, or one that does not exist, yields an empty string.
        QCOMPARE(watcher.volumeIdentity(elsewhere.path()), QString());
        QCOMPARE(watcher.volumeIdentity(dir.path() + QStringLiteral("/GONE/FILE.MOV")), QString());
    }
};

MW_TEST_MAIN(TestFakeVolumes)
#include "tst_fakevolumes.moc"
