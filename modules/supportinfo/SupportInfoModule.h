#pragma once

#include <VModule.h>

// The module of the support-information sender: it supplies its type and
// its style sheet; the main window makes the dialog itself.
class SupportInfoModule : public VModule
{
    Q_OBJECT

public:
    static const char kModuleType[];
    static const char kStyleSheetResource[];
    static const char kExternalStyleSheetName[];

    SupportInfoModule(VModuleManager* manager, QWidget* parent);

    const char* type() const override { return kModuleType; }
    // An external "SupportInfoModuleStyleSheet.qss" when the application
    // finds one, else the built-in sheet.
    QString styleSheet() const override;
};
