#include "EngineTrace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace reelvane
{

namespace
{
// As for the program's own log: a trace grown above this size is deleted
// when the engine starts tracing, so the file never grows without end.
const qint64 kMaxTraceFileSize = 102400;
// Longer texts (whole text samples) are cut to this many bytes a line.
const size_t kMaxLineLength = 512;

std::mutex gTraceLock;

const std::string& traceFile()
{
    // The log folder is the program's data folder, as for its own log file.
    static const std::string path = [] {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        if (folder.isEmpty() || !QDir().mkpath(folder))
            return std::string();
        return QDir(folder).filePath(QStringLiteral("videoplayer.log")).toStdString();
    }();
    return path;
}

// Opened once, on the first line, and kept open for the life of the process.
// Call with the lock held.
FILE* openTrace()
{
    static FILE* file = [] () -> FILE* {
        const std::string& path = traceFile();
        if (path.empty())
            return nullptr;
        const QString name = QString::fromStdString(path);
        const QFileInfo info(name);
        if (info.exists() && info.size() > kMaxTraceFileSize)
            QFile::remove(name);
        return std::fopen(path.c_str(), "ae");
    }();
    return file;
}
} // namespace

std::string tracePath()
{
    return traceFile();
}

void trace(const char* text)
{
    if (!text)
        return;
    std::lock_guard<std::mutex> lock(gTraceLock);
    FILE* file = openTrace();
    if (!file)
        return;
    std::fwrite(text, 1, strnlen(text, kMaxLineLength), file);
    std::fputs("\n\r", file);
    // Each line reaches the file at once, as a reader or a crash expects.
    std::fflush(file);
}

void trace(const std::string& text)
{
    trace(text.c_str());
}

void tracef(const char* format, ...)
{
    char line[kMaxLineLength];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    trace(line);
}

} // namespace reelvane
