#include "ObjectStoreSideCarModule.h"

ObjectStoreSideCarModule::ObjectStoreSideCarModule(VModuleManager* manager, QWidget* parent)
    : VObjectStoreModule(manager, parent)
{
}
