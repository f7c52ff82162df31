#pragma once

#include <VModule.h>

// Stand-in for the module of the signed web-API client: it has its type and nothing else yet.
class WebConnectModule : public VModule
{
    Q_OBJECT

public:
    static const char kModuleType[];

    WebConnectModule(VModuleManager* manager, QWidget* parent);

    const char* type() const override { return kModuleType; }
};
