#include "QsDebugOutput.h"

#include <cstdio>

void QsDebugOutput::output(const QString& message)
{
    QByteArray bytes = message.toLocal8Bit();
    bytes.append('\n');
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}
