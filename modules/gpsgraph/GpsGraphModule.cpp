#include "GpsGraphModule.h"

const char GpsGraphModule::kModuleType[] = "GpsGraphModule";

GpsGraphModule::GpsGraphModule(VModuleManager* manager, QWidget* parent) : VModule(manager, parent) {}
