// The Linux volume watcher: mount table parsing, USB identity from sysfs,
// change reports, the unmount and reboot commands, and real mounts.

#include "MassStorageWatcherLinux.h"
#include "MountInfo.h"
#include "UsbVolumeProbe.h"
#include "VolumeCommandRunner.h"
#include "VolumeOperations.h"

#include "FakeUDisksService.h"

#include <MwTestSupport.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace
{
// One recorded command: the program name and the arguments exactly as they were passed to run.
struct Call_t
{
    QString program;
    QStringList arguments;
};

// Records every command and answers the exit code set for its program.
class RecordingRunner : public VolumeCommandRunner
{
public:
    // Answers 0 for any program without a configured code, so every command succeeds unless a test
    // sets otherwise.
    int run(const QString& program, const QStringList& arguments) override
    {
        calls.append({program, arguments});
        return exitCodes.value(program, 0);
    }
    // Kept in call order. The tests compare positions and clear the list between phases.
    QList<Call_t> calls;
    // Keyed by program name. An entry persists until it is overwritten, so later phases reset
    // codes they depend on.
    QHash<QString, int> exitCodes;
};

// Creates missing parent folders and truncates any earlier content. A failed open fails the test
// and returns from this helper only.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    file.write(bytes);
}

// Removes any existing link first, because QFile::link does not replace an existing file, so a
// MAJ:MIN can be pointed anew.
void makeLink(const QString& target, const QString& link)
{
    QDir().mkpath(QFileInfo(link).absolutePath());
    QFile::remove(link);
    QVERIFY2(QFile::link(target, link), qPrintable(link));
}

// A fake sysfs: a block device MAJ:MIN under the given device folder, with a
// USB device (idVendor, idProduct) at usbDevice when that is not empty.
void addBlockDevice(const QString& sysRoot, const QString& devicePath, const QString& name,
                    const QString& majMin, const QString& usbDevice = QString(),
                    const QByteArray& vid = QByteArray(), const QByteArray& pid = QByteArray())
{
    // The partition folder sits below its disk's folder, so a walk upward from it passes through
    // the SCSI, host and USB levels of devicePath.
    const QString dir = sysRoot + QStringLiteral("/devices/") + devicePath + QLatin1Char('/') + name;
    writeFile(dir + QStringLiteral("/uevent"), "MAJOR=8\nDEVNAME=" + name.toUtf8() + "\nDEVTYPE=partition\n");
    if (!usbDevice.isEmpty())
    {
        // The ids are written as hex text with a trailing newline. The reader must parse them as
        // hex, e.g. "5ac" becomes 0x5ac and is shown as "05AC".
        const QString usb = sysRoot + QStringLiteral("/devices/") + usbDevice;
        writeFile(usb + QStringLiteral("/idVendor"), vid + "\n");
        writeFile(usb + QStringLiteral("/idProduct"), pid + "\n");
    }
    // The link is relative. From sysRoot/dev/block/8:17, "../../devices/..." resolves to
    // sysRoot/devices/..., so it works wherever the temporary folder lies.
    makeLink(QStringLiteral("../../devices/") + devicePath + QLatin1Char('/') + name,
             sysRoot + QStringLiteral("/dev/block/") + majMin);
}

