#include "VUser.h"

VUser::VUser(QObject* parent) : QObject(parent) {}

void VUser::signOut(const QString& service)
{
    mSignedInServices.remove(service);
    emit signedInStatusChanged(false);
}
