#include "EngineTrace.h"

#include <QDir>
#include <QStandardPaths>

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace reelvane
{

namespace
{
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
} // namespace

std::string tracePath()
{
    return traceFile();
}

void trace(const char* text)
{
    const std::string& path = traceFile();
    if (path.empty() || !text)
        return;
    std::lock_guard<std::mutex> lock(gTraceLock);
    FILE* file = std::fopen(path.c_str(), "ae");
    if (!file)
        return;
    std::fputs(text, file);
    std::fputs("\n\r", file);
    std::fclose(file);
}

void trace(const std::string& text)
{
    trace(text.c_str());
}

void tracef(const char* format, ...)
{
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    trace(line);
}

} // namespace reelvane
