/*
 * Supplies the GPS export module's type and style sheet: construction registers the module's
 * bundled resources, and styleSheet reads an external sheet found by name, or the built-in
 * resource path when there is no application or nothing is found.
 */
#include "ExportGpsModule.h"

#include <VApplication.h>
#include <VStringUtils.h>

const char ExportGpsModule::kModuleType[] = "ExportGpsModule";
const char ExportGpsModule::kExternalStyleSheetName[] = "ExportGpsModuleStyleSheet.qss";
const char ExportGpsModule::kBuiltInStyleSheetPath[] = ":/module_exportgps/stylesheets/exportgps.qss";

// Outside any namespace, as the resource initialiser's declaration must be.
static void initExportGpsResources()
{
    // The flag keeps registration to one run however many modules are built.
    static bool done = false;
    if (done)
        return;
    done = true;
    Q_INIT_RESOURCE(exportgps);
}

ExportGpsModule::ExportGpsModule(VModuleManager* manager, QWidget* parent) : VModule(manager, parent)
{
    initExportGpsResources();
}

QString ExportGpsModule::styleSheet() const
{
    const QString external = app ? app->findExternalFile(QLatin1String(kExternalStyleSheetName)) : QString();
    return VStringUtils::readStringFromFile(external.isEmpty() ? QLatin1String(kBuiltInStyleSheetPath) : external);
}
