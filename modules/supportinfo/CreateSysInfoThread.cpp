/*
 * Creates the system report on a worker thread and keeps whether it succeeded, for result().
 */
#include "CreateSysInfoThread.h"

#include <VSystemInfo.h>

CreateSysInfoThread::CreateSysInfoThread(const QString& path, QObject* parent) : VWorkerThread(parent), mPath(path) {}

void CreateSysInfoThread::run()
{
    mResult = VSystemInfo::createSystemInfoFile(mPath, false);
}
