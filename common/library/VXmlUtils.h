#pragma once

#include <QDomElement>
#include <QString>

class VXmlUtils
{
public:
    // Sets the attribute only when the value is not empty.
    static void addAttributeIfNotEmpty(QDomElement& element, const QString& name, const QString& value);
};
