/*
 * Sets an attribute on a DOM element only when its value is non-empty.
 */
#include "VXmlUtils.h"

void VXmlUtils::addAttributeIfNotEmpty(QDomElement& element, const QString& name, const QString& value)
{
    if (!value.isEmpty())
        element.setAttribute(name, value);
}
