/*
 * Base-module defaults: agrees to quit, closes nothing, has no style sheet, and reports cleanup
 * done.
 */
#include "VModule.h"

#include "VModuleManager.h"

VModule::VModule(VModuleManager* manager, QWidget* parent)
    : QObject(manager), mParentWidget(parent), mLatestError(0)
{
}

int VModule::canShutdown()
{
    return 0;
}

void VModule::close() {}

QString VModule::styleSheet() const
{
    return QString();
}

bool VModule::dataCleanup(bool)
{
    return true;
}
