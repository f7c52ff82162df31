/*
 * Holds a page's script calls until the page is ready, then runs them oldest first; after setReady
 * every add runs at once, so the queue fills only before that. Both forms of add and runQueued end
 * in the page's current frame, and each call is announced by evaluated or queued.
 */
#include "VScriptQueue.h"

#include <QWebFrame>
#include <QWebPage>

VScriptQueue::VScriptQueue(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("VScriptQueue"));
}

void VScriptQueue::setPage(QWebPage* page)
{
    mPage = page;
}

void VScriptQueue::add(const QString& script)
{
    if (mReady) {
        evaluate(script);
    } else {
        mQueue.append(script);
        emit queued(script);
    }
}

void VScriptQueue::add(const QStringList& scripts)
{
    if (!mReady) {
        for (const QString& script : scripts)
            add(script);
        return;
    }
    // A call that throws ends only itself, as in an evaluation of its own.
    QString batch;
    for (const QString& script : scripts)
        batch += QStringLiteral("try { ") + script + QStringLiteral(";\n} catch (e) { console.error(String(e)); }\n");
    if (mPage && mPage->currentFrame())
        mPage->currentFrame()->evaluateJavaScript(batch);
    for (const QString& script : scripts)
        emit evaluated(script);
}

void VScriptQueue::runQueued()
{
    // Taking from the front keeps the oldest call first.
    while (!mQueue.isEmpty())
        evaluate(mQueue.takeFirst());
}

void VScriptQueue::evaluate(const QString& script)
{
    if (mPage && mPage->currentFrame())
        mPage->currentFrame()->evaluateJavaScript(script);
    emit evaluated(script);
}
