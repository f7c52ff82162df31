/*
 * Keeps one lazily created list for the process; init only sets a flag, and the log reports
 * count().
 */
#include "CameraList.h"

#include <QsLog.h>

CameraList* CameraList::getCameraList()
{
    static CameraList* list = new CameraList();
    return list;
}

void CameraList::init()
{
    mInitialized = true;
}

void CameraList::writeCameraListToLog() const
{
    QLOG_INFO() << "Cameras connected:" << count();
}
