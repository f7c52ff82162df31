#include "ApplicationUpdater.h"

#include <QsLog.h>

#include <QFileInfo>
#include <QSettings>

ApplicationUpdater* ApplicationUpdater::sInstance = nullptr;

ApplicationUpdater* ApplicationUpdater::createUpdater(QSettings* settings, QString& appName, QString& countryCode,
                                                      QWidget* parent)
{
    auto* updater = new ApplicationUpdater(settings, &appName, &countryCode, nullptr, parent);
    sInstance = updater;
    return updater;
}

QString ApplicationUpdater::updateName() const
{
    return QStringLiteral("Travlen Application Updater");
}

void ApplicationUpdater::setUpdaterApplicationDirectory(QString* path)
{
    mApplicationDirectory = path ? *path : QString();
}

bool ApplicationUpdater::startupCheckForUpdates(bool startCheck)
{
    if (!sInstance)
        return false;
    if (sInstance->updateAvailableAtStartup())
        return true;
    if (startCheck && sInstance->mEnabled)
        sInstance->startUpdateAvailableCheck(true);
    return false;
}

bool ApplicationUpdater::updateAvailableAtStartup()
{
    if (!mSettings)
        return false;
    const bool available = mSettings->value(QStringLiteral("UpdateAvailable"), false).toBool();
    const QString path = mSettings->value(QStringLiteral("UpdateInstallerPath")).toString();
    const bool canceled = mSettings->value(QStringLiteral("UpdateCanceled"), false).toBool();
    bool install = !canceled && available && !path.isEmpty() && QFileInfo::exists(path);
    if (install) {
        mSettings->setValue(QStringLiteral("UpdateAvailable"), false);
        mSettings->setValue(QStringLiteral("UpdateInstallerPath"), QString());
        QLOG_INFO() << "Pending application installer:" << path;
    }
    if (install)
        mSettings->sync();
    return install;
}
