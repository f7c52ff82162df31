#pragma once

#include <VModule.h>

#include <QString>

#include "VAccountServices.h"

// Stand-in for the sign-in module: it keeps the title of its sign-in dialog
// and answers the account's sign-ins from the credentials the account
// holds, without asking any service: 0 when the account has credentials
// for the service, otherwise 3 when a dialog was allowed and 4 when not.
class AuthenticationModule : public VModule, public VAccountSignIn
{
    Q_OBJECT

public:
    static const char kModuleType[];

    AuthenticationModule(VModuleManager* manager, QWidget* parent, const QString& title);

    const char* type() const override { return kModuleType; }
    QString title() const { return mTitle; }

    int signIn(VUser* user, bool showDialog, bool wait, SignInDialogPage_t page, bool reload) override;
    int signInToService(VUser* user, const QString& service, bool showDialog, bool wait, bool reload) override;

private:
    QString mTitle;
};
