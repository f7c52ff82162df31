#pragma once

#include <QObject>

namespace reelvane
{

// Lives on the thread of the application's event loop and runs the calls
// queued for it there. The calls are kept in a queue of our own under a
// lock, so a call and what it holds are made, run and destroyed in a known
// order whatever thread queued it; the event loop is only asked, by slot
// name, to empty the queue.
class MainThreadQueue : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

public slots:
    void runQueuedCalls();
};

} // namespace reelvane
