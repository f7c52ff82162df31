#include "MapWindowModule.h"

const char MapWindowModule::kModuleType[] = "MapWindowModule";

MapWindowModule::MapWindowModule(VModuleManager* manager, QWidget* parent) : VModule(manager, parent) {}
