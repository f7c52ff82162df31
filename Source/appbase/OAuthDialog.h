#pragma once

#include "OAuthWebDialog.h"

#include <VSubView.h>

// Links a sharing service's account to the user's account on the maker's
// site: the browser is first signed in to the site with the user's web auth
// token (the token-login page), which forwards it to the service's linking
// address. Back on a page of the maker's site, the linking counts as done.
// With "OauthAutoCloseDialog" off the dialog never closes by itself. The main
// window keeps it as its sub-view of type 5.
class OAuthDialog : public OAuthWebDialog, public VSubView
{
    Q_OBJECT

public:
    explicit OAuthDialog(QWidget* parent = nullptr);

    QWidget* widget() override { return this; }
    bool isQDialogExtended() override { return true; }

protected:
    QString pageAddress() override;
    bool isComplete(const QUrl& url) const override;
};
