#include "ObjectStoreSideCarModule.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <QsLog.h>

#include <VLibraryFileUtils.h>
#include <VMovie.h>
#include <VMovieList.h>
#include <VObjectMetadataXmp.h>

#include "ObjectStoreSideCar.h"

namespace
{
// The module whose movie list answers the side-car reader's member look-ups.
QPointer<ObjectStoreSideCarModule>& lookupModule()
{
    static QPointer<ObjectStoreSideCarModule> module;
    return module;
}
} // namespace

ObjectStoreSideCarModule::ObjectStoreSideCarModule(VModuleManager* manager, QWidget* parent)
    : VObjectStoreModule(manager, parent)
{
    lookupModule() = this;
    VObjectMetadataXmp::setMovieLookup([](const QString& uid) -> VMovie* {
        ObjectStoreSideCarModule* module = lookupModule();
        return module ? qobject_cast<VMovie*>(module->movies()->objectByUid(uid)) : nullptr;
    });
}

ObjectStoreSideCarModule::~ObjectStoreSideCarModule()
{
    if (lookupModule() == this) {
        VObjectMetadataXmp::setMovieLookup(VObjectMetadataXmp::MovieLookup());
        lookupModule() = nullptr;
    }
}

bool ObjectStoreSideCarModule::init()
{
    return true;
}

bool ObjectStoreSideCarModule::openObjectStore(const QString& path, bool create, bool loadMetadata)
{
    const QFileInfo folder(path);
    if (!folder.isDir()) {
        // One level only: a missing parent may be a volume that is not
        // mounted. In the home folder (the default library lives in the
        // user's movie folder, which a fresh account may lack) the missing
        // parents are made as well.
        const bool inHome = VLibraryFileUtils::isInsideFolder(folder.absoluteFilePath(), QDir::homePath());
        const bool parentExists = QDir(folder.absolutePath()).exists();
        if (!create || path.isEmpty() || folder.exists() || (!parentExists && !inHome)
            || !QDir().mkpath(folder.absoluteFilePath())) {
            QLOG_WARN() << QStringLiteral("The library location \"%1\" is not available.").arg(path);
            return false;
        }
    }
    return VObjectStoreModule::openObjectStore(path, create, loadMetadata);
}

VObjectStore* ObjectStoreSideCarModule::instantiateObjectStore()
{
    return new ObjectStoreSideCar(this);
}
