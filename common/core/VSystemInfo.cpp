#include "VSystemInfo.h"

#include "VFileUtils.h"
#include "VSystemReport.h"

#include <QsLog.h>

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSysInfo>
#include <QUrl>

QString VSystemInfo::osVersionString()
{
    const QString type = QSysInfo::productType();
    if (type.isEmpty() || type == QLatin1String("unknown"))
        return QString();
    const QString version = QSysInfo::productVersion();
    return version == QLatin1String("unknown") ? type : type + version;
}

bool VSystemInfo::createSystemInfoFile(const QString& path, bool plainText)
{
    const QString target = VFileUtils::cleanPath(path);
    if (QFileInfo::exists(target)) {
        QFile::remove(target);
        if (QFileInfo::exists(target)) {
            QLOG_ERROR() << "VSystemInfo: cannot replace the old report" << target;
            return false;
        }
    }

    const VSystemReport report = VSystemReport::gather();
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly)) {
        QLOG_ERROR() << "VSystemInfo: cannot write" << target << file.errorString();
        return false;
    }
    file.write(plainText ? report.toText() : report.toXml());
    if (!VFileUtils::commitSaveFile(file)) {
        QLOG_ERROR() << "VSystemInfo: writing" << target << "failed:" << file.errorString();
        return false;
    }
    return QFileInfo::exists(target);
}

bool VSystemInfo::showSystemInfoFile(const QString& path, bool detached)
{
    Q_UNUSED(detached); // the desktop opens the viewer without waiting either way
    const QString target = VFileUtils::cleanPath(path);
    if (!QFileInfo::exists(target))
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(target));
}
