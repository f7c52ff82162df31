/*
 * Describes one mounted volume by its name, mount folder and USB identity, compares two such
 * descriptions, and formats the identity text from a vendor and product id.
 */
#include "MassStorageDevice.h"

namespace
{
const int kRegistered = qRegisterMetaType<MassStorageDevice>("MassStorageDevice");
}

MassStorageDevice::MassStorageDevice(const QString& volumeName, const QString& mountPath,
                                     const QString& usbId)
    : mVolumeName(volumeName), mMountPath(mountPath), mUsbId(usbId)
{
    Q_UNUSED(kRegistered);
}

bool MassStorageDevice::operator==(const MassStorageDevice& other) const
{
    // Mount paths are compared as absolute paths, so a relative and an absolute form of one folder
    // count as equal.
    return mVolumeName == other.mVolumeName && mUsbId == other.mUsbId
           && mMountPath.absoluteFilePath() == other.mMountPath.absoluteFilePath();
}

QString MassStorageDevice::usbIdText(int vendorId, int productId)
{
    // Masking to 16 bits keeps each id at four hex digits, and toUpper makes the hex letters
    // capitals, so 0x5ac gives 05AC.
    return QStringLiteral("USBSTOR\\DISK&VID_%1&PID_%2")
        .arg(vendorId & 0xffff, 4, 16, QLatin1Char('0'))
        .arg(productId & 0xffff, 4, 16, QLatin1Char('0'))
        .toUpper();
}
