/*
 * Runs a throwaway dbus-daemon and, on a connection to it, a fake udisks2 object tree that answers
 * device lookup, property reads, unmount and relabel for one block device. PrivateSessionBus
 * starts the daemon and takes the first line of its standard output as the bus address.
 * FakeUDisksHost connects to that address, registers a FakeUDisksService as a virtual object under
 * the UDisks2 root, and claims the well-known name. The service logs Filesystem and Drive calls
 * under a mutex, so a test can read calls() from its own thread while the host's thread answers.
 * Silence and relabel refusal are switches set before the code under test runs.
 */
#pragma once

// A private D-Bus bus (a dbus-daemon started for the test) and a small fake
// udisks2 service on it: one block device with a FAT file system on one
// drive. The service records the file-system and drive methods called, and
// can refuse the relabel or stay silent.

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QMutex>
#include <QProcess>
#include <QSet>
#include <QStringList>
#include <QThread>
#include <QVariantMap>

// Owns the daemon process; destroying it kills the daemon through stop().
class PrivateSessionBus
{
public:
    ~PrivateSessionBus() { stop(); }

    // Starts the daemon and reads its address; false when it did not start
    // or told no address within the bound.
    bool start(int timeoutMs = 10000)
    {
        mDaemon.setProgram(QStringLiteral("dbus-daemon"));
        // --print-address=1 makes the daemon write its address to descriptor 1, the standard
        // output read below, and --nofork keeps it as this QProcess's own child so kill() reaches
        // it.
        mDaemon.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"),
                              QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
        mDaemon.start();
        if (!mDaemon.waitForStarted(timeoutMs))
            return false;
        QByteArray output;
        // Output may come in pieces. Reading stops at the first newline or when one wait times
        // out; each wait gets the full timeoutMs again, so the total can exceed it.
        while (!output.contains('\n') && mDaemon.waitForReadyRead(timeoutMs))
            output += mDaemon.readAllStandardOutput();
        // Only the first line is the address. Trimming drops the newline, so a silent daemon gives
        // an empty address and start() returns false.
        mAddress = QString::fromUtf8(output).section(QLatin1Char('\n'), 0, 0).trimmed();
        return !mAddress.isEmpty();
    }

    void stop()
    {
        if (mDaemon.state() != QProcess::NotRunning)
        {
            mDaemon.kill();
            mDaemon.waitForFinished(5000);
        }
    }

    QString address() const { return mAddress; }
    // Reading standard error consumes it, so a second call returns only text written since the
    // first; this is also why mDaemon is mutable.
    QString errorText() const { return mDaemon.errorString() + QLatin1Char(' ') + QString::fromUtf8(mDaemon.readAllStandardError()); }

private:
    mutable QProcess mDaemon;
    QString mAddress;
};

// Answers any message sent to a path under the registered root, and publishes no introspection
// data, so callers must know the method names beforehand.
class FakeUDisksService : public QDBusVirtualObject
{
public:
    // The only device node ResolveDevice recognises, the object path returned for it, and the path
    // reported as its Drive property.
    static constexpr const char* kDeviceNode = "/dev/sdb1";
    static constexpr const char* kBlockPath = "/org/freedesktop/UDisks2/block_devices/sdb1";
    static constexpr const char* kDrivePath = "/org/freedesktop/UDisks2/drives/Travlen_Camera";

    // The service's methods whose calls get no answer.
    void setSilent(const QSet<QString>& members)
    {
        QMutexLocker lock(&mMutex);
        mSilent = members;
    }
    void setRefuseLabel(bool refuse)
    {
        QMutexLocker lock(&mMutex);
        mRefuseLabel = refuse;
    }
    // The file-system and drive methods called, in order ("SetLabel" with
    // its label after a blank).
    QStringList calls() const
    {
        QMutexLocker lock(&mMutex);
        return mCalls;
    }

