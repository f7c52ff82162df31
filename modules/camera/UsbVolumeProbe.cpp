/*
 * Finds, from a block device's major and minor numbers, the USB device above it and the label and
 * identity of its volume, reading only files under the three roots. usbInfo resolves sysfs's
 * dev/block link and climbs the device tree to the first directory holding vendor and product ids.
 * volumeLabel and volumeUuid read the device's record in the udev data folder. volumeLabel falls
 * back to matching the by-label links against the device node. Text taken from udev goes through
 * decodeUdevText.
 */
#include "UsbVolumeProbe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace
{
QByteArray readSmallFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    // Reads at most 64 KiB, so an oversized or endless file cannot stall the probe; a file that
    // cannot be opened gives empty bytes, which every caller treats as "not recorded".
    return file.read(64 * 1024);
}

// A hexadecimal id file of sysfs ("05ac\n"); 0 when missing or not a number.
int readHexId(const QString& path)
{
    bool ok = false;
    // Base 16 with surrounding blanks trimmed: "05ac\n" becomes 1452.
    const int value = readSmallFile(path).trimmed().toInt(&ok, 16);
    return ok ? value : 0;
}

QString ueventValue(const QString& dir, const QByteArray& key)
{
    for (const QByteArray& line : readSmallFile(dir + QStringLiteral("/uevent")).split('\n'))
    {
        // The key is matched together with its equals sign, so DEVNAME does not match a longer key
        // that starts the same way; the first matching line wins.
        if (line.startsWith(key + '='))
            return QString::fromUtf8(line.mid(key.size() + 1).trimmed());
    }
    return QString();
}
} // namespace

bool UsbVolumeProbe::usbInfo(unsigned int major, unsigned int minor, UsbInfo_t& info) const
{
    // Both the root and the device directory are made canonical, so the prefix tests compare
    // resolved paths. A root that does not resolve fails at once.
    const QString root = QFileInfo(mRoots.sysfsRoot).canonicalFilePath();
    if (root.isEmpty())
        return false;
    const QString link = QStringLiteral("%1/dev/block/%2:%3").arg(mRoots.sysfsRoot).arg(major).arg(minor);
    QString dir = QFileInfo(link).canonicalFilePath();
    // A link that does not resolve, or resolves outside the sysfs root, is refused; this also
    // keeps the upward walk below inside the root.
    if (dir.isEmpty() || !dir.startsWith(root + QLatin1Char('/')))
        return false;

    info.kernelName = ueventValue(dir, "DEVNAME");
    // A missing DEVNAME, or one holding a slash, is replaced by the name of the device directory
    // itself, for example sdb1.
    if (info.kernelName.isEmpty() || info.kernelName.contains(QLatin1Char('/')))
        info.kernelName = QFileInfo(dir).fileName();

    // Walk up the device tree to the first USB device (the one with ids).
    while (dir.startsWith(root + QLatin1Char('/')))
    {
        if (QFileInfo::exists(dir + QStringLiteral("/idVendor"))
            && QFileInfo::exists(dir + QStringLiteral("/idProduct")))
        {
            info.vendorId = readHexId(dir + QStringLiteral("/idVendor"));
            info.productId = readHexId(dir + QStringLiteral("/idProduct"));
            return true;
        }
        // Each step cuts the last path component. The loop ends when a directory with both id
        // files is found, when the path leaves the root, or when no slash is left.
        const int slash = dir.lastIndexOf(QLatin1Char('/'));
        if (slash <= 0)
            break;
        dir.truncate(slash);
    }
    return false;
}

QString UsbVolumeProbe::volumeLabel(unsigned int major, unsigned int minor,
                                    const QString& kernelName) const
{
    // udev's label wins; the by-label folder is read only when udev records none.
    const QString label = udevProperty(major, minor, "ID_FS_LABEL");
    if (!label.isEmpty())
        return label;

    if (kernelName.isEmpty())
        return QString();
    // The device node is resolved once so each by-label link can be compared with it by canonical
    // target rather than by name.
    const QString device = QFileInfo(mRoots.devRoot + QLatin1Char('/') + kernelName).canonicalFilePath();
    if (device.isEmpty())
        return QString();
    const QDir byLabel(mRoots.devRoot + QStringLiteral("/disk/by-label"));
    for (const QFileInfo& entry : byLabel.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
    {
        // The matching link's name carries udev's \xHH escapes, so it is decoded like a udev
        // property; the first match wins.
        if (entry.canonicalFilePath() == device)
            return decodeUdevText(entry.fileName());
    }
    return QString();
}

QString UsbVolumeProbe::volumeUuid(unsigned int major, unsigned int minor) const
{
    return udevProperty(major, minor, "ID_FS_UUID");
}

QString UsbVolumeProbe::udevProperty(unsigned int major, unsigned int minor, const QByteArray& key) const
{
    const QByteArray data =
        readSmallFile(QStringLiteral("%1/b%2:%3").arg(mRoots.udevDataDir).arg(major).arg(minor));
    // The _ENC form is returned as soon as one decodes to non-empty text. The plain form is kept
    // from the last plain line and used only when no usable _ENC line comes.
    const QByteArray encoded = "E:" + key + "_ENC=";
    const QByteArray plainKey = "E:" + key + '=';
    QString plain;
    for (const QByteArray& line : data.split('\n'))
    {
        if (line.startsWith(encoded))
        {
            const QString value = decodeUdevText(QString::fromUtf8(line.mid(encoded.size())));
            if (!value.isEmpty())
                return value;
        }
        else if (line.startsWith(plainKey))
        {
            plain = QString::fromUtf8(line.mid(plainKey.size()));
        }
    }
    return plain;
}

QString UsbVolumeProbe::decodeUdevText(const QString& text)
{
    const QByteArray in = text.toUtf8();
    QByteArray out;
    for (int i = 0; i < in.size(); ++i)
    {
        // An escape needs a backslash, an x and two more bytes, which is what i + 3 < size checks.
        // "A\x20B" gives the byte 0x20 for the four bytes of the escape, and i skips past them.
        // "\xZZ" fails the hex parse and is copied byte for byte.
        if (in.at(i) == '\\' && i + 3 < in.size() && in.at(i + 1) == 'x')
        {
            bool ok = false;
            const int value = in.mid(i + 2, 2).toInt(&ok, 16);
            if (ok)
            {
                out.append(char(value));
                i += 3;
                continue;
            }
        }
        out.append(in.at(i));
    }
    // The bytes are collected first and decoded as UTF-8 once, so a character spread over several
    // escapes, such as "\xc3\xa9", comes out as one character.
    return QString::fromUtf8(out);
}
