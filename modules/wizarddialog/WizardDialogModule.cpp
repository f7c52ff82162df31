#include "WizardDialogModule.h"

const char WizardDialogModule::kModuleType[] = "WizardDialogModule";

WizardDialogModule::WizardDialogModule(VModuleManager* manager, QWidget* parent) : VModule(manager, parent) {}

QString WizardDialogModule::styleSheet() const
{
    return QStringLiteral("/* WizardDialogModule */\n");
}
