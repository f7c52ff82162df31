#pragma once

#include <VModule.h>

// Stand-in for the module of the information side pane: it has its type and nothing else yet.
class InfoPaneModule : public VModule
{
    Q_OBJECT

public:
    static const char kModuleType[];

    InfoPaneModule(VModuleManager* manager, QWidget* parent);

    const char* type() const override { return kModuleType; }
};