// The machine of the mount table fixture: sda (SATA), sdb, sdc and sdd
// (USB), loop0.
UsbVolumeProbe::Roots_t makeFixtureMachine(const QString& root)
{
    UsbVolumeProbe::Roots_t roots;
    roots.sysfsRoot = root + QStringLiteral("/sys");
    roots.devRoot = root + QStringLiteral("/dev");
    roots.udevDataDir = root + QStringLiteral("/udev");
    const QString& sys = roots.sysfsRoot;
    // sda1 has no USB device above it, so it must not be listed.
    addBlockDevice(sys, QStringLiteral("pci0000:00/0000:00:1f.2/ata1/host0/target0:0:0/0:0:0:0/block/sda"),
                   QStringLiteral("sda1"), QStringLiteral("8:1"));
    // The root hub has ids too: the walk must stop at the first USB device.
    writeFile(sys + QStringLiteral("/devices/pci0000:00/0000:00:14.0/usb1/idVendor"), "1d6b\n");
    // The root hub usb1 lies above sdb and sdc. Their expected ids, e.g. 05AC/1900 for sdb, prove
    // that the nearest USB device wins over the hub's 1d6b/0002.
    writeFile(sys + QStringLiteral("/devices/pci0000:00/0000:00:14.0/usb1/idProduct"), "0002\n");
    // A short vendor id "5ac" checks zero padding, as does sdd's product id "1", expected as
    // "0001".
    addBlockDevice(sys, QStringLiteral("pci0000:00/0000:00:14.0/usb1/1-1/1-1:1.0/host6/target6:0:0/6:0:0:0/block/sdb"),
                   QStringLiteral("sdb1"), QStringLiteral("8:17"),
                   QStringLiteral("pci0000:00/0000:00:14.0/usb1/1-1"), "5ac", "1900");
    addBlockDevice(sys, QStringLiteral("pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/host7/target7:0:0/7:0:0:0/block/sdc"),
                   QStringLiteral("sdc1"), QStringLiteral("8:33"),
                   QStringLiteral("pci0000:00/0000:00:14.0/usb1/1-2"), "0d64", "a531");
    addBlockDevice(sys, QStringLiteral("pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host8/target8:0:0/8:0:0:0/block/sdd"),
                   QStringLiteral("sdd1"), QStringLiteral("8:49"),
                   QStringLiteral("pci0000:00/0000:00:14.0/usb2/2-1"), "115b", "1");
    // loop0 is virtual with no USB ancestor, so its mount in the fixture table must stay unlisted.
    addBlockDevice(sys, QStringLiteral("virtual/block"), QStringLiteral("loop0"), QStringLiteral("7:0"));

    // The udev record for 8:17 is named "b" plus MAJ:MIN. It carries sdb1's label both plain and
    // with the blank encoded as \x20.
    writeFile(roots.udevDataDir + QStringLiteral("/b8:17"),
              "S:disk/by-uuid/1234-ABCD\nE:ID_FS_LABEL=MY_CAM\nE:ID_FS_LABEL_ENC=MY\\x20CAM\nE:ID_FS_TYPE=vfat\n");
    writeFile(roots.devRoot + QStringLiteral("/sdc1"), "");
    writeFile(roots.devRoot + QStringLiteral("/sdd1"), "");
    // sdc1 is mounted at CAM2 yet expected as "Cam Two", so its name comes from this by-label link
    // with \x20 decoded.
    makeLink(QStringLiteral("../../sdc1"), roots.devRoot + QStringLiteral("/disk/by-label/Cam\\x20Two"));
    return roots;
}

// Returns an empty array when the fixture cannot be opened. initTestCase fails in that case rather
// than letting tests run on an empty table.
QByteArray fixtureMountInfo()
{
    QFile file(MwTest::fixturePath(QStringLiteral("camera/mountinfo.txt")));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// The caller passes upper-case, four-digit hex, matching what usbIdText produces.
QString identity(const QString& vid, const QString& pid)
{
    return QStringLiteral("USBSTOR\\DISK&VID_%1&PID_%2").arg(vid, pid);
}

// One "name|mount path|usb id" line per device, in list order, so a comparison also checks the
// order.
QStringList describe(const QList<MassStorageDevice>& devices)
{
    QStringList lines;
    for (const MassStorageDevice& device : devices)
        lines << device.volumeName() + QLatin1Char('|') + device.mountPath().absoluteFilePath()
                     + QLatin1Char('|') + device.usbId();
    return lines;
}
} // namespace

class TestVolumeWatcher : public QObject
{
    Q_OBJECT

private:
    // Holds the fake machine and the mount table file for the whole test case.
    QTemporaryDir mDir;
    UsbVolumeProbe::Roots_t mRoots;
    QString mMountInfoPath;
    // Replaced by every makeWatcher call, so it always refers to the runner of the most recently
    // made watcher.
    std::shared_ptr<RecordingRunner> mRunner;

