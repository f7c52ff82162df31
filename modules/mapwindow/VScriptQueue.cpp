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

void VScriptQueue::runQueued()
{
    while (!mQueue.isEmpty())
        evaluate(mQueue.takeFirst());
}

void VScriptQueue::evaluate(const QString& script)
{
    if (mPage && mPage->currentFrame())
        mPage->currentFrame()->evaluateJavaScript(script);
    emit evaluated(script);
}
