#pragma once

#include <VModule.h>

// Stand-in for the module of the wizard dialog: it has its type and nothing else yet.
class WizardDialogModule : public VModule
{
    Q_OBJECT

public:
    static const char kModuleType[];

    WizardDialogModule(VModuleManager* manager, QWidget* parent);

    const char* type() const override { return kModuleType; }
    QString styleSheet() const override;
};
