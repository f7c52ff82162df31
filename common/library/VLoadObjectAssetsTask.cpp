#include "VLoadObjectAssetsTask.h"

#include <QsLog.h>

#include "VObject.h"
#include "VObjectList.h"

VLoadObjectAssetsTask::VLoadObjectAssetsTask(VObjectList* list, const QList<VObject*>& objects, QObject* parent)
    : VBackgroundTask(BackgroundTaskLoadObjectAssets, parent), mResult(0)
{
    const QList<VObject*> first = objects.isEmpty() && list ? list->objects() : objects;
    mBatches.append(first);
    if (list)
        connect(list, &VObjectList::updated, this, &VLoadObjectAssetsTask::onObjectListUpdated);
}

VLoadObjectAssetsTask::~VLoadObjectAssetsTask()
{
    if (isRunning()) {
        abort();
        wait(10000);
    }
}

void VLoadObjectAssetsTask::addObjects(const QList<VObject*>& objects)
{
    if (objects.isEmpty())
        return;
    QMutexLocker lock(&mBatchMutex);
    mBatches.append(objects);
}

bool VLoadObjectAssetsTask::takeBatch(QList<VObject*>& batch)
{
    QMutexLocker lock(&mBatchMutex);
    if (mBatches.isEmpty())
        return false;
    batch = mBatches.takeFirst();
    return true;
}

void VLoadObjectAssetsTask::onObjectListUpdated(ObjectType_t, ObjectListUpdateType_t updateType)
{
    if (updateType != kObjectListUpdate_Cleared)
        return;
    QLOG_TRACE() << "VLoadObjectAssetsTask::onObjectListUpdated(): list was cleared; quitting.";
    quit();
}

void VLoadObjectAssetsTask::run()
{
    // An abort that came before the thread got going stands.
    if (!isCanceled())
        setActiveStatus(ActiveRunning);
    QList<VObject*> batch;
    while (running() && takeBatch(batch)) {
        for (int i = 0; i < batch.size() && running(); ++i)
            batch.at(i)->loadMetadata(kMetadataType_NotSet, kMetadataLocation_SideCar, QString());
        for (int i = 0; i < batch.size() && running(); ++i)
            batch.at(i)->frame(true);
    }
    mResult = 1;
}
