/*
 * Registers the share_picker_resources bundle through a function outside any namespace, as
 * Q_INIT_RESOURCE requires.
 */
#include "SharePickerResources.h"

#include <QtGlobal>

static void initSharePickerResources()
{
    Q_INIT_RESOURCE(share_picker_resources);
}

void mwInitSharePickerResources()
{
    initSharePickerResources();
}
