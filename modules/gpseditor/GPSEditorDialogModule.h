#pragma once

#include <VModule.h>

// The module of the GPS editor: its type and the style sheet it adds to the
// application's. The editor itself does not look it up.
class GPSEditorDialogModule : public VModule
{
    Q_OBJECT

public:
    static const char kModuleType[];
    // The file beside the program whose text replaces the built-in sheet.
    static const char kExternalStyleSheetName[];
    static const char kBuiltInStyleSheetPath[];

    GPSEditorDialogModule(VModuleManager* manager, QWidget* parent);

    const char* type() const override { return kModuleType; }
    // The text of the external file when the application finds one, else the
    // built-in style sheet.
    QString styleSheet() const override;
};
