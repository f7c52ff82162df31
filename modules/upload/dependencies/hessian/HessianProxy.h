#pragma once

#include "HessianWrappers.h"

#include <QThread>

#include <VWorkerThreads.h>

#include <atomic>
#include <string>
#include <vector>

class QNetworkReply;

namespace hessian
{
// Carries one Hessian call at a time to the service over HTTP(S). The caller
// writes the call (call()), starts the request thread, waits for it with a
// time-out and then fetches the parsed reply (getReplyData()) on its own
// thread. After a time-out the caller ends the exchange with
// abortAndWait() before the next call or before destroying the proxy.
class HessianProxy : public VWorkerThread
{
    Q_OBJECT

public:
    HessianProxy(const std::string& host, short port, const std::string& url, bool useSSL);
    ~HessianProxy() override;

    // Prepares one call with count arguments (Wrappers::Object pointers,
    // which stay with the caller). Always returns null. Raises
    // exceptions::io_exception when an argument cannot be written; nothing
    // is sent then.
    Wrappers::Object* call(const std::string& method, bool hideArguments, int count, ...);
    Wrappers::Object* call(const std::string& method, bool hideArguments,
                           const std::vector<const Wrappers::Object*>& arguments);

    // Whether the last exchange finished with a 2xx status.
    bool succeeded() const { return mSucceeded; }
    // The HTTP status of the last exchange's answer; 0 when none came.
    int httpStatus() const { return mHttpStatus.load(); }
    // Whether the user's HTTP proxy refused its sign-in for the last
    // exchange (407, or the refused tunnel of https, which has no status).
    bool proxyRefused() const { return mProxyRefused.load(); }
    // Whether the user's HTTP proxy sent an answer whose head passes its
    // bound for the last exchange.
    bool proxyAnswerTooLarge() const { return mProxyAnswerTooLarge.load(); }
    // Whether the server's certificate was refused for the last exchange:
    // nothing reached the server.
    bool certificateRefused() const { return mCertificateRefused.load(); }
    // Stores the reply's length in *size and returns the parsed result, which
    // the caller owns; raises exceptions::io_exception when the reply cannot
    // be parsed. Call it only after the thread has finished.
    Wrappers::Object* getReplyData(long long* size);

    // Ends a running exchange and waits at most timeoutMs for the thread;
    // true when it is not running any more.
    bool abortAndWait(int timeoutMs);

    const std::string& host() const { return mHost; }
    short port() const { return mPort; }
    const std::string& url() const { return mUrl; }
    bool useSSL() const { return mUseSSL; }
    // "http(s)://" + host + path + line end.
    std::string toString() const;

protected:
    void run() override;

private:
    // On the request thread, once per exchange.
    void httpOutput(QNetworkReply* reply);

    std::string mHost;
    short mPort;
    std::string mUrl;
    bool mUseSSL;
    std::string mReplyBuffer;
    std::string mBody;
    Wrappers::Object* mResult = nullptr;
    std::string mMethod;
    bool mSucceeded = false;
    std::atomic<int> mHttpStatus{0};
    std::atomic<bool> mProxyRefused{false};
    std::atomic<bool> mProxyAnswerTooLarge{false};
    std::atomic<bool> mCertificateRefused{false};
    std::atomic<bool> mAbort{false};
    // The bound of the answer's body and of the values made from it.
    qint64 mMaxAnswerBytes = 0;
};
} // namespace hessian
