#pragma once

#include <VModule.h>

// Stand-in for the module of the map widgets: it has its type and nothing else yet.
class MapWindowModule : public VModule
{
    Q_OBJECT

public:
    static const char kModuleType[];

    MapWindowModule(VModuleManager* manager, QWidget* parent);

    const char* type() const override { return kModuleType; }
};
