#include "VUpdaterList.h"

#include "VUpdater.h"

#include <QsLog.h>

VUpdaterList* VUpdaterList::getUpdaterList()
{
    static VUpdaterList* list = new VUpdaterList();
    return list;
}

void VUpdaterList::addUpdater(VUpdater* updater, VUpdater* after)
{
    if (!after) {
        mUpdaters.append(updater);
    } else {
        const int index = mUpdaters.indexOf(after);
        mUpdaters.insert(index < 0 ? 0 : index + 1, updater);
    }
    mCount = mUpdaters.size();
    connect(updater, &VUpdater::updateCheckComplete, this, &VUpdaterList::handleUpdateCheckComplete);
    connect(updater, &VUpdater::updateDownloadComplete, this, &VUpdaterList::handleUpdateDownloadComplete);
    connect(updater, &VUpdater::updateComplete, this, &VUpdaterList::handleUpdateComplete);
    QLOG_INFO() << qPrintable("Updater added: " + updater->updateName());
}

bool VUpdaterList::startUpdates()
{
    if (mRunning)
        return false;
    mRunning = true;
    mCount = mUpdaters.size();
    mPosition = -1;
    handleUpdateComplete(false);
    return true;
}

void VUpdaterList::handleUpdateCheckComplete(bool canceled, bool nextUpdaterCanStart)
{
    if (nextUpdaterCanStart)
        handleUpdateComplete(canceled);
}

void VUpdaterList::handleUpdateDownloadComplete(bool canceled, bool nextUpdaterCanStart)
{
    if (nextUpdaterCanStart)
        handleUpdateComplete(canceled);
}

void VUpdaterList::handleUpdateComplete(bool canceled)
{
    if (canceled)
        return;
    if (mCount >= 1) {
        for (++mPosition; mPosition < mCount && mPosition < mUpdaters.size(); ++mPosition) {
            VUpdater* updater = mUpdaters.at(mPosition);
            if (updater->mEnabled) {
                QLOG_INFO() << qPrintable("Starting updater: " + updater->updateName());
                updater->startUpdateAvailableCheck(true);
                break;
            }
        }
    }
    if (mPosition >= mCount)
        mRunning = false;
}
