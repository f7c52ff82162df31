#include "AuthenticationModule.h"

const char AuthenticationModule::kModuleType[] = "AuthenticationModule";

AuthenticationModule::AuthenticationModule(VModuleManager* manager, QWidget* parent, const QString& title)
    : VModule(manager, parent), mTitle(title)
{
}
