#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class VUpdater;

// The process-wide queue that runs the updaters strictly one after another:
// the next enabled updater starts when the running one reports that its turn
// is complete. A cancelling completion stops the run for good. Completions
// from an updater other than the running one are ignored.
class VUpdaterList : public QObject
{
    Q_OBJECT

public:
    static VUpdaterList* getUpdaterList();

    // Queues the updater at the end (after = null), directly behind after, or
    // at the front when after is not queued.
    void addUpdater(VUpdater* updater, VUpdater* after);
    // False while a run is in progress; otherwise starts a run.
    bool startUpdates();
    bool isRunning() const { return mRunning; }
    // For the end of the program: no further updater starts, and no updater
    // downloads anything from then on (a request still on its way when the
    // process ends would be at work on the network thread during its exit).
    void stop();
    const QList<VUpdater*>& updaters() const { return mUpdaters; }
    // The updater whose turn it is; null when none runs.
    VUpdater* runningUpdater() const;

public slots:
    void handleUpdateCheckComplete(bool canceled, bool nextUpdaterCanStart);
    void handleUpdateDownloadComplete(bool canceled, bool nextUpdaterCanStart);
    void handleUpdateComplete(bool canceled);

private:
    VUpdaterList() = default;
    // True when the completing updater (the sender, if any) is the running one.
    bool fromRunningUpdater() const;
    void advance(bool canceled);

    QList<VUpdater*> mUpdaters;
    qint32 mCount = 0;
    qint32 mPosition = 0;
    bool mRunning = false;
    bool mCanceled = false;
    QPointer<VUpdater> mCurrent;
};
