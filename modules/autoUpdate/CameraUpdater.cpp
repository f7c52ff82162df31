#include "CameraUpdater.h"

CameraUpdater* CameraUpdater::createUpdater(QSettings* settings, QString& appName, QWidget* parent)
{
    return new CameraUpdater(settings, &appName, nullptr, nullptr, parent);
}

QString CameraUpdater::updateName() const
{
    return QStringLiteral("Camera Updater");
}
