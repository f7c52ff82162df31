#pragma once

#include <QFileInfo>
#include <QMetaType>
#include <QString>

// One mounted USB volume as the rest of the program sees it: its name, the
// folder it is mounted on and the USB identity of the device behind it.
class MassStorageDevice
{
public:
    MassStorageDevice() = default;
    MassStorageDevice(const QString& volumeName, const QString& mountPath, const QString& usbId);

    QString volumeName() const { return mVolumeName; }
    QFileInfo mountPath() const { return mMountPath; }
    // "USBSTOR\DISK&VID_XXXX&PID_XXXX"
    QString usbId() const { return mUsbId; }

    bool operator==(const MassStorageDevice& other) const;
    bool operator!=(const MassStorageDevice& other) const { return !(*this == other); }

    // The identity text of a USB vendor and product id: four upper-case hex
    // digits each (0x5ac gives "05AC").
    static QString usbIdText(int vendorId, int productId);

private:
    QString mVolumeName;
    QFileInfo mMountPath;
    QString mUsbId;
};

Q_DECLARE_METATYPE(MassStorageDevice)
