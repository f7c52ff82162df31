#pragma once

#include <VObjectStoreModule.h>

// Stand-in for the side-car library store module.
class ObjectStoreSideCarModule : public VObjectStoreModule
{
    Q_OBJECT

public:
    ObjectStoreSideCarModule(VModuleManager* manager, QWidget* parent);
};
