#include "ConfigureCameraModule.h"

const char ConfigureCameraModule::kModuleType[] = "ConfigureCameraModule";

ConfigureCameraModule::ConfigureCameraModule(VModuleManager* manager, QWidget* parent) : VModule(manager, parent) {}

QString ConfigureCameraModule::styleSheet() const
{
    return QStringLiteral("/* ConfigureCameraModule */\n");
}
