#pragma once

#include <QFile>
#include <QString>
#include <QTextStream>

namespace QsLogging
{
class Destination
{
public:
    virtual ~Destination();
    virtual void write(const QString& message) = 0;
};

// Appends each line to a file, emptied when the destination opens it; every
// line is flushed at once.
class FileDestination : public Destination
{
public:
    explicit FileDestination(const QString& filePath);
    void write(const QString& message) override;
    bool isOpen() const { return mFile.isOpen(); }

private:
    QFile mFile;
    QTextStream mOutputStream;
};

// Prints each line on standard error.
class DebugOutputDestination : public Destination
{
public:
    void write(const QString& message) override;
};

struct DestinationFactory
{
    static Destination* MakeFileDestination(const QString& filePath);
    static Destination* MakeDebugOutputDestination();
};
} // namespace QsLogging
