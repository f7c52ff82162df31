/*
 * Registers the editor's resources on the first call only, using a static flag.
 */
#include "GPSEditorResources.h"

#include <QtGlobal>

void mwInitGpsEditorResources()
{
    static bool done = false;
    if (!done) {
        Q_INIT_RESOURCE(gpseditor_resources);
        done = true;
    }
}
