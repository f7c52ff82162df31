#include "VSingleApplication.h"

#include <QsLog.h>

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>
#include <QWidget>

namespace
{
// A message is a 32-bit big-endian length followed by that many UTF-8 bytes;
// the receiver answers with kAck once it has the whole message.
const QByteArray kAck("ACK\n");
const quint32 kMaxMessageBytes = 64 * 1024;

QByteArray frame(const QString& message)
{
    const QByteArray body = message.toUtf8();
    QByteArray data;
    QDataStream stream(&data, QIODevice::WriteOnly);
    stream.setByteOrder(QDataStream::BigEndian);
    stream << quint32(body.size());
    data.append(body);
    return data;
}

int remainingMs(const QElapsedTimer& timer, int timeoutMs)
{
    return qMax(0, timeoutMs - int(timer.elapsed()));
}
} // namespace

VSingleApplication::VSingleApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    // One identity per user (the runtime folder is the user's own) and per
    // installation (the program's folder).
    const QString programDir = QFileInfo(QCoreApplication::applicationFilePath()).canonicalPath();
    const QByteArray digest =
        QCryptographicHash::hash(programDir.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    mInstanceId = QStringLiteral("mirrowscape-") + QString::fromLatin1(digest);
}

VSingleApplication::~VSingleApplication()
{
    if (mServer)
        mServer->close();
    if (mLock)
        mLock->unlock();
}

QString VSingleApplication::runtimeFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    QDir().mkpath(folder);
    return folder;
}

QString VSingleApplication::lockFilePath() const
{
    return runtimeFolder() + QLatin1Char('/') + mInstanceId + QStringLiteral(".lock");
}

QString VSingleApplication::serverName() const
{
    return runtimeFolder() + QLatin1Char('/') + mInstanceId + QStringLiteral(".socket");
}

bool VSingleApplication::isRunning()
{
    if (mRole != Role::Undecided)
        return mRole == Role::Secondary;

    mLock.reset(new QLockFile(lockFilePath()));
    // Only a lock whose owner process is gone counts as stale, however old it is.
    mLock->setStaleLockTime(0);
    if (!mLock->tryLock(0)) {
        if (mLock->error() == QLockFile::LockFailedError) {
            mRole = Role::Secondary;
            return true;
        }
        // The lock cannot be written at all: run alone rather than not at all.
        QLOG_WARN() << "Single-instance lock could not be created at" << lockFilePath() << "error"
                    << int(mLock->error());
        mRole = Role::Primary;
        return false;
    }
    mRole = Role::Primary;
    startServer();
    return false;
}

bool VSingleApplication::startServer()
{
    const QString name = serverName();
    // We hold the lock, so a socket file still there is left over from a
    // crashed instance.
    QLocalServer::removeServer(name);
    mServer = new QLocalServer(this);
    mServer->setSocketOptions(QLocalServer::UserAccessOption);
    connect(mServer, &QLocalServer::newConnection, this, &VSingleApplication::onNewConnection);
    if (!mServer->listen(name)) {
        QLOG_WARN() << "Single-instance server could not listen at" << name << ":" << mServer->errorString();
        delete mServer;
        mServer = nullptr;
        return false;
    }
    return true;
}

bool VSingleApplication::sendMessage(const QString& message, int timeoutMs)
{
    if (!isRunning())
        return false;

    QElapsedTimer timer;
    timer.start();
    QLocalSocket socket;
    // The running instance may hold the lock but not listen yet: retry the
    // connection, pausing between attempts, until the time is up.
    for (;;) {
        socket.connectToServer(serverName());
        if (socket.waitForConnected(qMin(remainingMs(timer, timeoutMs), 500)))
            break;
        socket.abort();
        if (remainingMs(timer, timeoutMs) == 0) {
            QLOG_WARN() << "Single-instance message not delivered: no answer from the running instance";
            return false;
        }
        QThread::msleep(qMin(50, remainingMs(timer, timeoutMs)));
    }

    socket.write(frame(message));
    if (!socket.waitForBytesWritten(remainingMs(timer, timeoutMs)) && socket.bytesToWrite() > 0) {
        QLOG_WARN() << "Single-instance message could not be written:" << socket.errorString();
        return false;
    }
    QByteArray answer;
    while (answer.size() < kAck.size()) {
        const int left = remainingMs(timer, timeoutMs);
        if (left == 0 || !socket.waitForReadyRead(left))
            break;
        answer.append(socket.readAll());
    }
    socket.disconnectFromServer();
    if (!answer.startsWith(kAck)) {
        QLOG_WARN() << "Single-instance message not acknowledged in" << timeoutMs << "ms";
        return false;
    }
    return true;
}

void VSingleApplication::onNewConnection()
{
    while (QLocalSocket* socket = mServer->nextPendingConnection()) {
        mPending.insert(socket, QByteArray());
        connect(socket, &QLocalSocket::readyRead, this, &VSingleApplication::onSocketReadyRead);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QObject::destroyed, this,
                [this, socket]() { mPending.remove(socket); });
        if (socket->bytesAvailable() > 0)
            onSocketReadyRead();
    }
}

void VSingleApplication::onSocketReadyRead()
{
    for (auto it = mPending.begin(); it != mPending.end(); ++it) {
        QLocalSocket* socket = it.key();
        if (socket->bytesAvailable() <= 0)
            continue;
        it.value().append(socket->readAll());
        QByteArray& buffer = it.value();
        if (buffer.size() < 4)
            continue;
        QDataStream stream(buffer);
        stream.setByteOrder(QDataStream::BigEndian);
        quint32 length = 0;
        stream >> length;
        if (length > kMaxMessageBytes) {
            QLOG_WARN() << "Single-instance message refused: too long" << length;
            socket->abort();
            continue;
        }
        if (quint32(buffer.size()) < 4 + length)
            continue;
        const QString message = QString::fromUtf8(buffer.mid(4, int(length)));
        buffer.clear();
        socket->write(kAck);
        socket->flush();
        QLOG_INFO() << "Message from another instance:" << message;
        emit messageReceived(message);
        if (mActivateOnMessage)
            activateWindow();
        // The sender may have been destroyed by a slot above; leave the loop,
        // further data re-enters through readyRead.
        break;
    }
}

void VSingleApplication::setActivationWindow(QWidget* window, bool activateOnMessage)
{
    mActivationWindow = window;
    mActivateOnMessage = activateOnMessage;
}

QWidget* VSingleApplication::activationWindow() const
{
    return mActivationWindow;
}

void VSingleApplication::activateWindow()
{
    if (!mActivationWindow)
        return;
    mActivationWindow->setWindowState(mActivationWindow->windowState() & ~Qt::WindowMinimized);
    mActivationWindow->show();
    mActivationWindow->raise();
    mActivationWindow->activateWindow();
}
