/*
 * Builds the side-car store by passing its module to VObjectStore.
 */
#include "ObjectStoreSideCar.h"

ObjectStoreSideCar::ObjectStoreSideCar(VObjectStoreModule* module) : VObjectStore(module) {}