    // The program's own chain: udisks2 first (on the system bus, unreachable
    // here, unless another bus is given), then commands.
    std::unique_ptr<MassStorageWatcherLinux> makeWatcher(const QByteArray& mountInfo,
                                                         const QDBusConnection& bus = QDBusConnection::systemBus(),
                                                         int udisksTimeoutMs = 2000)
    {
        // The table is written before the watcher exists, so the watcher's first view is this
        // table. A rescan of the same table then reports nothing.
        writeFile(mMountInfoPath, mountInfo);
        mRunner = std::make_shared<RecordingRunner>();
        MassStorageWatcherLinux::Options_t options;
        options.mountInfoPath = mMountInfoPath;
        options.roots = mRoots;
        // udisks2 is tried first. What it cannot handle goes to the commands, which are recorded
        // by mRunner.
        options.operations = std::make_shared<FallbackVolumeOperations>(
            std::make_unique<UDisksVolumeOperations>(udisksTimeoutMs, bus),
            std::make_unique<CommandVolumeOperations>(mRunner));
        return std::make_unique<MassStorageWatcherLinux>(options);
    }

    // A client connection to a private bus with the fake udisks2 on it.
    struct UDisksBus
    {
        PrivateSessionBus bus;
        std::unique_ptr<FakeUDisksHost> host;
        // Starts as an unconnected connection with an empty name until start replaces it.
        QDBusConnection client{QString()};

        // Fails if the private bus cannot start. Otherwise it needs both the fake service and the
        // client to be connected.
        bool start()
        {
            if (!bus.start())
                return false;
            host = std::make_unique<FakeUDisksHost>(bus.address());
            client = QDBusConnection::connectToBus(bus.address(), QStringLiteral("udisks2-client"));
            return host->isConnected() && client.isConnected();
        }
        // A named connection stays registered after this object goes. Without the disconnect, the
        // next connectToBus under the same name would get the old connection to a dead bus.
        ~UDisksBus()
        {
            QDBusConnection::disconnectFromBus(QStringLiteral("udisks2-client"));
            host.reset();
        }
    };

private slots:
    void initTestCase()
    {
        QVERIFY(mDir.isValid());
        // Points the system bus at a path that does not exist, so makeWatcher's default udisks2
        // cannot be reached and work falls to the commands. It is set before any test opens the
        // system bus.
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/mirrowscape-test-bus");
        mRoots = makeFixtureMachine(mDir.path());
        mMountInfoPath = mDir.path() + QStringLiteral("/mountinfo");
        QVERIFY(!fixtureMountInfo().isEmpty());
    }

    void identityText_data()
    {
        QTest::addColumn<int>("vendor");
        QTest::addColumn<int>("product");
        QTest::addColumn<QString>("expected");
        // usbIdText writes both ids in upper-case hex padded to four digits, e.g. 0x5ac and 0x1
        // become "05AC" and "0001". Zero becomes "0000".
        QTest::newRow("camera") << 0x0d64 << 0x1900 << identity("0D64", "1900");
        QTest::newRow("capitals") << 0x115b << 0xa531 << identity("115B", "A531");
        QTest::newRow("zero padded") << 0x5ac << 0x1 << identity("05AC", "0001");
        QTest::newRow("zero") << 0 << 0 << identity("0000", "0000");
    }

    void identityText()
    {
        QFETCH(int, vendor);
        QFETCH(int, product);
        QFETCH(QString, expected);
        QCOMPARE(MassStorageDevice::usbIdText(vendor, product), expected);
    }

