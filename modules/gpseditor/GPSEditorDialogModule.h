#pragma once

#include <VModule.h>

// Stand-in for the module of the GPS editor: it has its type and nothing else yet.
class GPSEditorDialogModule : public VModule
{
    Q_OBJECT

public:
    static const char kModuleType[];

    GPSEditorDialogModule(VModuleManager* manager, QWidget* parent);

    const char* type() const override { return kModuleType; }
};
