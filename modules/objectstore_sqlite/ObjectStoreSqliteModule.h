#pragma once

#include <VObjectStoreModule.h>

class ObjectStoreSqlite;

// The store module that carries an older SQLite library over once: the
// application makes it for a folder holding "travlen.db", opens the folder
// with it, closes it and deletes it. It is never entered in the module list.
class ObjectStoreSqliteModule : public VObjectStoreModule
{
    Q_OBJECT

public:
    ObjectStoreSqliteModule(VModuleManager* manager, QWidget* parent);

    bool init() override;
    bool openObjectStore(const QString& path, bool create, bool loadMetadata) override;
    void close() override;

    // The store opened last (also after a failed open, until close()).
    ObjectStoreSqlite* store() const { return mStore; }

private:
    ObjectStoreSqlite* mStore = nullptr;
};
