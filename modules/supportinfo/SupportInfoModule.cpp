/*
 * Defines the support module's type name and style-sheet names, registers its built-in resources
 * when the module is made, and reads its style sheet, where an external file the application finds
 * wins over the built-in one.
 */
#include "SupportInfoModule.h"

#include <VApplication.h>
#include <VStringUtils.h>

const char SupportInfoModule::kModuleType[] = "SupportInfoModule";
const char SupportInfoModule::kStyleSheetResource[] = ":/module_supportinfo/supportinfo.qss";
const char SupportInfoModule::kExternalStyleSheetName[] = "SupportInfoModuleStyleSheet.qss";

static void initSupportInfoResources()
{
    Q_INIT_RESOURCE(supportinfo_resources);
}

SupportInfoModule::SupportInfoModule(VModuleManager* manager, QWidget* parent) : VModule(manager, parent)
{
    initSupportInfoResources();
}

QString SupportInfoModule::styleSheet() const
{
    // When app is null or finds no external file, the built-in resource sheet is read.
    const QString external = app ? app->findExternalFile(QLatin1String(kExternalStyleSheetName)) : QString();
    return VStringUtils::readStringFromFile(external.isEmpty() ? QLatin1String(kStyleSheetResource) : external);
}
