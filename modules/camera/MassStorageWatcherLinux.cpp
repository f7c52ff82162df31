/*
 * Tracks USB mass-storage volumes on Linux by parsing the mount table and keeping one entry per
 * block device mounted at its root. The constructor opens the table and connects a socket notifier
 * on its exception condition to rescan. rescan re-reads the table through readVolumes, compares
 * the new list with the old one by device number and mount path, and emits mountTableChanged
 * before the removals and the additions. Unmounting, relabelling and ejecting go through the
 * VolumeOperations held in the options.
 */
#include "MassStorageWatcherLinux.h"

#include "MountInfo.h"
#include "VolumeCommandRunner.h"
#include "VolumeOperations.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSocketNotifier>
#include <QsLog.h>

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

MassStorageWatcherLinux::MassStorageWatcherLinux(const Options_t& options, QObject* parent)
    : MassStorageWatcher(parent), mOptions(options), mProbe(options.roots)
{
    if (!mOptions.operations)
    {
        mOptions.operations = std::make_shared<FallbackVolumeOperations>(
            std::make_unique<UDisksVolumeOperations>(),
            std::make_unique<CommandVolumeOperations>(std::make_shared<ProcessCommandRunner>()));
    }

    // The descriptor stays open for the watcher's whole life because the notifier watches it. When
    // it cannot be opened, no rescan is ever triggered, but the first list is still read.
    mFd = ::open(QFile::encodeName(mOptions.mountInfoPath).constData(), O_RDONLY | O_CLOEXEC);
    if (mFd >= 0)
    {
        mNotifier = new QSocketNotifier(mFd, QSocketNotifier::Exception, this);
        connect(mNotifier, &QSocketNotifier::activated, this,
                &MassStorageWatcherLinux::onMountTableChanged);
    }
    else
    {
        QLOG_WARN() << "Cannot watch the mount table" << mOptions.mountInfoPath;
    }
    // mVolumes is still empty here, so every volume found is recorded fresh.
    mVolumes = readVolumes();
}

MassStorageWatcherLinux::~MassStorageWatcherLinux()
{
    delete mNotifier;
    if (mFd >= 0)
        ::close(mFd);
}

QVector<MassStorageWatcherLinux::Volume_t> MassStorageWatcherLinux::readVolumes() const
{
    QFile file(mOptions.mountInfoPath);
    if (!file.open(QIODevice::ReadOnly))
        return mVolumes;
    QList<MountInfoEntry> entries = MountInfoParser::parse(file.readAll());
    // Sorting by mount id lets the earliest mount of a device win the duplicate check below and
    // keeps the list in ascending mount id.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const MountInfoEntry& a, const MountInfoEntry& b) { return a.mountId < b.mountId; });

    QVector<Volume_t> volumes;
    QSet<quint64> seen;
    for (const MountInfoEntry& entry : qAsConst(entries))
    {
        // A folder of a file system bound elsewhere is not a volume's root.
        if (entry.root != QLatin1String("/"))
            continue;
        // The major goes in the high 32 bits and the minor in the low ones, giving one key per
        // block device; 8:17 gives 0x0000000800000011.
        const quint64 device = (quint64(entry.major) << 32) | entry.minor;
        if (seen.contains(device))
            continue;  // a second mount of the same volume
        seen.insert(device);

        UsbVolumeProbe::UsbInfo_t usb;
        // A volume whose device the probe cannot tie to a USB device is left out.
        if (!mProbe.usbInfo(entry.major, entry.minor, usb))
            continue;

        // A volume already known keeps what was recorded when it came.
        auto known = std::find_if(mVolumes.cbegin(), mVolumes.cend(), [&](const Volume_t& v) {
            // A match needs both the device and the mount path, so the same device mounted at
            // another path counts as a new volume.
            return v.device == device && v.mountPath == entry.mountPoint;
        });
        if (known != mVolumes.cend())
        {
            Volume_t volume = *known;
            volume.mountId = entry.mountId;
            volumes.append(volume);
            continue;
        }

        Volume_t volume;
        volume.mountId = entry.mountId;
        volume.device = device;
        volume.mountPath = entry.mountPoint;
        // A source that is not a /dev path is replaced by the node built from the kernel name, so
        // sdb1 gives /dev/sdb1.
        volume.deviceNode = entry.source.startsWith(QLatin1String("/dev/"))
                                ? entry.source
                                : QStringLiteral("/dev/") + usb.kernelName;
        volume.vendorId = usb.vendorId;
        volume.productId = usb.productId;
        volume.volumeName = mProbe.volumeLabel(entry.major, entry.minor, usb.kernelName);
        if (volume.volumeName.isEmpty())
            volume.volumeName = QFileInfo(entry.mountPoint).fileName();
        volumes.append(volume);
    }
    return volumes;
}

