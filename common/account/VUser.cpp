#include "VUser.h"

VUser::VUser(QObject* parent) : QObject(parent) {}
