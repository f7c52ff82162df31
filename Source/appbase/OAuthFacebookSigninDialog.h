#pragma once

#include "OAuthWebDialog.h"

#include <QPointer>

class QNetworkReply;
class VHttp;

// Signs the user in to (or up with) the maker's service through Facebook:
// it opens the service's address (from "FacebookSigninUrl" or
// "FacebookRegisterUrl") directly. When the browser comes back to a page of
// the maker's site whose address ends in "json", the dialog fetches that
// address once more itself (waiting at most "TravlenComResponseTimeout"
// seconds), loads the user's account from the answer and saves it. It is
// accepted whatever the fetch gave.
class OAuthFacebookSigninDialog : public OAuthWebDialog
{
    Q_OBJECT

public:
    explicit OAuthFacebookSigninDialog(QWidget* parent = nullptr);
    ~OAuthFacebookSigninDialog() override;

    virtual QWidget* widget() { return this; }
    virtual bool isQDialogExtended() { return true; }

protected:
    QString pageAddress() override;
    void onComplete(const QUrl& url) override;

private slots:
    // The blocking fetch; true when it ended without a network error.
    bool getJsonResponse(QString redirectUrl);
    void getJsonFinished();

private:
    QPointer<VHttp> mRequest;
    QPointer<QNetworkReply> mReply;
    bool mJsonDone = false;
    bool mJsonSuccess = false;
};
