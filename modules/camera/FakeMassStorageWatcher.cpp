/*
 * Simulates mass-storage volumes with the sub-folders of one root folder. A sub-folder counts as a
 * mounted device when its volume.ini gives a non-empty USB id. A QFileSystemWatcher on the root
 * and on each sub-folder calls rescan(). rescan() rereads the folders, keeps the record of each
 * volume already known and emits deviceRemoved and deviceAdded for the difference. Unmount and
 * reboot rename a folder to a hidden name and rescan at once. A reboot also brings the folder back
 * by timer under its old label. Folders that are not cameras get a log line each time their reason
 * changes.
 */
#include "FakeMassStorageWatcher.h"

#include "CameraCardFiles.h"
#include "CameraTypes.h"

#include <QDir>
#include <QFile>
#include <QFileSystemWatcher>
#include <QSettings>
#include <QTimer>
#include <QsLog.h>

#include <sys/stat.h>

const char* const FakeMassStorageWatcher::kVolumeFileName = "volume.ini";

namespace
{
const char* const kLabelKey = "label";

// Parses the trimmed text as hexadecimal, so "4b3" gives 1203. The result is 0 when it does not
// parse. valid is set only for 1..0xffff, so "10000" returns 65536 but is flagged invalid.
int hexValue(const QVariant& value, bool* valid = nullptr)
{
    bool ok = false;
    const int result = value.toString().trimmed().toInt(&ok, 16);
    if (valid)
        *valid = ok && result > 0 && result <= 0xffff;
    return ok ? result : 0;
}
} // namespace

FakeMassStorageWatcher::FakeMassStorageWatcher(const QString& rootPath, QObject* parent)
    : MassStorageWatcher(parent), mRootPath(QDir::cleanPath(QDir(rootPath).absolutePath()))
{
    // The root is created first so that the watcher and entryList have a directory to read.
    QDir().mkpath(mRootPath);
    mFolderWatcher = new QFileSystemWatcher(this);
    connect(mFolderWatcher, &QFileSystemWatcher::directoryChanged, this, &FakeMassStorageWatcher::rescan);
    // mVolumes is filled directly rather than through rescan(), so no deviceAdded is emitted for
    // volumes present at construction.
    mVolumes = readVolumes();
    updateWatchedFolders();
    explainFolders();
}

MassStorageDevice FakeMassStorageWatcher::readVolume(const QString& folderPath)
{
    const QString iniPath = folderPath + QLatin1Char('/') + QLatin1String(kVolumeFileName);
    if (!QFileInfo(iniPath).isFile())
        return MassStorageDevice();
    QSettings ini(iniPath, QSettings::IniFormat);
    QString label = ini.value(QLatin1String(kLabelKey)).toString();
    // Without a label key, the folder's own name is the label.
    if (label.isEmpty())
        label = QFileInfo(folderPath).fileName();
    return MassStorageDevice(label, folderPath,
                             MassStorageDevice::usbIdText(hexValue(ini.value(QStringLiteral("vid"))),
                                                          hexValue(ini.value(QStringLiteral("pid")))));
}

QString FakeMassStorageWatcher::notACameraReason(const QString& folderPath)
{
    const QString iniPath = folderPath + QLatin1Char('/') + QLatin1String(kVolumeFileName);
    if (!QFileInfo(iniPath).isFile())
        return QStringLiteral("it holds no %1, so it is no volume").arg(QLatin1String(kVolumeFileName));
    QSettings ini(iniPath, QSettings::IniFormat);
    bool vidValid = false;
    bool pidValid = false;
    const int vid = hexValue(ini.value(QStringLiteral("vid")), &vidValid);
    const int pid = hexValue(ini.value(QStringLiteral("pid")), &pidValid);
    // The checks run in order and the first one that fails gives the reason. An empty string is
    // returned only when all of them pass.
    if (!vidValid || !pidValid)
        return QStringLiteral("its %1 gives no USB vendor and product id (keys vid and pid, hexadecimal)")
            .arg(QLatin1String(kVolumeFileName));
    const QString identity = MassStorageDevice::usbIdText(vid, pid);
    if (CameraTypes::getCameraType(identity.toLatin1().constData()) == kCameraTypeNotACamera)
    {
        // Prints an id as four upper-case hex digits, for example 0x4b3 becomes "04B3".
        auto hex = [](int id) { return QString::number(id, 16).rightJustified(4, QLatin1Char('0')).toUpper(); };
        return QStringLiteral("vid %1 and pid %2 are no camera model's").arg(hex(vid), hex(pid));
    }
    const QString settings =
        CameraCardFiles::rootFilePath(folderPath, QLatin1String(CameraCardFiles::kSettingsFileName));
    if (!QFileInfo(settings).isFile())
        return QStringLiteral("it holds no settings file %1").arg(QLatin1String(CameraCardFiles::kSettingsFileName));
    return QString();
}

