#include "ObjectStoreSqliteModule.h"

#include "ObjectStoreSqlite.h"

#include <QsLog.h>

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

bool ObjectStoreSqliteModule::openObjectStore(const QString& path, bool create, bool loadMetadata)
{
    Q_UNUSED(loadMetadata);
    const QFileInfo folder(path);
    if (!folder.isDir() && !(create && !folder.exists() && QDir().mkdir(path)))
        return false;
    delete mStore;
    mStore = new ObjectStoreSqlite(this);
    if (!mStore->open(path, create, 0)) {
        mStore->close();
        return false;
    }
    const QString location = mStore->path();
    if (!mOpenPaths.contains(location))
        mOpenPaths.append(location);
    emit objectStoreOpened(location);
    return true;
}

void ObjectStoreSqliteModule::close()
{
    if (mStore)
        mStore->close();
}
