#include "MwTestSupport.h"

#include <QCoreApplication>
#include <QDir>

namespace MwTest
{
QString sourceDir()
{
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
} // namespace MwTest
