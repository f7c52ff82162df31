#pragma once

#include <VObjectStore.h>

// The library store that keeps all metadata in side-car files.
class ObjectStoreSideCar : public VObjectStore
{
    Q_OBJECT

public:
    explicit ObjectStoreSideCar(VObjectStoreModule* module);
};
