#include "FbWebView.h"

#include "SignInVerdict.h"
#include "VSecretMask.h"

#include <QsLog.h>

#include <VNetworkAccessManager.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QWebFrame>
#include <QWebPage>

#include <VWebPage.h>

namespace
{
// Tells the view each document its main frame sets out to load: only those
// requests are the page's own, not the requests of its scripts.
class FbWebPage : public VWebPage
{
public:
    explicit FbWebPage(FbWebView* view) : VWebPage(view), mView(view) {}

protected:
    bool acceptNavigationRequest(QWebFrame* frame, const QNetworkRequest& request, NavigationType type) override
    {
        const bool accepted = VWebPage::acceptNavigationRequest(frame, request, type);
        if (accepted && frame == mainFrame())
            mView->documentRequested(request.url());
        return accepted;
    }

private:
    FbWebView* mView;
};
} // namespace

FbWebView::FbWebView(QString& successAddress, QWidget* parent) : VWebView(parent), mSuccessAddress(successAddress)
{
    setWebPage(new FbWebPage(this));
    connect(this, &QWebView::urlChanged, this, &FbWebView::handleUrlChanged);
    connect(this, &QWebView::loadFinished, this, &FbWebView::loadFinished);
    watchSslErrors();
}

FbWebView::~FbWebView()
{
    // QWebView's destructor stops a page still loading and reports it
    // (loadFinished, urlChanged): not to the slots of this part, gone by then.
    disconnect(this, &QWebView::urlChanged, this, &FbWebView::handleUrlChanged);
    disconnect(this, &QWebView::loadFinished, this, &FbWebView::loadFinished);
    networkAccessManager()->disconnect(this);
}

void FbWebView::watchSslErrors()
{
    connect(networkAccessManager(), &QNetworkAccessManager::sslErrors, this, &FbWebView::handleSslErrors,
            Qt::UniqueConnection);
    connect(networkAccessManager(), &QNetworkAccessManager::finished, this, &FbWebView::handleReplyFinished,
            Qt::UniqueConnection);
}

void FbWebView::loadFinished()
{
    checkPage();
}

void FbWebView::handleReplyFinished(QNetworkReply* reply)
{
    // Only the documents of the main frame count: a picture or a script
    // that fails leaves the page as it is. A page that could not be loaded
    // at all (no connection, a refused certificate) ends the sign-in as a
    // failure, never as the user's close; a load stopped for the next page
    // is neither, unless a change of the network proxy stopped it.
    if (!reply || !isMainDocument(reply))
        return;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (SignInVerdict::isProxyRefusal(status, reply->error())) {
        // The user's proxy answered, not Facebook: over https its refused
        // tunnel has no status of the page's.
        QLOG_WARN() << "FbWebView: the proxy refused its sign-in for the sign-in page:"
                    << VSecretMask::maskedUrl(reply->url().toString());
        fail(SignInVerdict::proxyRefusedText());
    } else if (status >= 400) {
        QLOG_WARN() << "FbWebView: the sign-in page answered with HTTP status" << status << ":"
                    << VSecretMask::maskedUrl(reply->url().toString());
        fail(tr("Facebook's sign-in page answered with an error (HTTP %1).").arg(status));
    } else if (status == 0 && SignInVerdict::isCertificateRefusal(reply->error())) {
        QLOG_WARN() << "FbWebView: the certificate of the sign-in page's server was refused:"
                    << VSecretMask::maskedUrl(reply->url().toString());
        fail(SignInVerdict::certificateRefusedText(reply->url().host()));
    } else if (status == 0 && reply->error() != QNetworkReply::NoError
               && (reply->error() != QNetworkReply::OperationCanceledError
                   || VNetworkAccessManager::endedByProxyChange(reply))) {
        QLOG_WARN() << "FbWebView: the sign-in page could not be loaded:" << reply->error()
                    << VSecretMask::maskedUrl(reply->url().toString());
        fail(tr("Facebook's sign-in page could not be loaded."));
    }
}

void FbWebView::documentRequested(const QUrl& address)
{
    // The code and state of the callback never reach a log line.
    VSecretMask::addSecretsOfUrl(address);
    mDocumentAddress = address.adjusted(QUrl::RemoveFragment);
}

bool FbWebView::isMainDocument(QNetworkReply* reply)
{
    // Every request of the page names the main frame as its origin, its
    // pictures, scripts and script requests too: the document is the first
    // answer from the address the frame set out to load (or where that
    // address sent the frame on). A script's request to the same address
    // later is not the document.
    QWebFrame* frame = page()->mainFrame();
    if (reply->request().originatingObject() != frame || mDocumentAddress.isEmpty())
        return false;
    if (reply->url().adjusted(QUrl::RemoveFragment) != mDocumentAddress)
        return false;
    const QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    if (!target.isEmpty())
        VSecretMask::addSecretsOfUrl(target);
    mDocumentAddress = target.isEmpty() ? QUrl() : reply->url().resolved(target).adjusted(QUrl::RemoveFragment);
    return true;
}

void FbWebView::fail(const QString& why)
{
    // The first cause is the one told.
    if (!mFailure.isEmpty())
        return;
    mFailure = why;
    emit authFailed();
}

void FbWebView::handleUrlChanged(const QUrl&)
{
    checkPage();
}

void FbWebView::checkPage()
{
    VSecretMask::addSecretsOfUrl(url());
    const QString address = url().toString();
    QLOG_DEBUG() << "FbWebView:" << ("\"" + VSecretMask::maskedUrl(address) + "\"");
    if (address == mSuccessAddress)
        emit authReceived();
    else if (findOnPage(QStringLiteral("Failure")))
        emit authFailed();
}

void FbWebView::handleSslErrors(QNetworkReply*, const QList<QSslError>& errors)
{
    // Not ignored: the page does not load.
    QLOG_ERROR() << "handleSslErrors: ";
    for (const QSslError& error : errors)
        QLOG_ERROR() << "ssl error: " << error.errorString();
}
