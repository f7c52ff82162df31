#pragma once

#include <VModule.h>

// The module of the wizard dialog: it carries the wizards' style sheet, an
// external "WizardDialogModuleStyleSheet.qss" when the application finds
// one, else the built-in sheet.
class WizardDialogModule : public VModule
{
    Q_OBJECT

public:
    static const char kModuleType[];
    static const char kStyleSheetResource[];      // ":/module_wizarddialog/wizardDialog.qss"
    static const char kExternalStyleSheetName[];  // "WizardDialogModuleStyleSheet.qss"

    WizardDialogModule(VModuleManager* manager, QWidget* parent);

    const char* type() const override { return kModuleType; }
    QString styleSheet() const override;
};

// Registers the wizards' pictures and style sheet (the step bar needs them
// also where no module exists); safe to call again.
void mwInitWizardDialogResources();