    QString introspect(const QString&) const override { return QString(); }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        // The whole handler, including the reply, runs under the lock that calls() and the setters
        // also take.
        QMutexLocker lock(&mMutex);
        const QString member = message.member();
        const QString interface = message.interface();
        const QList<QVariant> args = message.arguments();
        // Only interfaces ending in .Filesystem or .Drive are recorded; ResolveDevice and property
        // reads are not. SetLabel with the argument "CAM" is recorded as "SetLabel CAM".
        if (interface.endsWith(QLatin1String(".Filesystem")) || interface.endsWith(QLatin1String(".Drive")))
            mCalls << (member == QLatin1String("SetLabel") && !args.isEmpty()
                           ? member + QLatin1Char(' ') + args.constFirst().toString()
                           : member);
        // Recording comes first, so silenced calls still show in calls(). Returning true claims
        // the message without sending a reply, and the caller waits until its own timeout.
        if (mSilent.contains(member))
            return true;

        if (member == QLatin1String("ResolveDevice"))
        {
            // The first argument is a dictionary, and only its "path" entry is compared. Any other
            // node gets an empty list, not an error.
            const QVariantMap device = qdbus_cast<QVariantMap>(args.value(0));
            QList<QDBusObjectPath> found;
            if (device.value(QStringLiteral("path")).toString() == QLatin1String(kDeviceNode))
                found << QDBusObjectPath(QString::fromLatin1(kBlockPath));
            return connection.send(message.createReply(QVariant::fromValue(found)));
        }
        if (member == QLatin1String("Get"))
        {
            // Argument 1 is the property name; the interface name in argument 0 is ignored, so
            // these properties are served whichever interface is asked.
            const QString name = args.value(1).toString();
            QVariant value;
            if (name == QLatin1String("Drive"))
                value = QVariant::fromValue(QDBusObjectPath(QString::fromLatin1(kDrivePath)));
            else if (name == QLatin1String("Ejectable") || name == QLatin1String("CanPowerOff"))
                value = true;
            else
                return connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                                                                QStringLiteral("No such property")));
            // Wrapped in QDBusVariant so the reply carries a variant, as a property read returns.
            return connection.send(message.createReply(QVariant::fromValue(QDBusVariant(value))));
        }
        if (member == QLatin1String("Unmount"))
        {
            // mMounted starts true and is never set back, so only the first Unmount succeeds and
            // each later one gets NotMounted.
            if (!mMounted)
                return connection.send(message.createErrorReply(
                    QStringLiteral("org.freedesktop.UDisks2.Error.NotMounted"), QStringLiteral("Not mounted")));
            mMounted = false;
            return connection.send(message.createReply());
        }
        // Refusal applies to SetLabel alone; every other member, known or not, falls through to an
        // empty success reply.
        if (member == QLatin1String("SetLabel") && mRefuseLabel)
            return connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.UDisks2.Error.Failed"),
                                                            QStringLiteral("Refused")));
        return connection.send(message.createReply());
    }

private:
    mutable QMutex mMutex;
    QStringList mCalls;
    QSet<QString> mSilent;
    bool mRefuseLabel = false;
    bool mMounted = true;
};

// The fake service on its own connection and thread, so that a blocking call
// of the code under test is answered while the test's thread waits.
class FakeUDisksHost
{
public:
    // A named connection: the destructor disconnects it by this name.
    explicit FakeUDisksHost(const QString& address)
        : mConnection(QDBusConnection::connectToBus(address, QStringLiteral("fake-udisks2")))
    {
        mConnection.registerVirtualObject(QStringLiteral("/org/freedesktop/UDisks2"), &mService,
                                          QDBusConnection::SubPath);
        mService.moveToThread(&mThread);
        mThread.start();
        // The name is claimed last, after the object is registered and its thread is running, so
        // nothing can reach the service by name before it can answer.
        mConnection.registerService(QStringLiteral("org.freedesktop.UDisks2"));
    }
    ~FakeUDisksHost()
    {
        // The tree is unregistered before the connection and the thread go, so no further message
        // reaches mService. mService is declared last and is destroyed first, after the thread has
        // been stopped.
        mConnection.unregisterObject(QStringLiteral("/org/freedesktop/UDisks2"), QDBusConnection::UnregisterTree);
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-udisks2"));
        mThread.quit();
        mThread.wait(5000);
    }

    bool isConnected() const { return mConnection.isConnected(); }
    FakeUDisksService& service() { return mService; }

private:
    QDBusConnection mConnection;
    QThread mThread;
    FakeUDisksService mService;
};
