#pragma once

// An HTTP proxy on loopback whose answer head never ends: once a request
// head (CONNECT, or a proxy request) has come, it answers with a status
// line that never ends, or with a status line and header lines without
// end, as fast as the client takes them (at most 1 MiB waits in its
// socket); its lines end with CRLF or with LF alone, and blank lines may
// come before the status line. It lives on the thread that made it, whose
// event loop must run while the client waits. With requireBasic(), a
// request head without Basic credentials is refused first (407, Basic
// alone, the connection kept open), as a proxy with a sign-in does: only a
// signed-in request meets the answer without end.

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>

namespace MwTest
{
class EndlessAnswerProxy : public QObject
{
public:
    enum Endless_t
    {
        StatusLine,       // "HTTP/1.1 200 " and then letters without a line end
        HeaderLines,      // "HTTP/1.1 200 OK" and then header lines without end
        LfHeaderLines,    // the same with LF alone ending each line
        AfterBlankLines   // blank lines (CRLF CRLF) first, then header lines without end
    };

    explicit EndlessAnswerProxy(Endless_t endless) : mEndless(endless)
    {
        connect(&mServer, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* client = mServer.nextPendingConnection())
                take(client);
        });
    }

    void requireBasic() { mRequireBasic = true; }
    // On port, or on any free port (0).
    bool listen(quint16 port = 0) { return mServer.listen(QHostAddress::LocalHost, port); }
    quint16 port() const { return mServer.serverPort(); }
    // The request heads that came, in order.
    QList<QByteArray> heads() const { return mHeads; }
    // Bytes of the answers the clients took.
    qint64 answerBytes() const { return mAnswerBytes; }
    // Connections that are still open.
    int openConnections() const { return mOpen; }

private:
    void take(QTcpSocket* client)
    {
        ++mOpen;
        auto head = std::make_shared<QByteArray>();
        auto endless = std::make_shared<bool>(false);
        connect(client, &QTcpSocket::readyRead, client, [this, client, head, endless] {
            const bool started = head->contains("\r\n\r\n");
            head->append(client->read(64 * 1024 - head->size()));
            client->readAll(); // a body, or more: not read by this proxy
            if (started || !head->contains("\r\n\r\n"))
                return;
            mHeads << head->left(head->indexOf("\r\n\r\n") + 4);
            if (mRequireBasic && !head->toLower().contains("\r\nproxy-authorization: basic ")) {
                head->clear();
                client->write("HTTP/1.1 407 Proxy Authentication Required\r\n"
                              "Proxy-Authenticate: Basic realm=\"proxy\"\r\nContent-Length: 0\r\n\r\n");
                return;
            }
            *endless = true;
            client->write(mEndless == StatusLine      ? QByteArray("HTTP/1.1 200 ")
                          : mEndless == LfHeaderLines ? QByteArray("HTTP/1.1 200 OK\n")
                          : mEndless == AfterBlankLines ? QByteArray("\r\n\r\nHTTP/1.1 200 OK\r\n")
                                                        : QByteArray("HTTP/1.1 200 OK\r\n"));
            more(client);
        });
        connect(client, &QTcpSocket::bytesWritten, client, [this, client, endless](qint64 bytes) {
            mAnswerBytes += bytes;
            if (*endless)
                more(client);
        });
        connect(client, &QTcpSocket::disconnected, client, [this, client] {
            --mOpen;
            client->deleteLater();
        });
    }

    void more(QTcpSocket* client)
    {
        static const QByteArray line = "X-Padding: " + QByteArray(1000, 'p') + "\r\n";
        static const QByteArray lfLine = "X-Padding: " + QByteArray(1000, 'p') + "\n";
        static const QByteArray letters(1024, 'a');
        while (client->bytesToWrite() < 1024 * 1024)
            client->write(mEndless == StatusLine ? letters : mEndless == LfHeaderLines ? lfLine : line);
    }

    QTcpServer mServer;
    Endless_t mEndless;
    bool mRequireBasic = false;
    QList<QByteArray> mHeads;
    qint64 mAnswerBytes = 0;
    int mOpen = 0;
};
} // namespace MwTest
