// Stand-in for the own-service upload path (story node and chunked upload):
// it uploads nothing and ends the task as failed, never as a success.

#include "UploadTask.h"

#include <QsLog.h>

void UploadTask::uploadToTravlen()
{
    QLOG_WARN() << "UploadTask::uploadToTravlen(): the own-service upload is not available; the upload fails.";
    setUploadResult(UploadResultFailed);
}
