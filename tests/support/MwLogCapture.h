#pragma once

#include <QMutex>
#include <QStringList>
#include <QsLogDest.h>

namespace MwTest
{
// Collects log lines (from any thread) while it lives, at trace level.
class LogCapture : public QsLogging::Destination
{
public:
    LogCapture();
    ~LogCapture() override;
    void write(const QString& message) override;
    QStringList lines() const;
    // The number of lines that contain the text.
    int count(const QString& text) const;
    bool contains(const QString& text) const { return count(text) > 0; }
    void clear();

private:
    mutable QMutex mMutex;
    QStringList mLines;
};

// While it lives the log is also written to a file, as the program writes
// its log file; the capture goes on collecting after it.
class LogFileCopy
{
public:
    LogFileCopy(LogCapture* capture, const QString& path);
    ~LogFileCopy();
    bool isOpen() const { return mFile.isOpen(); }
    // What the file holds.
    QString text() const;

private:
    LogCapture* mCapture;
    QString mPath;
    QsLogging::FileDestination mFile;
};
} // namespace MwTest
