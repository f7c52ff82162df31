#pragma once

#include <VModule.h>

// The module of the map widgets; it gives their style sheet.
class MapWindowModule : public VModule
{
    Q_OBJECT

public:
    static const char kModuleType[];

    MapWindowModule(VModuleManager* manager, QWidget* parent);

    const char* type() const override { return kModuleType; }
    // The override file "MapWindowModuleStyleSheet.qss" when one is found
    // beside the program or in the data folders, else the built-in sheet.
    QString styleSheet() const override;
};

// Registers the map resources (pages, pictures, map library) of the static library.
void mwInitMapWindowResources();
