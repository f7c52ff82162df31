/*
 * A loopback HTTP server for tests that need an answer so slow that the client's timeouts and
 * cancelling can be exercised while bytes keep coming. accept wires each incoming socket: its
 * bytes are gathered until the blank line that ends a request head, then one 200 head with the
 * Content-Length is written and the socket joins mSockets. The one shared timer calls trickle,
 * which adds a single byte to each listed socket until bodyBytes have gone. A disconnect counts
 * the close and drops the socket from mSockets, mHeads and mSent. start must succeed before url
 * gives a usable port.
 */
#pragma once

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

// A loopback HTTP server on the test's own thread that answers every request
// with a 200 head announcing bodyBytes, then sends the body one byte per
// interval: the slowest a server can be without ever falling silent.
class TricklingServer : public QObject
{
public:
    // The timer runs from construction, before start listens; ticks while no socket has been
    // answered do nothing.
    explicit TricklingServer(int intervalMs, qint64 bodyBytes = 1000000) : mBodyBytes(bodyBytes)
    {
        connect(&mServer, &QTcpServer::newConnection, this, &TricklingServer::accept);
        connect(&mTimer, &QTimer::timeout, this, &TricklingServer::trickle);
        mTimer.start(intervalMs);
    }

    // Listens on a port the system picks on IPv4 loopback; false when none can be had.
    bool start() { return mServer.listen(QHostAddress::LocalHost); }
    QString url(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(mServer.serverPort()).arg(path);
    }
    // Requests answered so far, and connections the client has closed.
    int requests() const { return mRequests; }
    int closed() const { return mClosed; }

private:
    void accept()
    {
        // Takes every connection waiting until nextPendingConnection returns null.
        while (QTcpSocket* socket = mServer.nextPendingConnection()) {
            // With the server as parent, sockets still open are deleted along with it.
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket]() {
                mHeads[socket] += socket->readAll();
                // The "answered" property lets only the first head on a connection be answered;
                // later bytes are still gathered but get no second head.
                if (!socket->property("answered").toBool() && mHeads[socket].contains("\r\n\r\n")) {
                    socket->setProperty("answered", true);
                    ++mRequests;
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
                                  + QByteArray::number(mBodyBytes) + "\r\n\r\n");
                    // A socket gets body bytes only after its head has been written.
                    mSockets << socket;
                }
            });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket]() {
                ++mClosed;
                mSockets.removeAll(socket);
                mHeads.remove(socket);
                mSent.remove(socket);
                // deleteLater, not delete, because this runs inside the socket's own signal.
                socket->deleteLater();
            });
        }
    }

    void trickle()
    {
        // The QPointer entries turn null once a socket is deleted, and those are skipped.
        for (const QPointer<QTcpSocket>& socket : qAsConst(mSockets)) {
            if (!socket)
                continue;
            // The first tick for a socket creates its count at 0 through operator[].
            qint64& sent = mSent[socket.data()];
            if (sent < mBodyBytes) {
                socket->write("x", 1);
                ++sent;
            }
        }
    }

    QTcpServer mServer;
    QTimer mTimer;
    qint64 mBodyBytes;
    QList<QPointer<QTcpSocket>> mSockets;
    QHash<QTcpSocket*, QByteArray> mHeads;
    QHash<QTcpSocket*, qint64> mSent;
    int mRequests = 0;
    int mClosed = 0;
};
