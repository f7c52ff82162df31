#pragma once

#include <VModule.h>

// The module of the thumbnail picker: it carries the picker's style sheet,
// an external "ThumbnailPickerModuleStyleSheet.qss" when the application
// finds one, else the built-in sheet.
class ThumbnailPickerModule : public VModule
{
    Q_OBJECT

public:
    static const char kModuleType[];
    static const char kStyleSheetResource[];
    static const char kExternalStyleSheetName[];

    ThumbnailPickerModule(VModuleManager* manager, QWidget* parent);

    const char* type() const override { return kModuleType; }
    QString styleSheet() const override;
};

// Registers the picker's pictures and style sheet; safe to call again.
void mwInitThumbnailPickerResources();
