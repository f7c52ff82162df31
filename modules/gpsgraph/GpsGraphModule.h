#pragma once

#include <VModule.h>

// The module of the GPS graphs; it gives their style sheet.
class GpsGraphModule : public VModule
{
    Q_OBJECT

public:
    static const char kModuleType[];

    GpsGraphModule(VModuleManager* manager, QWidget* parent);

    const char* type() const override { return kModuleType; }
    // The override file "GpsGraphModuleStyleSheet.qss" when one is found
    // beside the program or in the data folders, else the built-in sheet.
    QString styleSheet() const override;
};
