/*
 * Registers the resource bundle on the first call only; a static flag makes later calls do
 * nothing.
 */
#include "ConfigureCameraResources.h"

#include <QtGlobal>

void mwInitConfigureCameraResources()
{
    static bool done = false;
    if (!done)
    {
        Q_INIT_RESOURCE(configureCamera_resources);
        done = true;
    }
}
