#include "WebConnectModule.h"

const char WebConnectModule::kModuleType[] = "WebConnectModule";

WebConnectModule::WebConnectModule(VModuleManager* manager, QWidget* parent) : VModule(manager, parent) {}
