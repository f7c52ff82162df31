#include "FirmwareUpdater.h"

FirmwareUpdater* FirmwareUpdater::createUpdater(QSettings* settings, QString& appName, QString& languageKey, QWidget* parent)
{
    return new FirmwareUpdater(settings, &appName, nullptr, &languageKey, parent);
}

QString FirmwareUpdater::updateName() const
{
    return QStringLiteral("Firmware Updater");
}
