/*
 * Registers the wizard resources and supplies the wizards' style sheet.
 */
#include "WizardDialogModule.h"

#include <VApplication.h>
#include <VStringUtils.h>

const char WizardDialogModule::kModuleType[] = "WizardDialogModule";
const char WizardDialogModule::kStyleSheetResource[] = ":/module_wizarddialog/wizardDialog.qss";
const char WizardDialogModule::kExternalStyleSheetName[] = "WizardDialogModuleStyleSheet.qss";

// Q_INIT_RESOURCE must be used outside any namespace and function of a class.
static void initWizardDialogResources()
{
    Q_INIT_RESOURCE(wizarddialog_resources);
}

void mwInitWizardDialogResources()
{
    initWizardDialogResources();
}

WizardDialogModule::WizardDialogModule(VModuleManager* manager, QWidget* parent) : VModule(manager, parent)
{
    mwInitWizardDialogResources();
}

QString WizardDialogModule::styleSheet() const
{
    // Without an application object, or when no external file is found, the built-in resource
    // sheet is read.
    const QString external = app ? app->findExternalFile(QLatin1String(kExternalStyleSheetName)) : QString();
    return VStringUtils::readStringFromFile(external.isEmpty() ? QLatin1String(kStyleSheetResource) : external);
}
