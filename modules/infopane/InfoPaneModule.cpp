#include "InfoPaneModule.h"

const char InfoPaneModule::kModuleType[] = "InfoPaneModule";

InfoPaneModule::InfoPaneModule(VModuleManager* manager, QWidget* parent) : VModule(manager, parent) {}
