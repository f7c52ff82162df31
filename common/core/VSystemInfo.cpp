/*
 * Thin entry points over the platform and the system report. osVersionString joins Qt's product
 * type and version. createSystemInfoFile gathers a VSystemReport and writes it to a fresh file,
 * and showSystemInfoFile hands that file to the desktop. Both file methods clean the path the same
 * way.
 */
#include "VSystemInfo.h"

#include "VFileUtils.h"
#include "VSystemReport.h"

#include <QsLog.h>

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QUrl>

QString VSystemInfo::osVersionString()
{
    const QString type = QSysInfo::productType();
    if (type.isEmpty() || type == QLatin1String("unknown"))
        return QString();
    const QString version = QSysInfo::productVersion();
    // A known type with an unknown version gives the type alone.
    return version == QLatin1String("unknown") ? type : type + version;
}

bool VSystemInfo::createSystemInfoFile(const QString& path, bool plainText)
{
    const QString target = VFileUtils::cleanPath(path);
    if (QFileInfo::exists(target)) {
        QFile::remove(target);
        // A removal that did not take leaves the old report in place, which counts as failure
        // rather than being written over.
        if (QFileInfo::exists(target)) {
            QLOG_ERROR() << "VSystemInfo: cannot replace the old report" << target;
            return false;
        }
    }

    // The report describes the user's computer and goes to support only
    // with the user's consent: it is private to its owner from the start.
    const VSystemReport report = VSystemReport::gather();
    QFile file;
    if (!VFileUtils::openNewPrivateFile(file, target)) {
        QLOG_ERROR() << "VSystemInfo: cannot write" << target;
        return false;
    }
    const QByteArray bytes = plainText ? report.toText() : report.toXml();
    // Every byte must be written and flushed; on any failure the partial file is deleted, so no
    // truncated report is left.
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    file.close();
    if (!written || file.error() != QFileDevice::NoError) {
        QLOG_ERROR() << "VSystemInfo: writing" << target << "failed:" << file.errorString();
        QFile::remove(target);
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
