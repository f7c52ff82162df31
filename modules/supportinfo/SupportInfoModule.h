#pragma once

#include <VModule.h>

// Stand-in for the module of the support-information dialog: it has its type and nothing else yet.
class SupportInfoModule : public VModule
{
    Q_OBJECT

public:
    static const char kModuleType[];

    SupportInfoModule(VModuleManager* manager, QWidget* parent);

    const char* type() const override { return kModuleType; }
};
