#include "QsLogDest.h"

#include "QsDebugOutput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    // The log holds e-mail addresses and user ids: it is the user's alone
    // (0600), also when an older run left it readable by others.
    // A failed open loses the file's lines silently; standard error still gets them.
    const int fd = ::open(QFile::encodeName(filePath).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                          S_IRUSR | S_IWUSR);
    if (fd < 0)
        return;
    if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0) {
        ::close(fd);
        return;
    }
    // Unbuffered: every line reaches the file with its own write.
    if (!mFile.open(fd, QFile::WriteOnly | QFile::Unbuffered, QFileDevice::AutoCloseHandle))
        ::close(fd);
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
