/*
 * Runs the registered updaters one after another, as a single process-wide queue. startUpdates
 * resets the position and calls advance, which starts the next enabled updater's automatic check.
 * Each updater's completion signals lead back to advance through handleUpdateComplete, which
 * accepts only a signal from the updater whose turn it is. mRunning, mPosition, mCount and
 * mCurrent make up the shared state of one run, and mCanceled stops advancing for good.
 */
#include "VUpdaterList.h"

#include "DownloadManager.h"
#include "VUpdater.h"

#include <QsLog.h>

VUpdaterList* VUpdaterList::getUpdaterList()
{
    // The list is created on first use and never deleted.
    static VUpdaterList* list = new VUpdaterList();
    return list;
}

void VUpdaterList::addUpdater(VUpdater* updater, VUpdater* after)
{
    int index = mUpdaters.size();
    if (after) {
        const int afterIndex = mUpdaters.indexOf(after);
        // If the updater to follow is not in the list, the new updater goes at the front.
        index = afterIndex < 0 ? 0 : afterIndex + 1;
    }
    mUpdaters.insert(index, updater);
    // The running updater keeps its turn when one is put before it.
    if (mRunning && index <= mPosition)
        ++mPosition;
    mCount = mUpdaters.size();
    connect(updater, &VUpdater::updateCheckComplete, this, &VUpdaterList::handleUpdateCheckComplete);
    connect(updater, &VUpdater::updateDownloadComplete, this, &VUpdaterList::handleUpdateDownloadComplete);
    connect(updater, &VUpdater::updateComplete, this, &VUpdaterList::handleUpdateComplete);
    QLOG_INFO() << qPrintable("Updater added: " + updater->updateName());
}

bool VUpdaterList::startUpdates()
{
    // A second start during a run, or after a cancellation, is refused.
    if (mRunning)
        return false;
    mRunning = true;
    mCount = mUpdaters.size();
    // Starting at -1 makes advance begin with the first updater.
    mPosition = -1;
    mCurrent.clear();
    advance(false);
    return true;
}

VUpdater* VUpdaterList::runningUpdater() const
{
    return mRunning ? mCurrent.data() : nullptr;
}

bool VUpdaterList::fromRunningUpdater() const
{
    auto* updater = qobject_cast<VUpdater*>(sender());
    // A call that does not come from an updater's signal is treated as coming from the running
    // updater.
    if (!updater || updater == mCurrent)
        return true;
    QLOG_DEBUG() << qPrintable("Update queue: completion of " + updater->updateName()
                               + " outside its turn ignored.");
    return false;
}

void VUpdaterList::handleUpdateCheckComplete(bool canceled, bool nextUpdaterCanStart)
{
    // A check that keeps the turn, because it is still waiting for the user or a download, leaves
    // the queue where it is.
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
    if (canceled) {
        // The run stops where it is and the queue stays marked running, so
        // no later run starts (the program is about to end for an install).
        if (mRunning)
            mCanceled = true;
        return;
    }
    // A late signal from an updater outside its turn, such as one the user started from the menu,
    // does not advance the queue.
    if (!mRunning || mCanceled || !fromRunningUpdater())
        return;
    advance(false);
}

void VUpdaterList::stop()
{
    mCanceled = true;
    mRunning = false;
    for (VUpdater* updater : qAsConst(mUpdaters)) {
        // Every manager is stopped, not only the running one, so no download of any updater goes
        // on.
        if (DownloadManager* downloads = updater->downloadManager())
            downloads->stopAll();
    }
}

void VUpdaterList::advance(bool canceled)
{
    if (canceled || mCanceled)
        return;
    mCurrent.clear();
    if (mCount >= 1) {
        // Disabled updaters are skipped. The loop is also bounded by the list size, in case mCount
        // is larger.
        for (++mPosition; mPosition < mCount && mPosition < mUpdaters.size(); ++mPosition) {
            VUpdater* updater = mUpdaters.at(mPosition);
            if (updater->mEnabled) {
                QLOG_INFO() << qPrintable("Starting updater: " + updater->updateName());
                mCurrent = updater;
                // An updater that finishes at once emits updateComplete inside this call. That
                // re-enters advance, which moves mPosition on, and the break then leaves this
                // loop.
                updater->startUpdateAvailableCheck(true);
                break;
            }
        }
    }
    // When no enabled updater is left, the run ends and a new one can start.
    if (mPosition >= mCount && !mCanceled)
        mRunning = false;
}
