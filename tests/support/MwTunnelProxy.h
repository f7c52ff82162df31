#pragma once

// An HTTP proxy on loopback that only tunnels (CONNECT, for https): every
// tunnel, whatever host it names, goes to one loopback port, where a TLS
// test server answers with a certificate for the names the program uses.
// So the program's own host names reach the fakes through the user's proxy,
// as they reach the services through a real one. It records the authorities
// it was asked for. It lives on the thread that made it, whose event loop
// must run while the client waits (the program's waits spin it).

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>

namespace MwTest
{
class TunnelProxy : public QObject
{
public:
    explicit TunnelProxy(quint16 targetPort) : mTargetPort(targetPort)
    {
        connect(&mServer, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* client = mServer.nextPendingConnection())
                take(client);
        });
    }

    bool listen() { return mServer.listen(QHostAddress::LocalHost); }
    quint16 port() const { return mServer.serverPort(); }
    // The "host:port" of every CONNECT, in order.
    QList<QByteArray> authorities() const { return mAuthorities; }

private:
    void take(QTcpSocket* client)
    {
        auto* site = new QTcpSocket(client);
        auto* head = new QByteArray;
        connect(client, &QObject::destroyed, [head] { delete head; });
        connect(client, &QTcpSocket::readyRead, client, [this, client, site, head] {
            if (site->state() == QAbstractSocket::ConnectedState) {
                site->write(client->readAll());
                return;
            }
            head->append(client->readAll());
            const int end = head->indexOf("\r\n\r\n");
            if (end < 0 || site->state() != QAbstractSocket::UnconnectedState)
                return;
            const QList<QByteArray> requestLine = head->left(head->indexOf("\r\n")).split(' ');
            if (requestLine.value(0) != "CONNECT") {
                client->write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                client->disconnectFromHost();
                return;
            }
            mAuthorities << requestLine.value(1);
            const QByteArray rest = head->mid(end + 4);
            connect(site, &QTcpSocket::connected, client, [client, site, rest] {
                client->write("HTTP/1.1 200 Connection established\r\n\r\n");
                if (!rest.isEmpty())
                    site->write(rest);
            });
            site->connectToHost(QHostAddress(QHostAddress::LocalHost), mTargetPort);
        });
        connect(site, &QTcpSocket::readyRead, client, [client, site] { client->write(site->readAll()); });
        connect(site, &QTcpSocket::disconnected, client, [client] { client->disconnectFromHost(); });
        connect(client, &QTcpSocket::disconnected, client, [client, site] {
            site->abort();
            client->deleteLater();
        });
    }

    QTcpServer mServer;
    quint16 mTargetPort;
    QList<QByteArray> mAuthorities;
};
} // namespace MwTest
