#pragma once

#include "MassStorageDevice.h"

#include <QList>
#include <QObject>
#include <QString>

// Knows the mounted USB mass-storage volumes, reports each one mounted or
// unmounted while the program runs, and unmounts or reboots one (a camera
// restarts when its volume is relabelled to kRebootLabel and ejected).
class MassStorageWatcher : public QObject
{
    Q_OBJECT

public:
    static const char* const kRebootLabel;  // "ANXT$604"

    explicit MassStorageWatcher(QObject* parent = nullptr);
    ~MassStorageWatcher() override = default;

    // The watcher of this system; the fake one when the environment variable
    // MIRROWSCAPE_FAKE_VOLUMES names a folder. The caller owns it.
    static MassStorageWatcher* create();

    virtual QList<MassStorageDevice> getDeviceList();
    virtual bool unmountDevice(QString mountPath);
    virtual bool rebootDevice(QString mountPath);

    // The identity of the volume that holds the file or folder at path:
    // another card put in at the same mount path has another, the same card
    // keeps it however its files are rewritten. Empty when it cannot be
    // known. Reads only what the watcher was made with and the file system,
    // so it may be called on any thread.
    virtual QString volumeIdentity(const QString& path) const;

    // The same, asked of the watcher the camera list uses (see setInUse);
    // empty while there is none. Safe on any thread.
    static QString identityOfVolumeHolding(const QString& path);
    // Makes the watcher the one identityOfVolumeHolding asks; its owner
    // releases it before the watcher goes.
    static void setInUse(const MassStorageWatcher* watcher);
    static void releaseInUse(const MassStorageWatcher* watcher);

signals:
    void deviceAdded(MassStorageDevice massStorageDevice);
    void deviceRemoved(MassStorageDevice massStorageDevice);
};
