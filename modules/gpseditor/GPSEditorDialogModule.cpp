/*
 * Gives the GPS editor module its type name and its style sheet text. The constructor registers
 * the editor's resources so that the built-in sheet's resource path can be read.
 */
#include "GPSEditorDialogModule.h"

#include "GPSEditorResources.h"

#include <VApplication.h>
#include <VStringUtils.h>

const char GPSEditorDialogModule::kModuleType[] = "GPSEditorDialogModule";
const char GPSEditorDialogModule::kExternalStyleSheetName[] = "GpsEditorDialogModuleStyleSheet.qss";
const char GPSEditorDialogModule::kBuiltInStyleSheetPath[] = ":/module_gpseditordialog/stylesheets/gpseditordialog.qss";

GPSEditorDialogModule::GPSEditorDialogModule(VModuleManager* manager, QWidget* parent) : VModule(manager, parent)
{
    mwInitGpsEditorResources();
}

QString GPSEditorDialogModule::styleSheet() const
{
    // No external file is searched for without an application object. An empty search result also
    // falls back to the built-in sheet.
    const QString external = app ? app->findExternalFile(QLatin1String(kExternalStyleSheetName)) : QString();
    return VStringUtils::readStringFromFile(external.isEmpty() ? QLatin1String(kBuiltInStyleSheetPath) : external);
}
