#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

class QWebPage;

// The script calls of a window into its web page. Calls made before the page
// is ready wait here, oldest first; once the page is ready (and for good)
// every call runs at once in the page's current frame, whatever document the
// frame holds then.
class VScriptQueue : public QObject
{
    Q_OBJECT

public:
    explicit VScriptQueue(QObject* parent = nullptr);

    void setPage(QWebPage* page);
    // Runs script now when ready, else keeps it for later.
    void add(const QString& script);
    // Runs the calls in order, as add() of each would, but in one evaluation
    // when ready: thousands of small evaluations cost far more than one.
    void add(const QStringList& scripts);
    bool isReady() const { return mReady; }
    // Marks the page ready; the waiting calls stay until runQueued().
    void setReady() { mReady = true; }
    // Runs the waiting calls in order until none is left.
    void runQueued();
    // Marks the page ready and runs the waiting calls.
    void start()
    {
        setReady();
        runQueued();
    }
    QStringList pending() const { return mQueue; }

signals:
    // A call that ran in the page, and one that was kept for later.
    void evaluated(const QString& script);
    void queued(const QString& script);

private:
    void evaluate(const QString& script);

    QPointer<QWebPage> mPage;
    QStringList mQueue;
    bool mReady = false;
};
