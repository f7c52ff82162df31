#pragma once

#include <QFile>
#include <QString>

namespace QsLogging
{
class Destination
{
public:
    virtual ~Destination();
    virtual void write(const QString& message) = 0;
    // The same line already encoded in the local 8-bit encoding with its line
    // end; destinations that write bytes use it to save encoding under the lock.
    virtual void writeEncoded(const QString& message, const QByteArray& encodedLine);
};

// Appends each line to a file, emptied when the destination opens it; every
// line is flushed at once.
class FileDestination : public Destination
{
public:
    explicit FileDestination(const QString& filePath);
    void write(const QString& message) override;
    void writeEncoded(const QString& message, const QByteArray& encodedLine) override;
    bool isOpen() const { return mFile.isOpen(); }

private:
    QFile mFile;
};

// Prints each line on standard error.
class DebugOutputDestination : public Destination
{
public:
    void write(const QString& message) override;
    void writeEncoded(const QString& message, const QByteArray& encodedLine) override;
};

struct DestinationFactory
{
    static Destination* MakeFileDestination(const QString& filePath);
    static Destination* MakeDebugOutputDestination();
};
} // namespace QsLogging
