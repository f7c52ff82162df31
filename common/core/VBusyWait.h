#pragma once

#include <QCursor>
#include <QList>
#include <QObject>
#include <QPointer>

class QDialog;
class QEventLoop;
class QWidget;

// The busy state of a dialog while one of its handlers waits in a nested
// event loop (for a web reply, the map, another window). While a wait runs
// the dialog's action widgets are disabled and it shows the wait cursor; a
// second wait cannot begin (a second press of the button that started the
// first does nothing).
//
// The user's Cancel, Escape or the window's close control during a wait end
// it: cancelRequested() asks the pending request to abort, a running exec()
// returns Cancelled, and the dialog ends at once with 0. Until the dialog is
// shown again an accept is refused, so the code after the wait cannot turn
// the cancelled run into a success; it checks Scope::cancelled() and leaves
// everything as it was.
//
// The dialog routes its done() through takeDone():
//     void done(int r) override { if (!mBusyWait->takeDone(r)) QDialog::done(r); }
// and a handler that waits holds a Scope for the length of its work:
//     VBusyWait::Scope busy(mBusyWait);
//     if (!busy.started())
//         return;
//     ... send, then mBusyWait->waitFor(reply, &QNetworkReply::finished, bound) ...
//     if (busy.cancelled())
//         return;
class VBusyWait : public QObject
{
    Q_OBJECT

public:
    enum Outcome_t
    {
        Finished,  // finish() ended it
        Cancelled, // the user ended it
        TimedOut,  // the bound ended it
        Gone       // the dialog was deleted meanwhile: touch nothing of it
    };

    // Becomes a child of the dialog.
    explicit VBusyWait(QDialog* dialog);
    ~VBusyWait() override;

    // The wait of the dialog that holds widget (its nearest dialog ancestor,
    // or the widget itself); null when that dialog has none.
    static VBusyWait* of(const QWidget* widget);

    QDialog* dialog() const { return mDialog; }
    // A widget disabled while a wait runs (unless it was disabled already).
    void addActionWidget(QWidget* widget);

    bool isBusy() const { return mBusy; }
    // The user cancelled a wait of this run of the dialog.
    bool isCancelled() const { return mCancelled; }

    // Turns the dialog busy; false, changing nothing, while a wait runs or
    // after the user cancelled this run.
    bool begin();
    // Ends the busy state begun last.
    void end();

    // Runs a local event loop until finish(), the user's cancel, boundMs
    // milliseconds (-1: no bound) or the dialog's deletion. Start it only
    // while what finishes it has not happened yet.
    Outcome_t exec(int boundMs = -1);

    // exec() ended by the sender's signal.
    template <typename Sender, typename Signal>
    Outcome_t waitFor(const Sender* sender, Signal signal, int boundMs = -1)
    {
        const QMetaObject::Connection ends = connect(sender, signal, this, &VBusyWait::finish);
        const QMetaObject::Connection gone = connect(sender, &QObject::destroyed, this, &VBusyWait::finish);
        const Outcome_t outcome = exec(boundMs);
        disconnect(ends);
        disconnect(gone);
        return outcome;
    }

    // Takes the dialog's done(result): true when the wait has handled it and
    // QDialog::done must not run. A rejection during a wait cancels the
    // wait; after a cancel the run has ended, and further calls are dropped.
    bool takeDone(int result);

    // One wait of a handler: busy from construction to destruction. A null
    // wait (a dialog without one) is never busy and never cancelled.
    class Scope
    {
    public:
        explicit Scope(VBusyWait* wait);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

        // False when another wait was running, or the run was cancelled.
        bool started() const { return mStarted; }
        // The user cancelled, or the dialog went away.
        bool cancelled() const;

    private:
        QPointer<VBusyWait> mWait;
        bool mHadWait;
        bool mStarted;
    };

public slots:
    // Ends a running exec() with Finished.
    void finish();
    // The user ends the running wait (what Cancel, Escape and close do).
    void cancel();

signals:
    // Abort the pending request: the user cancelled the wait.
    void cancelRequested();
    void busyChanged(bool busy);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void quitLoop(Outcome_t outcome);

    QDialog* mDialog;
    QList<QPointer<QWidget>> mActionWidgets;
    QList<QPointer<QWidget>> mDisabled;
    QEventLoop* mLoop = nullptr;
    Outcome_t mOutcome = Finished;
    bool mBusy = false;
    bool mCancelled = false;
    bool mHadCursor = false;
    QCursor mCursor;
};
