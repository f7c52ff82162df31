/*
 * Gives the module its type name and passes construction on to VModule.
 */
#include "AutoUpdateModule.h"

const char AutoUpdateModule::kModuleType[] = "AutoUpdateModule";

AutoUpdateModule::AutoUpdateModule(VModuleManager* manager, QWidget* parent) : VModule(manager, parent) {}
