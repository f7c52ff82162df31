/*
 * Three ways to unmount, relabel and eject a volume. UDisksVolumeOperations resolves the device
 * node to a udisks2 block object over D-Bus and calls Filesystem and Drive methods on it; it
 * answers Unavailable when the service or the object is missing. CommandVolumeOperations runs
 * umount, fatlabel and eject through a VolumeCommandRunner and never answers Unavailable.
 * FallbackVolumeOperations hands each call to its first implementation and passes it to the second
 * only on Unavailable. A udisks2-then-commands pairing therefore runs the tools only when udisks2
 * cannot be used.
 */
#include "VolumeOperations.h"

#include "VolumeCommandRunner.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QVariantMap>
#include <QsLog.h>

namespace
{
const char* const kService = "org.freedesktop.UDisks2";
const char* const kManagerPath = "/org/freedesktop/UDisks2/Manager";
const char* const kManagerInterface = "org.freedesktop.UDisks2.Manager";
const char* const kBlockInterface = "org.freedesktop.UDisks2.Block";
const char* const kFilesystemInterface = "org.freedesktop.UDisks2.Filesystem";
const char* const kDriveInterface = "org.freedesktop.UDisks2.Drive";
} // namespace

// Calls one method and answers whether it returned without an error; an
// error named quietError is expected and not logged.
bool UDisksVolumeOperations::callMethod(const QString& path, const char* interface, const QString& method,
                                        const QVariantList& arguments, const QString& quietError)
{
    // Every udisks2 call blocks on the same bus and is bounded by mTimeoutMs.
    QDBusMessage message = QDBusMessage::createMethodCall(kService, path, interface, method);
    message.setArguments(arguments);
    const QDBusMessage reply = mBus.call(message, QDBus::Block, mTimeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage)
    {
        if (quietError.isEmpty() || reply.errorName() != quietError)
            QLOG_WARN() << "udisks2" << method << "failed for" << path << ":" << reply.errorName()
                        << reply.errorMessage();
        return false;
    }
    // Only a method return counts as success; any other kind of reply is a failure, without a log
    // line.
    return reply.type() == QDBusMessage::ReplyMessage;
}

QVariant UDisksVolumeOperations::property(const QString& path, const char* interface, const char* name)
{
    // The standard Properties.Get call answers the value wrapped in a D-Bus variant, which the
    // last line unwraps. A failed or empty reply gives an invalid QVariant, which turns into an
    // empty path in eject.
    QDBusMessage message = QDBusMessage::createMethodCall(
        kService, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    message << QString::fromLatin1(interface) << QString::fromLatin1(name);
    const QDBusMessage reply = mBus.call(message, QDBus::Block, mTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return QVariant();
    return reply.arguments().constFirst().value<QDBusVariant>().variant();
}

bool UDisksVolumeOperations::serviceAvailable()
{
    if (!mBus.isConnected() || !mBus.interface())
        return false;
    // The bus daemon is asked whether the service name is registered; a query that fails counts as
    // not available.
    const QDBusReply<bool> registered = mBus.interface()->isServiceRegistered(kService);
    return registered.isValid() && registered.value();
}

QString UDisksVolumeOperations::blockObjectPath(const QString& deviceNode)
{
    if (deviceNode.isEmpty() || !serviceAvailable())
        return QString();
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kManagerPath, kManagerInterface,
                                                          QStringLiteral("ResolveDevice"));
    QVariantMap spec;
    spec.insert(QStringLiteral("path"), deviceNode);
    // ResolveDevice takes a device spec, here only the node's path, and an empty options map, and
    // answers a list of block object paths; the first one is used.
    message << spec << QVariantMap();
    // The lookup waits at most ten seconds, even when the operation time-out is longer.
    const QDBusMessage reply = mBus.call(message, QDBus::Block, qMin(mTimeoutMs, 10000));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return QString();
    const QList<QDBusObjectPath> paths =
        qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().constFirst());
    return paths.isEmpty() ? QString() : paths.constFirst().path();
}

