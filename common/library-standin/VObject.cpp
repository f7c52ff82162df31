/*
 * Base library object whose metadata load always fails and whose picture is null.
 */
#include "VObject.h"

VObject::VObject(QObject* parent) : QObject(parent) {}

bool VObject::loadMetadata(MetadataType_t, MetadataLocation_t, const QString&)
{
    return false;
}

QImage VObject::frame(bool)
{
    return QImage();
}
