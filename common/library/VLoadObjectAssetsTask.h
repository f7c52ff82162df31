#pragma once

#include <QList>
#include <atomic>
#include <deque>
#include <mutex>
#include <vector>

#include <VBackgroundTask.h>

#include "VLibraryTypes.h"
#include "VObjectAssets.h"

class VObject;
class VObjectList;

// Loads the side-car metadata files and the thumbnail picture of a list's
// objects on its own thread, batch by batch: for each batch first the
// metadata files of every object, then the thumbnails. Further batches can
// be added while it runs. It stops early when aborted or when its list is
// cleared.
//
// The objects live on the GUI thread and are never touched from the task's
// thread: what is to be read is taken from each object when its batch is
// added, the thread only reads and decodes files into plain values, and the
// object takes the results on the GUI thread, where pictures are written.
class VLoadObjectAssetsTask : public VBackgroundTask
{
    Q_OBJECT

public:
    // With an empty objects list, all objects of the list make the first batch.
    VLoadObjectAssetsTask(VObjectList* list, const QList<VObject*>& objects, QObject* parent = nullptr);
    ~VLoadObjectAssetsTask() override;

    void addObjects(const QList<VObject*>& objects);
    int result() const { return mResult.load(); }
    // Objects whose files the thread has begun to read, in both steps.
    int objectsStarted() const { return mStarted.load(); }
    bool isStopped() const { return mStopped.load(); }

public slots:
    void onObjectListUpdated(ObjectType_t objectType, ObjectListUpdateType_t updateType);

protected:
    void run() override;

private:
    typedef std::vector<VObjectAssets> Batch;

    bool running() const { return activeStatus() == ActiveRunning && !mStopped.load() && !isCanceled(); }
    // The next batch to work on, or false when there is none left.
    bool takeBatch(Batch& batch);
    // Takes what is to be read from each object; called on the GUI thread.
    void appendBatch(const QList<VObject*>& objects);
    struct Result
    {
        VObjectAssets assets;
        bool frame = false;
    };
    // Hands a result to the GUI thread. The results pass through a queue of
    // the task's own, under its lock, and a queued call takes them out there.
    void deliver(VObjectAssets assets, bool frame);
    Q_INVOKABLE void applyResults();

    std::mutex mBatchMutex;
    std::deque<Batch> mBatches;
    std::mutex mResultMutex;
    std::deque<Result> mResults;
    std::atomic<int> mResult{0};
    std::atomic<int> mStarted{0};
    std::atomic<bool> mStopped{false};
};
