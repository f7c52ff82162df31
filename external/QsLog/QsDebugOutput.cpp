/*
 * Prints log lines on standard error: output encodes them and adds the newline, then outputEncoded
 * writes the bytes and flushes.
 */
#include "QsDebugOutput.h"

#include <cstdio>

void QsDebugOutput::output(const QString& message)
{
    QByteArray bytes = message.toLocal8Bit();
    bytes.append('\n');
    outputEncoded(bytes);
}

void QsDebugOutput::outputEncoded(const QByteArray& encodedLine)
{
    std::fwrite(encodedLine.constData(), 1, size_t(encodedLine.size()), stderr);
    std::fflush(stderr);
}
