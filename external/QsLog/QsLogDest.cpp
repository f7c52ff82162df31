#include "QsLogDest.h"

#include "QsDebugOutput.h"

namespace QsLogging
{
Destination::~Destination() = default;

void Destination::writeEncoded(const QString& message, const QByteArray&)
{
    write(message);
}

FileDestination::FileDestination(const QString& filePath)
{
    mFile.setFileName(filePath);
    // A failed open loses the file's lines silently; standard error still gets them.
    // Unbuffered: every line reaches the file with its own write.
    mFile.open(QFile::WriteOnly | QFile::Truncate | QFile::Unbuffered);
}

void FileDestination::write(const QString& message)
{
    QByteArray encoded = message.toLocal8Bit();
    encoded.append('\n');
    writeEncoded(message, encoded);
}

void FileDestination::writeEncoded(const QString&, const QByteArray& encodedLine)
{
    if (mFile.isOpen())
        mFile.write(encodedLine);
}

void DebugOutputDestination::write(const QString& message)
{
    QsDebugOutput::output(message);
}

void DebugOutputDestination::writeEncoded(const QString&, const QByteArray& encodedLine)
{
    QsDebugOutput::outputEncoded(encodedLine);
}

Destination* DestinationFactory::MakeFileDestination(const QString& filePath)
{
    return new FileDestination(filePath);
}

Destination* DestinationFactory::MakeDebugOutputDestination()
{
    return new DebugOutputDestination;
}
} // namespace QsLogging
