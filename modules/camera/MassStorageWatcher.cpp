/*
 * Chooses the watcher for this run and keeps, behind a lock, the one watcher whose volume
 * identities any thread may ask for. The base class's list, unmount, reboot and identity methods
 * return nothing or false until a subclass overrides them.
 */
#include "MassStorageWatcher.h"

#include "FakeMassStorageWatcher.h"
#include "MassStorageWatcherLinux.h"

#include <QMutex>
#include <QsLog.h>

namespace
{
// The watcher whose volumes the program works with; guarded by its lock so
// that it cannot go while another thread asks it.
QMutex gInUseLock;
const MassStorageWatcher* gInUse = nullptr;
} // namespace

const char* const MassStorageWatcher::kRebootLabel = "ANXT$604";

MassStorageWatcher::MassStorageWatcher(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<MassStorageDevice>("MassStorageDevice");
}

MassStorageWatcher* MassStorageWatcher::create()
{
    const QString fakeRoot = qEnvironmentVariable("MIRROWSCAPE_FAKE_VOLUMES");
    if (!fakeRoot.isEmpty())
    {
        QLOG_INFO() << "Using the fake volumes in" << fakeRoot;
        return new FakeMassStorageWatcher(fakeRoot);
    }
    return new MassStorageWatcherLinux(MassStorageWatcherLinux::Options_t());
}

QList<MassStorageDevice> MassStorageWatcher::getDeviceList()
{
    return QList<MassStorageDevice>();
}

bool MassStorageWatcher::unmountDevice(QString)
{
    return false;
}

bool MassStorageWatcher::rebootDevice(QString)
{
    return false;
}

QString MassStorageWatcher::volumeIdentity(const QString&) const
{
    return QString();
}

QString MassStorageWatcher::identityOfVolumeHolding(const QString& path)
{
    QMutexLocker locker(&gInUseLock);
    // The lock is held for the whole call, so releaseInUse waits until a running lookup ends and
    // the watcher cannot be released in the middle of it.
    return gInUse ? gInUse->volumeIdentity(path) : QString();
}

void MassStorageWatcher::setInUse(const MassStorageWatcher* watcher)
{
    QMutexLocker locker(&gInUseLock);
    gInUse = watcher;
}

void MassStorageWatcher::releaseInUse(const MassStorageWatcher* watcher)
{
    QMutexLocker locker(&gInUseLock);
    // Only the watcher now in use clears the slot, so a release from an older owner never drops a
    // newer watcher.
    if (gInUse == watcher)
        gInUse = nullptr;
}
