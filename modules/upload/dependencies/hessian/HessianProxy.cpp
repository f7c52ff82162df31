/*
 * Sends one Hessian call over HTTP(S) on a thread of its own and parses the answer. call() resets
 * every result flag and writes the call body into mBody on the caller's thread. run(), on the
 * request thread, posts that body and waits in its event loop until the reply finishes, when
 * httpOutput() records the status flags and copies the body into mReplyBuffer. getReplyData() then
 * parses mReplyBuffer on the caller's thread once the thread has ended. abortAndWait() sets mAbort
 * and quits the event loop, so run() aborts an unfinished reply and clears what it had recorded.
 */
#include "HessianProxy.h"

#include "HessianExceptions.h"
#include "HessianInput.h"
#include "HessianOutput.h"
#include "HessianTrace.h"

#include <QsLog.h>
#include <VAnswerLimit.h>
#include <VNetworkAccessManager.h>
#include <VNetworkUtils.h>

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <cstdarg>
#include <memory>

namespace hessian
{
HessianProxy::HessianProxy(const std::string& host, short port, const std::string& url, bool useSSL)
    : mHost(host), mPort(port), mUrl(url), mUseSSL(useSSL)
{
}

HessianProxy::~HessianProxy()
{
    // run() reads this object's fields, so a running exchange is ended first; the wait is bounded
    // at 10000 ms and only logged if it runs out.
    if (isRunning() && !abortAndWait(10000)) {
        QLOG_ERROR() << "HessianProxy: the request thread did not end";
    }
}

Wrappers::Object* HessianProxy::call(const std::string& method, bool hideArguments, int count, ...)
{
    // Each of the count variadic arguments is read with va_arg as a Wrappers::Object pointer, so
    // callers must pass exactly that type.
    std::vector<const Wrappers::Object*> arguments;
    va_list list;
    va_start(list, count);
    for (int i = 0; i < count; ++i)
        arguments.push_back(va_arg(list, Wrappers::Object*));
    va_end(list);
    return call(method, hideArguments, arguments);
}

Wrappers::Object* HessianProxy::call(const std::string& method, bool hideArguments,
                                     const std::vector<const Wrappers::Object*>& arguments)
{
    // Everything from the previous exchange is reset first, so no flag or buffer mixes two
    // exchanges; the answer bound is read once here, so run() and getReplyData() use the same
    // value.
    mSucceeded = false;
    mHttpStatus = 0;
    mProxyRefused = false;
    mProxyAnswerTooLarge = false;
    mCertificateRefused = false;
    mMethod = method;
    mReplyBuffer.clear();
    mResult = nullptr;
    mBody.clear();
    mAbort = false;
    mMaxAnswerBytes = VAnswerLimit::maxAnswerBytes();

    HessianOutput output;
    std::string body = output.startCall(method);
    QString logText = QStringLiteral("HessianProxy::call(%1").arg(QString::fromStdString(method));
    for (const Wrappers::Object* argument : arguments) {
        logText += QLatin1Char(',');
        // Null arguments and all arguments when hideArguments is set log as kHiddenValue, but
        // every argument is still written into the body.
        if (hideArguments || !argument)
            logText += QLatin1String(Wrappers::kHiddenValue);
        else
            logText += QString::fromLatin1(QByteArray::fromStdString(argument->toString()));
        output.setParameter(body, argument);
    }
    logText += QStringLiteral(").");
    QLOG_TRACE() << qUtf8Printable(logText);
    output.completeCall(body);
    // mBody is assigned only after completeCall(); if any write throws, mBody stays empty, as
    // cleared above.
    mBody = body;
    // mResult was reset to null above, so this always returns null; the parsed value comes from
    // getReplyData().
    return mResult;
}

void HessianProxy::run()
{
    VNetworkAccessManager manager;
    QUrl url;
    url.setScheme(mUseSSL ? QStringLiteral("https") : QStringLiteral("http"));
    url.setHost(QString::fromLatin1(mHost.c_str()));
    url.setPort(static_cast<quint16>(mPort));
    url.setPath(QString::fromLatin1(mUrl.c_str()));
    QNetworkRequest request(url);
    // The content type the HTTP layer puts on a POST without one, named
    // here only so that it does not warn about it on every call.
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    // The reply is deleted when run() returns, and the manager is local, so both live only for
    // this exchange.
    std::unique_ptr<QNetworkReply> reply(manager.post(request, QByteArray::fromStdString(mBody)));
    VAnswerLimit::watch(reply.get(), mMaxAnswerBytes);
    // The handler runs in this thread's event loop. exit(1) ends exec() only after httpOutput()
    // has recorded the result.
    QObject::connect(reply.get(), &QNetworkReply::finished, &manager, [this, &reply]() {
        httpOutput(reply.get());
        exit(1);
    });
    // exec() returns at once when abortAndWait() or the workers' stop
    // request came first (their quit() ends it later).
    if (!mAbort && !VWorkerThreads::stopAsked(this))
        exec();
    // An unfinished reply means exec() was skipped or left through quit(). The handler is
    // disconnected before the abort, so httpOutput() never runs for an aborted reply, and the
    // results are cleared so the exchange reads as failed with status 0.
    if (!reply->isFinished()) {
        QObject::disconnect(reply.get(), nullptr, &manager, nullptr);
        VNetworkUtils::abortReply(reply.get());
        mSucceeded = false;
        mHttpStatus = 0;
        mReplyBuffer.clear();
    }
}

void HessianProxy::httpOutput(QNetworkReply* reply)
{
    // Starts true, and each failing check below sets it back to false before returning. The proxy
    // flags are set before those checks, so they hold even on failure.
    mSucceeded = true;
    // The user's proxy refused its sign-in: 407 over http; over https the
    // refused tunnel brings no status, only the error.
    mProxyRefused = reply->error() == QNetworkReply::ProxyAuthenticationRequiredError
                    || reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 407;
    mCertificateRefused = reply->error() == QNetworkReply::SslHandshakeFailedError;
    mProxyAnswerTooLarge = VNetworkAccessManager::endedByProxyAnswer(reply);
    // An answer cut off by the byte bound fails before its status is read, so mHttpStatus stays 0.
    if (VAnswerLimit::isTooLarge(reply)) {
        QLOG_WARN() << "HessianProxy::httpOutput(): the answer passes" << mMaxAnswerBytes << "bytes.";
        mSucceeded = false;
        return;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No status means the exchange ended before any HTTP answer came, so mHttpStatus stays 0.
    if (!status.isValid()) {
        if (reply->error() != QNetworkReply::NoError)
            QLOG_WARN() << "HessianProxy::httpOutput() was called with an error." << qUtf8Printable(reply->errorString());
        else
            QLOG_WARN() << "HessianProxy::httpOutput(): lastResponse() did not return a valid header.";
        mSucceeded = false;
        return;
    }
    const int code = status.toInt();
    mHttpStatus = code;
    // The status is kept even when it is not a success: a 404 leaves mHttpStatus 404 and
    // mSucceeded false.
    if (code < 200 || code > 299) {
        QLOG_WARN() << "HessianProxy::httpOutput(): response status" << code << "is not a success.";
        mSucceeded = false;
        return;
    }
    // A 2xx status with a transport error still fails.
    if (reply->error() != QNetworkReply::NoError) {
        QLOG_WARN() << "HessianProxy::httpOutput() was called with an error." << qUtf8Printable(reply->errorString());
        mSucceeded = false;
        return;
    }
    QLOG_TRACE() << "HessianProxy::httpOutput(): response header=" << code
                 << qUtf8Printable(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
    QByteArray body;
    // The body is read through the same bound; when it fails, mReplyBuffer stays empty.
    if (!VAnswerLimit::read(reply, body, mMaxAnswerBytes)) {
        QLOG_WARN() << "HessianProxy::httpOutput(): the answer passes" << mMaxAnswerBytes << "bytes.";
        mSucceeded = false;
        return;
    }
    mReplyBuffer = body.toStdString();
}

Wrappers::Object* HessianProxy::getReplyData(long long* size)
{
    *size = static_cast<long long>(mReplyBuffer.size());
    // An empty buffer (failed, aborted or empty answer) is not parsed; *size is 0, which callers
    // take as no reply.
    if (mReplyBuffer.empty())
        return mResult;
    QLOG_TRACE() << "HessianProxy::getReplyData(): received:"
                 << QString::fromLatin1(QByteArray::fromStdString(maskSecretsInReply(mReplyBuffer)));
    HessianInput input(new StringInputStream(mReplyBuffer));
    // The values made from the reply take no more memory than the bound
    // allows the reply itself.
    input.setMemoryBudget(static_cast<size_t>(mMaxAnswerBytes));
    input.startReply();
    // The unique_ptr frees the value if completeReply() throws; ownership passes to the caller
    // only after the whole reply parsed.
    std::unique_ptr<Wrappers::Object> result(input.getResult());
    input.completeReply();
    mResult = result.release();
    return mResult;
}

bool HessianProxy::abortAndWait(int timeoutMs)
{
    // mAbort makes a run() that has not yet reached exec() skip it, and quit() ends an exec()
    // already running. A negative timeout waits 0 ms.
    mAbort = true;
    quit();
    return wait(static_cast<unsigned long>(qMax(0, timeoutMs)));
}

std::string HessianProxy::toString() const
{
    // The port is not part of this text.
    return std::string(mUseSSL ? "https" : "http") + "://" + mHost + mUrl + "\n";
}
} // namespace hessian
