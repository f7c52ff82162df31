#pragma once

#include <QString>

// Finds the USB device behind a block device and the label of its volume,
// from sysfs, the udev database and /dev/disk/by-label. The three roots can
// be pointed elsewhere for tests.
class UsbVolumeProbe
{
public:
    struct Roots_t
    {
        QString sysfsRoot = QStringLiteral("/sys");
        QString devRoot = QStringLiteral("/dev");
        QString udevDataDir = QStringLiteral("/run/udev/data");
    };

    struct UsbInfo_t
    {
        int vendorId = 0;
        int productId = 0;
        QString kernelName;  // for example sdb1
    };

    UsbVolumeProbe() = default;
    explicit UsbVolumeProbe(const Roots_t& roots) : mRoots(roots) {}

    const Roots_t& roots() const { return mRoots; }

    // True when the block device MAJ:MIN exists and has a USB device above
    // it; fills in its vendor and product id.
    bool usbInfo(unsigned int major, unsigned int minor, UsbInfo_t& info) const;

    // The volume label: udev's ID_FS_LABEL_ENC (or ID_FS_LABEL), else the
    // name in /dev/disk/by-label that points at the device; empty when none.
    QString volumeLabel(unsigned int major, unsigned int minor, const QString& kernelName) const;

    // The file system's identity as udev recorded it (ID_FS_UUID_ENC or
    // ID_FS_UUID: a FAT card's volume serial number, another for each
    // card); empty when none.
    QString volumeUuid(unsigned int major, unsigned int minor) const;

    // Decodes udev's \xHH escapes and the UTF-8 of the result.
    static QString decodeUdevText(const QString& text);

private:
    // udev's KEY_ENC decoded when it is there and not empty, else KEY;
    // empty when neither is recorded for the device.
    QString udevProperty(unsigned int major, unsigned int minor, const QByteArray& key) const;

    Roots_t mRoots;
};
