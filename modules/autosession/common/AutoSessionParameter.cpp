/*
 * Reads one parameter from an element: the tag as its name, the trimmed text as its value, and
 * "enabled", taken as "true" when absent.
 */
#include "AutoSessionParameter.h"

#include <VStringUtils.h>

#include <QDomElement>

bool AutoSessionParameter::loadFromXml(const QDomElement& element)
{
    if (element.isNull())
        return false;
    mName = element.tagName();
    mValue = element.text().trimmed();
    mEnabled = VStringUtils::parseBoolean(element.attribute(QStringLiteral("enabled"), QStringLiteral("true")), false);
    return true;
}
