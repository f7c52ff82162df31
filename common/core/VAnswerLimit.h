#pragma once

#include <QByteArray>
#include <QtGlobal>

class QIODevice;
class QNetworkReply;
class QObject;

// The size bound of answers read from the network. Web services answer with
// small records; anything far larger is hostile or broken and is refused
// before it is held in memory.
class VAnswerLimit
{
public:
    static const char* const kMaxAnswerBytesKey; // "MaxAnswerBytes"
    static const qint64 kDefaultMaxAnswerBytes;  // 4 MiB

    // The application setting "MaxAnswerBytes"; the default when it is unset
    // or not a positive whole number.
    static qint64 maxAnswerBytes();

    // Keeps the reply's buffered body at most maxBytes + 1 bytes and aborts
    // the reply as soon as its announced length or the bytes received pass
    // maxBytes; isTooLarge() then tells the abort from any other failure.
    // Call it right after the request is sent.
    static void watch(QNetworkReply* reply, qint64 maxBytes = maxAnswerBytes());
    static bool isTooLarge(const QObject* reply);

    // Reads what the device holds now. Beyond maxBytes nothing is kept: out
    // is left empty and the result is false.
    static bool read(QIODevice* device, QByteArray& out, qint64 maxBytes = maxAnswerBytes());
};
