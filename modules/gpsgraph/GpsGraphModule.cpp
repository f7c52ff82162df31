/*
 * Gives the GPS graph module its type name and style sheet. Constructing it registers the graph
 * resources, which hold the built-in sheet.
 */
#include "GpsGraphModule.h"

#include "GpsGraphStack.h"

#include <VApplication.h>
#include <VStringUtils.h>

const char GpsGraphModule::kModuleType[] = "GpsGraphModule";

GpsGraphModule::GpsGraphModule(VModuleManager* manager, QWidget* parent) : VModule(manager, parent)
{
    mwInitGpsGraphResources();
}

QString GpsGraphModule::styleSheet() const
{
    // Without an application object, or when no override file is found, the built-in resource
    // sheet is read instead.
    const QString external = app ? app->findExternalFile(QStringLiteral("GpsGraphModuleStyleSheet.qss")) : QString();
    return VStringUtils::readStringFromFile(external.isEmpty()
                                                ? QStringLiteral(":/module_gpsgraph/stylesheets/gpsgraph.qss")
                                                : external);
}
