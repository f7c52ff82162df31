/*
 * Shows a sign-in web page in a modal dialog with fresh cookies and decides, page by page, when
 * the sign-in is done. display() resets the run and calls loadPage(), which asks the subclass for
 * pageAddress(); each main-frame address change goes to isComplete(), and a complete one runs
 * onComplete() and starts the accept timer. done() sets mEnded so that loads and address changes
 * arriving after the close are ignored. The page timer only logs a slow load, and mWaitCursorShown
 * keeps the override cursor pushed at most once.
 */
#include "OAuthWebDialog.h"

#include "MirrowscapeApplication.h"
#include "TravlenApplication.h"
#include "VApplication.h"
#include "VSecretMask.h"

#include <QsLog.h>
#include <VAppSettings.h>
#include <VModalResponder.h>
#include <VNetworkAccessManager.h>
#include <VUiUtils.h>
#include <VWebView.h>

#include <QApplication>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QTimer>
#include <QWebFrame>
#include <QWebPage>
#include <QWebSettings>

OAuthWebDialog::OAuthWebDialog(const char* name, QWidget* parent)
    : QDialog(parent), mName(QString::fromLatin1(name))
{
    // A frame with only a close button.
    setWindowFlags(windowFlags() | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);

    mView = new VWebView(this);
    // A manager of the dialog's own, so the fresh cookie jar set below serves only this view.
    mManager = new VNetworkAccessManager(this);
    mView->setNetworkAccessManager(mManager);

    mPageTimeoutMs = TravlenApplication::travlenComResponseTimeoutMs();
    mPageTimer = new QTimer(this);
    mPageTimer->setSingleShot(true);
    connect(mPageTimer, &QTimer::timeout, this, &OAuthWebDialog::onTimeout);
    mAcceptTimer = new QTimer(this);
    mAcceptTimer->setSingleShot(true);
    mAcceptTimer->setTimerType(Qt::PreciseTimer); // the wait is whole seconds, never less
    connect(mAcceptTimer, &QTimer::timeout, this, &QDialog::accept);

    const bool inspector = VAppSettings::applicationValue(QStringLiteral("ShowWebInspector"), false).toBool();

    // No cookies or cached pages of an earlier sign-in.
    mManager->setCookieJar(new QNetworkCookieJar());
    QWebSettings::clearMemoryCaches();
    QWebSettings::setOfflineWebApplicationCachePath(QString());

    // Third-party pages: scripts and their windows, no clipboard, no local
    // page reaching remote addresses. The engine has no Java.
    QWebSettings* settings = mView->pageSettings();
    settings->setAttribute(QWebSettings::JavascriptEnabled, true);
    settings->setAttribute(QWebSettings::JavaEnabled, true);
    settings->setAttribute(QWebSettings::JavascriptCanOpenWindows, true);
    settings->setAttribute(QWebSettings::PrivateBrowsingEnabled, true);
    settings->setAttribute(QWebSettings::JavascriptCanAccessClipboard, false);
    settings->setAttribute(QWebSettings::LinksIncludedInFocusChain, true);
    settings->setAttribute(QWebSettings::LocalContentCanAccessRemoteUrls, false);
    if (inspector) {
        mView->setInspectorEnabled(true);
        if (QWidget* window = mView->inspector())
            window->show();
    }

    // Qt calls these in connection order: showWebView restores the cursor and shows the view
    // before onLoadFinished judges the load.
    connect(mView, &QWebView::loadFinished, this, &OAuthWebDialog::showWebView);
    connect(mView, &QWebView::loadFinished, this, &OAuthWebDialog::onLoadFinished);
    connect(mView, &QWebView::loadProgress, this, &OAuthWebDialog::onLoadProgress);
    connect(mView->page()->mainFrame(), &QWebFrame::urlChanged, this, &OAuthWebDialog::onUrlChanged);
    connect(mView->page(), &QWebPage::windowCloseRequested, this, &OAuthWebDialog::onPageClosed);
    connect(mManager, &QNetworkAccessManager::sslErrors, this, &OAuthWebDialog::onSslErrors);
    mView->setDelegateAllLinks(true);
    VUiUtils::insertWidget(this, mView, 0);

    QLOG_TRACE() << (mName + QStringLiteral("::") + mName + QStringLiteral("() called."));
}

OAuthWebDialog::~OAuthWebDialog()
{
    // The children outlive this part of the dialog: the view, deleted by
    // QWidget's destructor, stops a page still loading and reports it
    // (loadFinished), and the manager may report its replies. Those reports
    // must not reach the slots of a dialog already torn down.
    mView->page()->mainFrame()->disconnect(this);
    mView->page()->disconnect(this);
    mView->disconnect(this);
    mManager->disconnect(this);
    onWaitCursor(false);
}

VUser* OAuthWebDialog::user()
{
    // Null when the running application is not a MirrowscapeApplication; callers then build no
    // address or store nothing.
    auto* application = qobject_cast<MirrowscapeApplication*>(QCoreApplication::instance());
    return application ? application->user() : nullptr;
}

