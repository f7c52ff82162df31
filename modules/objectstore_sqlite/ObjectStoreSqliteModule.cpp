/*
 * Opens a library folder through the SQLite store: the folder is checked here, or made when asked.
 * The base module then does the opening, using the store that instantiateObjectStore() builds.
 */
#include "ObjectStoreSqliteModule.h"

#include "ObjectStoreSqlite.h"

#include <QDir>
#include <QFileInfo>

ObjectStoreSqliteModule::ObjectStoreSqliteModule(VModuleManager* manager, QWidget* parent)
    : VObjectStoreModule(manager, parent)
{
}

bool ObjectStoreSqliteModule::init()
{
    return true;
}

VObjectStore* ObjectStoreSqliteModule::instantiateObjectStore()
{
    return new ObjectStoreSqlite(this);
}

bool ObjectStoreSqliteModule::openObjectStore(const QString& path, bool create, bool loadMetadata)
{
    // An empty path is refused before any file system check.
    if (path.isEmpty())
        return false;
    const QFileInfo folder(path);
    // A missing folder is made only when asked, and only one level deep.
    if (!folder.isDir() && !(create && !folder.exists() && QDir().mkdir(path)))
        return false;
    // The flags pass through unchanged, so create still reaches the base open after the folder was
    // made here.
    return VObjectStoreModule::openObjectStore(path, create, loadMetadata);
}
