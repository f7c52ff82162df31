#pragma once

#include "HessianProxy.h"
#include "HessianWrappers.h"

#include <atomic>
#include <string>

namespace pexaru
{
// The client of the upload engine service: four blocking Hessian calls.
// Each returns the reply map (owned by the caller) or null, and logs a
// warning on failure. An argument that cannot be written raises
// hessian::exceptions::io_exception before anything is sent.
class PexaruApiV2
{
public:
    // How long a timed-out exchange may take to end before the call returns.
    static const int kAbortWaitMs = 10000;
    // How often a waiting call looks for an abort.
    static const int kAbortPollMs = 100;

    PexaruApiV2(const std::string& host, short port, const std::string& url, bool useSSL,
                int responseTimeoutMs);
    ~PexaruApiV2();

    const std::string& host() const { return mHost; }
    short port() const { return mPort; }
    const std::string& url() const { return mUrl; }
    bool useSSL() const { return mUseSSL; }
    std::string toString() const { return mProxy.toString(); }

    hessian::Wrappers::Map* createNode(hessian::Wrappers::String* user, hessian::Wrappers::String* password,
                                       hessian::Wrappers::Map* metadata);
    hessian::Wrappers::Map* updateNode(hessian::Wrappers::String* user, hessian::Wrappers::String* password,
                                       hessian::Wrappers::Integer* node, hessian::Wrappers::Map* metadata);
    hessian::Wrappers::Map* getChunkUploadUrl(const hessian::Wrappers::String& user,
                                              const hessian::Wrappers::String& password,
                                              const hessian::Wrappers::Integer& node,
                                              const hessian::Wrappers::Long& offset,
                                              const hessian::Wrappers::Binary& md5);
    hessian::Wrappers::Map* completeChunkUpload(const hessian::Wrappers::String& user,
                                                const hessian::Wrappers::String& password,
                                                const hessian::Wrappers::Integer& node,
                                                const hessian::Wrappers::Long& offset,
                                                const hessian::Wrappers::Binary& md5);

    // Whether the last operation's exchange finished within the time-out with
    // a 2xx status; lets a caller tell a failed exchange from an empty answer.
    bool lastExchangeCompleted() const { return mLastExchangeCompleted; }
    // Whether the last operation's exchange ran out of its time-out.
    bool lastExchangeTimedOut() const { return mLastExchangeTimedOut; }
    // The HTTP status of the last operation's answer; 0 when none came in
    // time.
    int lastHttpStatus() const { return mLastHttpStatus; }
    // Whether the user's HTTP proxy refused its sign-in for the last
    // operation's exchange (over https without any HTTP status).
    bool lastProxyRefused() const { return mLastProxyRefused; }
    // Whether the user's HTTP proxy answered the last operation's exchange
    // with a head that passes its bound.
    bool lastProxyAnswerTooLarge() const { return mLastProxyAnswerTooLarge; }
    // Whether the server's certificate was refused for the last operation's
    // exchange: the service was not reached.
    bool lastCertificateRefused() const { return mLastCertificateRefused; }

    // Ends the exchange under way, if any, and makes every later call
    // return null at once. May be called from any thread; the call that was
    // waiting returns within a tenth of a second.
    void abort();
    bool isAborted() const { return mAborted.load(); }

private:
    PexaruApiV2(const PexaruApiV2&) = delete;
    PexaruApiV2& operator=(const PexaruApiV2&) = delete;

    enum class Checks { TransportFailure, NoTransportCheck };
    hessian::Wrappers::Map* perform(const char* method, Checks checks,
                                    const std::vector<const hessian::Wrappers::Object*>& arguments);

    std::string mHost;
    short mPort;
    std::string mUrl;
    bool mUseSSL;
    hessian::HessianProxy mProxy;
    int mResponseTimeoutMs;
    bool mLastExchangeCompleted = false;
    bool mLastExchangeTimedOut = false;
    int mLastHttpStatus = 0;
    bool mLastProxyRefused = false;
    bool mLastProxyAnswerTooLarge = false;
    bool mLastCertificateRefused = false;
    std::atomic<bool> mAborted{false};
};
} // namespace pexaru