VolumeOperations::Result_t UDisksVolumeOperations::unmount(const QString&, const QString& deviceNode)
{
    const QString block = blockObjectPath(deviceNode);
    // No block object means udisks2 is absent or does not know the device, so the answer is
    // Unavailable and a fallback may try.
    if (block.isEmpty())
        return Unavailable;
    // udisks2 unmounts by block object, so the mount path is not used; the empty map is the
    // options argument.
    return callMethod(block, kFilesystemInterface, QStringLiteral("Unmount"), {QVariantMap()}) ? Done : Failed;
}

VolumeOperations::Result_t UDisksVolumeOperations::setLabel(const QString& deviceNode,
                                                            const QString& label)
{
    const QString block = blockObjectPath(deviceNode);
    if (block.isEmpty())
        return Unavailable;
    return callMethod(block, kFilesystemInterface, QStringLiteral("SetLabel"), {label, QVariantMap()}) ? Done
                                                                                                      : Failed;
}

VolumeOperations::Result_t UDisksVolumeOperations::eject(const QString& deviceNode)
{
    const QString block = blockObjectPath(deviceNode);
    if (block.isEmpty())
        return Unavailable;
    // The Drive property is an object path, and "/" when the block has no drive. It is read before
    // the unmount, while the block object is still known to exist.
    const QString drive = property(block, kBlockInterface, "Drive").value<QDBusObjectPath>().path();
    // The file system must be unmounted before the drive lets go; one that is
    // no longer mounted is fine, any other failure shows again in the eject.
    callMethod(block, kFilesystemInterface, QStringLiteral("Unmount"), {QVariantMap()},
               QStringLiteral("org.freedesktop.UDisks2.Error.NotMounted"));
    // The unmount has already been tried at this point, so a block without a drive may end
    // unmounted and still answer Failed.
    if (drive.isEmpty() || drive == QLatin1String("/"))
        return Failed;
    // Eject, never PowerOff: powering a USB drive off disables its hub port,
    // and a rebooting camera could not come back.
    return callMethod(drive, kDriveInterface, QStringLiteral("Eject"), {QVariantMap()}) ? Done : Failed;
}

VolumeOperations::Result_t CommandVolumeOperations::unmount(const QString& mountPath,
                                                            const QString&)
{
    if (mountPath.isEmpty())
        return Failed;
    // Only exit code 0 is Done. The runner's -1 (not found, not started, timed out, crashed) and
    // every other code are Failed, never Unavailable.
    return mRunner->run(QStringLiteral("umount"), {mountPath}) == 0 ? Done : Failed;
}

VolumeOperations::Result_t CommandVolumeOperations::setLabel(const QString& deviceNode,
                                                             const QString& label)
{
    if (deviceNode.isEmpty())
        return Failed;
    // The device node and the label are passed as separate arguments, so a label with spaces or
    // shell characters reaches fatlabel unchanged.
    return mRunner->run(QStringLiteral("fatlabel"), {deviceNode, label}) == 0 ? Done : Failed;
}

VolumeOperations::Result_t CommandVolumeOperations::eject(const QString& deviceNode)
{
    if (deviceNode.isEmpty())
        return Failed;
    return mRunner->run(QStringLiteral("eject"), {deviceNode}) == 0 ? Done : Failed;
}

VolumeOperations::Result_t FallbackVolumeOperations::unmount(const QString& mountPath,
                                                             const QString& deviceNode)
{
    const Result_t result = mFirst->unmount(mountPath, deviceNode);
    // Only Unavailable falls through; a Failed from the first implementation is final, so the
    // second never repeats an operation that was really tried.
    return result == Unavailable ? mSecond->unmount(mountPath, deviceNode) : result;
}

VolumeOperations::Result_t FallbackVolumeOperations::setLabel(const QString& deviceNode,
                                                              const QString& label)
{
    const Result_t result = mFirst->setLabel(deviceNode, label);
    return result == Unavailable ? mSecond->setLabel(deviceNode, label) : result;
}

VolumeOperations::Result_t FallbackVolumeOperations::eject(const QString& deviceNode)
{
    const Result_t result = mFirst->eject(deviceNode);
    return result == Unavailable ? mSecond->eject(deviceNode) : result;
}
