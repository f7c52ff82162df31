#pragma once

#include <QByteArray>
#include <QtGlobal>

class QIODevice;
class QNetworkReply;
class QObject;

// The size bound of answers read from the network. Web services answer with
// small records; anything far larger is hostile or broken and is refused
// before it is held in memory.
//
// The network layer reads a body ahead of its reader into memory of its own
// unless the reply's read buffer is bounded; a bounded buffer in turn must be
// drained as the body arrives, or the transfer stops. The functions below do
// both for every reader:
// - watch(): the reply's body is drained into a buffer of the watch, which
//   holds at most the bound; the reader takes it with read() (never with the
//   reply's own read functions, which find it empty);
// - endAtStatus(): for replies whose body nobody reads, the reply ends once
//   its status is known;
// - boundReadBuffer(): for readers that stream the body elsewhere (a file)
//   as it arrives, on readyRead.
// The bound counts the bytes as they come: every request asks for them
// unencoded (VNetworkAccessManager), and refuseEncoded() ends an answer that
// comes encoded all the same.
class VAnswerLimit
{
public:
    static const char* const kMaxAnswerBytesKey; // "MaxAnswerBytes"
    static const qint64 kDefaultMaxAnswerBytes;  // 4 MiB
    // What the network layer holds of a body ahead of its reader.
    static const qint64 kReadBufferBytes;        // 64 KiB

    // The application setting "MaxAnswerBytes"; the default when it is unset
    // or not a positive whole number.
    static qint64 maxAnswerBytes();

    // Drains the reply's body as it arrives into a buffer of its own that
    // holds at most maxBytes, and aborts the reply as soon as its announced
    // length or the bytes received pass maxBytes; isTooLarge() then tells the
    // abort from any other failure. Call it right after the request is sent.
    static void watch(QNetworkReply* reply, qint64 maxBytes = maxAnswerBytes());
    static bool isTooLarge(const QObject* reply);

    // Aborts the reply as too large once its head names a content encoding
    // other than identity: an encoded body is not what was asked for, and
    // its size once decoded is bounded by nothing. Call it right after the
    // request is sent (VNetworkAccessManager does, for every request).
    static void refuseEncoded(QNetworkReply* reply);
    // Whether a Content-Encoding value leaves the body as it is.
    static bool isIdentityEncoding(const QByteArray& contentEncoding);

    // For a reply whose body nobody reads: the body is dropped as it arrives
    // and the reply is aborted once its HTTP status is known. The status
    // attribute stays readable; endedAtStatus() tells that abort from any
    // other failure. Call it right after the request is sent.
    static void endAtStatus(QNetworkReply* reply);
    static bool endedAtStatus(const QObject* reply);

    // Bounds what the network layer holds of the reply's body ahead of a
    // reader that takes it on every readyRead. Call it right after the
    // request is sent: the network thread takes the bound as soon as the
    // request runs over a plain connection; over https once the answer's head
    // came, and not at all through a proxy's tunnel (the network layer cannot
    // take it safely there), where the reader counts the body as it comes.
    static void boundReadBuffer(QNetworkReply* reply);

    // The body: of a watched reply, what the watch drained (and hands over
    // once; nothing once its owner closed the reply, as a closed device has
    // no data); of any other device, what it holds now. Beyond maxBytes, or
    // when the watch refused the answer, nothing is kept: out is left empty
    // and the result is false.
    static bool read(QIODevice* device, QByteArray& out, qint64 maxBytes = maxAnswerBytes());
};