QString MassStorageWatcherLinux::volumeIdentity(const QString& path) const
{
    struct stat status;
    // stat gives the device of the file system that holds path; a path that cannot be stat'ed
    // yields an empty identity.
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return QString();
    const unsigned int major = ::major(status.st_dev);
    const unsigned int minor = ::minor(status.st_dev);
    const QString uuid = mProbe.volumeUuid(major, minor);
    if (uuid.isEmpty())
        return QString();
    // The identity joins major, minor and the UUID, as in 8:17:<uuid>, so the same UUID seen on
    // another device node counts as a different volume.
    return QStringLiteral("%1:%2:%3").arg(major).arg(minor).arg(uuid);
}

void MassStorageWatcherLinux::onMountTableChanged()
{
    rescan();
}

void MassStorageWatcherLinux::rescan()
{
    const QVector<Volume_t> before = mVolumes;
    mVolumes = readVolumes();

    auto contains = [](const QVector<Volume_t>& list, const Volume_t& volume) {
        return std::any_of(list.cbegin(), list.cend(), [&](const Volume_t& v) {
            return v.device == volume.device && v.mountPath == volume.mountPath;
        });
    };
    QList<MassStorageDevice> removed;
    QList<MassStorageDevice> added;
    for (const Volume_t& volume : before)
        if (!contains(mVolumes, volume))
            removed.append(toDevice(volume));
    for (const Volume_t& volume : qAsConst(mVolumes))
        if (!contains(before, volume))
            added.append(toDevice(volume));

    // mountTableChanged goes out before any removal or addition, and every removal before any
    // addition, so a volume that moved to a new path is first removed and then added.
    emit mountTableChanged();
    for (const MassStorageDevice& device : qAsConst(removed))
    {
        QLOG_INFO() << "USB volume unmounted:" << device.mountPath().absoluteFilePath();
        emit deviceRemoved(device);
    }
    for (const MassStorageDevice& device : qAsConst(added))
    {
        QLOG_INFO() << "USB volume mounted:" << device.mountPath().absoluteFilePath() << device.usbId();
        emit deviceAdded(device);
    }
}

MassStorageDevice MassStorageWatcherLinux::toDevice(const Volume_t& volume)
{
    return MassStorageDevice(volume.volumeName, volume.mountPath,
                             MassStorageDevice::usbIdText(volume.vendorId, volume.productId));
}

QList<MassStorageDevice> MassStorageWatcherLinux::getDeviceList()
{
    QList<MassStorageDevice> devices;
    for (const Volume_t& volume : qAsConst(mVolumes))
        devices.append(toDevice(volume));
    return devices;
}

const MassStorageWatcherLinux::Volume_t* MassStorageWatcherLinux::findByMountPath(const QString& mountPath) const
{
    for (const Volume_t& volume : mVolumes)
        if (volume.mountPath == mountPath)
            return &volume;
    return nullptr;
}

bool MassStorageWatcherLinux::unmountDevice(QString mountPath)
{
    if (mountPath.isEmpty())
        return false;
    const Volume_t* volume = findByMountPath(mountPath);
    const QString deviceNode = volume ? volume->deviceNode : QString();
    return mOptions.operations->unmount(mountPath, deviceNode) == VolumeOperations::Done;
}

bool MassStorageWatcherLinux::rebootDevice(QString mountPath)
{
    const Volume_t* found = findByMountPath(mountPath);
    if (!found)
        return false;
    const QString deviceNode = found->deviceNode;
    // The label is written on the unmounted file system, so that no cached
    // root folder of the mount writes the old label back; when the unmount
    // fails the relabel still tries.
    if (mOptions.operations->unmount(mountPath, deviceNode) != VolumeOperations::Done)
        QLOG_WARN() << "Could not unmount" << mountPath << "before the reboot's relabel";
    if (mOptions.operations->setLabel(deviceNode, QString::fromLatin1(kRebootLabel))
        != VolumeOperations::Done)
    {
        QLOG_WARN() << "Could not rename" << deviceNode << "to reboot the camera";
        return false;
    }
    // The eject's result is not checked; the reboot reports success once the relabel is done.
    mOptions.operations->eject(deviceNode);
    return true;
}
