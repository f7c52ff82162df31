#pragma once

#include <QList>
#include <QMutex>

#include <VBackgroundTask.h>

#include "VLibraryTypes.h"

class VObject;
class VObjectList;

// Loads the side-car metadata and the thumbnail picture of a list's objects
// on its own thread, batch by batch. Further batches can be added while it
// runs. It stops early only when aborted.
class VLoadObjectAssetsTask : public VBackgroundTask
{
    Q_OBJECT

public:
    // With an empty objects list, all objects of the list make the first batch.
    VLoadObjectAssetsTask(VObjectList* list, const QList<VObject*>& objects, QObject* parent = nullptr);
    ~VLoadObjectAssetsTask() override;

    void addObjects(const QList<VObject*>& objects);
    int result() const { return mResult; }

public slots:
    void onObjectListUpdated(ObjectType_t objectType, ObjectListUpdateType_t updateType);

protected:
    void run() override;

private:
    bool running() const { return activeStatus() == ActiveRunning; }
    // The next batch to work on, or false when there is none left.
    bool takeBatch(QList<VObject*>& batch);

    QMutex mBatchMutex;
    QList<QList<VObject*>> mBatches;
    int mResult;
};
