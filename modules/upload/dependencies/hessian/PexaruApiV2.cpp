/*
 * Calls the service's node and chunk-upload methods through one HessianProxy, one exchange at a
 * time, from the caller's thread. perform() resets the last exchange's flags, ends any leftover
 * exchange, writes the call, starts the proxy thread and waits for it in steps. The stepping lets
 * abort() from another thread cut the wait short. When the thread ends, perform() copies the
 * proxy's status flags, then parses the reply and returns it only if it is a Map, which the caller
 * then owns. Each failure, timeout or abort returns null, and the lastExchange flags tell these
 * cases apart.
 */
#include "PexaruApiV2.h"

#include "HessianExceptions.h"

#include <QsLog.h>

#include <QElapsedTimer>

#include <memory>

namespace pexaru
{
using namespace hessian::Wrappers;

PexaruApiV2::PexaruApiV2(const std::string& host, short port, const std::string& url, bool useSSL,
                         int responseTimeoutMs)
    : mHost(host), mPort(port), mUrl(url), mUseSSL(useSSL), mProxy(host, port, url, useSSL),
      mResponseTimeoutMs(responseTimeoutMs)
{
}

PexaruApiV2::~PexaruApiV2()
{
    // The proxy thread reads this object's arguments and proxy fields, so a running exchange is
    // ended before they go away.
    if (mProxy.isRunning())
        mProxy.abortAndWait(kAbortWaitMs);
}

void PexaruApiV2::abort()
{
    // Only sets the flag, which perform() sees after its current wait step. perform() never clears
    // it, so every later call returns null at once.
    mAborted = true;
}

Map* PexaruApiV2::createNode(String* user, String* password, Map* metadata)
{
    // The argument objects stay with the caller; the proxy only reads them while writing the body.
    return perform("createNode", Checks::TransportFailure, {user, password, metadata});
}

Map* PexaruApiV2::updateNode(String* user, String* password, Integer* node, Map* metadata)
{
    return perform("updateNode", Checks::TransportFailure, {user, password, node, metadata});
}

Map* PexaruApiV2::getChunkUploadUrl(const String& user, const String& password, const Integer& node,
                                    const Long& offset, const Binary& md5)
{
    return perform("getChunkUploadUrl", Checks::TransportFailure, {&user, &password, &node, &offset, &md5});
}

Map* PexaruApiV2::completeChunkUpload(const String& user, const String& password, const Integer& node,
                                      const Long& offset, const Binary& md5)
{
    // A failed exchange here is reported as an empty reply, not as a
    // transport failure; lastExchangeCompleted() still tells them apart.
    return perform("completeChunkUpload", Checks::NoTransportCheck, {&user, &password, &node, &offset, &md5});
}

Map* PexaruApiV2::perform(const char* method, Checks checks, const std::vector<const Object*>& arguments)
{
    mLastExchangeCompleted = false;
    mLastExchangeTimedOut = false;
    mLastHttpStatus = 0;
    mLastProxyRefused = false;
    mLastProxyAnswerTooLarge = false;
    mLastCertificateRefused = false;
    // A timed-out exchange was ended before the last call returned; this is
    // a guard against a caller that ignored that.
    if (mProxy.isRunning() && !mProxy.abortAndWait(kAbortWaitMs)) {
        QLOG_ERROR() << qUtf8Printable(QStringLiteral("PexaruApiV2::%1(): the previous exchange is still running.").arg(method));
        return nullptr;
    }
    if (mAborted)
        return nullptr;
    // true hides every argument in the trace, since user names and passwords are among them. An
    // io_exception from writing an argument is not caught here.
    mProxy.call(method, true, arguments);
    VWorkerThreads::start(&mProxy, QThread::InheritPriority);
    // Waited for in short steps, so that an abort from another thread ends
    // the wait early.
    QElapsedTimer waited;
    waited.start();
    bool ended = false;
    for (;;) {
        // Each step waits min(left, kAbortPollMs). The loop stops after the step in which left was
        // at most kAbortPollMs, so that step waits out the rest of the time-out; a time-out of 0
        // or less gives a single 0 ms wait.
        const qint64 left = qMax<qint64>(0, mResponseTimeoutMs - waited.elapsed());
        ended = mProxy.wait(static_cast<unsigned long>(qMin<qint64>(left, kAbortPollMs)));
        if (ended || left <= kAbortPollMs || mAborted)
            break;
    }
    // An abort is only taken when the thread has not ended; if it ended in the same step, the
    // reply is still used.
    if (!ended && mAborted) {
        QLOG_INFO() << qUtf8Printable(QStringLiteral("PexaruApiV2::%1() was aborted.").arg(method));
        if (!mProxy.abortAndWait(kAbortWaitMs)) {
            QLOG_ERROR() << qUtf8Printable(
                QStringLiteral("PexaruApiV2::%1(): the aborted exchange did not end.").arg(method));
        }
        return nullptr;
    }
    if (!ended) {
        mLastExchangeTimedOut = true;
        QLOG_WARN() << qUtf8Printable(QStringLiteral("PexaruApiV2::%1() timed out after %2 seconds.")
                           .arg(method)
                           .arg(mResponseTimeoutMs / 1000));
        if (!mProxy.abortAndWait(kAbortWaitMs)) {
            QLOG_ERROR() << qUtf8Printable(
                QStringLiteral("PexaruApiV2::%1(): the timed-out exchange did not end.").arg(method));
        }
        return nullptr;
    }
    // Copied before any check, so a caller can read the status and proxy or certificate refusal
    // even when null is returned.
    mLastExchangeCompleted = mProxy.succeeded();
    mLastHttpStatus = mProxy.httpStatus();
    mLastProxyRefused = mProxy.proxyRefused();
    mLastProxyAnswerTooLarge = mProxy.proxyAnswerTooLarge();
    mLastCertificateRefused = mProxy.certificateRefused();
    // Under NoTransportCheck a failed exchange goes on; its empty buffer gives size 0 and ends
    // below with the zero-size warning.
    if (checks == Checks::TransportFailure && !mProxy.succeeded()) {
        QLOG_WARN() << qUtf8Printable(QStringLiteral("PexaruApiV2::%1(): HessianProxy failed.").arg(method));
        return nullptr;
    }

    long long size = 0;
    std::unique_ptr<Object> result;
    try {
        // Safe to call only now, because wait() returned true and the request thread has ended.
        result.reset(mProxy.getReplyData(&size));
    } catch (const hessian::exceptions::io_exception& e) {
        QLOG_WARN() << "HessianProxy threw an exception:" << e.what();
        return nullptr;
    } catch (const std::exception&) {
        QLOG_WARN() << "HessianProxy threw an exception.";
        return nullptr;
    }
    if (size <= 0) {
        QLOG_WARN() << qUtf8Printable(QStringLiteral("PexaruApiV2::%1() returned a zero sized response.").arg(method));
        return nullptr;
    }
    // A Fault or any other kind is deleted by the unique_ptr and null is returned.
    auto* map = dynamic_cast<Map*>(result.get());
    if (!map)
        return nullptr;
    // Released only after the cast succeeded, so the caller owns exactly the returned Map.
    result.release();
    return map;
}
} // namespace pexaru
