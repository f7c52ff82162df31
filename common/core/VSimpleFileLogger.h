#pragma once

#include <QFile>
#include <QMutex>
#include <QString>
#include <QTextStream>

// Writes plain lines to a file of its own; the benchmark reports use it.
class VSimpleFileLogger
{
public:
    VSimpleFileLogger();

    void setPath(const QString& path) { mPath = path; }
    QString path() const { return mPath; }
    void setAppend(bool append) { mAppend = append; }
    // Opens the file at the first write when openIfClosed is true; a closed
    // logger asked not to open writes nothing.
    void write(const QString& text, bool openIfClosed = true);

private:
    QString mPath;
    QFile mFile;
    QTextStream mStream;
    bool mAppend;
    QMutex mMutex;
};
