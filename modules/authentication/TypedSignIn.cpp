/*
 * Tries typed credentials on a temporary, unstored VUser and passes them to the real account only
 * after the sign-in returns 0. run first installs the application's authentication module on the
 * account when there is one, and otherwise uses the account's own. While it waits, a cancel on the
 * busy wait is forwarded to the module's abortSignIn for the temporary user.
 */
#include "TypedSignIn.h"

#include "AuthenticationModule.h"

#include <VApplication.h>
#include <VBusyWait.h>
#include <VModuleManager.h>
#include <VUser.h>

#include <QPointer>

TypedSignIn::TypedSignIn(const QString& service, const QString& id, const QString& userName, const QString& email,
                         const QString& password)
    : mService(service), mId(id), mUserName(userName), mEmail(email), mPassword(password)
{
}

int TypedSignIn::run(VUser* account, VBusyWait* wait)
{
    // Both flags are reset, so they describe only the latest run.
    mCancelled = false;
    mSaved = false;
    if (!account)
        return 4;
    VModuleManager* manager = app ? app->moduleManager() : nullptr;
    VAccountSignIn* module =
        manager ? qobject_cast<AuthenticationModule*>(manager->module(AuthenticationModule::kModuleType)) : nullptr;
    if (module)
        account->setAuthenticationModule(module);
    else
        module = account->authenticationModule();

    VUser trial;
    trial.setStored(false);
    trial.setAuthenticationModule(module);
    trial.setCredentials(mId, mUserName, mEmail, mPassword, mService);
    // The account and the wait may be destroyed during the blocking signIn call. The guards tell
    // whether they survived.
    QPointer<VUser> target(account);
    QPointer<VBusyWait> busy(wait);
    QMetaObject::Connection abort;
    if (wait && module)
        abort = QObject::connect(wait, &VBusyWait::cancelRequested, &trial,
                                 [module, &trial] { module->abortSignIn(&trial); });
    const int result = trial.signIn(mService, false, false, SignInDialogPageSignIn, false, false);
    // Disconnecting stops a later cancel from reaching the temporary user once it is out of scope.
    QObject::disconnect(abort);
    // A given wait that was destroyed counts as cancelled, the same as one that reports
    // isCancelled.
    mCancelled = wait && (!busy || busy->isCancelled());
    if (result == 0 && !mCancelled && target)
        mSaved = target->takeAcceptedCredentials(mId, mUserName, mEmail, mPassword, mService);
    return result;
}
