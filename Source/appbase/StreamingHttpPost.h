#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QPair>
#include <QSslError>
#include <QUrl>

class QIODevice;
class QTcpSocket;

// One HTTP/1.1 POST (or another method with a body, setMethod()) whose body
// streams from a random-access device, over its own TCP or TLS connection,
// on the thread that owns it.
//
// It exists for large uploads: the network access manager hands an upload
// body from the owning thread to its HTTP thread 16 KiB at a time, two
// thread hand-overs per piece, which caps a streamed upload far below what
// the connection carries. Here the body goes straight from the device to the
// socket in large pieces, with at most a few MiB queued.
//
// The system's send buffer of the connection is bounded (kSendBufferBytes),
// so the bytes reported sent are at most that far ahead of what the server
// has received. A request that ends early (abort(), a failure, deletion)
// resets the connection: body bytes still waiting in the system are dropped,
// never delivered after the request has ended.
//
// It reports like a network reply: uploadProgress() as the body goes out
// (at most every 50 ms, and at its end),
// errorOccurred() with the code the network layer would give (connection,
// TLS and proxy failures; HTTP error statuses), then finished() once. TLS
// certificate errors are reported by sslErrors() and never ignored: the
// request then fails with SslHandshakeFailedError. The application proxy
// applies as to any socket.
class StreamingHttpPost : public QObject
{
    Q_OBJECT

public:
    using HeaderList = QList<QPair<QByteArray, QByteArray>>;

    explicit StreamingHttpPost(QObject* parent = nullptr);
    ~StreamingHttpPost() override;

    // The request's method; "POST" unless set before start().
    void setMethod(const QByteArray& method) { mMethod = method; }
    // Starts the request: the method, the URL's path and query, "Host" (from
    // the URL unless the headers hold one), then the headers in their
    // order, then the body's size() bytes read from body (open, positioned
    // at 0; not owned; it must outlive the request).
    void start(const QUrl& url, const HeaderList& headers, QIODevice* body);
    // Ends a running request with OperationCanceledError, then finished().
    void abort();

    bool isRunning() const { return mState == State::Running; }
    int statusCode() const { return mStatus; }
    QNetworkReply::NetworkError error() const { return mError; }
    // The answer's body, once finished.
    QByteArray readAll();
    // Whether the request ended because the answer passed the bound
    // (VAnswerLimit::maxAnswerBytes(), read when the request starts).
    bool isAnswerTooLarge() const { return mAnswerTooLarge; }

    // The longest answer head, and the longest chunk-size line, accepted.
    static const int kMaxHeadBytes = 64 * 1024;
    static const int kMaxChunkLineBytes = 1024;
    // The send buffer asked of the system for the connection (Linux keeps
    // twice that for its own bookkeeping).
    static const int kSendBufferBytes = 256 * 1024;

    // The error code the network layer gives an HTTP status (NoError below 400).
    static QNetworkReply::NetworkError statusError(int status);

signals:
    void uploadProgress(qint64 bytesSent, qint64 bytesTotal);
    void downloadProgress(qint64 bytesReceived, qint64 bytesTotal);
    void sslErrors(const QList<QSslError>& errors);
    void errorOccurred(QNetworkReply::NetworkError code);
    void finished();

private:
    enum class State { Idle, Running, Finished };

    void onConnected();
    void onBytesWritten(qint64 bytes);
    void onReadyRead();
    void onSocketError();
    void onDisconnected();
    void sendBody();
    void readAnswer();
    enum class Parse { Incomplete, Complete, TooLarge, Cut };
    // Parses what has arrived since the last call, once: the head, then the
    // body into mAnswerBody, consuming mAnswer.
    Parse parseAnswer(bool connectionClosed);
    Parse parseChunks(bool connectionClosed);
    // False when the body would pass the bound.
    bool appendBody(const char* data, qint64 size);
    void failTooLarge();
    void fail(QNetworkReply::NetworkError code);
    void finish();
    // Drops the connection at once, with a reset.
    void resetConnection();

    State mState = State::Idle;
    QByteArray mMethod = "POST";
    QUrl mUrl;
    HeaderList mHeaders;
    QIODevice* mBody = nullptr;
    QTcpSocket* mSocket = nullptr;
    qint64 mBodySize = 0;
    qint64 mHeadBytes = 0;       // bytes of the request head
    qint64 mBodyQueued = 0;      // body bytes handed to the socket
    qint64 mWritten = 0;         // request bytes the socket has sent
    qint64 mReportedSent = -1;
    QElapsedTimer mProgressClock; // since the last progress report
    QByteArray mPiece;           // the body piece being handed over
    QByteArray mAnswer;          // received, not yet parsed
    qint64 mReceived = 0;        // answer bytes received
    int mHeadScanned = 0;        // bytes of mAnswer searched for the head's end
    bool mHeadDone = false;
    int mStatus = 0;
    qint64 mContentLength = -1;
    bool mChunked = false;
    enum class ChunkState { SizeLine, Data, DataEnd };
    ChunkState mChunkState = ChunkState::SizeLine;
    qint64 mChunkLeft = 0;       // bytes of the current chunk still to come
    QByteArray mAnswerBody;
    qint64 mMaxAnswerBytes = 0;
    bool mAnswerTooLarge = false;
    QNetworkReply::NetworkError mError = QNetworkReply::NoError;
};
