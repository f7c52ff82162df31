#pragma once

#include <VObjectStoreModule.h>

// The library's store module: opens side-car stores and makes a missing
// library folder when asked. While it lives, event members are resolved
// through its movie list.
class ObjectStoreSideCarModule : public VObjectStoreModule
{
    Q_OBJECT

public:
    ObjectStoreSideCarModule(VModuleManager* manager, QWidget* parent);
    ~ObjectStoreSideCarModule() override;

    bool init() override;
    bool openObjectStore(const QString& path, bool create, bool loadMetadata) override;
    VObjectStore* instantiateObjectStore() override;
};
