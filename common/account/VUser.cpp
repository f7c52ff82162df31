#include "VUser.h"

namespace
{
const char kOwnService[] = "Travlen";
}

VUser::VUser(QObject* parent) : QObject(parent) {}

QString VUser::key(const QString& service)
{
    return service == QLatin1String(kOwnService) ? QString() : service;
}

void VUser::setEmailAddress(const QString& address)
{
    if (address.isEmpty())
        mCredentials.remove(QString());
    else
        mCredentials[QString()].email = address;
}

void VUser::setCredentials(const QString& service, const QString& email, const QString& password)
{
    mCredentials[key(service)] = Credentials{email, password};
}

bool VUser::isSignedIn(const QString& service) const
{
    const QString name = key(service);
    const auto it = mCredentials.constFind(name);
    if (it == mCredentials.constEnd() || it->email.isEmpty())
        return false;
    return name.isEmpty() || !it->password.isEmpty();
}

QString VUser::email(const QString& service) const
{
    return mCredentials.value(key(service)).email;
}

QString VUser::password(const QString& service) const
{
    return mCredentials.value(key(service)).password;
}

int VUser::signIn(const QString& service, bool, bool, SignInDialogPage_t, bool, bool)
{
    if (isSignedIn(service)) {
        emit signedInStatusChanged(true);
        return 0;
    }
    signOut(service);
    return 1;
}

void VUser::signOut(const QString& service)
{
    const bool wasSignedIn = isSignedIn(service);
    mCredentials.remove(key(service));
    if (wasSignedIn)
        emit signedInStatusChanged(false);
}
