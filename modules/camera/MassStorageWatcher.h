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

signals:
    void deviceAdded(MassStorageDevice massStorageDevice);
    void deviceRemoved(MassStorageDevice massStorageDevice);
};
