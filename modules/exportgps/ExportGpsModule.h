#pragma once

#include <VModule.h>

// Stand-in for the module of the GPS export dialog: it has its type and nothing else yet.
class ExportGpsModule : public VModule
{
    Q_OBJECT

public:
    static const char kModuleType[];

    ExportGpsModule(VModuleManager* manager, QWidget* parent);

    const char* type() const override { return kModuleType; }
    QString styleSheet() const override;
};
