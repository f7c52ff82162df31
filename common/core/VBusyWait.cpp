/*
 * Keeps a dialog's busy state: begin() and end() disable its action widgets and swap the cursor,
 * exec() runs a nested event loop whose outcome quitLoop() records from finish(), the bound's
 * timer or cancel(), and cancel() also emits cancelRequested() and rejects the dialog. The Show
 * event filter clears the cancel flag for the dialog's next run.
 */
#include "VBusyWait.h"

#include <QsLog.h>

#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

VBusyWait::VBusyWait(QDialog* dialog) : QObject(dialog), mDialog(dialog)
{
    dialog->installEventFilter(this);
}

VBusyWait::~VBusyWait()
{
    // The dialog goes while a handler waits: its exec() returns Gone.
    if (mLoop)
        mLoop->quit();
}

// Stops at the nearest dialog ancestor; a dialog further up is never searched.
VBusyWait* VBusyWait::of(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (qobject_cast<const QDialog*>(w))
            return w->findChild<VBusyWait*>(QString(), Qt::FindDirectChildrenOnly);
    }
    return nullptr;
}

void VBusyWait::addActionWidget(QWidget* widget)
{
    if (widget)
        mActionWidgets.append(widget);
}

bool VBusyWait::begin()
{
    if (mBusy || mCancelled)
        return false;
    mBusy = true;
    mDisabled.clear();
    for (const QPointer<QWidget>& widget : mActionWidgets) {
        // A widget disabled already is left out of mDisabled, so end() enables only what begin()
        // disabled.
        if (widget && !widget->testAttribute(Qt::WA_ForceDisabled)) {
            widget->setEnabled(false);
            mDisabled.append(widget);
        }
    }
    // The dialog's own cursor is kept so end() can restore it; without one, end() unsets the wait
    // cursor.
    mHadCursor = mDialog->testAttribute(Qt::WA_SetCursor);
    if (mHadCursor)
        mCursor = mDialog->cursor();
    mDialog->setCursor(Qt::WaitCursor);
    emit busyChanged(true);
    return true;
}

void VBusyWait::end()
{
    if (!mBusy)
        return;
    mBusy = false;
    for (const QPointer<QWidget>& widget : mDisabled) {
        if (widget)
            widget->setEnabled(true);
    }
    mDisabled.clear();
    if (mHadCursor)
        mDialog->setCursor(mCursor);
    else
        mDialog->unsetCursor();
    emit busyChanged(false);
}

VBusyWait::Outcome_t VBusyWait::exec(int boundMs)
{
    if (mCancelled)
        return Cancelled;
    QEventLoop loop;
    // Nested exec() calls stack: each restores the outer loop on return, so quitLoop() then
    // reaches it.
    QEventLoop* outer = mLoop;
    mLoop = &loop;
    mOutcome = Finished;
    QTimer bound;
    if (boundMs >= 0) {
        bound.setSingleShot(true);
        connect(&bound, &QTimer::timeout, this, [this] { quitLoop(TimedOut); });
        bound.start(boundMs);
    }
    QPointer<VBusyWait> self(this);
    loop.exec();
    // Deleting the dialog deletes this child during the loop; the destructor quits the loop and no
    // member may be touched afterwards.
    if (!self)
        return Gone;
    mLoop = outer;
    // A cancel wins over whatever outcome quitLoop() stored.
    return mCancelled ? Cancelled : mOutcome;
}

void VBusyWait::quitLoop(Outcome_t outcome)
{
    if (!mLoop)
        return;
    mOutcome = outcome;
    mLoop->quit();
}

void VBusyWait::finish()
{
    quitLoop(Finished);
}

void VBusyWait::cancel()
{
    if (!mBusy || mCancelled)
        return;
    QLOG_INFO() << "VBusyWait: the user cancelled the wait of" << mDialog->objectName();
    mCancelled = true;
    // A receiver of cancelRequested() may delete the dialog and this object with it.
    QPointer<VBusyWait> self(this);
    emit cancelRequested();
    if (!self)
        return;
    quitLoop(Cancelled);
    // The run ends now with 0, whatever the waiting handler does next.
    mDialog->QDialog::done(QDialog::Rejected);
}

bool VBusyWait::takeDone(int result)
{
    if (mBusy && !mCancelled && result == QDialog::Rejected) {
        cancel();
        return true;
    }
    // The run has ended with 0 already: an accept is refused, and a second
    // rejection (a Cancel button wired twice) changes nothing.
    if (mCancelled) {
        if (result != QDialog::Rejected)
            QLOG_DEBUG() << "VBusyWait: an accept after the user's cancel is refused.";
        return true;
    }
    return false;
}

bool VBusyWait::eventFilter(QObject* watched, QEvent* event)
{
    // A new run of the dialog starts with its showing.
    if (watched == mDialog && event->type() == QEvent::Show && !mBusy)
        mCancelled = false;
    return QObject::eventFilter(watched, event);
}

// A null wait counts as started; mHadWait tells a wait deleted since (the QPointer now null) from
// none at all.
VBusyWait::Scope::Scope(VBusyWait* wait) : mWait(wait), mHadWait(wait), mStarted(!wait || wait->begin()) {}

VBusyWait::Scope::~Scope()
{
    if (mStarted && mWait)
        mWait->end();
}

bool VBusyWait::Scope::cancelled() const
{
    return mHadWait && (!mWait || mWait->isCancelled());
}
