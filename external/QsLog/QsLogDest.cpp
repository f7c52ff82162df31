#include "QsLogDest.h"

#include "QsDebugOutput.h"

namespace QsLogging
{
Destination::~Destination() = default;

FileDestination::FileDestination(const QString& filePath)
{
    mFile.setFileName(filePath);
    // A failed open loses the file's lines silently; standard error still gets them.
    mFile.open(QFile::WriteOnly | QFile::Text | QFile::Truncate);
    mOutputStream.setDevice(&mFile);
}

void FileDestination::write(const QString& message)
{
    mOutputStream << message << '\n';
    mOutputStream.flush();
}

void DebugOutputDestination::write(const QString& message)
{
    QsDebugOutput::output(message);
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
