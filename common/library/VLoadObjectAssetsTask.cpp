#include "VLoadObjectAssetsTask.h"

#include <QsLog.h>

#include "VObject.h"
#include "VObjectList.h"

VLoadObjectAssetsTask::VLoadObjectAssetsTask(VObjectList* list, const QList<VObject*>& objects, QObject* parent)
    : VBackgroundTask(BackgroundTaskLoadObjectAssets, parent), mResult(0)
{
    appendBatch(objects.isEmpty() && list ? list->objects() : objects);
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
    appendBatch(objects);
}

void VLoadObjectAssetsTask::appendBatch(const QList<VObject*>& objects)
{
    std::vector<VObject*> batch(objects.cbegin(), objects.cend());
    std::lock_guard<std::mutex> lock(mBatchMutex);
    mBatches.push_back(std::move(batch));
}

bool VLoadObjectAssetsTask::takeBatch(std::vector<VObject*>& batch)
{
    std::lock_guard<std::mutex> lock(mBatchMutex);
    if (mBatches.empty())
        return false;
    batch = std::move(mBatches.front());
    mBatches.pop_front();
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
    std::vector<VObject*> batch;
    while (running() && takeBatch(batch)) {
        for (size_t i = 0; i < batch.size() && running(); ++i)
            batch[i]->loadMetadata(kMetadataType_NotSet, kMetadataLocation_SideCar, QString());
        for (size_t i = 0; i < batch.size() && running(); ++i)
            batch[i]->frame(true);
    }
    mResult = 1;
}
