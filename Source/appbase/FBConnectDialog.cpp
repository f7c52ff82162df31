#include "FBConnectDialog.h"

#include "CookieJar.h"
#include "FbUserInfo.h"
#include "FbWebView.h"
#include "VSecretMask.h"

#include <QsLog.h>
#include <VAppSettings.h>

#include <QUrlQuery>
#include <QVBoxLayout>
#include <QHideEvent>
#include <QPointer>
#include <QSignalBlocker>
#include <QWebFrame>
#include <QWebHistory>
#include <QWebSettings>

namespace
{
QString setting(const char* key)
{
    return VAppSettings::applicationValue(QLatin1String(key)).toString();
}

QString encoded(const QString& value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}
} // namespace

FBConnectDialog::FBConnectDialog(QString& state, QWidget* parent)
    : QDialog(parent),
      mState(state),
      mRedirectAddress(setting("FacebookCallbackUrl")),
      mSuccessAddress(setting("FacebookSuccessUrl"))
{
    // The state names the user to the maker's service: never shown in the log.
    VSecretMask::addSecretValue(mState);
    setMinimumSize(1024, 600);
    mView = new FbWebView(mSuccessAddress, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(mView);
    mView->networkAccessManager()->setCookieJar(new UTIL::CookieJar());
    mView->page()->mainFrame()->setScrollBarPolicy(Qt::Vertical, Qt::ScrollBarAlwaysOff);
    // No history, cached pages or site storage of this or an earlier run.
    mView->pageSettings()->setAttribute(QWebSettings::PrivateBrowsingEnabled, true);
    QWebSettings::clearMemoryCaches();
    QWebSettings::setOfflineWebApplicationCachePath(QString());

    // Each value is percent-encoded: the redirect address and the state
    // arrive whole whatever they hold.
    mDialogUrl = QUrl(setting("FacebookDialogUrl") + QStringLiteral("?client_id=")
                      + encoded(FbUserInfo::getInstance()->getApiKey()) + QStringLiteral("&redirect_uri=")
                      + encoded(mRedirectAddress) + QStringLiteral("&state=") + encoded(mState)
                      + QStringLiteral("&response_type=code%20granted_scopes&scope=publish_actions"),
                      QUrl::StrictMode);
    connect(mView, &FbWebView::authReceived, this, &FBConnectDialog::gotAuth);
    connect(mView, &FbWebView::authFailed, this, &FBConnectDialog::gotFailed);
    QLOG_DEBUG() << "FBConnectDialog: opening" << VSecretMask::maskedUrl(mDialogUrl.toString());
    mView->load(mDialogUrl);
}

void FBConnectDialog::gotAuth()
{
    // Once: the end of the run below stops the view, which reports again.
    disconnect(mView, &FbWebView::authReceived, this, &FBConnectDialog::gotAuth);
    disconnect(mView, &FbWebView::authFailed, this, &FBConnectDialog::gotFailed);
    QPointer<FBConnectDialog> self(this);
    emit userHasAuthenticated();
    if (self)
        close();
}

void FBConnectDialog::done(int result)
{
    // The sign-in hears of the end first: what the page still loading does
    // while it stops is no part of the sign-in any more.
    QPointer<FBConnectDialog> self(this);
    QDialog::done(result);
    if (self)
        forgetRun();
}

void FBConnectDialog::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    // Hidden by the program at the end of the sign-in (not minimised).
    if (!event->spontaneous())
        forgetRun();
}

void FBConnectDialog::forgetRun()
{
    {
        // What the stopped page reports is no part of the sign-in.
        const QSignalBlocker quiet(mView);
        mView->stop();
    }
    mView->history()->clear();
    mView->networkAccessManager()->setCookieJar(new UTIL::CookieJar());
    QWebSettings::clearMemoryCaches();
}

void FBConnectDialog::gotFailed()
{
    if (isVisible())
        mPageFailed = true;
    // Closing a shown dialog rejects it.
    close();
}
