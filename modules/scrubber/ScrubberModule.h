#pragma once

#include <VModule.h>

// The module of the scrubber. It holds no state; it gives the application the
// scrubber's style sheet: the override file "ScrubberModuleStyleSheet.qss"
// when the application finds one, else the built-in sheet.
class ScrubberModule : public VModule
{
    Q_OBJECT

public:
    static const char kModuleType[];
    static const char kStyleSheetFileName[];

    ScrubberModule(VModuleManager* manager, QWidget* parent);

    const char* type() const override { return kModuleType; }
    QString styleSheet() const override;
};
