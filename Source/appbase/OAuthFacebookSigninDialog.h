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
// accepted whatever the fetch gave; accountLoaded() tells whether an account
// came. Closing the dialog ends the fetch: a closed dialog changes and
// stores nothing.
class OAuthFacebookSigninDialog : public OAuthWebDialog
{
    Q_OBJECT

public:
    explicit OAuthFacebookSigninDialog(QWidget* parent = nullptr);
    ~OAuthFacebookSigninDialog() override;

    virtual QWidget* widget() { return this; }
    virtual bool isQDialogExtended() { return true; }

    // The last run loaded the user's account from the service's answer.
    bool accountLoaded() const { return mAccountLoaded; }
    // ... and the account could be saved.
    bool accountSaved() const { return mAccountSaved; }

public slots:
    void done(int result) override;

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
    bool mAccountLoaded = false;
    bool mAccountSaved = false;
};
