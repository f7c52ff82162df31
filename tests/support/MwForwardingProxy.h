#pragma once

// An HTTP proxy on loopback: it carries proxy requests (an absolute address
// in the request line, http) and tunnels (CONNECT, https) to the port they
// name on this machine, whatever host they name (the program sends no
// request for a loopback address through a proxy). Told a tunnel target, it
// takes every tunnel to that one port instead, where a TLS test server
// answers with a certificate for the names the program uses: so the
// program's own host names reach the fakes through the user's proxy, as
// they reach the services through a real one. It records the authority of
// every tunnel.
// Told credentials, it asks for them as a proxy does, in Basic or in Digest
// (MD5, qop=auth): a request or tunnel without them is answered 407 with
// the scheme's challenge and its connection closed. Like common proxy
// servers it reads the FIRST "Proxy-Authorization" header of a request
// only; it records every one it was sent (authorizations()).
// It reads whatever a client sends as soon as it comes, so the client's
// connection counts everything as taken: the acknowledgements it sees are
// the proxy's. It may forward only the first bytes of what each client
// sends after its head (the rest is read and dropped), and drops every
// connection when told. Told to hold, it takes everything a client sends
// at once and passes on only the first bytes of it until it is told to let
// the rest go: a buffering proxy in front of a slow site. It lives on the thread that made it, whose event
// loop must run while the client waits.

#include <QByteArray>
#include <QCryptographicHash>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

namespace MwTest
{
class ForwardingProxy : public QObject
{
public:
    ForwardingProxy()
    {
        connect(&mServer, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* client = mServer.nextPendingConnection())
                take(client);
        });
    }

    // The connections still open go with the server, after the list of
    // their links: none reaches back into it.
    ~ForwardingProxy() override
    {
        for (const QPointer<QTcpSocket>& socket : qAsConst(mSockets)) {
            if (socket)
                disconnect(socket, nullptr, this, nullptr);
        }
    }

    bool listen() { return mServer.listen(QHostAddress::LocalHost); }
    quint16 port() const { return mServer.serverPort(); }
    // Of what each client sends after its head (the tunnel's TLS included),
    // only this many bytes go on; -1: all.
    void setForwardLimit(qint64 bytes) { mForwardLimit = bytes; }
    // Of what each client sends after its head, this many bytes go on at
    // once; the rest is read from the client (which counts it as taken)
    // and kept until releaseHeld(). -1: nothing is kept.
    void setHoldAfter(qint64 bytes) { mHoldAfter = bytes; }
    // Passes on what was kept, and from now on everything as it comes.
    void releaseHeld()
    {
        mHoldAfter = -1;
        for (Link* link : qAsConst(mLinks)) {
            if (link->held.isEmpty())
                continue;
            if (link->site && link->site->state() == QAbstractSocket::ConnectedState && link->pending.isEmpty()) {
                mForwardedBytes += link->held.size();
                link->site->write(link->held);
            } else {
                link->pending += link->held;
            }
            link->held.clear();
        }
    }
    // Bytes read from the clients and kept (not passed on yet).
    qint64 heldBytes() const
    {
        qint64 held = 0;
        for (const Link* link : qAsConst(mLinks))
            held += link->held.size();
        return held;
    }
    // Every tunnel goes to this loopback port, whatever it names; 0: the
    // port it names.
    void setTunnelTarget(quint16 port) { mTunnelTarget = port; }
    // The answer to every CONNECT, byte for byte (its head with any line
    // ends and length, and what follows it). carries: the tunnel is made
    // after it; otherwise the proxy closes the connection after it, as after
    // a refusal. By default "HTTP/1.1 200 Connection established", carried.
    void setTunnelAnswer(const QByteArray& answer, bool carries)
    {
        mTunnelAnswer = answer;
        mTunnelCarries = carries;
    }
    // The user name and password every request or tunnel must carry.
    // Basic: user and password as the client is to send them (Qt sends
    // Latin-1).
    void requireCredentials(const QByteArray& user, const QByteArray& password)
    {
        mDigest = false;
        mUser = user;
        mPassword = password;
        mAuthorization = "Basic " + (user + ':' + password).toBase64();
    }
    // Digest with MD5 and qop=auth, in the realm "proxy".
    void requireDigest(const QByteArray& user, const QByteArray& password)
    {
        requireCredentials(user, password);
        mDigest = true;
        mNonce = QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    }
    // Every "Proxy-Authorization" value sent to the proxy, in order (all of
    // a request's, not only the first).
    QList<QByteArray> authorizations() const { return mAuthorizations; }
    // The heads of every request and tunnel asked for, in order.
    QList<QByteArray> heads() const { return mHeads; }
    // Whether a refusal (407) says that the proxy closes the connection
    // ("Connection: close"), as by default; either way the proxy closes it
    // after the refusal.
    void setRefusalSaysClose(bool says) { mRefusalSaysClose = says; }
    // Requests and tunnels answered 407, and those carried.
    int refusals() const { return mRefusals; }
    int carried() const { return mCarried; }
    // The "host:port" of every CONNECT, in order.
    QList<QByteArray> authorities() const { return mAuthorities; }
    // Bytes read from the clients, heads included.
    qint64 clientBytes() const { return mClientBytes; }
    // Bytes passed on to the sites, heads included.
    qint64 forwardedBytes() const { return mForwardedBytes; }
    // Ends every connection at once, to the clients and to the sites.
    void dropAll()
    {
        for (const QPointer<QTcpSocket>& socket : qAsConst(mSockets)) {
            if (socket)
                socket->abort();
        }
    }

