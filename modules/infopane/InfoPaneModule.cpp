/*
 * Gives the info pane module its type name and its style sheet, read from an external file the
 * application finds, else from the built-in resource.
 */
#include "InfoPaneModule.h"

#include <VApplication.h>
#include <VStringUtils.h>

const char InfoPaneModule::kModuleType[] = "InfoPaneModule";
const char InfoPaneModule::kStyleSheetResource[] = ":/module_infopane/stylesheets/infopane.qss";
const char InfoPaneModule::kExternalStyleSheetName[] = "InfoPaneModuleStyleSheet.qss";

static void initInfoPaneResources()
{
    // Registers the built-in resource set so the ":/module_infopane" path can be read; it runs on
    // each construction.
    Q_INIT_RESOURCE(infopane_resources);
}

InfoPaneModule::InfoPaneModule(VModuleManager* manager, QWidget* parent) : VModule(manager, parent)
{
    initInfoPaneResources();
}

QString InfoPaneModule::styleSheet() const
{
    // Without an application object, or when no such file is found, the empty name selects the
    // resource path.
    const QString external = app ? app->findExternalFile(QLatin1String(kExternalStyleSheetName)) : QString();
    return VStringUtils::readStringFromFile(external.isEmpty() ? QLatin1String(kStyleSheetResource) : external);
}
