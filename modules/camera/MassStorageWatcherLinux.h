#pragma once

#include "MassStorageWatcher.h"
#include "UsbVolumeProbe.h"

#include <QVector>
#include <memory>

class QSocketNotifier;
class VolumeOperations;

// The watcher on Linux: follows the mount table (/proc/self/mountinfo,
// which signals every change as an exceptional condition on its descriptor),
// keeps the volumes whose block device hangs below a USB device, and
// unmounts, relabels and ejects through udisks2 or the command-line tools.
class MassStorageWatcherLinux : public MassStorageWatcher
{
    Q_OBJECT

public:
    struct Options_t
    {
        QString mountInfoPath = QStringLiteral("/proc/self/mountinfo");
        UsbVolumeProbe::Roots_t roots;
        // Null: udisks2, falling back to the command-line tools.
        std::shared_ptr<VolumeOperations> operations;
    };

    explicit MassStorageWatcherLinux(const Options_t& options, QObject* parent = nullptr);
    ~MassStorageWatcherLinux() override;

    QList<MassStorageDevice> getDeviceList() override;
    bool unmountDevice(QString mountPath) override;
    bool rebootDevice(QString mountPath) override;
    // The block device that holds path with its file system's identity as
    // udev recorded it (a card's volume serial number); empty when udev
    // recorded none, so that nothing is taken for the same card on a guess.
    QString volumeIdentity(const QString& path) const override;

public slots:
    // Re-reads the mount table and reports the volumes that came and went.
    void rescan();

signals:
    // The mount table was read again after a change.
    void mountTableChanged();

private:
    struct Volume_t
    {
        int mountId = -1;
        quint64 device = 0;  // major << 32 | minor
        QString mountPath;
        QString deviceNode;
        QString volumeName;
        int vendorId = 0;
        int productId = 0;
    };

    QVector<Volume_t> readVolumes() const;
    const Volume_t* findByMountPath(const QString& mountPath) const;
    static MassStorageDevice toDevice(const Volume_t& volume);
    void onMountTableChanged();

    Options_t mOptions;
    UsbVolumeProbe mProbe;
    QVector<Volume_t> mVolumes;  // in ascending mount id
    int mFd = -1;
    QSocketNotifier* mNotifier = nullptr;
};
