#pragma once

#include <QString>

class QsDebugOutput
{
public:
    // Writes the message and a newline to standard error in the local 8-bit
    // encoding and flushes the stream.
    static void output(const QString& message);
    // Writes bytes that already hold the encoded line and its newline.
    static void outputEncoded(const QByteArray& encodedLine);
};