    void mountInfoLine_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("mountPoint");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("fsType");
        // Mount table fields are octal-escaped: \040 is a blank, \134 a backslash, \012 a new
        // line. The optional fields end at a lone "-", after which come the file system type and
        // the source.
        QTest::newRow("blank escaped")
            << QByteArray("140 22 8:17 / /media/u/MY\\040CAM rw shared:80 - vfat /dev/sdb1 rw") << true
            << "/media/u/MY CAM" << "/dev/sdb1" << "vfat";
        // The mount point is the fifth field ("/mnt2"), not the root within the file system
        // ("/mnt1").
        QTest::newRow("no optional fields")
            << QByteArray("36 35 98:0 /mnt1 /mnt2 rw,noatime - ext3 /dev/root rw") << true << "/mnt2"
            << "/dev/root" << "ext3";
        QTest::newRow("several optional fields")
            << QByteArray("36 35 98:0 / /a\\134b rw shared:1 master:2 propagate_from:3 - ext3 /dev/x rw") << true
            << "/a\\b" << "/dev/x" << "ext3";
        QTest::newRow("utf8 and new line")
            << QByteArray("36 35 98:0 / /media/K\xc3\xa4mera\\012x rw - vfat /dev/y rw") << true
            << QString::fromUtf8("/media/K\xc3\xa4mera\nx") << "/dev/y" << "vfat";
        // Without the "-" separator, the file system type and source cannot be found, so the line
        // is rejected.
        QTest::newRow("no separator") << QByteArray("36 35 98:0 / /mnt rw shared:1 ext3 /dev/x rw") << false
                                      << "" << "" << "";
        // The device field "98" has no MAJ:MIN colon, so the line is rejected.
        QTest::newRow("bad device") << QByteArray("36 35 98 / /mnt rw - ext3 /dev/x rw") << false << ""
                                    << "" << "";
        QTest::newRow("short") << QByteArray("36 35") << false << "" << "" << "";
    }

    // The expected fields are fetched only for lines that parse.
    void mountInfoLine()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, ok);
        MountInfoEntry entry;
        QCOMPARE(MountInfoParser::parseLine(line, entry), ok);
        if (!ok)
            return;
        QFETCH(QString, mountPoint);
        QFETCH(QString, source);
        QFETCH(QString, fsType);
        QCOMPARE(entry.mountPoint, mountPoint);
        QCOMPARE(entry.source, source);
        QCOMPARE(entry.fsType, fsType);
    }

    // Only the USB volumes of the fixture, each once, by ascending mount id.
    // A volume is its block device with the file system's identity as
    // udev recorded it (a FAT card's volume serial number): another card in
    // the same reader has another; without one nothing is known.
    void volumeIdentityIsTheFileSystemsUuid_data()
    {
        QTest::addColumn<QByteArray>("udevData");
        QTest::addColumn<QString>("uuid");
        QTest::newRow("encoded") << QByteArray("E:ID_FS_UUID_ENC=1234-ABCD\nE:ID_FS_UUID=1234-ABCD\n")
                                 << QStringLiteral("1234-ABCD");
        QTest::newRow("another card") << QByteArray("E:ID_FS_TYPE=vfat\nE:ID_FS_UUID=5678-EF01\n")
                                      << QStringLiteral("5678-EF01");
        QTest::newRow("none recorded") << QByteArray("E:ID_FS_TYPE=vfat\n") << QString();
        QTest::newRow("no udev data") << QByteArray() << QString();
    }
    // Uses the real device of the temporary folder, found by stat. The identity is "MAJ:MIN:uuid",
    // e.g. a file on device 8:2 with record 1234-ABCD gives "8:2:1234-ABCD". Without a recorded
    // uuid it is empty.
    void volumeIdentityIsTheFileSystemsUuid()
    {
        QFETCH(QByteArray, udevData);
        QFETCH(QString, uuid);
        const QString file = mDir.filePath(QStringLiteral("on the volume.MOV"));
        writeFile(file, "movie");
        struct stat status;
        QCOMPARE(::stat(QFile::encodeName(file).constData(), &status), 0);
        const QString majMin = QStringLiteral("%1:%2").arg(major(status.st_dev)).arg(minor(status.st_dev));
        const QString data = mRoots.udevDataDir + QStringLiteral("/b") + majMin;
        // Removed first so a row without udev data does not see a record left by an earlier row.
        QFile::remove(data);
        if (!udevData.isEmpty())
            writeFile(data, udevData);
        auto watcher = makeWatcher(fixtureMountInfo());
        QCOMPARE(watcher->volumeIdentity(file), uuid.isEmpty() ? QString() : majMin + QLatin1Char(':') + uuid);
        // A file that does not exist has no device, so its identity is empty.
        QCOMPARE(watcher->volumeIdentity(mDir.filePath(QStringLiteral("gone.MOV"))), QString());
        // Removed again so the record does not stay in the shared udev folder for later tests.
        QFile::remove(data);
    }

    void listsOnlyUsbVolumes()
    {
        // sda1 and loop0 are mounted in the fixture but absent here. Mount paths keep the decoded
        // blank, backslash and tab.
        auto watcher = makeWatcher(fixtureMountInfo());
        const QStringList expected{
            QStringLiteral("Cam Two|/media/user/CAM2|") + identity("0D64", "A531"),
            QStringLiteral("MY CAM|/media/user/MY CAM|") + identity("05AC", "1900"),
            QStringLiteral("back\\slash\ttab|/media/user/back\\slash\ttab|") + identity("115B", "0001"),
        };
        QCOMPARE(describe(watcher->getDeviceList()), expected);
    }

    void reportsChanges()
    {
        const QByteArray base = fixtureMountInfo();
        auto watcher = makeWatcher(base);
        QSignalSpy added(watcher.get(), &MassStorageWatcher::deviceAdded);
        QSignalSpy removed(watcher.get(), &MassStorageWatcher::deviceRemoved);

        // Unchanged table: nothing.
        watcher->rescan();
        QCOMPARE(added.count() + removed.count(), 0);

        // A new USB volume: one deviceAdded with its values.
        addBlockDevice(mRoots.sysfsRoot,
                       QStringLiteral("pci0000:00/0000:00:14.0/usb1/1-3/1-3:1.0/host9/target9:0:0/9:0:0:0/block/sde"),
                       QStringLiteral("sde1"), QStringLiteral("8:65"), QStringLiteral("pci0000:00/0000:00:14.0/usb1/1-3"),
                       "0D64", "1900");
        const QByteArray withNew = base + "170 22 8:65 / /media/user/NEW rw - vfat /dev/sde1 rw\n";
        writeFile(mMountInfoPath, withNew);
        watcher->rescan();
        QCOMPARE(added.count(), 1);
        QCOMPARE(removed.count(), 0);
        const MassStorageDevice device = added.takeFirst().at(0).value<MassStorageDevice>();
        QCOMPARE(device.volumeName(), QStringLiteral("NEW"));
        QCOMPARE(device.mountPath().absoluteFilePath(), QStringLiteral("/media/user/NEW"));
        QCOMPARE(device.usbId(), identity("0D64", "1900"));
        // The three fixture volumes plus the new one.
        QCOMPARE(watcher->getDeviceList().size(), 4);

        // A second mount of the same volume: nothing.
        writeFile(mMountInfoPath, withNew + "171 22 8:65 / /mnt/again rw - vfat /dev/sde1 rw\n");
        watcher->rescan();
        QCOMPARE(added.count() + removed.count(), 0);

        // A label set meanwhile does not change what was recorded; the
        // unmount reports the recorded values once.
        writeFile(mRoots.udevDataDir + QStringLiteral("/b8:65"), "E:ID_FS_LABEL=RENAMED\n");
        writeFile(mMountInfoPath, base);
        watcher->rescan();
        QCOMPARE(added.count(), 0);
        QCOMPARE(removed.count(), 1);
        QCOMPARE(removed.takeFirst().at(0).value<MassStorageDevice>(), device);

        // Unmounting something never listed: nothing.
        QByteArray withoutLoop = base;
        // The loop0 line is dropped. The QVERIFY below ensures the line was really in the fixture,
        // so this step does remove a mount.
        withoutLoop.replace("150 22 7:0 / /mnt/loop rw,relatime shared:90 - ext4 /dev/loop0 rw\n", "");
        QVERIFY(withoutLoop != base);
        writeFile(mMountInfoPath, withoutLoop);
        watcher->rescan();
        QCOMPARE(added.count() + removed.count(), 0);
    }

    // Reboot sequence through commands: umount of the mount path, fatlabel of the source device,
    // then eject. Only the relabel's result decides the answer.
    void rebootDevice()
    {
        auto watcher = makeWatcher(fixtureMountInfo());

        // Unknown path: false, nothing run.
        QVERIFY(!watcher->rebootDevice(QStringLiteral("/media/user/NOPE")));
        // Paths must match a listed mount exactly. A trailing slash is not accepted, and no
        // command runs.
        QVERIFY(!watcher->rebootDevice(QStringLiteral("/media/user/MY CAM/")));
        QCOMPARE(mRunner->calls.size(), 0);

        // A refused relabel: false, no eject.
        mRunner->exitCodes.insert(QStringLiteral("fatlabel"), 1);
        QVERIFY(!watcher->rebootDevice(QStringLiteral("/media/user/MY CAM")));
        // umount and fatlabel ran, but eject did not, because the relabel was refused.
        QCOMPARE(mRunner->calls.size(), 2);
        QCOMPARE(mRunner->calls.at(0).program, QStringLiteral("umount"));
        QCOMPARE(mRunner->calls.at(1).program, QStringLiteral("fatlabel"));

        // Success: unmount, relabel, then eject, the eject's answer ignored;
        // an unmount that fails does not stop the relabel.
        mRunner->calls.clear();
        mRunner->exitCodes.insert(QStringLiteral("umount"), 32);
        // Reset from the phase before, since exit codes persist.
        mRunner->exitCodes.insert(QStringLiteral("fatlabel"), 0);
        mRunner->exitCodes.insert(QStringLiteral("eject"), 1);
        QVERIFY(watcher->rebootDevice(QStringLiteral("/media/user/MY CAM")));
        QCOMPARE(mRunner->calls.size(), 3);
        QCOMPARE(mRunner->calls.at(0).program, QStringLiteral("umount"));
        QCOMPARE(mRunner->calls.at(0).arguments, QStringList({"/media/user/MY CAM"}));
        QCOMPARE(mRunner->calls.at(1).program, QStringLiteral("fatlabel"));
        // The relabel and eject act on the source /dev/sdb1 from the mount table, not on the mount
        // path.
        QCOMPARE(mRunner->calls.at(1).arguments, QStringList({"/dev/sdb1", "ANXT$604"}));
        QCOMPARE(mRunner->calls.at(2).program, QStringLiteral("eject"));
        QCOMPARE(mRunner->calls.at(2).arguments, QStringList({"/dev/sdb1"}));
    }

    // unmountDevice answers umount's result. Exit code 32 counts as failure.
    void unmountDevice()
    {
        auto watcher = makeWatcher(fixtureMountInfo());
        // A mount path with blanks stays one argument.
        QVERIFY(watcher->unmountDevice(QStringLiteral("/media/user/MY CAM")));
        QCOMPARE(mRunner->calls.size(), 1);
        QCOMPARE(mRunner->calls.at(0).program, QStringLiteral("umount"));
        QCOMPARE(mRunner->calls.at(0).arguments, QStringList({"/media/user/MY CAM"}));

        mRunner->exitCodes.insert(QStringLiteral("umount"), 32);
        QVERIFY(!watcher->unmountDevice(QStringLiteral("/media/user/CAM2")));
        QVERIFY(!watcher->unmountDevice(QString()));
        // Two calls, for MY CAM and CAM2. The empty path was refused without running a command.
        QCOMPARE(mRunner->calls.size(), 2);
    }

    // udisks2 does the work when it is there: the reboot unmounts, relabels
    // and ejects the drive (never powers it off, or the camera could not
    // come back); no command runs.
    void rebootThroughUDisks()
    {
        UDisksBus udisks;
        QVERIFY2(udisks.start(), qPrintable(udisks.bus.errorText()));
        auto watcher = makeWatcher(fixtureMountInfo(), udisks.client);
        QVERIFY(watcher->rebootDevice(QStringLiteral("/media/user/MY CAM")));
        // The fake service records each request in order. Unmount appears both before the relabel
        // and before the eject.
        QCOMPARE(udisks.host->service().calls(),
                 QStringList({"Unmount", "SetLabel ANXT$604", "Unmount", "Eject"}));
        QCOMPARE(mRunner->calls.size(), 0);

        // A device udisks2 does not know goes to the commands.
        auto other = makeWatcher(fixtureMountInfo(), udisks.client);
        QVERIFY(other->unmountDevice(QStringLiteral("/media/user/CAM2")));
        QCOMPARE(mRunner->calls.size(), 1);
        QCOMPARE(mRunner->calls.at(0).program, QStringLiteral("umount"));
        QCOMPARE(udisks.host->service().calls().size(), 4);
    }

    void refusedRelabelThroughUDisksRunsNoEject()
    {
        UDisksBus udisks;
        QVERIFY2(udisks.start(), qPrintable(udisks.bus.errorText()));
        // The fake refuses SetLabel. The reboot must stop there, with no Unmount or Eject after it
        // and no fall back to commands.
        udisks.host->service().setRefuseLabel(true);
        auto watcher = makeWatcher(fixtureMountInfo(), udisks.client);
        QVERIFY(!watcher->rebootDevice(QStringLiteral("/media/user/MY CAM")));
        QCOMPARE(udisks.host->service().calls(), QStringList({"Unmount", "SetLabel ANXT$604"}));
        QCOMPARE(mRunner->calls.size(), 0);
    }

    // A service that never answers holds nothing up past the time-out: a
    // device it cannot resolve goes to the commands; a relabel left
    // unanswered counts as refused.
    void silentUDisksEndsWithinItsBound_data()
    {
        QTest::addColumn<QStringList>("silent");
        QTest::addColumn<bool>("rebooted");
        QTest::addColumn<QStringList>("udisksCalls");
        QTest::addColumn<QStringList>("commands");
        // A silent ResolveDevice leaves the service's log empty and hands the whole reboot to the
        // three commands. A silent SetLabel fails the reboot, and no command runs.
        QTest::newRow("silent service") << QStringList{"ResolveDevice"} << true << QStringList()
                                        << QStringList({"umount", "fatlabel", "eject"});
        QTest::newRow("silent relabel") << QStringList{"SetLabel"} << false
                                        << QStringList({"Unmount", "SetLabel ANXT$604"}) << QStringList();
    }

    void silentUDisksEndsWithinItsBound()
    {
        QFETCH(QStringList, silent);
        QFETCH(bool, rebooted);
        UDisksBus udisks;
        QVERIFY2(udisks.start(), qPrintable(udisks.bus.errorText()));
        udisks.host->service().setSilent(QSet<QString>(silent.begin(), silent.end()));
        // The calls the fake answers must come back within the bound on a
        // busy machine too; only the silent one runs into it.
        auto watcher = makeWatcher(fixtureMountInfo(), udisks.client, 2000);
        QCOMPARE(watcher->rebootDevice(QStringLiteral("/media/user/MY CAM")), rebooted);
        // QTEST compares with the current row's column of that name.
        QTEST(udisks.host->service().calls(), "udisksCalls");
        QStringList commands;
        for (const Call_t& call : qAsConst(mRunner->calls))
            commands << call.program;
        QTEST(commands, "commands");
    }

    // A tmpfs mounted and unmounted here is noticed through the mount
    // table's notice (the watcher polls nothing, so how soon is left to the
    // scheduler and not measured); it is ignored until a fake sysfs puts it
    // below a USB device.
    void realMounts()
    {
        // Uses its own folder and an empty fake sysfs, not the fixture machine. mountInfoPath is
        // left unset, unlike in makeWatcher.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString mountPoint = dir.path() + QStringLiteral("/mount point");
        QVERIFY(QDir().mkpath(mountPoint));
        UsbVolumeProbe::Roots_t roots;
        roots.sysfsRoot = dir.path() + QStringLiteral("/sys");
        roots.devRoot = dir.path() + QStringLiteral("/dev");
        roots.udevDataDir = dir.path() + QStringLiteral("/udev");
        // An empty /dev/block means no MAJ:MIN resolves to a USB device at first.
        QVERIFY(QDir().mkpath(roots.sysfsRoot + QStringLiteral("/dev/block")));

        auto runner = std::make_shared<RecordingRunner>();
        MassStorageWatcherLinux::Options_t options;
        options.roots = roots;
        // Commands only, with no udisks2 in front. The checks at the end need the runner to stay
        // unused.
        options.operations = std::make_shared<CommandVolumeOperations>(runner);
        MassStorageWatcherLinux watcher(options);
        QSignalSpy changed(&watcher, &MassStorageWatcherLinux::mountTableChanged);
        QSignalSpy added(&watcher, &MassStorageWatcher::deviceAdded);
        QSignalSpy removed(&watcher, &MassStorageWatcher::deviceRemoved);

        const QByteArray target = QFile::encodeName(mountPoint);
        // Mounting needs privileges the test may lack, so it is skipped then. errno is saved
        // before any other call can change it.
        if (::mount("tmpfs", target.constData(), "tmpfs", 0, "size=64k") != 0)
        {
            const int error = errno;
            QSKIP(qPrintable(QStringLiteral("mounting is not permitted here: %1").arg(QString::fromLocal8Bit(strerror(error)))));
        }
        // Whatever happens below, the tmpfs goes again.
        struct Unmounter
        {
            QByteArray path;
            bool mounted = true;
            ~Unmounter()
            {
                if (mounted)
                    ::umount2(path.constData(), MNT_DETACH);
            }
        } unmounter{target};

        // No timer child shows that the watcher learns of changes from the mount table's notice,
        // not by polling.
        QVERIFY(watcher.findChildren<QTimer*>().isEmpty());
        // The notice may already have arrived before the wait starts, hence the count check first.
        // 20 s only bounds the wait.
        QVERIFY(changed.count() > 0 || changed.wait(20000));
        QCOMPARE(added.count(), 0);

        // Put the tmpfs below a USB device, then change its mount options.
        struct stat info;
        QCOMPARE(::stat(target.constData(), &info), 0);
        // stat of the mount point gives the device of the tmpfs mounted on it. That MAJ:MIN is
        // what the fake sysfs must link.
        const QString majMin = QStringLiteral("%1:%2").arg(major(info.st_dev)).arg(minor(info.st_dev));
        addBlockDevice(roots.sysfsRoot, QStringLiteral("pci0000:00/usb1/1-1/1-1:1.0/block/sdz"),
                       QStringLiteral("sdz1"), majMin, QStringLiteral("pci0000:00/usb1/1-1"), "0d64", "1900");
        changed.clear();
        // The remount changes the table, so the watcher looks again and now finds the tmpfs below
        // a USB device.
        QCOMPARE(::mount("tmpfs", target.constData(), "tmpfs", MS_REMOUNT, "size=128k"), 0);
        QVERIFY(added.count() > 0 || added.wait(20000));
        QCOMPARE(added.count(), 1);
        const MassStorageDevice device = added.at(0).at(0).value<MassStorageDevice>();
        QCOMPARE(device.mountPath().absoluteFilePath(), mountPoint);
        // With no label recorded for it, the name equals the mount path's last folder.
        QCOMPARE(device.volumeName(), QStringLiteral("mount point"));
        QCOMPARE(device.usbId(), identity("0D64", "1900"));
        QCOMPARE(describe(watcher.getDeviceList()), describe({device}));

        QCOMPARE(::umount2(target.constData(), 0), 0);
        // The tmpfs is already gone, so the Unmounter must not detach it.
        unmounter.mounted = false;
        QVERIFY(removed.count() > 0 || removed.wait(20000));
        QCOMPARE(removed.count(), 1);
        QCOMPARE(removed.at(0).at(0).value<MassStorageDevice>(), device);
        QVERIFY(watcher.getDeviceList().isEmpty());
        // Watching mounts runs no command.
        QCOMPARE(runner->calls.size(), 0);
    }
};

MW_TEST_MAIN(TestVolumeWatcher)
#include "tst_volumewatcher.moc"
