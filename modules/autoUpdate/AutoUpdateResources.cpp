/*
 * Registers the autoupdate_resources bundle only once, remembered by a function-local static flag.
 */
#include "AutoUpdateResources.h"

#include <QtGlobal>

void mwInitAutoUpdateResources()
{
    static bool done = false;
    if (!done) {
        Q_INIT_RESOURCE(autoupdate_resources);
        done = true;
    }
}
