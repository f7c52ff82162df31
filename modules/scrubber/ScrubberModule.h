#pragma once

#include <VModule.h>

// Stand-in for the module of the scrubber: it has its type and nothing else yet.
class ScrubberModule : public VModule
{
    Q_OBJECT

public:
    static const char kModuleType[];

    ScrubberModule(VModuleManager* manager, QWidget* parent);

    const char* type() const override { return kModuleType; }
    QString styleSheet() const override;
};
