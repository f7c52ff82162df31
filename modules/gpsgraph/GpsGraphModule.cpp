#include "GpsGraphModule.h"

#include "GpsGraphStack.h"

#include <VStringUtils.h>

const char GpsGraphModule::kModuleType[] = "GpsGraphModule";

GpsGraphModule::GpsGraphModule(VModuleManager* manager, QWidget* parent) : VModule(manager, parent)
{
    mwInitGpsGraphResources();
}

QString GpsGraphModule::styleSheet() const
{
    return VStringUtils::readStringFromFile(QStringLiteral(":/module_gpsgraph/stylesheets/gpsgraph.qss"));
}
