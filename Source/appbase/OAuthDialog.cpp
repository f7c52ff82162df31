/*
 * Builds the dialog's page address from the service's linking address through the user's
 * token-login address, and lets a setting keep the dialog from closing by itself.
 */
#include "OAuthDialog.h"

#include <QsLog.h>
#include <VAppSettings.h>
#include <VUser.h>

OAuthDialog::OAuthDialog(QWidget* parent) : OAuthWebDialog("OAuthDialog", parent), VSubView(SubViewOAuthDialog) {}

QString OAuthDialog::pageAddress()
{
    const QString linkAddress = mService.authUrl();
    if (linkAddress.isEmpty()) {
        QLOG_ERROR() << "OAuthDialog::display(): no URL given for OAUTH.";
        return QString();
    }
    VUser* account = user();
    // Without an account the address is empty, so loadPage leaves no page and display returns
    // Rejected.
    const QString address = account ? account->authTokenLoginUrl(false, linkAddress, true, true) : QString();
    if (address.isEmpty()) {
        QLOG_ERROR() << "OAuthDialog::display(): pageUrl is empty.";
    }
    return address;
}

bool OAuthDialog::isComplete(const QUrl& url) const
{
    return VAppSettings::applicationValue(QStringLiteral("OauthAutoCloseDialog"), true).toBool()
           && OAuthWebDialog::isComplete(url);
}
