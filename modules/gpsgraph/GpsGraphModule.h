#pragma once

#include <VModule.h>

// Stand-in for the module of the GPS graphs: it has its type and nothing else yet.
class GpsGraphModule : public VModule
{
    Q_OBJECT

public:
    static const char kModuleType[];

    GpsGraphModule(VModuleManager* manager, QWidget* parent);

    const char* type() const override { return kModuleType; }
};
