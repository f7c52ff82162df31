#pragma once

#include <VModule.h>

// The module of the GPS export dialog: its type and the style sheet it adds
// to the application's.
class ExportGpsModule : public VModule
{
    Q_OBJECT

public:
    static const char kModuleType[];
    // The file that replaces the built-in style sheet when the program finds it.
    static const char kExternalStyleSheetName[];
    static const char kBuiltInStyleSheetPath[];

    ExportGpsModule(VModuleManager* manager, QWidget* parent);

    const char* type() const override { return kModuleType; }
    QString styleSheet() const override;
};