int OAuthWebDialog::display(VSharingService* service)
{
    QLOG_TRACE() << (mName + QStringLiteral("::display() called"));
    // A null service keeps the one of the previous run.
    if (service)
        mService = *service;
    mAcceptTimer->stop();
    // A close without acceptance counts as rejected, and the cleared end flag lets this run's
    // pages through.
    setResult(QDialog::Rejected);
    mEnded = false;
    loadPage();
    // An empty address ends the run before the dialog is shown.
    if (mPageUrl.isEmpty())
        return QDialog::Rejected;
    resize(850, 650);
    // The dialog may be deleted during the modal run, so its timer is touched only through the
    // guard.
    QPointer<OAuthWebDialog> self(this);
    const int result = VModalResponder::exec(*this);
    if (self)
        mPageTimer->stop();
    return result;
}

void OAuthWebDialog::loadPage()
{
    mPageLoaded = false;
    const QString address = pageAddress();
    mPageUrl = address.isEmpty() ? QUrl() : QUrl::fromEncoded(address.toUtf8(), QUrl::StrictMode);
    if (address.isEmpty())
        return;
    // The page timer measures this load against the response time-out.
    mPageTimer->start(mPageTimeoutMs);
    mWaitingForPage = true;
    QLOG_INFO() << (mName + QStringLiteral("::display(): opening page %1.").arg(VSecretMask::maskedUrl(address)));
    mView->load(mPageUrl);
}

bool OAuthWebDialog::isComplete(const QUrl& url) const
{
    // The token-login page is on the site too but only forwards the browser, so it does not count
    // as the end.
    return !url.toString().contains(QLatin1String("auth_token_login"))
           && TravlenApplication::isTravlenHost(url.host());
}

void OAuthWebDialog::onUrlChanged(QUrl url)
{
    QLOG_TRACE() << (mName + QStringLiteral("::onUrlChanged(%1) called.").arg(VSecretMask::maskedUrl(url.toString())));
    if (!isComplete(url)) {
        // Any other page is awaited, so its loadFinished is handled.
        mWaitingForPage = true;
        return;
    }
    QLOG_TRACE() << (mName + QStringLiteral("::onUrlChanged(): assuming authentication is completed; closing in 1 second."));
    QPointer<OAuthWebDialog> self(this);
    onComplete(url);
    // Closed by the user meanwhile: a late accept would make it a success.
    if (!self || mEnded)
        return;
    // Example: "OauthWaitAfterDialog" of 2 accepts after 2000 ms; 0 accepts on the next pass of
    // the event loop.
    mAcceptTimer->start(waitAfterDialogMs());
}

int OAuthWebDialog::waitAfterDialogMs()
{
    return VAppSettings::positiveIntValue(QStringLiteral("OauthWaitAfterDialog"), 0, 3600) * 1000;
}

void OAuthWebDialog::onLoadProgress(int progress)
{
    // Below 100 percent the wait cursor shows; at 100 it goes.
    onWaitCursor(progress < 100);
}

void OAuthWebDialog::onWaitCursor(bool waitOn)
{
    // QApplication stacks override cursors, so the flag keeps one push matched by one restore.
    if (waitOn && !mWaitCursorShown) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        mWaitCursorShown = true;
    } else if (!waitOn && mWaitCursorShown) {
        QApplication::restoreOverrideCursor();
        mWaitCursorShown = false;
    }
}

void OAuthWebDialog::showWebView()
{
    onWaitCursor(false);
    mView->show();
}

void OAuthWebDialog::done(int result)
{
    // Set before the base closes the dialog, so signals raised while closing see it ended.
    mEnded = true;
    QDialog::done(result);
}

void OAuthWebDialog::onLoadFinished(bool ok)
{
    // A wait cursor of the caller would hide that the page is ready.
    QApplication::restoreOverrideCursor();
    if (mEnded) {
        mWaitingForPage = false;
        QLOG_TRACE() << (mName + QStringLiteral("::onLoadFinished(): the dialog has ended; the page is ignored."));
        return;
    }
    if (!mWaitingForPage) {
        QLOG_TRACE() << (mName + QStringLiteral("::onLoadFinished(): not waiting for page."));
        return;
    }
    mWaitingForPage = false;
    mPageLoaded = ok;
    // The load result is reported as the program's internet connectivity.
    VApplication::setHaveInternet(ok);
    if (!ok)
        return;
    QLOG_TRACE() << (mName + QStringLiteral("::onLoadFinished(): page load suceeded."));
    // The page says how large it is: a long page would put the dialog's
    // bottom off the screen, so the dialog is fitted into it.
    resize(mView->page()->mainFrame()->contentsSize() + QSize(50, 50));
    VUiUtils::fitOnScreen(this);
}

void OAuthWebDialog::onTimeout()
{
    // The timer only logs; the dialog keeps waiting for the page.
    if (mPageLoaded)
        return;
    QLOG_WARN() << (mName
                    + QStringLiteral("::onTimeout() called, and not yet done loading the page. The dialog is already "
                                     "shown."));
}

void OAuthWebDialog::onPageClosed()
{
    // close() on a shown dialog ends it as rejected through done().
    close();
}

void OAuthWebDialog::onSslErrors(QNetworkReply*, QList<QSslError> errors)
{
    // Not ignored: the load fails.
    for (const QSslError& error : errors)
        QLOG_ERROR() << QStringLiteral("SSL error: %1").arg(error.errorString());
}
