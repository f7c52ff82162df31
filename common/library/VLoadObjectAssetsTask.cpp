#include "VLoadObjectAssetsTask.h"

#include <QMetaObject>

#include <QsLog.h>

#include <sched.h>

#include "VObject.h"
#include "VObjectList.h"

VLoadObjectAssetsTask::VLoadObjectAssetsTask(VObjectList* list, const QList<VObject*>& objects, QObject* parent)
    : VBackgroundTask(BackgroundTaskLoadObjectAssets, parent)
{
    appendBatch(objects.isEmpty() && list ? list->objects() : objects);
    if (list)
        connect(list, &VObjectList::updated, this, &VLoadObjectAssetsTask::onObjectListUpdated);
}

VLoadObjectAssetsTask::~VLoadObjectAssetsTask()
{
    mStopped = true;
    if (isRunning())
        abort();
    // Also while the thread still sends finished(): isRunning() is false by
    // then, yet slots connected directly run on it and read this object, so
    // the members must outlive them.
    if (QThread::currentThread() != this)
        wait(10000);
}

void VLoadObjectAssetsTask::addObjects(const QList<VObject*>& objects)
{
    if (objects.isEmpty())
        return;
    appendBatch(objects);
}

void VLoadObjectAssetsTask::appendBatch(const QList<VObject*>& objects)
{
    Batch batch;
    batch.reserve(size_t(objects.size()));
    for (VObject* object : objects) {
        if (!object)
            continue;
        VObjectAssets assets;
        object->prepareAssets(assets);
        batch.push_back(std::move(assets));
    }
    std::lock_guard<std::mutex> lock(mBatchMutex);
    mBatches.push_back(std::move(batch));
}

bool VLoadObjectAssetsTask::takeBatch(Batch& batch)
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
    // The loop looks at this before each object.
    mStopped = true;
    // Results not taken yet are dropped with what they hold (pictures
    // staged beside their files).
    std::lock_guard<std::mutex> lock(mResultMutex);
    mResults.clear();
}

void VLoadObjectAssetsTask::deliver(VObjectAssets assets, bool frame)
{
    {
        std::lock_guard<std::mutex> lock(mResultMutex);
        mResults.push_back(Result{std::move(assets), frame});
    }
    // The task object lives on the GUI thread: the call runs there, after
    // the calls queued before it and before the thread's finished().
    // Queued by name: nothing made on this thread travels with the call.
    QMetaObject::invokeMethod(this, "applyResults", Qt::QueuedConnection);
}

void VLoadObjectAssetsTask::applyResults()
{
    // One result a call (one call was queued for each), so that the GUI
    // thread's other events come in between.
    Result result;
    {
        std::lock_guard<std::mutex> lock(mResultMutex);
        if (mResults.empty())
            return;
        result = std::move(mResults.front());
        mResults.pop_front();
    }
    // The objects of a cleared list are on their way out.
    if (mStopped.load()) {
        std::lock_guard<std::mutex> lock(mResultMutex);
        mResults.clear();
        return;
    }
    if (!result.assets.object)
        return;
    if (result.frame)
        result.assets.object->applyAssetFrame(result.assets.frame);
    else
        result.assets.object->applyAssetFiles(result.assets.files);
}

void VLoadObjectAssetsTask::run()
{
    // Work in the background: the scheduler lets a waking GUI thread take a
    // core from this thread and from the decoder threads it starts (they
    // take its policy), while its share of the processor stays the same.
    const sched_param background{};
    if (sched_setscheduler(0, SCHED_BATCH, &background) != 0)
        QLOG_TRACE() << "VLoadObjectAssetsTask::run(): the thread keeps its scheduling policy.";
    // An abort that came before the thread got going stands.
    if (!isCanceled())
        setActiveStatus(ActiveRunning);
    Batch batch;
    while (running() && takeBatch(batch)) {
        for (size_t i = 0; i < batch.size() && running(); ++i) {
            ++mStarted;
            VObjectAssetReader::readFiles(batch[i]);
            deliver(batch[i], false);
        }
        for (size_t i = 0; i < batch.size() && running(); ++i) {
            if (batch[i].frame.kind == VFrameAssets::kNone)
                continue;
            ++mStarted;
            VObjectAssetReader::readFrame(batch[i]);
            deliver(std::move(batch[i]), true);
        }
    }
    mResult = 1;
}
