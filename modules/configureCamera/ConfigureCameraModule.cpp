/*
 * Registers the editor's resources when the module is made, and supplies its style sheet: an
 * external sheet found by the application wins over the one built into the resources.
 */
#include "ConfigureCameraModule.h"

#include "ConfigureCameraResources.h"

#include <VApplication.h>
#include <VStringUtils.h>

const char ConfigureCameraModule::kModuleType[] = "ConfigureCameraModule";
const char ConfigureCameraModule::kExternalStyleSheetName[] = "ConfigureCameraModuleStyleSheet.qss";
const char ConfigureCameraModule::kBuiltInStyleSheetPath[] = ":/module_configureCamera/configstylesheet.qss";

ConfigureCameraModule::ConfigureCameraModule(VModuleManager* manager, QWidget* parent) : VModule(manager, parent)
{
    mwInitConfigureCameraResources();
}

QString ConfigureCameraModule::styleSheet() const
{
    // Without an application object, only the built-in sheet is read.
    const QString external = app ? app->findExternalFile(QLatin1String(kExternalStyleSheetName)) : QString();
    return VStringUtils::readStringFromFile(external.isEmpty() ? QLatin1String(kBuiltInStyleSheetPath) : external);
}
