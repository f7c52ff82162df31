#pragma once

#include <VModule.h>

// The module shell of the update component; the updaters are made by the
// start-up, not by the module.
class AutoUpdateModule : public VModule
{
    Q_OBJECT

public:
    static const char kModuleType[];

    AutoUpdateModule(VModuleManager* manager, QWidget* parent);

    const char* type() const override { return kModuleType; }
    QString styleSheet() const override { return QString(); }
};
