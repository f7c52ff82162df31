#include "MassStorageWatcher.h"

#include "FakeMassStorageWatcher.h"
#include "MassStorageWatcherLinux.h"

#include <QsLog.h>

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
