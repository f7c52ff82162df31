/*
 * Defines the module's type name and a constructor that only forwards to VModule.
 */
#include "MoviePlayerModule.h"

const char MoviePlayerModule::kModuleType[] = "MoviePlayerModule";

MoviePlayerModule::MoviePlayerModule(VModuleManager* manager, QWidget* parent) : VModule(manager, parent) {}
