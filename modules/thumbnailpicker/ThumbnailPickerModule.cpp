/*
 * Defines the picker module's type and style-sheet names, registers its built-in resources and
 * reads its style sheet, where an external file the application finds wins over the built-in one.
 */
#include "ThumbnailPickerModule.h"

#include <VApplication.h>
#include <VStringUtils.h>

const char ThumbnailPickerModule::kModuleType[] = "ThumbnailPickerModule";
const char ThumbnailPickerModule::kStyleSheetResource[] = ":/module_thumbnailPicker/thumbnailPicker.qss";
const char ThumbnailPickerModule::kExternalStyleSheetName[] = "ThumbnailPickerModuleStyleSheet.qss";

static void initThumbnailPickerResources()
{
    Q_INIT_RESOURCE(thumbnailpicker_resources);
}

// Lets code outside the module, such as the picker widget, register the resources; the module's
// constructor calls it too.
void mwInitThumbnailPickerResources()
{
    initThumbnailPickerResources();
}

ThumbnailPickerModule::ThumbnailPickerModule(VModuleManager* manager, QWidget* parent) : VModule(manager, parent)
{
    mwInitThumbnailPickerResources();
}

QString ThumbnailPickerModule::styleSheet() const
{
    // When app is null or finds no external file, the built-in resource sheet is read.
    const QString external = app ? app->findExternalFile(QLatin1String(kExternalStyleSheetName)) : QString();
    return VStringUtils::readStringFromFile(external.isEmpty() ? QLatin1String(kStyleSheetResource) : external);
}
