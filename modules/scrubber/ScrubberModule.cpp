/*
 * Gives the application the scrubber module's type name and style sheet. An external override file
 * found by the application is read in preference to the sheet built into the scrubber's resource
 * bundle.
 */
#include "ScrubberModule.h"

#include "ScrubberResources.h"

#include <VApplication.h>
#include <VStringUtils.h>

const char ScrubberModule::kModuleType[] = "ScrubberModule";
const char ScrubberModule::kStyleSheetFileName[] = "ScrubberModuleStyleSheet.qss";

ScrubberModule::ScrubberModule(VModuleManager* manager, QWidget* parent) : VModule(manager, parent) {}

QString ScrubberModule::styleSheet() const
{
    // With no application object, no override is looked for and the built-in sheet is used.
    const QString overridePath = app ? app->findExternalFile(QLatin1String(kStyleSheetFileName)) : QString();
    if (!overridePath.isEmpty())
        return VStringUtils::readStringFromFile(overridePath);
    return scrubberStyleSheet("scrubber.qss");
}
