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

#include <cstdlib>

namespace
{
// A message is a 32-bit big-endian length followed by that many UTF-8 bytes;
// the receiver answers with kAck once it has the whole message, or, when it
// is quitting, with kQuitting (the message is not taken).
const QByteArray kAck("ACK\n");
const QByteArray kQuitting("BYE\n");
const int kAnswerBytes = 4;
// How often a start that waits for a quitting instance looks at the lock
// (and at its wait's interruption).
const int kQuitPollMs = 100;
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

VSingleApplication* VSingleApplication::sInstance = nullptr;

VSingleApplication::VSingleApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    sInstance = this;
    // Registered first thing, so it runs after the clean-up of everything
    // made later in the process.
    static const bool registered = (std::atexit(&VSingleApplication::releaseAtExit) == 0);
    Q_UNUSED(registered);
    // Whatever ends the event loop ends the hand-overs.
    connect(this, &QCoreApplication::aboutToQuit, this, [this]() { setQuitting(true); });

    // One identity per user (the runtime folder is the user's own) and per
    // installation (the program's folder).
    const QString programDir = QFileInfo(QCoreApplication::applicationFilePath()).canonicalPath();
    const QByteArray digest =
        QCryptographicHash::hash(programDir.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    mInstanceId = QStringLiteral("mirrowscape-") + QString::fromLatin1(digest);
}

VSingleApplication::~VSingleApplication()
{
    if (sInstance == this)
        sInstance = nullptr;
    if (mServer)
        mServer->close();
    if (mLock && mRole == Role::Primary)
        mLock->unlock();
}

void VSingleApplication::releaseInstanceLock()
{
    if (mLock && mRole == Role::Primary)
        mLock->unlock();
}

void VSingleApplication::releaseAtExit()
{
    // The application object lives until the process ends: its lock is
    // given up here, when main() has returned. A start waiting for this
    // instance to end then runs at once, even before the ended process is
    // reaped.
    if (sInstance)
        sInstance->releaseInstanceLock();
}

void VSingleApplication::setQuitting(bool quitting)
{
    if (mQuitting == quitting)
        return;
    mQuitting = quitting;
    if (!quitting) {
        // The starts told that this instance quits wait for their connection
        // to close: closed now, they ask again and are handed over.
        const QList<QPointer<QLocalSocket>> waiting = mToldQuitting;
        mToldQuitting.clear();
        for (const QPointer<QLocalSocket>& socket : waiting) {
            if (socket)
                socket->disconnectFromServer();
        }
    }
    if (mRole == Role::Primary)
        QLOG_INFO() << (quitting ? "Quitting: a later start of the program waits for this instance to end."
                                 : "Not quitting: later starts are handed over to this instance again.");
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

bool VSingleApplication::sendMessage(const QString& message, int timeoutMs, int quitWaitMs)
{
    if (!isRunning())
        return false;

    // The instance that holds the lock may not answer for a while, or say
    // that it is quitting: its end may keep it from its event loop for
    // longer than the time-out (its workers, its last requests). This start
    // waits for its answer or its end within the longer bound.
    const int boundMs = qMax(timeoutMs, quitWaitMs);
    QElapsedTimer timer;
    timer.start();
    mWaitInterrupted = false;
    for (;;) {
        QLocalSocket socket;
        const Delivery sent = send(socket, message, timeoutMs);
        if (sent == Delivery::TookOver || sent == Delivery::Interrupted)
            return false;
        if (sent == Delivery::NotAnswered) {
            // It may have ended while it did not listen.
            takeOverEndedInstance();
            return false;
        }
        switch (awaitAnswer(socket, timer, timeoutMs, boundMs)) {
        case Delivery::Acknowledged:
            return true;
        case Delivery::TookOver:
        case Delivery::Interrupted:
            return false;
        case Delivery::Closed:
            // Its connection closed while the lock is still taken: ask again
            // (it may still be ending, or another start runs now).
            if (remainingMs(timer, boundMs) > 0) {
                QThread::msleep(qMin(kQuitPollMs, remainingMs(timer, boundMs)));
                if (interrupted())
                    return false;
                continue;
            }
            Q_FALLTHROUGH();
        default:
            QLOG_WARN() << "The instance of Mirrowscape that holds the lock did not take the message and did not end in"
                        << boundMs << "ms.";
            return false;
        }
    }
}

VSingleApplication::Delivery VSingleApplication::send(QLocalSocket& socket, const QString& message, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // The running instance may hold the lock but not listen yet: retry the
    // connection, pausing between attempts, until the time is up or the
    // instance has ended.
    for (;;) {
        if (interrupted())
            return Delivery::Interrupted;
        socket.connectToServer(serverName());
        if (socket.waitForConnected(qMin(remainingMs(timer, timeoutMs), kQuitPollMs)))
            break;
        socket.abort();
        if (takeOverEndedInstance())
            return Delivery::TookOver;
        if (remainingMs(timer, timeoutMs) == 0) {
            QLOG_WARN() << "Single-instance message not delivered: no answer from the running instance";
            return Delivery::NotAnswered;
        }
        QThread::msleep(qMin(50, remainingMs(timer, timeoutMs)));
    }

    socket.write(frame(message));
    if (!socket.waitForBytesWritten(remainingMs(timer, timeoutMs)) && socket.bytesToWrite() > 0) {
        QLOG_WARN() << "Single-instance message could not be written:" << socket.errorString();
        return Delivery::NotAnswered;
    }
    return Delivery::Sent;
}

VSingleApplication::Delivery VSingleApplication::awaitAnswer(QLocalSocket& socket, const QElapsedTimer& timer,
                                                             int timeoutMs, int boundMs)
{
    QByteArray answer;
    bool toldQuitting = false;
    bool toldSilent = false;
    for (;;) {
        if (takeOverEndedInstance())
            return Delivery::TookOver;
        if (interrupted())
            return Delivery::Interrupted;
        if (!toldQuitting) {
            answer.append(socket.readAll());
            if (answer.startsWith(kAck)) {
                socket.disconnectFromServer();
                return Delivery::Acknowledged;
            }
            if (answer.startsWith(kQuitting)) {
                // Its connection stays open until it ends.
                toldQuitting = true;
                QLOG_INFO() << "The running instance of Mirrowscape is quitting: waiting for it to end.";
            } else if (answer.size() >= kAnswerBytes) {
                QLOG_WARN() << "Single-instance message answered with something else than an acknowledgement.";
                return Delivery::NotAnswered;
            }
        }
        if (!toldQuitting && !toldSilent && remainingMs(timer, timeoutMs) == 0) {
            toldSilent = true;
            QLOG_INFO() << "Single-instance message not acknowledged in" << timeoutMs
                        << "ms: waiting for the running instance to answer or to end.";
        }
        const int left = remainingMs(timer, boundMs);
        if (left == 0)
            return Delivery::NotAnswered;
        if (socket.state() == QLocalSocket::UnconnectedState)
            return Delivery::Closed;
        socket.waitForReadyRead(qMin(left, kQuitPollMs));
    }
}

void VSingleApplication::setWaitInterruption(std::function<bool()> interrupted)
{
    mWaitInterruption = std::move(interrupted);
}

bool VSingleApplication::interrupted()
{
    if (!mWaitInterrupted && mWaitInterruption && mWaitInterruption()) {
        mWaitInterrupted = true;
        QLOG_INFO() << "The wait for the running instance of Mirrowscape was interrupted.";
    }
    return mWaitInterrupted;
}

bool VSingleApplication::takeOverEndedInstance()
{
    if (mRole != Role::Secondary || !mLock || !mLock->tryLock(0))
        return false;
    QLOG_INFO() << "The instance of Mirrowscape that was running has ended: this start runs in its place.";
    mRole = Role::Primary;
    startServer();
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
        if (mQuitting) {
            // The start waits for this instance to end; its connection stays
            // open until then, so it learns of the end at once.
            socket->write(kQuitting);
            socket->flush();
            mToldQuitting.append(socket);
            QLOG_INFO() << "Message from another instance not taken: this instance is quitting:" << message;
            continue;
        }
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
