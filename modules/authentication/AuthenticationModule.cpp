#include "AuthenticationModule.h"

#include "VUser.h"

const char AuthenticationModule::kModuleType[] = "AuthenticationModule";

namespace
{
int answer(const VUser* user, const QString& service, bool showDialog)
{
    if (user && user->haveCredentials(service))
        return 0;
    return showDialog ? 3 : 4;
}
} // namespace

AuthenticationModule::AuthenticationModule(VModuleManager* manager, QWidget* parent, const QString& title)
    : VModule(manager, parent), mTitle(title)
{
}

int AuthenticationModule::signIn(VUser* user, bool showDialog, bool, SignInDialogPage_t, bool)
{
    return answer(user, QString(), showDialog);
}

int AuthenticationModule::signInToService(VUser* user, const QString& service, bool showDialog, bool, bool)
{
    return answer(user, service, showDialog);
}
