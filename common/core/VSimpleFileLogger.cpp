/*
 * Opens its file lazily at the first write and writes each text as one flushed line; the mutex
 * serializes writers on different threads.
 */
#include "VSimpleFileLogger.h"

VSimpleFileLogger::VSimpleFileLogger() : mAppend(false) {}

void VSimpleFileLogger::write(const QString& text, bool openIfClosed)
{
    QMutexLocker lock(&mMutex);
    if (!mStream.device()) {
        if (!openIfClosed)
            return;
        mFile.setFileName(mPath);
        QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Text;
        mode |= mAppend ? QIODevice::Append : QIODevice::Truncate;
        mFile.open(mode);
        mStream.setDevice(&mFile);
    }
    mStream << text << '\n';
    // Flushed so that each line reaches the file at once.
    mStream.flush();
}
