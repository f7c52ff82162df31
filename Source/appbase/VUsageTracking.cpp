/*
 * Keeps the anonymous usage identifier and the data file's path in the user's settings under the
 * USAGEDATA group, and creates both on the first run. initUsageTracking loads any earlier data
 * into the shared event tracker, sets its uid and sets whether tracking is on.
 * uploadNoOptUsageTracking sends the guid and the launch count to the check server.
 * uploadUsageTracking saves the tracker's data to the file and sends it to the event server.
 */
#include "VUsageTracking.h"

#include "TravlenApplication.h"

#include <VAppSettings.h>
#include <VEventTracker.h>
#include <VFileUtils.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QUuid>

namespace
{
const char kGroup[] = "USAGEDATA";
}

QString VUsageTracking::usageDataDirectoryPath()
{
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/Usage"));
}

void VUsageTracking::getUsageTrackingSettings(QString& filePath, QString& guid)
{
    filePath = VAppSettings::userGroupValue(QLatin1String(kGroup), QStringLiteral("usageTrackingFilePath")).toString();
    guid = VAppSettings::userGroupValue(QLatin1String(kGroup), QStringLiteral("usageTrackingGuid")).toString();
}

void VUsageTracking::setUsageTrackingSettings(const QString& filePath, const QString& guid)
{
    VAppSettings::setUserGroupValue(QLatin1String(kGroup), QStringLiteral("usageTrackingFilePath"), filePath);
    VAppSettings::setUserGroupValue(QLatin1String(kGroup), QStringLiteral("usageTrackingGuid"), guid);
}

int VUsageTracking::getUsageTrackingAppLaunches()
{
    return VAppSettings::userGroupValue(QLatin1String(kGroup), QStringLiteral("usageTrackingAppLaunches"), 0).toInt();
}

void VUsageTracking::setUsageTrackingAppLaunches(int launches)
{
    VAppSettings::setUserGroupValue(QLatin1String(kGroup), QStringLiteral("usageTrackingAppLaunches"), launches);
}

void VUsageTracking::initUsageTracking()
{
    QString filePath;
    QString guid;
    getUsageTrackingSettings(filePath, guid);
    // An empty guid marks a first run, so the path and the guid are made together and any stored
    // path is replaced.
    if (guid.isEmpty()) {
        // A folder of the user's own, readable by nobody else.
        const QString dir = usageDataDirectoryPath();
        QDir().mkpath(dir);
        // The folder's permissions allow only the owner to read, write or enter it.
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        filePath = VFileUtils::cleanPath(VFileUtils::freeFilePath(dir, QStringLiteral("usage"), QStringLiteral("dat")));
        guid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        setUsageTrackingSettings(filePath, guid);
    }
    VEventTracker* tracker = VEventTracker::instance();
    // When the file is missing (a first run, or its removal after an upload), the tracker starts
    // without earlier data.
    if (!filePath.isEmpty() && QFileInfo::exists(filePath))
        tracker->loadData(filePath);
    tracker->setValue(QStringLiteral("uid"), guid);
    // Tracking is on unless the user's preference turns it off.
    tracker->mTrackingEnabled =
        VAppSettings::userPreferenceValue(QStringLiteral("enableMirrowscapeEventTracking"), true).toBool();
}

void VUsageTracking::uploadNoOptUsageTracking()
{
    QString filePath;
    QString guid;
    getUsageTrackingSettings(filePath, guid);
    const QString url = VAppSettings::applicationValue(QStringLiteral("CheckServerUrl")).toString();
    const int launches = getUsageTrackingAppLaunches();
    guid.remove(QLatin1Char('{'));
    guid.remove(QLatin1Char('}'));
    if (travlenApp)
        travlenApp->uploadAppData(url, guid, launches + 1, false);
    // The count restarts from zero whether or not an upload was made.
    setUsageTrackingAppLaunches(0);
}

void VUsageTracking::uploadUsageTracking()
{
    QString filePath;
    QString guid;
    getUsageTrackingSettings(filePath, guid);
    VEventTracker* tracker = VEventTracker::instance();
    // With tracking off, the file is deleted so that no gathered data stays on disk.
    if (!tracker->mTrackingEnabled) {
        QFile::remove(filePath);
        return;
    }
    // When saving fails, nothing is sent and the file is left as it was.
    if (!tracker->saveData(filePath))
        return;
    const QString url = VAppSettings::applicationValue(QStringLiteral("EventTrackerServerUrl")).toString();
    // The file is kept when the send fails, so the next initUsageTracking loads it again.
    if (tracker->sendData(url, filePath))
        QFile::remove(filePath);
}
