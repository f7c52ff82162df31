/*
 * Runs the Facebook sign-in page and, when a JSON address is reached, fetches it once more while a
 * nested event loop blocks, then loads and saves the account from the answer. getJsonResponse
 * resets the flags, getJsonFinished fills them from the reply, and done() cuts the reply off when
 * the dialog is closed.
 */
#include "OAuthFacebookSigninDialog.h"

#include "TravlenApplication.h"

#include <QsLog.h>
#include <VHttp.h>
#include <VNetworkUtils.h>
#include <VUser.h>

#include <QEventLoop>
#include <QNetworkReply>
#include <QTimer>

OAuthFacebookSigninDialog::OAuthFacebookSigninDialog(QWidget* parent)
    : OAuthWebDialog("OAuthFacebookSigninDialog", parent)
{
}

OAuthFacebookSigninDialog::~OAuthFacebookSigninDialog()
{
    // A fetch still under way when the dialog goes is deleted with it; the QPointer is null once
    // it has gone.
    delete mRequest.data();
}

void OAuthFacebookSigninDialog::done(int result)
{
    // The user's close ends a fetch under way: its late answer is dropped.
    if (result != QDialog::Accepted && mReply) {
        mReply->disconnect(this);
        VNetworkUtils::abortReply(mReply);
    }
    OAuthWebDialog::done(result);
}

QString OAuthFacebookSigninDialog::pageAddress()
{
    // Each display starts with no account loaded or saved.
    mAccountLoaded = false;
    mAccountSaved = false;
    const QString address = mService.authUrl();
    if (address.isEmpty()) {
        QLOG_ERROR() << "OAuthFacebookSigninDialog::display(): pageUrl is empty.";
    }
    return address;
}

void OAuthFacebookSigninDialog::onComplete(const QUrl& url)
{
    const QString address = url.toString();
    if (address.endsWith(QLatin1String("json")))
        getJsonResponse(address);
}

bool OAuthFacebookSigninDialog::getJsonResponse(QString redirectUrl)
{
    // A fetch under way (a page that changed again meanwhile) ends first.
    if (mRequest)
        return false;
    auto* request = new VHttp();
    const int timeoutMs = TravlenApplication::travlenComResponseTimeoutMs();
    request->setTimeout(timeoutMs);
    mRequest = request;
    mJsonDone = false;
    mJsonSuccess = false;
    QNetworkReply* reply = request->sendGet(redirectUrl);
    mReply = reply;
    connect(reply, &QNetworkReply::finished, this, &OAuthFacebookSigninDialog::getJsonFinished);

    QPointer<OAuthFacebookSigninDialog> self(this);
    QPointer<VHttp> guard(request);
    QEventLoop loop;
    // Connected after getJsonFinished, so the flags are set before the loop returns.
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    connect(request, &QObject::destroyed, &loop, &QEventLoop::quit);
    // The request's time-out ends it first; this bound only guards against a
    // reply that never reports its end.
    QTimer bound;
    bound.setSingleShot(true);
    connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
    bound.start(timeoutMs + 5000);
    // An answer that came before the loop starts needs no wait.
    if (!mJsonDone)
        loop.exec();
    // The loop may have outlived the request or even the dialog, hence both guards.
    if (guard)
        guard->deleteLater();
    if (!self)
        return false;
    mRequest = nullptr;
    if (!mJsonDone) {
        QLOG_WARN() << "OAuthFacebookSigninDialog::getJsonResponse(): no answer in time.";
    }
    return mJsonSuccess;
}

void OAuthFacebookSigninDialog::getJsonFinished()
{
    mJsonDone = true;
    // The request's status, not the reply, decides success.
    mJsonSuccess = mRequest && mRequest->status() == VHttp::StatusFinished;
    if (hasEnded()) {
        // The user closed the dialog: what it fetched is not theirs to keep.
        QLOG_INFO() << "OAuthFacebookSigninDialog::getJsonFinished(): the dialog was closed; nothing is stored.";
        mJsonSuccess = false;
        return;
    }
    if (!mJsonSuccess) {
        QLOG_WARN() << "OAuthFacebookSigninDialog::getJsonFinished(): the fetch failed.";
        return;
    }
    VUser* account = user();
    // The response bytes are read as UTF-8 for loadFromJsonServerResponse; savePreferences runs
    // only on a loaded account.
    if (account && account->loadFromJsonServerResponse(QString::fromUtf8(mRequest->responseData()))) {
        mAccountLoaded = true;
        mAccountSaved = account->savePreferences();
    } else {
        QLOG_WARN() << "OAuthFacebookSigninDialog::getJsonFinished(): the answer holds no account.";
    }
}
