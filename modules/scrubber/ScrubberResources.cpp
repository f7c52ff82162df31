/*
 * Registers the scrubber's Qt resource bundle and reads its style sheets.
 */
#include "ScrubberResources.h"

#include <VStringUtils.h>

static void initScrubberResourcesOutsideNamespace()
{
    Q_INIT_RESOURCE(scrubber_resources);
}

void mwInitScrubberResources()
{
    // The static initializer runs the registration on the first call only, so later calls do
    // nothing.
    static const bool once = (initScrubberResourcesOutsideNamespace(), true);
    Q_UNUSED(once);
}

QString scrubberStyleSheet(const char* name)
{
    mwInitScrubberResources();
    return VStringUtils::readStringFromFile(QStringLiteral(":/module_scrubber/") + QLatin1String(name));
}
