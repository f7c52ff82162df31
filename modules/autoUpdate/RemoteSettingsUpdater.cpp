#include "RemoteSettingsUpdater.h"

RemoteSettingsUpdater* RemoteSettingsUpdater::createUpdater(QSettings* settings, QString& appName, QWidget* parent)
{
    return new RemoteSettingsUpdater(settings, &appName, nullptr, nullptr, parent);
}

QString RemoteSettingsUpdater::updateName() const
{
    return QStringLiteral("Remote Settings Updater");
}
