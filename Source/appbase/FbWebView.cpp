#include "FbWebView.h"

#include "VSecretMask.h"

#include <QsLog.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>

FbWebView::FbWebView(QString& successAddress, QWidget* parent) : VWebView(parent), mSuccessAddress(successAddress)
{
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
}

void FbWebView::loadFinished()
{
    checkPage();
}

void FbWebView::handleUrlChanged(const QUrl&)
{
    checkPage();
}

void FbWebView::checkPage()
{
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
