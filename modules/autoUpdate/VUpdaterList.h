#pragma once

#include <QList>
#include <QObject>

class VUpdater;

// Stand-in for the process-wide queue that runs updaters one after another:
// the next one starts when the running one reports that it is complete.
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
    const QList<VUpdater*>& updaters() const { return mUpdaters; }

public slots:
    void handleUpdateCheckComplete(bool canceled, bool nextUpdaterCanStart);
    void handleUpdateDownloadComplete(bool canceled, bool nextUpdaterCanStart);
    void handleUpdateComplete(bool canceled);

private:
    VUpdaterList() = default;

    QList<VUpdater*> mUpdaters;
    int mCount = 0;
    int mPosition = 0;
    bool mRunning = false;
};
