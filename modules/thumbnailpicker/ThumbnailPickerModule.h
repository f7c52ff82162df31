#pragma once

#include <VModule.h>

// Stand-in for the module of the thumbnail picker: it has its type and nothing else yet.
class ThumbnailPickerModule : public VModule
{
    Q_OBJECT

public:
    static const char kModuleType[];

    ThumbnailPickerModule(VModuleManager* manager, QWidget* parent);

    const char* type() const override { return kModuleType; }
    QString styleSheet() const override;
};
