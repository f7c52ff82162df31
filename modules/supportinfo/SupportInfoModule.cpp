#include "SupportInfoModule.h"

const char SupportInfoModule::kModuleType[] = "SupportInfoModule";

SupportInfoModule::SupportInfoModule(VModuleManager* manager, QWidget* parent) : VModule(manager, parent) {}
