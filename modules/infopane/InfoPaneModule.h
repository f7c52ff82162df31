#pragma once

#include <VModule.h>

// The module of the information pane: it gives the pane its style sheet,
// "InfoPaneModuleStyleSheet.qss" when the application finds a file of that
// name, else the built-in one. It holds no pane.
class InfoPaneModule : public VModule
{
    Q_OBJECT

public:
    static const char kModuleType[];
    static const char kStyleSheetResource[];     // ":/module_infopane/stylesheets/infopane.qss"
    static const char kExternalStyleSheetName[];  // "InfoPaneModuleStyleSheet.qss"

    InfoPaneModule(VModuleManager* manager, QWidget* parent);

    const char* type() const override { return kModuleType; }
    QString styleSheet() const override;
};