void FakeMassStorageWatcher::explainFolders()
{
    const QDir root(mRootPath);
    QMap<QString, QString> explained;
    for (const QString& name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
    {
        const QString path = root.absoluteFilePath(name);
        const QString reason = notACameraReason(path);
        if (reason.isEmpty())
            continue;
        // A reason is logged only when it differs from the last one logged for that path. Since
        // mExplained is replaced as a whole, a folder that stops failing and fails again is logged
        // anew.
        if (mExplained.value(path) != reason)
            QLOG_INFO() << qPrintable(QStringLiteral("Fake volume %1 is no camera: %2").arg(path, reason));
        explained.insert(path, reason);
    }
    mExplained = explained;
}

QList<MassStorageDevice> FakeMassStorageWatcher::readVolumes() const
{
    QList<MassStorageDevice> volumes;
    const QDir root(mRootPath);
    for (const QString& name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
    {
        const MassStorageDevice device = readVolume(root.absoluteFilePath(name));
        // A folder without volume.ini yields a default-constructed device. Any device with an
        // empty USB id is left out.
        if (!device.usbId().isEmpty())
            volumes.append(device);
    }
    return volumes;
}

void FakeMassStorageWatcher::updateWatchedFolders()
{
    // The root for folders coming and going, and each folder for a
    // "volume.ini" written after the folder was made.
    QStringList wanted{mRootPath};
    const QDir root(mRootPath);
    for (const QString& name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        wanted.append(root.absoluteFilePath(name));
    // Only the difference is applied, so existing watches are not dropped and re-added on each
    // rescan.
    const QStringList watched = mFolderWatcher->directories();
    for (const QString& path : watched)
        if (!wanted.contains(path))
            mFolderWatcher->removePath(path);
    for (const QString& path : qAsConst(wanted))
        if (!watched.contains(path))
            mFolderWatcher->addPath(path);
}

void FakeMassStorageWatcher::rescan()
{
    const QList<MassStorageDevice> before = mVolumes;
    mVolumes = readVolumes();
    updateWatchedFolders();
    explainFolders();

    auto hasPath = [](const QList<MassStorageDevice>& list, const MassStorageDevice& device) {
        for (const MassStorageDevice& d : list)
            if (d.mountPath().absoluteFilePath() == device.mountPath().absoluteFilePath())
                return true;
        return false;
    };
    // Volumes keep what was recorded when they came.
    QList<MassStorageDevice> current;
    for (const MassStorageDevice& device : qAsConst(mVolumes))
    {
        bool kept = false;
        // The earlier record of a volume is kept, matched by absolute mount path. A label or id
        // later edited in its volume.ini therefore changes neither the record nor the signals.
        for (const MassStorageDevice& old : before)
        {
            if (old.mountPath().absoluteFilePath() == device.mountPath().absoluteFilePath())
            {
                current.append(old);
                kept = true;
                break;
            }
        }
        if (!kept)
            current.append(device);
    }
    mVolumes = current;

    // Removals are emitted before additions.
    for (const MassStorageDevice& device : before)
        if (!hasPath(mVolumes, device))
            emit deviceRemoved(device);
    for (const MassStorageDevice& device : qAsConst(mVolumes))
        if (!hasPath(before, device))
            emit deviceAdded(device);
}

QString FakeMassStorageWatcher::volumeIdentity(const QString& path) const
{
    // canonicalFilePath resolves links and is empty for a path that does not exist, which makes
    // the result empty.
    const QString root = QFileInfo(mRootPath).canonicalFilePath();
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (root.isEmpty() || !canonical.startsWith(root + QLatin1Char('/')))
        return QString();
    // Keeps the first component below the root. For root /r and path /r/cardA/DCIM/x this gives
    // /r/cardA. The root itself fails the startsWith test above.
    const QString volume = root + QLatin1Char('/') + canonical.mid(root.size() + 1).section(QLatin1Char('/'), 0, 0);
    struct stat status;
    if (::stat(QFile::encodeName(volume).constData(), &status) != 0 || !S_ISDIR(status.st_mode))
        return QString();
    // The identity is the volume folder's device and inode numbers, which survive a rename within
    // the same file system.
    return QStringLiteral("fake:%1:%2").arg(quint64(status.st_dev)).arg(quint64(status.st_ino));
}

QList<MassStorageDevice> FakeMassStorageWatcher::getDeviceList()
{
    return mVolumes;
}

bool FakeMassStorageWatcher::moveAside(const QString& mountPath, const QString& suffix, QString* hiddenPath)
{
    const QFileInfo folder(mountPath);
    // With root /r and folder cardA, an unmount targets /r/.cardA.unmounted. The leading dot keeps
    // it out of entryList on Unix. An existing target makes the move fail rather than overwrite.
    const QString target = mRootPath + QStringLiteral("/.") + folder.fileName() + suffix;
    if (QFileInfo::exists(target) || !QDir().rename(folder.absoluteFilePath(), target))
        return false;
    if (hiddenPath)
        *hiddenPath = target;
    // Rescans at once instead of waiting for the watcher, so deviceRemoved is emitted before this
    // returns.
    rescan();
    return true;
}

bool FakeMassStorageWatcher::unmountDevice(QString mountPath)
{
    // The match compares absolute paths, so mountPath must be given in that form.
    for (const MassStorageDevice& device : qAsConst(mVolumes))
        if (device.mountPath().absoluteFilePath() == mountPath)
            return moveAside(mountPath, QStringLiteral(".unmounted"), nullptr);
    return false;
}

bool FakeMassStorageWatcher::rebootDevice(QString mountPath)
{
    const MassStorageDevice* found = nullptr;
    for (const MassStorageDevice& device : qAsConst(mVolumes))
        if (device.mountPath().absoluteFilePath() == mountPath)
            found = &device;
    if (!found)
        return false;

    // Relabel: a volume.ini that cannot be written is a refused rename.
    const QString iniPath = mountPath + QLatin1Char('/') + QLatin1String(kVolumeFileName);
    QString oldLabel;
    {
        // The QSettings block closes before the move, so the reboot label is on disk when the
        // folder is renamed.
        QSettings ini(iniPath, QSettings::IniFormat);
        oldLabel = ini.value(QLatin1String(kLabelKey)).toString();
        if (!ini.isWritable())
            return false;
        // When volume.ini had no label, oldLabel is empty. The label written back later is then
        // empty too, and readVolume falls back to the folder name.
        ini.setValue(QLatin1String(kLabelKey), QString::fromLatin1(kRebootLabel));
        ini.sync();
        if (ini.status() != QSettings::NoError)
            return false;
    }

    // Eject, and come back after the reboot.
    QString hiddenPath;
    if (moveAside(mountPath, QStringLiteral(".ejected"), &hiddenPath))
    {
        // The timer has this as its context, so comeBack is not called once the watcher is
        // destroyed. The paths and label are captured by value.
        QTimer::singleShot(mRebootDelayMs, this,
                           [this, hiddenPath, mountPath, oldLabel]() { comeBack(hiddenPath, mountPath, oldLabel); });
    }
    return true;
}

void FakeMassStorageWatcher::comeBack(const QString& hiddenPath, const QString& mountPath, const QString& label)
{
    {
        // The old label is restored inside the hidden folder before it is renamed back, so the
        // returning volume is read with that label.
        QSettings ini(hiddenPath + QLatin1Char('/') + QLatin1String(kVolumeFileName), QSettings::IniFormat);
        ini.setValue(QLatin1String(kLabelKey), label);
    }
    // A folder that appeared at mountPath meanwhile is not replaced, and the volume stays hidden.
    if (QFileInfo::exists(mountPath) || !QDir().rename(hiddenPath, mountPath))
    {
        QLOG_WARN() << "Fake volume could not come back after its reboot:" << mountPath;
        return;
    }
    // The returning volume is absent from the previous list, so rescan reads it afresh and emits
    // deviceAdded.
    rescan();
}
