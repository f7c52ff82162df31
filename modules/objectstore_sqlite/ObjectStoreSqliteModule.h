#pragma once

#include <VObjectStoreModule.h>

// The store module that carries an older SQLite library over once: the
// application makes it for a folder holding "travlen.db", opens the folder
// with it, closes it and deletes it. It is never entered in the module list;
// the objects it loads go with it and only their side-car files remain.
class ObjectStoreSqliteModule : public VObjectStoreModule
{
    Q_OBJECT

public:
    ObjectStoreSqliteModule(VModuleManager* manager, QWidget* parent);

    bool init() override;
    bool openObjectStore(const QString& path, bool create, bool loadMetadata) override;
    VObjectStore* instantiateObjectStore() override;
};
