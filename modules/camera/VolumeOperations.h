#pragma once

#include <QDBusConnection>
#include <QString>
#include <QVariant>
#include <memory>

class VolumeCommandRunner;

// The three things done to a mounted volume, by mount path and device node.
class VolumeOperations
{
public:
    enum Result_t
    {
        Done,
        Failed,
        // The service behind these operations is not there (or does not know
        // the device): another way may be tried.
        Unavailable
    };

    virtual ~VolumeOperations() = default;
    virtual Result_t unmount(const QString& mountPath, const QString& deviceNode) = 0;
    virtual Result_t setLabel(const QString& deviceNode, const QString& label) = 0;
    // Unmounts what is still mounted of the device and ejects its drive (as
    // the eject command does; the drive keeps its power, so a camera can
    // come back after its reboot).
    virtual Result_t eject(const QString& deviceNode) = 0;
};

// udisks2 over D-Bus (the system bus unless another is given). Answers
// Unavailable when no bus or no udisks2 service is reachable, or udisks2 does
// not know the device. Every call is bounded by the time-out.
class UDisksVolumeOperations : public VolumeOperations
{
public:
    explicit UDisksVolumeOperations(int timeoutMs = 30000, const QDBusConnection& bus = QDBusConnection::systemBus())
        : mTimeoutMs(timeoutMs), mBus(bus)
    {
    }

    Result_t unmount(const QString& mountPath, const QString& deviceNode) override;
    Result_t setLabel(const QString& deviceNode, const QString& label) override;
    Result_t eject(const QString& deviceNode) override;

private:
    // The udisks2 block object of a device node; empty when there is none.
    QString blockObjectPath(const QString& deviceNode);
    bool serviceAvailable();
    bool callMethod(const QString& path, const char* interface, const QString& method,
                    const QVariantList& arguments, const QString& quietError = QString());
    QVariant property(const QString& path, const char* interface, const char* name);

    int mTimeoutMs;
    QDBusConnection mBus;
};

// The command-line tools umount, fatlabel and eject, each run with an
// argument list.
class CommandVolumeOperations : public VolumeOperations
{
public:
    explicit CommandVolumeOperations(std::shared_ptr<VolumeCommandRunner> runner)
        : mRunner(std::move(runner))
    {
    }

    Result_t unmount(const QString& mountPath, const QString& deviceNode) override;
    Result_t setLabel(const QString& deviceNode, const QString& label) override;
    Result_t eject(const QString& deviceNode) override;

private:
    std::shared_ptr<VolumeCommandRunner> mRunner;
};

// Tries the first operations and falls back to the second where the first
// are unavailable.
class FallbackVolumeOperations : public VolumeOperations
{
public:
    FallbackVolumeOperations(std::unique_ptr<VolumeOperations> first,
                             std::unique_ptr<VolumeOperations> second)
        : mFirst(std::move(first)), mSecond(std::move(second))
    {
    }

    Result_t unmount(const QString& mountPath, const QString& deviceNode) override;
    Result_t setLabel(const QString& deviceNode, const QString& label) override;
    Result_t eject(const QString& deviceNode) override;

private:
    std::unique_ptr<VolumeOperations> mFirst;
    std::unique_ptr<VolumeOperations> mSecond;
};