private:
    struct Link
    {
        QByteArray head;
        QByteArray pending; // for the site, until it is connected
        bool headDone = false;
        bool tunnel = false;
        qint64 passed = 0; // after the head
        QByteArray held;   // read from the client, kept by setHoldAfter()
        QPointer<QTcpSocket> site;
    };

    void take(QTcpSocket* client)
    {
        auto* site = new QTcpSocket(client);
        auto* link = new Link;
        mSockets << client << site;
        link->site = site;
        mLinks << link;
        connect(client, &QObject::destroyed, [link] { delete link; });
        connect(client, &QObject::destroyed, this, [this, link] { mLinks.removeOne(link); });
        connect(client, &QTcpSocket::readyRead, client, [this, client, site, link] {
            QByteArray bytes = client->readAll();
            mClientBytes += bytes.size();
            if (!link->headDone) {
                link->head += bytes;
                const int end = link->head.indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                bytes = link->head.mid(end + 4);
                const QByteArray head = link->head.left(end + 4);
                link->headDone = true;
                mHeads << head;
                for (const QByteArray& line : head.split('\n')) {
                    const int colon = line.indexOf(':');
                    if (colon > 0 && line.left(colon).trimmed().toLower() == "proxy-authorization")
                        mAuthorizations << line.mid(colon + 1).trimmed();
                }
                if (!mAuthorization.isEmpty() && !authorized(head)) {
                    ++mRefusals;
                    const QByteArray challenge =
                        mDigest ? "Digest realm=\"proxy\", nonce=\"" + mNonce + "\", qop=\"auth\", algorithm=MD5"
                                : QByteArray("Basic realm=\"proxy\"");
                    client->write("HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: " + challenge
                                  + "\r\nContent-Length: 0\r\n"
                                  + (mRefusalSaysClose ? "Connection: close\r\n\r\n" : "\r\n"));
                    client->disconnectFromHost();
                    return;
                }
                ++mCarried;
                const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
                quint16 port = 80;
                if (requestLine.value(0) == "CONNECT") {
                    link->tunnel = true;
                    const QByteArray authority = requestLine.value(1);
                    mAuthorities << authority;
                    if (!mTunnelCarries) {
                        client->write(mTunnelAnswer);
                        client->disconnectFromHost();
                        return;
                    }
                    port = mTunnelTarget ? mTunnelTarget
                                         : static_cast<quint16>(authority.mid(authority.lastIndexOf(':') + 1).toUInt());
                } else {
                    const QUrl target(QString::fromLatin1(requestLine.value(1)));
                    port = static_cast<quint16>(target.port(80));
                    // The site gets the request as it would directly.
                    const QByteArray path = target.path(QUrl::FullyEncoded).toLatin1()
                                            + (target.hasQuery() ? '?' + target.query(QUrl::FullyEncoded).toLatin1()
                                                                 : QByteArray());
                    link->pending = requestLine.value(0) + ' ' + path + ' ' + requestLine.value(2)
                                    + head.mid(head.indexOf("\r\n"));
                }
                connect(site, &QTcpSocket::connected, client, [this, client, site, link] {
                    if (link->tunnel)
                        client->write(mTunnelAnswer);
                    mForwardedBytes += link->pending.size();
                    site->write(link->pending);
                    link->pending.clear();
                });
                site->connectToHost(QHostAddress(QHostAddress::LocalHost), port);
            }
            // What the limit lets through goes on; the rest is dropped.
            if (mForwardLimit >= 0) {
                const qint64 room = qMax<qint64>(0, mForwardLimit - link->passed);
                bytes.truncate(static_cast<int>(qMin<qint64>(room, bytes.size())));
            }
            // Past the bytes let through at once, the rest is kept.
            if (mHoldAfter >= 0) {
                const qint64 room = qMax<qint64>(0, mHoldAfter - link->passed - link->held.size());
                if (!link->held.isEmpty() || bytes.size() > room) {
                    link->held += bytes.mid(static_cast<int>(room));
                    bytes.truncate(static_cast<int>(room));
                }
            }
            link->passed += bytes.size();
            if (site->state() == QAbstractSocket::ConnectedState && link->pending.isEmpty()) {
                mForwardedBytes += bytes.size();
                site->write(bytes);
            } else {
                link->pending += bytes;
            }
        });
        connect(site, &QTcpSocket::readyRead, client, [client, site] { client->write(site->readAll()); });
        connect(site, &QTcpSocket::disconnected, client, [client] { client->disconnectFromHost(); });
        connect(client, &QTcpSocket::disconnected, client, [client, site] {
            site->abort();
            client->deleteLater();
        });
    }

    // Whether the first "Proxy-Authorization" of the head answers the
    // proxy's scheme with its credentials.
    bool authorized(const QByteArray& head) const
    {
        const QByteArray value = headerOf(head, "proxy-authorization");
        if (!mDigest)
            return value == mAuthorization;
        if (!value.startsWith("Digest "))
            return false;
        QMap<QByteArray, QByteArray> fields;
        for (QByteArray field : value.mid(7).split(',')) {
            field = field.trimmed();
            const int equals = field.indexOf('=');
            if (equals <= 0)
                continue;
            QByteArray fieldValue = field.mid(equals + 1).trimmed();
            if (fieldValue.startsWith('"') && fieldValue.endsWith('"') && fieldValue.size() >= 2)
                fieldValue = fieldValue.mid(1, fieldValue.size() - 2);
            fields.insert(field.left(equals).trimmed().toLower(), fieldValue);
        }
        if (fields.value("username") != mUser || fields.value("realm") != "proxy" || fields.value("nonce") != mNonce
            || fields.value("qop") != "auth")
            return false;
        const auto md5 = [](const QByteArray& text) {
            return QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex();
        };
        const QByteArray method = head.left(head.indexOf(' '));
        const QByteArray ha1 = md5(mUser + ":proxy:" + mPassword);
        const QByteArray ha2 = md5(method + ':' + fields.value("uri"));
        const QByteArray expected = md5(ha1 + ':' + mNonce + ':' + fields.value("nc") + ':' + fields.value("cnonce")
                                        + ":auth:" + ha2);
        return fields.value("response").toLower() == expected;
    }

    // The value of a header of the head (name in small letters), trimmed.
    static QByteArray headerOf(const QByteArray& head, const QByteArray& name)
    {
        for (const QByteArray& line : head.split('\n')) {
            const int colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().toLower() == name)
                return line.mid(colon + 1).trimmed();
        }
        return QByteArray();
    }

    QTcpServer mServer;
    QList<QPointer<QTcpSocket>> mSockets;
    QByteArray mAuthorization;
    QByteArray mUser;
    QByteArray mPassword;
    bool mDigest = false;
    QByteArray mNonce;
    QList<QByteArray> mAuthorizations;
    QList<QByteArray> mHeads;
    bool mRefusalSaysClose = true;
    int mRefusals = 0;
    int mCarried = 0;
    QList<QByteArray> mAuthorities;
    quint16 mTunnelTarget = 0;
    QByteArray mTunnelAnswer = "HTTP/1.1 200 Connection established\r\n\r\n";
    bool mTunnelCarries = true;
    qint64 mForwardLimit = -1;
    qint64 mHoldAfter = -1;
    QList<Link*> mLinks;
    qint64 mClientBytes = 0;
    qint64 mForwardedBytes = 0;
};
} // namespace MwTest
