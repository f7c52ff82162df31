#include "UploadModule.h"

const char UploadModule::kModuleType[] = "UploadModule";

UploadModule::UploadModule(VModuleManager* manager, QWidget* parent) : VModule(manager, parent) {}

int UploadModule::canShutdown()
{
    // No uploads can be listed yet.
    return 0;
}
