/*
 * Builds the map window module: its resources are registered when the first module is made, and
 * its style sheet comes from an override file when one is found, else from the built-in resource.
 */
#include "MapWindowModule.h"

#include <VApplication.h>
#include <VStringUtils.h>

const char MapWindowModule::kModuleType[] = "MapWindowModule";

void mwInitMapWindowResources()
{
    // The flag makes each later call return at once, so several modules register the resources
    // only once.
    static bool done = false;
    if (done)
        return;
    done = true;
    Q_INIT_RESOURCE(mapwindow);
    Q_INIT_RESOURCE(mapwindow_leaflet);
}

MapWindowModule::MapWindowModule(VModuleManager* manager, QWidget* parent) : VModule(manager, parent)
{
    mwInitMapWindowResources();
}

QString MapWindowModule::styleSheet() const
{
    // Without an application object only the built-in sheet is used.
    const QString external = app ? app->findExternalFile(QStringLiteral("MapWindowModuleStyleSheet.qss")) : QString();
    return VStringUtils::readStringFromFile(external.isEmpty()
                                                ? QStringLiteral(":/module_mapwindow/stylesheets/mapwindow.qss")
                                                : external);
}
