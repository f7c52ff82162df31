/*
 * Locates the source and build folders from the environment, sets the program's identity, and
 * rewrites files so that a reader which caches them notices the change.
 */
#include "MwTestSupport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>

namespace MwTest
{
QString sourceDir()
{
    // An unset variable gives an empty string.
    return QString::fromLocal8Bit(qgetenv("MW_SOURCE_DIR"));
}

QString binaryDir()
{
    return QString::fromLocal8Bit(qgetenv("MW_BINARY_DIR"));
}

QString fixturePath(const QString& relativePath)
{
    return QDir(sourceDir()).filePath(QStringLiteral("tests/fixtures/") + relativePath);
}

void setApplicationIdentity()
{
    QCoreApplication::setOrganizationName(QStringLiteral("TRAVLEN"));
    QCoreApplication::setApplicationName(QStringLiteral("Mirrowscape"));
}

bool rewriteFile(const QString& path, const QByteArray& bytes)
{
    static int rewrites = 0;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush())
        return false;
    // Each rewrite is dated now plus its running count in seconds (the third gets now plus three),
    // so two rewrites within one second still get different times.
    return file.setFileTime(QDateTime::currentDateTime().addSecs(++rewrites), QFileDevice::FileModificationTime);
}
} // namespace MwTest
