#pragma once

#include <VObjectStoreModule.h>

// Stand-in for the store module that migrates an older SQLite library: a
// location opens when its "travlen.db" opens as an SQLite database; nothing
// is converted yet.
class ObjectStoreSqliteModule : public VObjectStoreModule
{
    Q_OBJECT

public:
    ObjectStoreSqliteModule(VModuleManager* manager, QWidget* parent);

    bool openObjectStore(const QString& path, bool create, bool loadMetadata) override;
    void close() override;
};
