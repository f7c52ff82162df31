#pragma once

// An upload task whose thread holds the queue: it counts as uploading
// (progress 3, active 1) until the test ends it with a result, or until it
// is aborted. Tasks queued behind it stay pending. With a result of
// UploadResultAuthenticationError it stands for an upload the service
// refused for the credentials.

#include "DirectSharingService.h"
#include "UploadTask.h"
#include "UploadTaskList.h"

#include <QSemaphore>
#include <QtTest>

#include <atomic>

class HeldUploadTask : public UploadTask
{
public:
    explicit HeldUploadTask(UploadTaskList* list,
                            const QString& service = DirectSharingService::kYouTubeUploadService)
        : UploadTask(list, QString(), QString(), list->uploadConfig(), service, list)
    {
    }
    ~HeldUploadTask() override
    {
        mRelease.release();
        wait();
    }

    // Lets the thread end the upload with this result.
    void finish(UploadResult_t result)
    {
        mResult = result;
        mRelease.release();
    }

    // Adds a held task to the queue and waits until it uploads; its status
    // signals have been handled on return.
    static HeldUploadTask* hold(UploadTaskList* list,
                                const QString& service = DirectSharingService::kYouTubeUploadService)
    {
        auto* task = new HeldUploadTask(list, service);
        list->add(task);
        if (!QTest::qWaitFor([task]() { return task->progressStatus() == ProgressWorking; }, 10000))
            return nullptr;
        // Its status signals reach the queue's listeners now, not later.
        QCoreApplication::sendPostedEvents();
        return task;
    }

protected:
    void run() override
    {
        setProgressStatus(ProgressStarting);
        setActiveStatus(ActiveRunning);
        setProgressStatus(ProgressWorking);
        mRelease.acquire();
        if (isCanceled())
            return;
        setUploadResult(static_cast<UploadResult_t>(mResult.load()));
        setProgressStatus(ProgressFinished);
    }

    void cancel() override
    {
        UploadTask::cancel();
        mRelease.release();
    }

private:
    QSemaphore mRelease;
    std::atomic<int> mResult{UploadResultFailed};
};
