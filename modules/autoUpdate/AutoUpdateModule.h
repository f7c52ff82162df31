#pragma once

#include <VModule.h>

// Stand-in for the module shell of the update component; the updaters are
// made by the start-up, not by the module.
class AutoUpdateModule : public VModule
{
    Q_OBJECT

public:
    static const char kModuleType[];

    AutoUpdateModule(VModuleManager* manager, QWidget* parent);

    const char* type() const override { return kModuleType; }
};
