#pragma once

#include <VModule.h>

// Stand-in for the module of the camera settings editor: it has its type and nothing else yet.
class ConfigureCameraModule : public VModule
{
    Q_OBJECT

public:
    static const char kModuleType[];

    ConfigureCameraModule(VModuleManager* manager, QWidget* parent);

    const char* type() const override { return kModuleType; }
    QString styleSheet() const override;
};
